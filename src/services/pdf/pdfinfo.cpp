/*
 * Parses just enough of a PDF to append one incremental update to it. It finds the last startxref,
 * reads the classic cross-reference tables back through /Prev, and reads the dictionary that opens
 * each object in use. It then rewrites page boxes, the base names of composite and CID fonts, and
 * the information dictionary. The tokenizer helpers return raw byte slices, which are copied into
 * the new objects unchanged; parseDict keeps keys in order and serialize writes them back. The
 * changed objects, a cross-reference section covering only them, and a trailer pointing back to
 * the old table are appended after the original bytes.
 */
#include "services/pdf/pdfinfo.h"

#include "core/errors.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <algorithm>

namespace pdf {

namespace {

using Entries = QList<QPair<QByteArray, QByteArray>>; // a dictionary's keys (without "/") and raw values

[[noreturn]] void malformed(const char* what)
{
    // Every parse failure becomes an AppError naming what was expected.
    throw AppError(QStringLiteral("Unexpected PDF structure: %1").arg(QLatin1String(what)));
}

// The six PDF whitespace characters, NUL included.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c)
{
    // Delimiters and whitespace end a bare token, so "/Type/Page" reads as two names.
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': return true;
    default: return isSpace(c);
    }
}

void skipSpace(const QByteArray& s, qsizetype& i)
{
    // A '%' comment counts as whitespace up to the end of its line.
    while (i < s.size()) {
        if (isSpace(s[i])) {
            ++i;
        } else if (s[i] == '%') { // comment to the end of the line
            while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else {
            break;
        }
    }
}

// Returns an empty token when it stops at a delimiter or at the end of the data.
QByteArray token(const QByteArray& s, qsizetype& i)
{
    skipSpace(s, i);
    const qsizetype start = i;
    while (i < s.size() && !isDelimiter(s[i]))
        ++i;
    return s.mid(start, i - start);
}

bool isInteger(const QByteArray& t)
{
    // A real such as "1.5" fails, so it is never taken for an object or generation number.
    bool ok = false;
    t.toLongLong(&ok);
    return ok;
}

// Reads one value (string, name, number, reference, array or dictionary) and returns its raw text.
QByteArray readValue(const QByteArray& s, qsizetype& i)
{
    // Every branch returns the exact bytes it consumed, so values are copied later without being
    // re-encoded.
    skipSpace(s, i);
    if (i >= s.size())
        malformed("value expected");
    const qsizetype start = i;
    const char c = s[i];
    if (c == '(') {
        // Nested parentheses are counted: "(a(b)c)" goes to depths 1, 2, 1 and 0 and ends after
        // the last ')'. A backslash skips the next byte, so an escaped ')' does not close the
        // string.
        int depth = 0;
        for (; i < s.size(); ++i) {
            if (s[i] == '\\') {
                ++i;
            } else if (s[i] == '(') {
                ++depth;
            } else if (s[i] == ')' && --depth == 0) {
                ++i;
                return s.mid(start, i - start);
            }
        }
        malformed("unterminated string");
    }
    // A dictionary is read as key and value pairs, recursively, until ">>". Running out of data
    // throws from the inner readValue.
    if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
        i += 2;
        for (;;) {
            skipSpace(s, i);
            if (i + 1 < s.size() && s[i] == '>' && s[i + 1] == '>') {
                i += 2;
                return s.mid(start, i - start);
            }
            readValue(s, i); // key
            readValue(s, i); // value
        }
    }
    // A hex string runs to the first '>'.
    if (c == '<') {
        const qsizetype end = s.indexOf('>', i);
        if (end < 0)
            malformed("unterminated hex string");
        i = end + 1;
        return s.mid(start, i - start);
    }
    if (c == '[') {
        ++i;
        for (;;) {
            skipSpace(s, i);
            if (i < s.size() && s[i] == ']') {
                ++i;
                return s.mid(start, i - start);
            }
            readValue(s, i);
        }
    }
    // A name is the '/' plus the token after it.
    if (c == '/') {
        ++i;
        token(s, i);
        return s.mid(start, i - start);
    }
    const QByteArray first = token(s, i);
    if (first.isEmpty())
        malformed("bad value");
    // The two tokens after an integer are read with a separate index, so they are consumed only
    // when they complete a reference. "12 0 R" returns all three tokens; "12 0]" returns "12"
    // alone.
    if (isInteger(first)) { // maybe "n g R"
        qsizetype j = i;
        const QByteArray gen = token(s, j);
        const QByteArray r = token(s, j);
        if (isInteger(gen) && r == "R") {
            i = j;
            return s.mid(start, i - start);
        }
    }
    return first;
}

// Keys are stored without their '/', in the order met. Duplicates are kept, and value() returns
// the first.
Entries parseDict(const QByteArray& dict)
{
    Entries out;
    qsizetype i = 0;
    skipSpace(dict, i);
    if (!dict.mid(i).startsWith("<<"))
        malformed("dictionary expected");
    i += 2;
    for (;;) {
        skipSpace(dict, i);
        if (i + 1 >= dict.size())
            malformed("unterminated dictionary");
        if (dict[i] == '>' && dict[i + 1] == '>')
            return out;
        const QByteArray key = readValue(dict, i);
        if (!key.startsWith('/'))
            malformed("key expected");
        out.append({key.mid(1), readValue(dict, i)});
    }
}

// Absent keys give an empty value, which callers treat as "not set".
QByteArray value(const Entries& d, const QByteArray& key)
{
    for (const auto& [k, v] : d)
        if (k == key)
            return v;
    return {};
}

// An existing key is overwritten in place, so entry order is preserved; a new key is appended.
void setValue(Entries& d, const QByteArray& key, const QByteArray& v)
{
    for (auto& [k, old] : d)
        if (k == key) {
            old = v;
            return;
        }
    d.append({key, v});
}

QByteArray serialize(const Entries& d)
{
    // One entry per line; the values are the raw bytes read earlier or built by textString and
    // number.
    QByteArray out("<<\n");
    for (const auto& [k, v] : d)
        out += '/' + k + ' ' + v + '\n';
    return out + ">>";
}

int refNumber(const QByteArray& ref)
{
    // "5 0 R" gives 5; an empty or non-numeric value gives -1.
    qsizetype i = 0;
    const QByteArray n = token(ref, i);
    return isInteger(n) ? n.toInt() : -1;
}

// A PDF text string: a literal for plain ASCII, else UTF-16BE with its byte order mark.
QByteArray textString(const QString& text)
{
    // Printable ASCII is written as a literal with '\', '(' and ')' escaped, so "Bill (copy)"
    // becomes (Bill \(copy\)). Any other text becomes the FEFF mark plus one four-digit hex group
    // per UTF-16 unit; for example "é" becomes <FEFF00E9>. Surrogate pairs pass through as their
    // two units.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (ascii) {
        QByteArray s = text.toLatin1();
        s.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return '(' + s + ')';
    }
    QByteArray hex("<FEFF");
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// Two decimals: 141.732 becomes "141.73".
QByteArray number(double v) { return QByteArray::number(v, 'f', 2); }

struct XrefEntry {
    // Byte offset of the "n g obj" header from the start of the file.
    qint64 offset = 0;
    int generation = 0;
};

struct Xref {
    // Object number to where it is defined; only entries in use are kept.
    QMap<int, XrefEntry> objects;
    Entries trailer;
};

// Reads the cross-reference section at `at` and, through /Prev, the older ones it updates.
void readXref(const QByteArray& pdf, qint64 at, Xref& out, int depth = 0)
{
    // The depth limit stops a chain of /Prev offsets that loops back on itself.
    if (depth > 32)
        malformed("cross-reference chain too long");
    qsizetype i = at;
    if (token(pdf, i) != "xref")
        malformed("classic cross-reference table expected");
    QMap<int, XrefEntry> section;
    // Each subsection starts with "first count", followed by count entries of offset, generation
    // and kind. For example, "0 3" covers objects 0, 1 and 2. Free ("f") entries are skipped.
    for (;;) {
        qsizetype j = i;
        const QByteArray first = token(pdf, j);
        if (first == "trailer") {
            i = j;
            break;
        }
        const QByteArray count = token(pdf, j);
        if (!isInteger(first) || !isInteger(count))
            malformed("bad cross-reference subsection");
        i = j;
        const int start = first.toInt();
        for (int k = 0; k < count.toInt(); ++k) {
            const QByteArray offset = token(pdf, i), gen = token(pdf, i), kind = token(pdf, i);
            if (kind == "n")
                section.insert(start + k, {offset.toLongLong(), gen.toInt()});
            else if (kind != "f")
                malformed("bad cross-reference entry");
        }
    }
    skipSpace(pdf, i);
    // The trailer dictionary's extent is found with readValue and then parsed on its own.
    const qsizetype dictStart = i;
    readValue(pdf, i);
    const Entries trailer = parseDict(pdf.mid(dictStart, i - dictStart));
    if (const QByteArray prev = value(trailer, "Prev"); !prev.isEmpty())
        readXref(pdf, prev.toLongLong(), out, depth + 1);
    for (auto it = section.cbegin(); it != section.cend(); ++it)
        out.objects.insert(it.key(), it.value());
    // Only the newest trailer is kept; its /Size and /Root describe the whole file.
    if (depth == 0)
        out.trailer = trailer;
}

// The dictionary that opens object `num`, or empty when the object is not a dictionary.
QByteArray objectDict(const QByteArray& pdf, const Xref& xref, int num)
{
    // Objects with no entry give an empty dictionary rather than an error.
    const auto it = xref.objects.find(num);
    if (it == xref.objects.end())
        return {};
    qsizetype i = it->offset;
    token(pdf, i); // number
    token(pdf, i); // generation
    if (token(pdf, i) != "obj")
        malformed("object header expected");
    skipSpace(pdf, i);
    // A stream object also opens with a dictionary; only that dictionary is returned, and the
    // stream data is left alone.
    if (!pdf.mid(i, 2).startsWith("<<"))
        return {};
    const qsizetype start = i;
    readValue(pdf, i);
    return pdf.mid(start, i - start);
}

} // namespace

