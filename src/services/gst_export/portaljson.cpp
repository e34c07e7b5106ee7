/*
 * Writes JSON for the portal files and prepares the numbers and texts that go into them. Builders
 * call open, put and close on a sink: PortalJsonTree keeps a stack of open containers and moves
 * each into its parent on close, while PortalJsonWriter keeps, per open container, whether it is
 * an array and how many entries it has, so it can place commas, keys and indentation itself. The
 * writer holds text in a buffer, writes it out in 64K-character pieces and on flush or
 * destruction, and stops at maxChars when one is set.
 */
#include "services/gst_export/portaljson.h"

#include "core/calc.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>

PortalJson PortalJson::real(double value)
{
    PortalJson v;
    v.kind_ = Kind::real;
    v.real_ = value;
    return v;
}

PortalJson PortalJson::array()
{
    PortalJson v;
    v.kind_ = Kind::array;
    return v;
}

PortalJson PortalJson::object()
{
    PortalJson v;
    v.kind_ = Kind::object;
    return v;
}

// No duplicate check: a repeated key is written twice, and find returns only the first.
PortalJson& PortalJson::add(const QString& key, PortalJson value)
{
    members_.emplace_back(key, std::move(value));
    return *this;
}

PortalJson& PortalJson::push(PortalJson value)
{
    items_.push_back(std::move(value));
    return *this;
}

// Counts members for an object and elements otherwise, so a scalar gives 0.
qsizetype PortalJson::size() const
{
    return kind_ == Kind::object ? qsizetype(members_.size()) : qsizetype(items_.size());
}

const PortalJson* PortalJson::find(QStringView key) const
{
    for (const auto& [k, v] : members_)
        if (k == key)
            return &v;
    return nullptr;
}

QString PortalJson::compact() const
{
    QString out;
    write(out, 0, 0);
    return out;
}

QString PortalJson::pretty() const
{
    QString out;
    write(out, 2, 0);
    return out;
}

namespace {

// With indent 0 nothing is added, which makes the output compact. Example: indent 2 at level 3
// gives a line break and 6 blanks.
void newline(QString& out, int indent, int level)
{
    if (indent == 0)
        return;
    out += QLatin1Char('\n');
    out += QString(indent * level, QLatin1Char(' '));
}

// to_chars without a format gives the shortest text that reads back as the same double,
// independent of the locale; 32 bytes holds any such form.
void appendReal(QString& out, double value)
{
    if (!std::isfinite(value)) { // JSON has no form for these; the builders never make them
        out += QLatin1String("0");
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out += QLatin1String(buf, int(res.ptr - buf));
}

} // namespace

void PortalJson::write(QString& out, int indent, int level) const
{
    switch (kind_) {
    case Kind::null: out += QLatin1String("null"); break;
    // A boolean is kept in int_ as 0 or 1.
    case Kind::boolean: out += int_ ? QLatin1String("true") : QLatin1String("false"); break;
    case Kind::integer: out += QString::number(int_); break;
    case Kind::real: appendReal(out, real_); break;
    case Kind::text: gst_export::appendJsonString(out, text_); break;
    // A comma goes before every element but the first, and each element sits on its own line one
    // level deeper. The closing bracket is moved back to this level only when there were elements,
    // so an empty array stays "[]".
    case Kind::array:
        out += QLatin1Char('[');
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newline(out, indent, level + 1);
            items_[i].write(out, indent, level + 1);
        }
        if (!items_.empty())
            newline(out, indent, level);
        out += QLatin1Char(']');
        break;
    case Kind::object:
        out += QLatin1Char('{');
        for (size_t i = 0; i < members_.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newline(out, indent, level + 1);
            gst_export::appendJsonString(out, members_[i].first);
            out += indent ? QLatin1String(": ") : QLatin1String(":");
            members_[i].second.write(out, indent, level + 1);
        }
        if (!members_.empty())
            newline(out, indent, level);
        out += QLatin1Char('}');
        break;
    }
}

