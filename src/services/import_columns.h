#pragma once

#include "services/table.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// What the imports of lists from spreadsheets share: finding the header row, guessing which column holds
// which field, and reading numbers the way people type them.
namespace files {

// Field key -> zero-based column of the file.
using ColumnMap = QMap<QString, int>;

// A field an import understands: its key and the lower-case headers that name it, in the order they
// are tried.
struct ImportField {
    QString key;
    QStringList aliases;
};

// How the exact pass of the guess looks for a field's column.
enum class ExactMatch {
    // Alias by alias, each the first column equal to it; a column already taken lets the next alias try.
    aliasOrder,
    // Column by column from the left, the first equal to any alias; when that column is already taken
    // the field stays without one.
    columnOrder,
};

// Which column holds each field, from headers as the import compares them. Fields are taken in order;
// when the exact pass finds nothing, the first column containing an alias of four or more characters is
// taken (shorter aliases match whole headers only). A column serves one field; fields without a column
// have no entry.
[[nodiscard]] ColumnMap guessColumns(const QStringList& headers, const QList<ImportField>& fields, ExactMatch order);

// A picked file split for an import: its header row, trimmed, and the data rows below it, each with its
// row number in the file (from 1, blank rows and a title counted), by which the owner finds it again.
struct ImportTable {
    QStringList headers;
    Table rows;
    QList<int> rowNumbers;
};

// Drops the blank rows of the file, then takes as header row, among the first five rows, the one that
// scores highest (the earliest on a tie), so that a title above the headers, as in an exported workbook,
// is passed over; the data rows follow it. None when fewer than a header row and one data row are left.
[[nodiscard]] std::optional<ImportTable> splitHeader(Table file, const std::function<int(const QStringList&)>& score);

// A row's name as a summary quotes it: at most 40 characters, then "…".
[[nodiscard]] QString shortName(const QString& name);

// A number as people write it in a cell: blanks, grouping commas, "%", "/-" and the rupee marks ("₹",
// "Rs", "Rs.", "INR") are passed over, and what is left must be one plain decimal number. None for an
// empty cell and for one that holds anything else.
[[nodiscard]] std::optional<double> readNumber(QStringView cell);

} // namespace files
