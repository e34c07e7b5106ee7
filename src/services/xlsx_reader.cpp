#include "services/xlsx_reader.h"

#include "services/table_import.h"

#include "core/errors.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QTime>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace files {

namespace {

constexpr int maxSheetColumns = 16384;
constexpr int maxSheetRows = 1048576;

// One part of a workbook archive, unpacked as it is read, so that a large sheet never lies in memory
// whole. Reading stops with an error past the entry limit or at a damaged part; overLimit and
// damaged tell which.
class EntryDevice : public QIODevice {
public:
    // Unbuffered: the XML reader asks for what it needs, and a buffered sequential device would stop
    // handing out data after its first buffer.
    EntryDevice(zip_file_t* file, qint64 limit) : file_(file), limit_(limit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~EntryDevice() override { zip_fclose(file_); }
    EntryDevice(const EntryDevice&) = delete;
    EntryDevice& operator=(const EntryDevice&) = delete;

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] bool atEnd() const override { return end_ && QIODevice::atEnd(); }
    [[nodiscard]] bool overLimit() const { return overLimit_; }
    [[nodiscard]] bool damaged() const { return damaged_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (end_)
            return -1;
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(maxSize));
        if (n < 0) {
            damaged_ = end_ = true;
            return -1;
        }
        if (n == 0) {
            end_ = true;
            return -1;
        }
        read_ += n;
        if (read_ > limit_) {
            overLimit_ = end_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_;
    qint64 limit_;
    qint64 read_ = 0;
    bool end_ = false;
    bool overLimit_ = false;
    bool damaged_ = false;
};

// The parts of a workbook archive, each unpacked whole but never past the entry limit.
class Archive {
public:
    Archive(const QByteArray& bytes, const ImportLimits& limits) : limits_(limits)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source)
            zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        zip_error_fini(&error);
        if (!zip_) {
            if (source)
                zip_source_free(source);
            failUnreadable();
        }
    }
    ~Archive() { zip_discard(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The unpacked bytes of a part, none when the archive has no such part.
    [[nodiscard]] std::optional<QByteArray> read(const QString& name) const
    {
        const std::unique_ptr<EntryDevice> entry = stream(name);
        if (!entry)
            return std::nullopt;
        QByteArray out;
        std::array<char, 64 * 1024> chunk{};
        for (;;) {
            const qint64 n = entry->read(chunk.data(), qint64(chunk.size()));
            if (n <= 0)
                break;
            out.append(chunk.data(), qsizetype(n));
        }
        if (entry->overLimit())
            failEntryTooLarge(limits_);
        if (entry->damaged())
            failUnreadable();
        return out;
    }

    // A part to be read as it unpacks, none when the archive has no such part.
    [[nodiscard]] std::unique_ptr<EntryDevice> stream(const QString& name) const
    {
        const QByteArray key = name.toUtf8();
        const zip_int64_t index = zip_name_locate(zip_, key.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &stat) != 0)
            failUnreadable();
        if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > zip_uint64_t(limits_.maxEntryBytes))
            failEntryTooLarge(limits_);
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file)
            failUnreadable();
        return std::make_unique<EntryDevice>(file, limits_.maxEntryBytes);
    }

private:
    zip_t* zip_ = nullptr;
    const ImportLimits& limits_;
};

// The next token; a workbook never declares a document type, so one is refused with any other error.
QXmlStreamReader::TokenType next(QXmlStreamReader& xml)
{
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::DTD)
        failUnreadable();
    return token;
}

// Characters that the format writes as "_xHHHH_" (control characters, and "_x005F_" for an underscore).
QString decodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>), read up to its end: plain or rich-text runs, without the
// phonetic guide.
QString richText(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0) {
        const auto token = next(xml);
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText();
                continue;
            }
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    return decodeEscapes(text);
}

struct Relationship {
    QString id;
    QString type;
    QString target;
};

