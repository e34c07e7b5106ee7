/*
 * Turns the bytes of a picked file into a Table. After the size check, a name ending in xlsx goes
 * to the workbook reader, and anything else is decoded to text and parsed as CSV. The fail
 * functions give both readers the same messages for the user, with limits written in Indian digit
 * grouping and whole megabytes. readTable is readTableCompact turned into lists of rows.
 */
#include "services/table_import.h"

#include "core/errors.h"
#include "services/csv.h"
#include "services/xlsx_reader.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

namespace files {

namespace {

QString grouped(qint64 n)
{
    // English with India's grouping, so 100000 prints as 1,00,000.
    return QLocale(QLocale::English, QLocale::India).toString(n);
}

QString megabytes(qint64 bytes)
{
    // Rounds down to whole megabytes: 52428800 bytes prints as "50 MB".
    return grouped(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

bool isWorkbook(const QString& fileName)
{
    // Only the name decides; the bytes are never inspected to tell a workbook from CSV.
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("xlsx");
}

} // namespace

void failUnreadable()
{
    throw ValidationError(QStringLiteral("Could not read the file"));
}

void failFileTooLarge(const ImportLimits& limits)
{
    throw ValidationError(QStringLiteral("The file is too large to import (over %1)").arg(megabytes(limits.maxFileBytes)));
}

void failEntryTooLarge(const ImportLimits& limits)
{
    throw ValidationError(QStringLiteral("The workbook is too large to import (a part of it unpacks to over %1)")
                              .arg(megabytes(limits.maxEntryBytes)));
}

void failTooManyRows(const ImportLimits& limits)
{
    throw ValidationError(QStringLiteral("The file has too many rows to import (over %1)").arg(grouped(limits.maxRows)));
}

void failTooManyCells(const ImportLimits& limits)
{
    throw ValidationError(QStringLiteral("The file has too many cells to import (over %1)").arg(grouped(limits.maxCells)));
}

QString decodeText(const QByteArray& bytes)
{
    // Spreadsheet programs save "Unicode text" as UTF-16 with a byte-order mark; the mark is the only
    // sign of an encoding that is trusted.
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    // A leading U+FEFF left by the decoder is removed so that it does not become part of the first
    // cell.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QList<QStringList> readTable(const QByteArray& bytes, const QString& fileName, const ImportLimits& limits)
{
    // Both kinds of file are read compactly first and only then copied out as lists.
    const Table table = readTableCompact(bytes, fileName, limits);
    // A sheet is a rectangle; CSV records keep their own lengths.
    return table.toRows(isWorkbook(fileName) ? table.width() : 0);
}

Table readTableCompact(const QByteArray& bytes, const QString& fileName, const ImportLimits& limits)
{
    // The size is checked before any decoding or unpacking, so an oversized file costs no parsing.
    if (bytes.size() > limits.maxFileBytes)
        failFileTooLarge(limits);
    if (isWorkbook(fileName))
        return readXlsx(bytes, limits);
    return parseCsv(decodeText(bytes), limits);
}

} // namespace files