QByteArray finishPdf(const QByteArray& pdf, const DocInfo& info, QSizeF pageSize)
{
    // The last startxref belongs to the newest update, which is where the reading starts.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        malformed("no startxref");
    // 9 is the length of "startxref", so the token after it is the table's offset.
    qsizetype i = startxref + 9;
    const QByteArray xrefAt = token(pdf, i);
    if (!isInteger(xrefAt))
        malformed("bad startxref");
    Xref xref;
    readXref(pdf, xrefAt.toLongLong(), xref);
    const QByteArray root = value(xref.trailer, "Root");
    // /Size is one past the highest object number in the file, so it is also the first free
    // number.
    const int size = value(xref.trailer, "Size").toInt();
    if (root.isEmpty() || size <= 0)
        malformed("trailer without /Root or /Size");

    QMap<int, QByteArray> changed;
    QMap<int, QByteArray> fontNames;  // font descriptor -> its (tagged) /FontName
    QMap<int, int> descriptorOf;      // CID font -> its font descriptor
    QMap<int, int> descendantOf;      // composite font -> its CID font
    QMap<int, Entries> fonts;
    // The box holds the exact size to two decimals, replacing the whole points the writer used.
    const QByteArray box = "[0 0 " + number(pageSize.width()) + ' ' + number(pageSize.height()) + ']';
    for (auto it = xref.objects.cbegin(); it != xref.objects.cend(); ++it) {
        const QByteArray dict = objectDict(pdf, xref, it.key());
        if (dict.isEmpty())
            continue;
        Entries d = parseDict(dict);
        const QByteArray type = value(d, "Type"), subtype = value(d, "Subtype");
        // Only the box entries change; every other entry of the page is written back as it was. A
        // /CropBox is rewritten only if the page already has one.
        if (type == "/Page") {
            setValue(d, "MediaBox", box);
            if (!value(d, "CropBox").isEmpty())
                setValue(d, "CropBox", box);
            changed.insert(it.key(), serialize(d));
        } else if (type == "/FontDescriptor") {
            fontNames.insert(it.key(), value(d, "FontName"));
        } else if (type == "/Font" && (subtype == "/CIDFontType2" || subtype == "/CIDFontType0")) {
            descriptorOf.insert(it.key(), refNumber(value(d, "FontDescriptor")));
            fonts.insert(it.key(), d);
        } else if (type == "/Font" && subtype == "/Type0") {
            // Blanking the brackets of a one-element array such as "[7 0 R]" lets refNumber read
            // the descendant's number.
            QByteArray kids = value(d, "DescendantFonts");
            kids.replace('[', ' ').replace(']', ' ');
            descendantOf.insert(it.key(), refNumber(kids));
            fonts.insert(it.key(), d);
        }
    }
    // Embedded subsets carry a six-letter tag in their name; the writer puts it only on the descriptor.
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        // A composite font is followed to its descendant CID font; a CID font has no entry in
        // descendantOf and uses its own number.
        const int cid = descendantOf.value(it.key(), it.key());
        const QByteArray tagged = fontNames.value(descriptorOf.value(cid, -1));
        // The name still holds its leading '/', so a six-letter tag puts the '+' at index 7. Fonts
        // whose base name already matches are left out of the update.
        if (tagged.size() > 8 && tagged[7] == '+' && value(*it, "BaseFont") != tagged) {
            setValue(*it, "BaseFont", tagged);
            changed.insert(it.key(), serialize(*it));
        }
    }

    Entries infoDict;
    // The writer's own information dictionary is the starting point, so entries not overridden
    // here, such as its creation date, carry over.
    if (const QByteArray old = objectDict(pdf, xref, refNumber(value(xref.trailer, "Info"))); !old.isEmpty())
        infoDict = parseDict(old);
    if (info.title.isEmpty())
        infoDict.removeIf([](const auto& e) { return e.first == "Title"; });
    const QList<QPair<QByteArray, QString>> wanted{
        {"Title", info.title}, {"Author", info.author}, {"Creator", info.creator}, {"Producer", info.producer}};
    for (const auto& [key, text] : wanted)
        if (!text.isEmpty())
            setValue(infoDict, key, textString(text));
    // The new information dictionary takes the first unused object number.
    const int infoNum = size;
    changed.insert(infoNum, serialize(infoDict));

    QByteArray out = pdf;
    // A newline guarantees that the first appended "obj" header starts a line of its own.
    if (!out.endsWith('\n'))
        out += '\n';
    QMap<int, qint64> offsets;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // Each offset is recorded before its object is appended. New objects have no old entry, so
        // their generation defaults to 0.
        offsets.insert(it.key(), out.size());
        const int gen = xref.objects.value(it.key()).generation;
        out += QByteArray::number(it.key()) + ' ' + QByteArray::number(gen) + " obj\n" + it.value() + "\nendobj\n";
    }
    const qint64 newXref = out.size();
    // Object 0 heads the free list. Changed objects are then grouped into runs of consecutive
    // numbers: objects 3, 4, 5 and 9 give the subsections "3 3" and "9 1".
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (auto it = offsets.cbegin(); it != offsets.cend();) {
        auto end = it;
        int count = 0;
        while (end != offsets.cend() && end.key() == it.key() + count) {
            ++end;
            ++count;
        }
        out += QByteArray::number(it.key()) + ' ' + QByteArray::number(count) + '\n';
        for (; it != end; ++it) {
            const int gen = xref.objects.value(it.key()).generation;
            // A ten-digit offset, a five-digit generation and " n " followed by a newline make the
            // fixed 20-byte entry the format requires.
            out += QByteArray::number(it.value()).rightJustified(10, '0') + ' '
                 + QByteArray::number(gen).rightJustified(5, '0') + " n \n";
        }
    }
    // /Prev links the new table to the old one, so readers take unchanged objects from the
    // original bytes. /Size grows by one to cover the new information object.
    Entries trailer{{"Size", QByteArray::number(size + 1)},
                    {"Root", root},
                    {"Info", QByteArray::number(infoNum) + " 0 R"},
                    {"Prev", xrefAt}};
    if (const QByteArray id = value(xref.trailer, "ID"); !id.isEmpty())
        trailer.append({"ID", id});
    out += "trailer\n" + serialize(trailer) + "\nstartxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

} // namespace pdf
