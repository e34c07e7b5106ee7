#include "services/csv.h"

#include "services/cell_value.h"
#include "services/table_import.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <map>

namespace files {

namespace {

// A sign before a plain number ("-12.5"), an amount ("-₹1,234.50", Indian or western grouping) or a
// quantity with its unit ("-5 kg") reads as that value in a spreadsheet and can start no formula; so can
// a sign alone.
bool isSignedValue(const QString& text)
{
    static const QString number = QStringLiteral("(?:[0-9]{1,3}(?:,[0-9]{2,3})+|[0-9]+)(?:\\.[0-9]+)?");
    static const QRegularExpression value(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-](?:\u20B9?%1|%1 ?[\\p{L}\\p{M}]+)?").arg(number)));
    return value.match(text).hasMatch();
}

// Whether a spreadsheet would run the text as a formula: it begins with "=", "@", a tab or a carriage
// return, or with a sign that is not part of a plain value.
bool startsFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c == u'+' || c == u'-')
        return !isSignedValue(text);
    return c == u'=' || c == u'@' || c == u'\t' || c == u'\r';
}

// Whether the writer puts an apostrophe before the text: it would start a formula, or it is such a text
// behind apostrophes of its own (without the extra one, the reader would take one of those away).
bool needsApostrophe(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return startsFormula(i == 0 ? text : text.mid(i));
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Shortest decimal text that reads back to the same finite double, never in exponent form, always with a
// decimal point.
QString realText(double value)
{
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf.data(), res.ptr - buf.data());
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString fieldText(const QVariant& cell)
{
    switch (cellKind(cell)) {
    case CellKind::empty:
        return {};
    case CellKind::whole:
        return cell.toString();
    case CellKind::real:
        return realText(cell.toDouble());
    case CellKind::text:
        break;
    }
    QString text = cell.toString();
    if (needsApostrophe(text))
        text.prepend(u'\'');
    return text;
}

QString quoted(const QString& field)
{
    const bool needsQuotes = field.contains(u',') || field.contains(u'\n') || field.contains(u'\r')
        || field.contains(u'"') || (!field.isEmpty() && (isBlank(field.front()) || isBlank(field.back())));
    if (!needsQuotes)
        return field;
    QString out = field;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

void appendRecord(QString& out, const QList<QString>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u',';
        out += quoted(fields[i]);
    }
}

// The separator that occurs most evenly (in the most of the first lines with its usual count), then most
// often; comma on a tie or when none occurs.
QChar detectSeparator(const QString& text)
{
    static constexpr std::array<char16_t, 4> candidates{u',', u';', u'\t', u'|'};
    constexpr int sampleLines = 20;
    QList<std::array<int, 4>> lines;
    std::array<int, 4> counts{};
    bool inQuotes = false;
    bool lineHasText = false;
    for (qsizetype i = 0; i < text.size() && lines.size() < sampleLines; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            inQuotes = !inQuotes;
            lineHasText = true;
        } else if (!inQuotes && (c == u'\n' || c == u'\r')) {
            if (lineHasText)
                lines.append(counts);
            counts = {};
            lineHasText = false;
        } else if (!inQuotes) {
            for (std::size_t k = 0; k < candidates.size(); ++k)
                if (c == QChar(candidates[k]))
                    ++counts[k];
            lineHasText = true;
        }
    }
    if (lineHasText && lines.size() < sampleLines)
        lines.append(counts);

    std::size_t best = 0;
    int bestLines = 0;
    int bestCount = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        std::map<int, int> frequency;   // count per line -> number of lines
        for (const auto& line : lines)
            if (line[k] > 0)
                ++frequency[line[k]];
        int usualCount = 0;
        int usualLines = 0;
        for (const auto& [count, n] : frequency)
            if (n > usualLines || (n == usualLines && count > usualCount)) {
                usualCount = count;
                usualLines = n;
            }
        if (usualLines > bestLines || (usualLines == bestLines && usualCount > bestCount)) {
            best = k;
            bestLines = usualLines;
            bestCount = usualCount;
        }
    }
    return QChar(candidates[best]);
}

class CsvParser {
public:
    CsvParser(QChar separator, const ImportLimits& limits) : sep_(separator), limits_(limits) {}

    Table parse(QStringView text)
    {
        bool inQuotes = false;
        bool pending = false;   // something of the current record has been read
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (inQuotes) {
                if (c == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        field_ += u'"';
                        ++i;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    field_ += c;
                }
                continue;
            }
            if (c == u'"' && field_.isEmpty()) {
                inQuotes = true;
                pending = true;
            } else if (c == sep_) {
                endField();
                pending = true;
            } else if (c == u'\r' || c == u'\n') {
                endField();
                endRecord();
                pending = false;
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            } else {
                field_ += c;
                pending = true;
            }
        }
        // A quote never closed would have taken the rest of the file into one field.
        if (inQuotes)
            failUnreadable();
        if (pending) {
            endField();
            endRecord();
        }
        rows_.squeeze();
        return std::move(rows_);
    }

private:
    void endField()
    {
        if (field_.startsWith(u'\'') && needsApostrophe(field_.mid(1)))
            field_.remove(0, 1);
        record_.append(std::move(field_));
        field_.clear();
        if (record_.size() > limits_.maxCells)
            failTooManyCells(limits_);
    }

    void endRecord()
    {
        bool blank = true;
        for (const QString& f : std::as_const(record_))
            if (!f.trimmed().isEmpty()) {
                blank = false;
                break;
            }
        if (!blank) {
            if (rows_.size() >= limits_.maxRows)
                failTooManyRows(limits_);
            cells_ += record_.size();
            if (cells_ > limits_.maxCells)
                failTooManyCells(limits_);
            rows_.appendRow(record_);
        }
        record_.clear();
    }

    QChar sep_;
    const ImportLimits& limits_;
    QString field_;
    QStringList record_;
    Table rows_;
    qsizetype cells_ = 0;
};

} // namespace

QByteArray toCsv(const QStringList& headers, const QList<QVariantList>& rows)
{
    QString out;
    QList<QString> headerFields;
    headerFields.reserve(headers.size());
    for (const QString& header : headers)
        headerFields.append(fieldText(header));
    appendRecord(out, headerFields);
    for (const QVariantList& row : rows) {
        out += QStringLiteral("\r\n");
        QList<QString> fields;
        fields.reserve(row.size());
        for (const QVariant& cell : row)
            fields.append(fieldText(cell));
        appendRecord(out, fields);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

Table parseCsv(const QString& text, const ImportLimits& limits)
{
    QStringView body(text);
    QChar separator;
    if (body.startsWith(QLatin1String("sep="), Qt::CaseInsensitive)) {
        qsizetype end = 4;
        while (end < body.size() && body[end] != u'\r' && body[end] != u'\n')
            ++end;
        if (end == 5 && body[4] != u'"') {
            separator = body[4];
            if (end < body.size() && body[end] == u'\r')
                ++end;
            if (end < body.size() && body[end] == u'\n')
                ++end;
            body = body.mid(end);
        }
    }
    if (separator.isNull())
        separator = detectSeparator(text);
    return CsvParser(separator, limits).parse(body);
}

} // namespace files
