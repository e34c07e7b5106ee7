#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace files {

// The XLSX bytes of a table in one worksheet: the title in A1, row 2 empty, the headers in row 3, then one
// row per table row. Texts are always written as text (never run as formulas), numbers as numbers, and an
// empty value or text as an empty text cell. Throws ValidationError when a text or the table exceeds what a
// spreadsheet can hold, AppError when the workbook cannot be written.
[[nodiscard]] QByteArray toExcel(const QString& sheetName, const QStringList& headers, const QList<QVariantList>& rows,
                                 const QString& title);

// One worksheet of a workbook: an optional title in A1 (then an empty row), the header row, then the rows.
struct Sheet {
    QString name;
    QStringList headers;
    QList<QVariantList> rows;
    std::optional<QString> title{}; // none: no title row, the headers are row 1
};

// The XLSX bytes of the sheets, in their order, each written as toExcel writes its one sheet. Sheet
// names pass through excelSheetName; a name that is empty or already taken gets the default name.
[[nodiscard]] QByteArray toWorkbook(const QList<Sheet>& sheets);

// The sheet name a spreadsheet accepts: without the characters / \ ? * [ ] : and leading or trailing
// apostrophes, cut to 30 characters. Empty when nothing is left (the default name is used then).
[[nodiscard]] QString excelSheetName(const QString& name);

} // namespace files
