#pragma once

#include "core/business.h"
#include "core/item.h"
#include "services/import_columns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class Repo;

// Item lists in and out of spreadsheets: the export table, the sample file, and the import of CSV or
// XLSX rows matched to twelve item fields.
namespace items {

// --- export ----------------------------------------------------------------------------------------

// The 18 export headers (always English); without "Purchase price" and "Stock value" while profit is
// hidden.
[[nodiscard]] QStringList itemExportHeaders(bool hideProfit);
// One row per item in the order given: texts (empty when missing) and numbers as numbers; a service's
// stock cell is empty.
[[nodiscard]] QList<QVariantList> itemExportRows(const QList<Item>& items, bool hideProfit);
// "Items dd-MM-yyyy": the table's title, which also names the file.
[[nodiscard]] QString itemExportTitle(const QDate& today = QDate::currentDate());

// --- the import's fields and sample ----------------------------------------------------------------

// The twelve fields in the order the mapping dialog lists them and the guess takes them, with their
// aliases: name, code, barcode, hsn, category, unit, sale, purchase, mrp, gst, opening, low.
[[nodiscard]] const QList<files::ImportField>& itemImportFields();
// "Name", "Item code", … (English: the sample's headers; the dialog translates them).
[[nodiscard]] QString itemFieldLabel(const QString& key);
// Which column holds each field: a header (lower-cased, trimmed) equal to an alias, from the left, else
// one containing an alias of four or more characters; a column serves the first field that finds it,
// and a later field whose candidate is taken gets none.
[[nodiscard]] files::ColumnMap guessItemColumns(const QStringList& headers);
// The picked file split into headers and data rows: blank rows dropped, the header row the one of the
// first five that the guess matches most fields in (a title above it, as in an exported workbook, is
// passed over). None when fewer than a header row and one data row are left.
[[nodiscard]] std::optional<files::ImportTable> itemImportTable(const files::Table& file);
// The sample file: the twelve labels and two items.
[[nodiscard]] QStringList sampleHeaders();
[[nodiscard]] QList<QVariantList> sampleRows();
inline const QString sampleTitle = QStringLiteral("Items import sample");

// --- the import ------------------------------------------------------------------------------------

// Which column each field is read from (fields without an entry are skipped), and whether rows that
// match an existing item update it or are skipped.
struct ColumnMatch {
    files::ColumnMap map;
    bool update = true;
};

// A data row the import left out: where it stands in the file, its name (empty when it has none) and why,
// in the language of the screen.
struct LeftOutRow {
    int row = 0;
    QString name;
    QString reason;
    friend bool operator==(const LeftOutRow&, const LeftOutRow&) = default;
};

// What one import did with the data rows. Each row counts once: added, updated, skipped or left out.
struct ImportCounts {
    int added = 0;
    int updated = 0;
    int skipped = 0;        // matched an item while updating was off
    int noName = 0;         // left out: no name
    int refused = 0;        // left out otherwise: a new item with a number that could not be read, a rate that
                            // is no GST rate, or what the repository would refuse (a negative price, a long name)
    QList<LeftOutRow> leftOut{}; // every row left out (noName + refused), in file order
    int numberErrors = 0;   // updated rows with a number cell that could not be read (value kept)
    QStringList unreadFields; // the keys of those cells' fields, in field order

    [[nodiscard]] int notImported() const { return noName + refused; }
};

// A unit as stored: trimmed and upper-cased; empty gives "PCS"; a unit code stays, a common spelling
// ("kg", "pieces", "litre", …) gives its code, anything else is kept as written.
[[nodiscard]] QString normUnit(const QString& text);
// A number cell: the figure as people write it ("₹ 1,250.50", "18%"), none for an empty cell; an
// unreadable cell or a figure beyond what can be stored sets `unreadable`.
[[nodiscard]] std::optional<double> numCell(QStringView cell, bool& unreadable);
// A GST cell: a number as numCell reads it, or 0 for the words lists use for exempt and nil-rated goods
// ("Nil", "Nil rated", "Nil-rated", "Exempt", "Exempted", "N/A", "NA", "-", in any case).
[[nodiscard]] std::optional<double> gstCell(QStringView cell, bool& unreadable);

// Writes the data rows into the business in one transaction (one change notification). Rows match an
// existing item by code (any letter case), else by name; new items get their opening stock; new category
// names are added. A number cell that cannot be read leaves an existing item's field as it was and counts
// the row in numberErrors; on a new item it leaves the row out. A row without a name, a row whose GST rate
// is none of the GST rates, or whose item the repository would refuse, is left out too, and listed with
// its row number: rowNumbers gives each data row's number in the file; without one, a row is numbered as
// if under a header row (the first data row is row 2). Any other failure while writing rolls the whole
// import back and is rethrown. progress, when set, is told the share of the rows done (0 to 1) now and then.
ImportCounts importItems(Repo& repo, const Business& business, const files::Table& rows, const ColumnMatch& match,
                         const QDate& today = QDate::currentDate(),
                         const std::function<void(double)>& progress = {}, const QList<int>& rowNumbers = {});

// "Imported: 3 new, 1 updated, 2 skipped (already exist)", then how many rows were not imported and which
// numbers could not be read (translated): every row once.
[[nodiscard]] QString importSummary(const ImportCounts& counts);
// "Row 7 · Toor dal loose: GST % is not a number", one line per row left out (translated).
[[nodiscard]] QStringList leftOutLines(const ImportCounts& counts);

} // namespace items