// The container is held apart with its key; nothing reaches the parent until close.
void PortalJsonTree::open(bool array, const QString& key)
{
    open_.emplace_back(key, array ? PortalJson::array() : PortalJson::object());
}

// With no open container the value becomes the root; an array ignores the key.
void PortalJsonTree::put(PortalJson value, const QString& key)
{
    if (open_.empty())
        root_ = std::move(value);
    else if (open_.back().second.kind() == PortalJson::Kind::array)
        open_.back().second.push(std::move(value));
    else
        open_.back().second.add(key, std::move(value));
}

// Each close needs a matching open. The container goes into its parent, or becomes the root, under
// the key given when it was opened.
void PortalJsonTree::close()
{
    auto [key, value] = std::move(open_.back());
    open_.pop_back();
    put(std::move(value), key);
}

// A negative maxChars leaves left_ negative, which flush takes as no limit.
PortalJsonWriter::PortalJsonWriter(QIODevice& device, int indent, qsizetype maxChars)
    : device_(device), indent_(indent), left_(maxChars)
{
}

// Writes out whatever is still buffered, so a writer dropped without a flush still completes its
// output.
PortalJsonWriter::~PortalJsonWriter()
{
    flush();
}

// The separator, line break and key come before the value itself. count++ tests the old count, so
// the first entry gets no comma; at top level nothing is written.
void PortalJsonWriter::item(const QString& key)
{
    if (open_.empty())
        return;
    auto& [array, count] = open_.back();
    if (count++)
        buffer_ += QLatin1Char(',');
    newline(buffer_, indent_, int(open_.size()));
    if (!array) {
        gst_export::appendJsonString(buffer_, key);
        buffer_ += indent_ ? QLatin1String(": ") : QLatin1String(":");
    }
}

void PortalJsonWriter::open(bool array, const QString& key)
{
    item(key);
    buffer_ += array ? QLatin1Char('[') : QLatin1Char('{');
    open_.emplace_back(array, 0);
    spill();
}

void PortalJsonWriter::put(PortalJson value, const QString& key)
{
    item(key);
    // Passing the depth as level indents the value's own nested content one step deeper than the
    // member line item just began.
    value.write(buffer_, indent_, int(open_.size()));
    spill();
}

void PortalJsonWriter::close()
{
    const auto [array, count] = open_.back();
    open_.pop_back();
    // The size is taken after the pop, so the closing bracket lines up with the line that opened
    // the container; an empty container closes on the same line.
    if (count)
        newline(buffer_, indent_, int(open_.size()));
    buffer_ += array ? QLatin1Char(']') : QLatin1Char('}');
    spill();
}

void PortalJsonWriter::spill()
{
    // Written in pieces of some size: a write per element would cost more than making the text.
    if (buffer_.size() >= 64 * 1024)
        flush();
}

// Each flush uses up the remaining allowance. Example: maxChars 100, a first flush of 70
// characters leaves 30, and a next flush of 50 writes only 30. After that, every buffer is cut to
// nothing and not written.
void PortalJsonWriter::flush()
{
    if (left_ >= 0) {
        if (buffer_.size() > left_)
            buffer_.truncate(left_);
        left_ -= buffer_.size();
    }
    if (!buffer_.isEmpty())
        device_.write(buffer_.toUtf8());
    buffer_.clear();
}

