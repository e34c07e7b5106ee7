// Fuzzes the table import. The first byte picks what the rest is:
//   0  CSV bytes; the rows read must also survive a write and a second read unchanged
//   1  a whole workbook file
//   2  the XML of a workbook's only sheet
//   3  shared strings, styles and sheet XML, separated by NUL bytes
// Any exception other than the import's own ValidationError, and any sanitizer report, is a finding.
#include "core/errors.h"
#include "services/csv.h"
#include "services/table_import.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A stored (uncompressed) zip of the entries, built in memory.
QByteArray zipOf(const QList<std::pair<const char*, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip)
        std::abort();
    zip_source_keep(buffer);
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
        if (index < 0)
            std::abort();
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0)
        std::abort();
    QByteArray out;
    zip_stat_t stat;
    if (zip_source_open(buffer) == 0 && zip_source_stat(buffer, &stat) == 0) {
        out.resize(qsizetype(stat.size));
        if (zip_source_read(buffer, out.data(), stat.size) != zip_int64_t(stat.size))
            std::abort();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

QByteArray workbookOf(const QByteArray& shared, const QByteArray& styles, const QByteArray& sheet)
{
    const QByteArray relsNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    return zipOf({
        {"_rels/.rels", "<Relationships " + relsNs + "><Relationship Id=\"rId1\" Type=\"" + relType
                            + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships " + relsNs + "><Relationship Id=\"rId1\" Type=\"" + relType
             + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + relType
             + "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + relType
             + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", shared},
        {"xl/styles.xml", styles},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

files::ImportLimits smallLimits()
{
    files::ImportLimits limits;
    limits.maxFileBytes = 1024 * 1024;
    limits.maxEntryBytes = 1024 * 1024;
    limits.maxRows = 1000;
    limits.maxCells = 100000;
    return limits;
}

// The rows read from CSV, written again and read again (the separator named, so that detection cannot
// differ), must come back as they were.
void checkCsvRoundTrip(const QList<QStringList>& rows, const files::ImportLimits& limits)
{
    if (rows.isEmpty())
        return;
    QList<QVariantList> body;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QVariantList row;
        for (const QString& cell : rows[r])
            row.append(cell);
        body.append(row);
    }
    const QByteArray again = "sep=,\r\n" + files::toCsv(rows[0], body).mid(3);
    if (files::readTable(again, QStringLiteral("again.csv"), limits) != rows)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const files::ImportLimits limits = smallLimits();
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        switch (data[0] % 4) {
        case 0:
            checkCsvRoundTrip(files::readTable(input, QStringLiteral("t.csv"), limits), limits);
            break;
        case 1:
            (void)files::readTable(input, QStringLiteral("t.xlsx"), limits);
            break;
        case 2:
            (void)files::readTable(workbookOf("<sst/>", "<styleSheet/>", input), QStringLiteral("t.xlsx"), limits);
            break;
        default: {
            const QList<QByteArray> parts = input.split('\0');
            (void)files::readTable(workbookOf(parts.value(0), parts.value(1), parts.value(2)), QStringLiteral("t.xlsx"),
                                   limits);
            break;
        }
        }
    } catch (const ValidationError&) {
    }
    return 0;
}