QList<Relationship> parseRelationships(const QByteArray& data)
{
    QList<Relationship> rels;
    QXmlStreamReader xml(data);
    while (next(xml) != QXmlStreamReader::EndDocument) {
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const auto attrs = xml.attributes();
        if (attrs.value(QLatin1String("TargetMode")) == u"External")
            continue;
        rels.append({attrs.value(QLatin1String("Id")).toString(), attrs.value(QLatin1String("Type")).toString(),
                     attrs.value(QLatin1String("Target")).toString()});
    }
    return rels;
}

std::optional<Relationship> findByType(const QList<Relationship>& rels, QLatin1String typeSuffix)
{
    for (const auto& rel : rels)
        if (rel.type.endsWith(typeSuffix))
            return rel;
    return std::nullopt;
}

QString folderOf(const QString& part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

QString relationshipsOf(const QString& part)
{
    const QString folder = folderOf(part);
    return folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
}

// A relationship target as an archive entry name: relative to the source part's folder, or from the
// archive's root when it begins with "/".
QString resolve(const QString& folder, const QString& target)
{
    QString path = QUrl::fromPercentEncoding(target.toUtf8());
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/'))
        path = u'/' + folder + path;
    path = QDir::cleanPath(path);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

struct Workbook {
    bool date1904 = false;
    QStringList sheetIds;   // relationship ids of the sheets, in the workbook's order
};

Workbook parseWorkbook(const QByteArray& data)
{
    Workbook book;
    QXmlStreamReader xml(data);
    while (next(xml) != QXmlStreamReader::EndDocument) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const auto flag = xml.attributes().value(QLatin1String("date1904"));
            book.date1904 = flag == u"1" || flag == u"true";
        } else if (xml.name() == u"sheet") {
            for (const auto& attr : xml.attributes())
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty())
                    book.sheetIds.append(attr.value().toString());
        }
    }
    return book;
}

// The shared texts, in their order, as the cells of one row.
Table parseSharedStrings(QIODevice& data, const ImportLimits& limits)
{
    Table strings;
    qsizetype count = 0;
    QXmlStreamReader xml(&data);
    while (next(xml) != QXmlStreamReader::EndDocument) {
        if (xml.isStartElement() && xml.name() == u"si") {
            strings.addCell(richText(xml));
            if (++count > limits.maxCells)
                failTooManyCells(limits);
        }
    }
    strings.endRow();
    strings.squeeze();
    return strings;
}

bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Whether a number format shows a date or time: it has day, month, year, hour or second letters outside
// quoted text, escapes and bracketed sections (colours, locales, conditions).
bool isDateFormatCode(const QString& code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                return false;
        } else if (c == u'[') {
            i = code.indexOf(u']', i + 1);
            if (i < 0)
                return false;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

// For each cell style index: whether its number format is a date or time format.
std::vector<bool> parseDateStyles(const QByteArray& data)
{
    QHash<int, bool> customIsDate;
    std::vector<bool> styles;
    bool inCellStyles = false;
    QXmlStreamReader xml(data);
    while (next(xml) != QXmlStreamReader::EndDocument) {
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == u"numFmt") {
                customIsDate.insert(attrs.value(QLatin1String("numFmtId")).toInt(), isDateFormatCode(attrs.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellStyles = true;
            } else if (xml.name() == u"xf" && inCellStyles) {
                const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                styles.push_back(isBuiltinDateFormat(id) || customIsDate.value(id, false));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellStyles = false;
        }
    }
    return styles;
}

QString numberText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

// A date serial number as the application writes dates: "yyyy-MM-dd", with " HH:mm:ss" when it has a
// time of day, or the time alone below one day.
QString dateText(double serial, bool date1904)
{
    // The last day a date can show is 31 December 9999; the 1904 system counts 1,462 days fewer to it.
    const qint64 lastDay = date1904 ? 2957003 : 2958465;
    if (!(serial >= 0 && serial < double(lastDay + 1)))
        return numberText(serial);
    // A time a fraction of a second before midnight of the last day must not round into the next.
    const qint64 seconds = std::min(std::llround(serial * 86400.0), (lastDay + 1) * 86400 - 1);
    const qint64 days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    if (days == 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are one day ahead.
    const QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QString date = base.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    if (time == QTime(0, 0))
        return date;
    return date + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// A cell reference such as "AB12": sets the column, and the row when the reference names one.
void parseCellRef(QStringView ref, int& column, int& row)
{
    qsizetype i = 0;
    int col = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            failUnreadable();
        col = col * 26 + (c - u'A' + 1);
        if (col > maxSheetColumns)
            failUnreadable();
    }
    if (col == 0)
        failUnreadable();
    if (i < ref.size()) {
        bool ok = false;
        const int r = ref.mid(i).toInt(&ok);
        if (!ok || r < 1 || r > maxSheetRows)
            failUnreadable();
        row = r;
    }
    column = col;
}

// The cells of a sheet as they arrive, row by row, into a compact table. Cells of one row may come in any
// column order; rows must come in order, as every spreadsheet program writes them. Empty cells are left
// out, so trailing empty rows and columns never enter the table.
class SheetBuilder {
public:
    explicit SheetBuilder(const ImportLimits& limits) : limits_(limits) {}

    void put(int row, int column, QString text)
    {
        if (text.isEmpty())
            return;
        if (row > limits_.maxRows)
            failTooManyRows(limits_);
        if (row != pendingRow_) {
            if (row < pendingRow_)
                failUnreadable();
            flush();
            pendingRow_ = row;
        }
        pending_.emplace_back(column, std::move(text));
    }

    Table take()
    {
        flush();
        if (table_.size() * table_.width() > limits_.maxCells)
            failTooManyCells(limits_);
        table_.squeeze();
        return std::move(table_);
    }

private:
    void flush()
    {
        if (pending_.empty())
            return;
        // The last value written for a place wins, as it would in the sheet.
        std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        while (table_.size() < pendingRow_ - 1)
            table_.endRow();
        int column = 0;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (i + 1 < pending_.size() && pending_[i + 1].first == pending_[i].first)
                continue;
            const int at = pending_[i].first;
            cells_ += at - column;
            if (cells_ > limits_.maxCells)
                failTooManyCells(limits_);
            for (; column < at - 1; ++column)
                table_.addCell({});
            table_.addCell(pending_[i].second);
            column = at;
        }
        table_.endRow();
        pending_.clear();
    }

    const ImportLimits& limits_;
    Table table_;
    std::vector<std::pair<int, QString>> pending_;
    int pendingRow_ = 0;
    qsizetype cells_ = 0;
};

struct SheetContext {
    const Table& shared;
    const std::vector<bool>& dateStyles;
    bool date1904;
};

// Reads one <c> element up to its end and gives its text.
QString cellText(QXmlStreamReader& xml, const SheetContext& ctx)
{
    const auto attrs = xml.attributes();
    const QString type = attrs.value(QLatin1String("t")).toString();
    bool styled = false;
    const int style = attrs.value(QLatin1String("s")).toInt(&styled);
    QString value;
    std::optional<QString> inlineText;
    for (;;) {
        const auto token = next(xml);
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"v")
            value = xml.readElementText();
        else if (xml.name() == u"is")
            inlineText = richText(xml);
        else
            xml.skipCurrentElement();
    }

    if (type == u"s") {
        if (value.trimmed().isEmpty())
            return {};
        bool ok = false;
        const qsizetype index = value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || ctx.shared.isEmpty() || index >= ctx.shared.cellCount(0))
            failUnreadable();
        return ctx.shared.cell(0, index).toString();
    }
    if (inlineText)
        return *inlineText;
    if (type == u"str" || type == u"inlineStr")
        return decodeEscapes(value);
    if (type == u"b") {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return {};
        return v == u"1" || v == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    if (type == u"e" || type == u"d" || value.isEmpty())
        return value;
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value;
    const bool isDate = styled && style >= 0 && std::size_t(style) < ctx.dateStyles.size() && ctx.dateStyles[std::size_t(style)];
    return isDate ? dateText(number, ctx.date1904) : numberText(number);
}

Table readSheetXml(QIODevice& data, const SheetContext& ctx, const ImportLimits& limits)
{
    SheetBuilder grid(limits);
    QXmlStreamReader xml(&data);
    bool inSheetData = false;
    int row = 0;
    int column = 0;
    while (next(xml) != QXmlStreamReader::EndDocument) {
        if (xml.isEndElement() && xml.name() == u"sheetData")
            inSheetData = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"sheetData") {
            inSheetData = true;
        } else if (inSheetData && xml.name() == u"row") {
            const auto number = xml.attributes().value(QLatin1String("r"));
            if (number.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                row = number.toInt(&ok);
                if (!ok || row < 1)
                    failUnreadable();
            }
            if (row > maxSheetRows)
                failUnreadable();
            column = 0;
        } else if (inSheetData && xml.name() == u"c") {
            const auto ref = xml.attributes().value(QLatin1String("r"));
            if (ref.isEmpty()) {
                if (++column > maxSheetColumns)
                    failUnreadable();
            } else {
                parseCellRef(ref, column, row);
            }
            if (row < 1)
                failUnreadable();
            grid.put(row, column, cellText(xml, ctx));
        }
    }
    return grid.take();
}

