#pragma once

#include "core/business.h"
#include "core/party.h"
#include "services/import_columns.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class Repo;

// Party lists in and out of spreadsheets: the 17-column export table, and the import of CSV or XLSX rows
// matched to seven fields by their headers.
namespace parties {

// --- export ----------------------------------------------------------------------------------------

// "Name", "Type", "Phone", …, "Balance", "Status" (always English).
[[nodiscard]] QStringList partyExportHeaders();
// One row per party, in the order given: texts, the credit limit, opening balance and balance as reals,
// the credit days as a whole number.
[[nodiscard]] QList<QVariantList> partyExportRows(const QList<Party>& parties);
// "Parties yyyy-MM-dd": the table's title, which also names the file.
[[nodiscard]] QString partyExportTitle(const QDate& today = QDate::currentDate());

// --- import ----------------------------------------------------------------------------------------

// The field keys in the order the mapping dialog lists them: name, phone, email, gstin, address,
// opening, type.
[[nodiscard]] const QStringList& importFields();
// "Name", "Phone", … (translated, except "GSTIN"); any other key as it stands.
[[nodiscard]] QString importFieldLabel(const QString& key);
// Field key -> zero-based column of the file; -1 skips the field.
using ColumnMap = files::ColumnMap;
// A header as the guess compares it: lower case, "_", "." and ":" as blanks, runs of white space as one
// blank, trimmed.
[[nodiscard]] QString normHeader(const QString& header);
// Which column holds each field: exact alias matches first, then a header containing an alias of at
// least four letters; a column taken by an earlier field is never taken again.
[[nodiscard]] ColumnMap guessImportColumns(const QStringList& headers);
// A picked file's rows as the import reads them: blank rows dropped; the header row is the first row
// whose guess finds a name column (so that a title above the headers, as in an exported workbook, is
// passed over), looked for among the first five rows, else the first row; the data rows follow it.
using ImportTable = files::ImportTable;
// None when fewer than a header row and one data row are left.
[[nodiscard]] std::optional<ImportTable> importTable(const files::Table& fileRows);
// "both", "supplier" (supp, vendor, creditor), "customer" (cust, client, debtor), found anywhere in the
// cell in that order; the default type otherwise.
[[nodiscard]] QString parseTypeCell(const QString& cell, const QString& defaultType);
// An opening balance as people write it ("Rs. 1,500", "₹1,500.00", "1500/-", "1,500 Cr", "(1,500)",
// "Dr 750"): the number, negated when it is above 0 and marked "Cr" or written in brackets (the accounts'
// way of writing a credit), rounded to paise. A blank cell is 0;
// a cell without exactly one readable number (or marked both Dr and Cr) gives none.
[[nodiscard]] std::optional<double> parseOpeningCell(const QString& cell);
// The phone of a cell: a trailing ".0" (a number cell of a spreadsheet) dropped, then only digits and "+".
[[nodiscard]] QString importPhone(const QString& cell);

// What one import did with the data rows.
struct ImportResult {
    int imported = 0;
    int skipped = 0;       // no name, or a name or phone that already exists
    int errors = 0;        // an opening balance that is not a number: the row is not imported
    int refused = 0;       // a text too long or an amount too large: the row is not imported
    QString firstRefusal;  // the first such row's name and why, as the repository words it
    int emailsDropped = 0; // imported without the e-mail, which was not a valid address
};

// Adds the data rows as new parties of the business in one transaction (one change notification): rows
// without a name, and rows whose name (in any case) or phone digits already belong to a live party or to
// an earlier row, are skipped. Any failure while writing rolls the whole import back and is rethrown.
// progress, when set, is told the share of the rows done (0 to 1) now and then.
ImportResult importParties(Repo& repo, const Business& business, const files::Table& rows,
                           const ColumnMap& columns, const QString& defaultType,
                           const QDate& today = QDate::currentDate(),
                           const std::function<void(double)>& progress = {});

// "{a} parties imported, {s} skipped", and what was not taken as it stood (translated).
[[nodiscard]] QString importResultText(const ImportResult& result);

} // namespace parties
