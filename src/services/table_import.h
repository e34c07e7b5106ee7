#pragma once

#include "services/table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace files {

// The sizes past which an import is refused, so that a huge or hostile file cannot exhaust memory.
struct ImportLimits {
    qint64 maxFileBytes = 50LL * 1024 * 1024;   // the picked file itself
    qint64 maxEntryBytes = 200LL * 1024 * 1024; // one unpacked part of a workbook
    qsizetype maxRows = 100000;
    qsizetype maxCells = 5000000;               // rows times columns, after padding
};

// The rows of a table file, header row included, as texts: a workbook when the file name's extension is
// "xlsx" in any case, CSV otherwise. Throws ValidationError with a message for the user when the file is
// malformed ("Could not read the file") or over the limits.
[[nodiscard]] Table readTableCompact(const QByteArray& bytes, const QString& fileName,
                                     const ImportLimits& limits = {});
// readTableCompact as a list of rows, for small tables: a workbook's rows padded to the widest, CSV
// records as long as they are.
[[nodiscard]] QList<QStringList> readTable(const QByteArray& bytes, const QString& fileName,
                                           const ImportLimits& limits = {});

// The text of a CSV file: in the encoding its byte-order mark names (UTF-8, UTF-16 or UTF-32), else
// UTF-8; malformed sequences replaced, the byte-order mark dropped.
[[nodiscard]] QString decodeText(const QByteArray& bytes);

// The failures of an import, shared by the CSV and workbook readers; each throws ValidationError.
[[noreturn]] void failUnreadable();
[[noreturn]] void failFileTooLarge(const ImportLimits& limits);
[[noreturn]] void failEntryTooLarge(const ImportLimits& limits);
[[noreturn]] void failTooManyRows(const ImportLimits& limits);
[[noreturn]] void failTooManyCells(const ImportLimits& limits);

} // namespace files