// Reads a streamed part, telling an entry past the limit from a damaged one.
template <class Read>
auto readStreamed(EntryDevice& data, const ImportLimits& limits, Read read)
{
    try {
        return read(data);
    } catch (const ValidationError&) {
        if (data.overLimit())
            failEntryTooLarge(limits);
        throw;
    }
}

} // namespace

Table readXlsx(const QByteArray& bytes, const ImportLimits& limits)
{
    const Archive archive(bytes, limits);

    QString workbookPath = QStringLiteral("xl/workbook.xml");
    if (const auto rootRels = archive.read(QStringLiteral("_rels/.rels")))
        if (const auto main = findByType(parseRelationships(*rootRels), QLatin1String("/officeDocument")))
            workbookPath = resolve(QString(), main->target);
    const auto workbookXml = archive.read(workbookPath);
    if (!workbookXml)
        failUnreadable();
    const Workbook book = parseWorkbook(*workbookXml);
    const auto relsXml = archive.read(relationshipsOf(workbookPath));
    if (!relsXml)
        failUnreadable();
    const QList<Relationship> rels = parseRelationships(*relsXml);
    const QString folder = folderOf(workbookPath);

    std::optional<QString> sheetPath;
    for (const QString& id : book.sheetIds) {
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; });
        if (rel != rels.end() && rel->type.endsWith(QLatin1String("/worksheet"))) {
            sheetPath = resolve(folder, rel->target);
            break;
        }
    }
    if (!sheetPath)
        failUnreadable();

    Table shared;
    if (const auto rel = findByType(rels, QLatin1String("/sharedStrings")))
        if (const auto data = archive.stream(resolve(folder, rel->target)))
            shared = readStreamed(*data, limits, [&](QIODevice& d) { return parseSharedStrings(d, limits); });
    std::vector<bool> dateStyles;
    if (const auto rel = findByType(rels, QLatin1String("/styles")))
        if (const auto data = archive.read(resolve(folder, rel->target)))
            dateStyles = parseDateStyles(*data);

    const auto sheetXml = archive.stream(*sheetPath);
    if (!sheetXml)
        failUnreadable();
    const SheetContext context{shared, dateStyles, book.date1904};
    return readStreamed(*sheetXml, limits, [&](QIODevice& d) { return readSheetXml(d, context, limits); });
}

} // namespace files
