#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace files {

// The XLSX bytes of a table in one worksheet: the title in A1, row 2 empty, the headers in row 3, then one
// row per table row. Texts are always written as text (never run as formulas), numbers as numbers, and an
// empty value or text as an empty text cell. Throws ValidationError when a text or the table exceeds what a
// spreadsheet can hold, AppError when the workbook cannot be written.
[[nodiscard]] QByteArray toExcel(const QString& sheetName, const QStringList& headers, const QList<QVariantList>& rows,
                                 const QString& title);

// The sheet name a spreadsheet accepts: without the characters / \ ? * [ ] : and leading or trailing
// apostrophes, cut to 30 characters. Empty when nothing is left (the default name is used then).
[[nodiscard]] QString excelSheetName(const QString& name);

} // namespace files
