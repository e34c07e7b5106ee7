/*
 * Tests the spreadsheet export of a whole business: per-sheet cell values through exportSheets,
 * the dated file name, and the finished workbook read back by Python's openpyxl. ExportShop seeds
 * one shop with documents, a deleted document and a deleted party, and each test builds its own
 * copy. The sheet and cellOf helpers look up a sheet by name and then a cell by a key column. The
 * openpyxl test runs only when that module is installed, and skips otherwise.
 */
#include "services/export_all.h"

#include "core/business.h"
#include "data/repo.h"
#include "files_testutil.h"
#include "support/fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A shop with one document of each kind that the profit and balance rules tell apart.
struct ExportShop : fixtures::Shop {
    // Each document differs in type, status or deleted state, so each row checks one profit,
    // balance or status rule.
    ExportShop()
    {
        business = *repo.business(bizId);
        // The lambda gives every document the same date, so all of them fall inside the one
        // financial year checked later. It returns the id from insertDoc so that INV-3 can be
        // deleted straight away.
        const auto doc = [&](const char* type, const char* number, double total, double taxable, double cost,
                             const char* status = "open", std::optional<QString> party = std::nullopt) {
            return fixtures::insertDoc(*db, bizId, {.type = QString::fromLatin1(type), .date = QStringLiteral("2024-05-10"),
                                                    .partyId = party, .number = QString::fromLatin1(number),
                                                    .total = total, .taxable = taxable, .costTotal = cost,
                                                    .status = QString::fromLatin1(status)});
        };
        doc("sale", "INV-1", 1180, 1000, 700, "open", customerId);
        doc("sale_return", "CN-1", 236, 200, 150, "open", customerId);
        doc("quotation", "QT-1", 590, 500, 300, "open", customerId);
        doc("sale", "INV-2", 118, 100, 60, "cancelled", customerId);
        doc("purchase", "PB-1", 500, 450, 450, "open", supplierId);
        repo.deleteDoc(doc("sale", "INV-3", 50, 50, 10));
        // Copies each party's name onto its documents, so the Party column holds names and not
        // blanks.
        db->exec(QStringLiteral("UPDATE documents SET party_name = (SELECT name FROM parties WHERE id = party_id)"));
        // Gives the supplier a state code, so the Parties sheet later shows "99-" for it and an
        // empty State for the customer.
        db->exec(QStringLiteral("UPDATE parties SET state_code = '99' WHERE id = ?"), {supplierId});
        // This party exists only to be deleted, which keeps the Parties sheet at two rows.
        repo.deleteParty(repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Gone")}));
    }

    // Loaded once in the constructor, because the export functions take a Business value as well
    // as the repo.
    Business business;
};

// Scans the sheets in order and returns the first one whose name matches.
const export_all::ExportSheet& sheet(const QList<export_all::ExportSheet>& sheets, const QString& name)
{
    for (const auto& s : sheets)
        if (s.name == name)
            return s;
    // It is static so the returned reference outlives the call. A missing sheet logs a non-fatal
    // failure, and its empty rows make the following lookups fail visibly instead of crashing.
    static const export_all::ExportSheet none;
    ADD_FAILURE() << "no sheet " << name.toStdString();
    return none;
}

// The value in the named column of the row whose first matching column holds key.
QVariant cellOf(const export_all::ExportSheet& s, const QString& keyColumn, const QVariant& key, const QString& column)
{
    // A missing key column gives -1. row.value(-1) then returns a null QVariant, so only a null
    // key could match.
    const qsizetype k = s.headers.indexOf(keyColumn);
    const qsizetype c = s.headers.indexOf(column);
    for (const QVariantList& row : s.rows)
        if (row.value(k) == key)
            return c < 0 ? QVariant(QStringLiteral("(no column)")) : row.value(c);
    return QStringLiteral("(no row)");
}

TEST(ExportAll, ProfitOnlyForSalesAndBalanceOnlyForLiveLedgerDocuments)
{
    ExportShop shop;
    const auto sheets = export_all::exportSheets(shop.repo, shop.business, false, QDate(2024, 6, 1));
    const auto& docs = sheet(sheets, QStringLiteral("Documents"));
    struct Case {
        const char* number;
        QVariant profit;
        double balance;
        const char* status;
    };
    // The cases are built from total, taxable and cost. INV-1 gives 1000 - 700 = 300. The credit
    // note CN-1 gives -(200 - 150) = -50. The cancelled INV-2 has profit 0 and balance 0. The
    // quotation and the purchase have a null profit, and only the quotation has balance 0.
    const Case cases[] = {
        {"INV-1", 300.0, 1180, "unpaid"},
        {"CN-1", -50.0, 236, "unpaid"},
        {"QT-1", QVariant(), 0, "open"},
        {"INV-2", 0.0, 0, "cancelled"},
        {"PB-1", QVariant(), 500, "unpaid"},
    };
    ASSERT_EQ(docs.rows.size(), 5); // the deleted INV-3 is in the bin, not in the export
    for (const Case& c : cases) {
        const QString n = QString::fromLatin1(c.number);
        EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), n, QStringLiteral("Profit")), c.profit) << c.number;
        EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), n, QStringLiteral("Balance")).toDouble(), c.balance) << c.number;
        EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), n, QStringLiteral("Status")).toString(), QString::fromLatin1(c.status))
            << c.number;
    }
    EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), QStringLiteral("INV-1"), QStringLiteral("Type")).toString(),
              QStringLiteral("Sales Invoice"));
    // The column adds up to the gross profit the reports show, cancelled sales left out.
    double profit = 0;
    // 300 - 50 + 0 = 250. The null Profit cells add 0, so the sum must equal grossProfit for April
    // 2024 to March 2025.
    const qsizetype column = docs.headers.indexOf(QStringLiteral("Profit"));
    for (const QVariantList& row : docs.rows)
        profit += row.value(column).toDouble();
    EXPECT_DOUBLE_EQ(profit, shop.repo.grossProfit(shop.bizId, QDate(2024, 4, 1), QDate(2025, 3, 31)));
}