namespace gst_export {

// The 1e15 bound keeps the value inside qint64 and inside the integers a double holds exactly.
// Example: 1180.004 gives integer 1180, while 1180.456 gives real 1180.46.
PortalJson jn(double value, int places)
{
    const double r = calc::round2(value, places);
    if (r == std::trunc(r) && std::fabs(r) < 1e15)
        return PortalJson(qint64(r));
    return PortalJson::real(r);
}

// The length is counted in UTF-16 units after the whitespace is collapsed.
QString clip(QStringView text, int maxLength)
{
    QString s = text.toString().simplified();
    if (s.size() > maxLength)
        s.truncate(maxLength);
    return s;
}

// Replacing one character with one after clipping keeps the length within maxLength.
QString nicText(QStringView text, int maxLength)
{
    QString s = clip(text, maxLength);
    s.replace(QLatin1Char('"'), QLatin1Char('\''));
    return s;
}

namespace {

// Taken by the portals inside a document number: letters, digits, "/" and "-".
bool portalChar(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'/' || u == u'-';
}

} // namespace

// A number that already passes is returned as the same string; any other is rebuilt character by
// character by the view overload.
QString portalNumber(const QString& number)
{
    // Most numbers are already as the portal writes them: those are handed back without a copy.
    if (number.size() <= maxDocNumber && !number.isEmpty() && number.front() != u'/' && number.front() != u'-'
        && std::all_of(number.begin(), number.end(), [](QChar c) { return portalChar(c.unicode()); }))
        return number;
    return portalNumber(QStringView(number));
}

QString portalNumber(QStringView number)
{
    QString out;
    out.reserve(number.size());
    // A character is kept only if the portals take it, and "/" or "-" only once something is kept.
    // Example: "--ab c/1" gives "abc/1". The loop stops at maxDocNumber kept characters.
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (portalChar(u) && (!out.isEmpty() || (u != u'/' && u != u'-')))
            out += c;
        if (out.size() == maxDocNumber)
            break;
    }
    return out;
}

QString numberProblem(const QString& number, const QString& label)
{
    const QString written = portalNumber(number);
    if (written == number)
        return {};
    // If the first maxDocNumber characters are all taken as they stand, length is the only cause.
    // Example: 20 letters report the first 16.
    if (portalNumber(number.left(maxDocNumber)) == number.left(maxDocNumber))
        return QStringLiteral("%1 \"%2\" is longer than %3 characters: the portal takes only \"%4\".")
            .arg(label, number)
            .arg(maxDocNumber)
            .arg(written);
    return QStringLiteral("%1 \"%2\" has characters the portal refuses (only letters, digits, / and - are taken): "
                          "it is written as \"%3\".")
        .arg(label, number, written);
}

QString einvoiceNumberProblem(const QString& written, const QString& label, int minLength)
{
    // portalNumber keeps only the characters the field takes and never starts with "/" or "-"; what
    // is left to refuse is an empty number, a leading 0 and a number too short.
    if (written.isEmpty())
        return QStringLiteral("%1 missing: the e-invoice portal refuses the document.").arg(label);
    if (written.front() == u'0')
        return QStringLiteral("%1 \"%2\" starts with 0, which the e-invoice portal refuses.").arg(label, written);
    if (written.size() < minLength)
        return QStringLiteral("%1 \"%2\" is shorter than %3 characters, which the e-invoice portal refuses.")
            .arg(label, written)
            .arg(minLength);
    return {};
}

// Upper-casing makes "inv-1" and "INV-1" the same key.
QString portalNumberKey(const QString& number)
{
    return portalNumber(number).toUpper();
}

QString repeatedNumberProblem(const QString& number, const QString& earlier)
{
    return QStringLiteral("%1 is written as \"%2\", the same as %3: the portal refuses a repeated number.")
        .arg(number, portalNumber(number), earlier);
}

void appendJsonString(QString& out, QStringView text)
{
    out += QLatin1Char('"');
    qsizetype plain = 0; // start of the run of characters that need no escape
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\')
            continue;
        out += text.mid(plain, i - plain);
        plain = i + 1;
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default: out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        }
    }
    out += text.mid(plain);
    out += QLatin1Char('"');
}

} // namespace gst_export

// Linear search; only the first entry with this id is returned.
QStringList ExportResult::problemsOf(const QString& docId) const
{
    for (const DocProblems& p : problems)
        if (p.docId == docId)
            return p.problems;
    return {};
}