TEST(ExportAll, CellsOfPartiesItemsAndDocuments)
{
    ExportShop shop;
    // DC-1 is given no party, to check the label used when a document has none.
    fixtures::insertDoc(*shop.db, shop.bizId, {.type = QStringLiteral("delivery_challan"), .date = QStringLiteral("2024-05-11"),
                                               .number = QStringLiteral("DC-1")});
    const auto sheets = export_all::exportSheets(shop.repo, shop.business, false, QDate(2024, 6, 1));
    const auto& parties = sheet(sheets, QStringLiteral("Parties"));
    const auto& items = sheet(sheets, QStringLiteral("Items"));
    const auto& docs = sheet(sheets, QStringLiteral("Documents"));

    // Two parties remain, the customer and the supplier, because "Gone" was deleted.
    EXPECT_EQ(parties.rows.size(), 2); // the deleted party is left out
    EXPECT_EQ(cellOf(parties, QStringLiteral("Name"), QStringLiteral("Bharat Supplies"), QStringLiteral("State")).toString(),
              QStringLiteral("99-"));
    EXPECT_EQ(cellOf(parties, QStringLiteral("Name"), QStringLiteral("Asha Stores"), QStringLiteral("State")).toString(), QString());
    // Credit days must be an integer variant and not a double.
    EXPECT_EQ(cellOf(parties, QStringLiteral("Name"), QStringLiteral("Asha Stores"), QStringLiteral("Credit days")).typeId(),
              QMetaType::LongLong);
    // A null Stock cell for Delivery is a different value from Soap's 0.
    EXPECT_EQ(cellOf(items, QStringLiteral("Name"), QStringLiteral("Delivery"), QStringLiteral("Stock")), QVariant());
    EXPECT_EQ(cellOf(items, QStringLiteral("Name"), QStringLiteral("Soap"), QStringLiteral("Stock")).toDouble(), 0.0);
    EXPECT_EQ(cellOf(items, QStringLiteral("Name"), QStringLiteral("Soap"), QStringLiteral("Purchase price")).toDouble(), 30.0);
    EXPECT_EQ(cellOf(items, QStringLiteral("Name"), QStringLiteral("Soap"), QStringLiteral("Price incl. GST")).toString(),
              QStringLiteral("Yes"));
    EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), QStringLiteral("DC-1"), QStringLiteral("Party")).toString(),
              QStringLiteral("Cash sale"));
    EXPECT_EQ(cellOf(docs, QStringLiteral("Number"), QStringLiteral("INV-1"), QStringLiteral("Date")).toString(),
              QStringLiteral("2024-05-10"));
}

TEST(ExportAll, FileNameIsSafeAndDated)
{
    // The path and colon characters become "_", the spaces stay, and "-data-" plus the ISO date
    // and ".xlsx" are appended.
    EXPECT_EQ(export_all::exportFileName(QStringLiteral("A/B: Stores"), QDate(2024, 6, 1)),
              QStringLiteral("A_B_ Stores-data-2024-06-01.xlsx"));
}

// What openpyxl reads: sheet names, then per sheet its header row and its number of data rows.
QJsonArray readBack(const QByteArray& book)
{
    // EXPECT is used because ASSERT macros only work in functions returning void. A failed open
    // lets the Python step report the problem.
    const testenv::TempDir tmp;
    QFile file(tmp.file(QStringLiteral("all.xlsx")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(book);
    file.close();
    // The header row is not counted in the row total. A sheet with no rows at all would report -1,
    // so the expected 0 for an empty business also proves that the header row is written.
    return filestest::runPython(
               QStringLiteral("import json, sys, openpyxl\n"
                              "wb = openpyxl.load_workbook(sys.argv[1])\n"
                              "out = []\n"
                              "for ws in wb.worksheets:\n"
                              "    rows = list(ws.iter_rows(values_only=True))\n"
                              "    out.append({'name': ws.title, 'headers': list(rows[0]) if rows else [], 'rows': len(rows) - 1})\n"
                              "print(json.dumps(out))\n"),
               {file.fileName()})
        .array();
}

TEST(ExportAll, OpenpyxlReadsTheFiveSheetsWithAndWithoutProfit)
{
    if (!filestest::pythonHas(QStringLiteral("openpyxl")))
        GTEST_SKIP() << "no openpyxl for /usr/bin/python3";
    ExportShop shop;
    fixtures::TestDb empty;
    // A separate database holds a business with no records, so every sheet must still have its
    // header row.
    const Business none = *empty.repo.business(empty.repo.createBusiness(Business{.name = QStringLiteral("Empty")}));

    const QStringList itemHeaders = {"Name", "Type", "Code", "Barcode", "HSN/SAC", "Category", "Brand", "Unit",
                                     "Sale price", "Purchase price", "MRP", "Wholesale price", "Wholesale min qty",
                                     "GST %", "Cess %", "Price incl. GST", "Stock", "Low stock alert", "Active"};
    const QStringList docHeaders = {"Type", "Number", "Date", "Due date", "Party", "Party GSTIN", "Place of supply",
                                    "Taxable", "CGST", "SGST", "IGST", "Cess", "Total", "Paid", "Balance", "Status",
                                    "Profit"};
    const QStringList partyHeaders = {"Name", "Type", "Phone", "Email", "GSTIN", "PAN", "State", "Address", "City",
                                      "PIN code", "Opening balance", "Credit limit", "Credit days", "Group",
                                      "Balance (+ to collect / - to pay)"};
    const QStringList paymentHeaders = {"Direction", "Number", "Date", "Party", "Amount", "Mode", "Reference", "Note"};
    const QStringList expenseHeaders = {"Number", "Date", "Kind", "Category", "Party", "Amount", "GST", "Mode", "Note"};

    struct Case {
        const char* name;
        Repo* repo;
        const Business* business;
        bool hideProfit;
        QList<int> rows;
    };
    // The row counts follow the sheet order below: 2 parties, 3 items, 5 documents, and no
    // payments or expenses. Hiding profit removes columns but no rows.
    const Case cases[] = {
        {"shop", &shop.repo, &shop.business, false, {2, 3, 5, 0, 0}},
        {"shop, profit hidden", &shop.repo, &shop.business, true, {2, 3, 5, 0, 0}},
        {"no records", &empty.repo, &none, false, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QJsonArray view = readBack(export_all::exportAllData(*c.repo, *c.business, c.hideProfit));
        ASSERT_EQ(view.size(), 5) << c.name;
        // Copies of the full header lists, with the two columns that must disappear when profit is
        // hidden removed.
        QStringList items = itemHeaders;
        QStringList docs = docHeaders;
        if (c.hideProfit) {
            items.removeAll(QStringLiteral("Purchase price"));
            docs.removeAll(QStringLiteral("Profit"));
        }
        const QList<std::pair<QString, QStringList>> expected = {{QStringLiteral("Parties"), partyHeaders},
                                                                 {QStringLiteral("Items"), items},
                                                                 {QStringLiteral("Documents"), docs},
                                                                 {QStringLiteral("Payments"), paymentHeaders},
                                                                 {QStringLiteral("Expenses"), expenseHeaders}};
        // Sheets are compared by position, so their order in the workbook is part of what is
        // checked.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonObject s = view[i].toObject();
            EXPECT_EQ(s[QStringLiteral("name")].toString(), expected[i].first) << c.name;
            QStringList headers;
            for (const QJsonValue& h : s[QStringLiteral("headers")].toArray())
                headers.append(h.toString());
            EXPECT_EQ(headers, expected[i].second) << c.name << " " << expected[i].first.toStdString();
            EXPECT_EQ(s[QStringLiteral("rows")].toInt(), c.rows[i]) << c.name << " " << expected[i].first.toStdString();
        }
    }
    // These checks stop the header literals from quietly drifting away from the counts expected
    // here.
    EXPECT_EQ(itemHeaders.size(), 19);
    EXPECT_EQ(docHeaders.size(), 17);
}

} // namespace
