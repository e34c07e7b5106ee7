// The day book and all transactions, the cash and bank books, payment modes and expenses by category.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/business.h"
#include "core/money_records.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Collects one column's cells as strings in row order, so a whole ordering can be compared in a
// single assertion.
QStringList column(const ReportData& data, const QString& label)
{
    QStringList out;
    for (int i = 0; i < data.rows.size(); ++i)
        out << cell(data, i, label).toString();
    return out;
}

// Starts from the May parameters and only sets the option, so every option case covers the same
// period.
ReportParams withOption(const char* option)
{
    ReportParams p = ReportsShop::may();
    p.option = QString::fromUtf8(option);
    return p;
}

// A May with one of everything the day book lists, and a cancelled bill it must not.
struct BusyMay : ReportsShop {
    // The June bill and the cancelled INV-X must stay out of May's listings. The purchase on 31
    // May checks that the last day of the period is included.
    BusyMay()
    {
        bill({.date = "2025-05-03", .partyName = QStringLiteral("Ravi"), .number = "INV-1", .total = 1000});
        bill({.type = "quotation", .date = "2025-05-04", .number = "QT-1", .total = 700});
        bill({.type = "sale_return", .date = "2025-05-05", .number = "CN-1", .total = 500});
        bill({.date = "2025-05-06", .number = "INV-X", .total = 900, .status = "cancelled"});
        bill({.type = "purchase", .date = "2025-05-31", .number = "PB-1", .total = 400});
        bill({.date = "2025-06-01", .number = "INV-JUNE", .total = 50});
        fixtures::insertPayment(*db, bizId, {.date = "2025-05-07", .number = "PIN-1", .amount = 300, .mode = "upi"});
        expense({.date = "2025-05-08", .amount = 200, .number = "EXP-1"});
    }
};

} // namespace

TEST(DayBook, ListsThePeriodBothWaysAndCountsOnlySalesAndReturns)
{
    BusyMay shop;
    const ReportData book = shop.run(QStringLiteral("day_book"));
    // Dates 3, 4, 5, 7, 8 and 31 May give the oldest-first order. The payment and the expense sit
    // among the bills by date, not grouped by source.
    const QStringList oldestFirst{"INV-1", "QT-1", "CN-1", "PIN-1", "EXP-1", "PB-1"};
    EXPECT_EQ(column(book, "No."), oldestFirst);
    QStringList newestFirst = oldestFirst;
    std::reverse(newestFirst.begin(), newestFirst.end());
    const ReportData all = shop.run(QStringLiteral("all_transactions"));
    EXPECT_EQ(column(all, "No."), newestFirst);

    // The quotation is listed with its amount but moves neither sum; the return of 500 lowers sales.
    const int quote = int(column(book, "No.").indexOf("QT-1"));
    EXPECT_EQ(cell(book, quote, "Type").toString(), "Quotation");
    EXPECT_DOUBLE_EQ(cell(book, quote, "Bill amount").toDouble(), 700);
    EXPECT_FALSE(cell(book, quote, "Money in").isValid());
    // Net sales of 500 is the 1000 sale less the 500 return. The 700 quotation and the cancelled
    // 900 are not counted.
    EXPECT_EQ(figure(book, "Net sales"), 500.0);
    EXPECT_EQ(figure(book, "Net purchases"), 400.0);
    EXPECT_EQ(figure(book, "Entries"), 6.0);
    EXPECT_EQ(figure(book, "Money in"), 300.0);
    EXPECT_EQ(figure(book, "Money out"), 200.0);
    // The money figures come only from the payment (300 in) and the expense (200 out), so 300 −
    // 200 = 100. The 400 purchase bill moves neither of them.
    EXPECT_EQ(figure(book, "Net cash flow"), 100.0);
    EXPECT_DOUBLE_EQ(total(book, "Money in").toDouble(), 300);

    const int pay = int(column(book, "No.").indexOf("PIN-1"));
    // The payment has no party, so the column shows the label for the stored mode "upi". The
    // expense row with no party shows an empty string.
    EXPECT_EQ(cell(book, pay, "Party / details").toString(), "UPI"); // no party: the mode alone
    EXPECT_TRUE(book.links->at(pay)->startsWith("/money/payment/"));
    EXPECT_EQ(cell(book, 0, "Party / details").toString(), "Ravi");
    EXPECT_EQ(cell(book, int(column(book, "No.").indexOf("EXP-1")), "Party / details").toString(), "");
}

TEST(DayBook, OptionsOfAllTransactionsPickTheirSources)
{
    BusyMay shop;
    struct Case {
        const char* option;
        QStringList numbers;
        bool salesFigures;
    };
    // Each option keeps one source. Bills come newest first, and only the bills option carries the
    // sales figures.
    const QList<Case> cases = {
        {"payments", {"PIN-1"}, false},
        {"expenses", {"EXP-1"}, false},
        {"bills", {"PB-1", "CN-1", "QT-1", "INV-1"}, true},
    };
    for (const Case& c : cases) {
        const ReportData data = shop.run(QStringLiteral("all_transactions"), withOption(c.option));
        EXPECT_EQ(column(data, "No."), c.numbers) << c.option;
        EXPECT_EQ(figure(data, "Net sales").has_value(), c.salesFigures) << c.option;
    }
    const ReportData bills = shop.run(QStringLiteral("all_transactions"), withOption("bills"));
    // Under the bills option the money figures are present and equal to 0, not missing.
    EXPECT_EQ(figure(bills, "Money in"), 0.0);
    EXPECT_EQ(figure(bills, "Net cash flow"), 0.0);
}

TEST(DayBook, QuietPeriodHasNoRowsAndZeroFigures)
{
    ReportsShop shop;
    // A shop with no records gives no rows and no totals row, but every figure is still present
    // and equal to zero.
    const ReportData data = shop.run(QStringLiteral("day_book"));
    EXPECT_TRUE(data.rows.isEmpty());
    EXPECT_FALSE(data.totals.has_value());
    for (const char* label : {"Entries", "Net sales", "Net purchases", "Money in", "Money out", "Net cash flow"})
        EXPECT_EQ(figure(data, label), 0.0) << label;
    // The last figure keeps tone 1 even though its value is 0.
    EXPECT_EQ(data.stats.last().tone, 1);
}

TEST(CashBook, OpeningCarriesWhatCameBeforeTheFirst)
{
    ReportsShop shop;
    // The first account of a new shop must be the cash account, which the assertion on the next
    // line checks.
    Account cash = shop.repo.accounts(shop.bizId).first();
    ASSERT_EQ(cash.kind, "cash");
    cash.openingBalance = 1000;
    shop.repo.saveAccount(cash);
    // This 30 April amount comes before May, so it rolls into May's opening: 1000 + 100 = 1100.
    shop.txn(cash.id, "2025-04-30", 100);
    shop.txn(cash.id, "2025-05-01", 50, "payment_in", QStringLiteral("pay-1"));
    // The running balance goes 1100 + 50 − 250 = 900. A negative amount shows as 250 under "Money
    // out" and leaves "Money in" empty.
    shop.txn(cash.id, "2025-05-02", -250, "transfer", QStringLiteral("tr-1"));

    const ReportData may = shop.run(QStringLiteral("cash_book"));
    EXPECT_EQ(labels(may), (QStringList{"Date", "Particulars", "Note", "Money in", "Money out", "Running balance"}));
    ASSERT_EQ(may.rows.size(), 3);
    EXPECT_EQ(cell(may, 0, "Date").toString(), "2025-05-01");
    EXPECT_EQ(cell(may, 0, "Particulars").toString(), "Opening balance");
    EXPECT_DOUBLE_EQ(cell(may, 0, "Running balance").toDouble(), 1100);
    EXPECT_FALSE(cell(may, 2, "Money in").isValid());
    EXPECT_DOUBLE_EQ(cell(may, 2, "Money out").toDouble(), 250);
    EXPECT_DOUBLE_EQ(cell(may, 2, "Running balance").toDouble(), 900);
    EXPECT_EQ(figure(may, "Opening balance"), 1100.0);
    EXPECT_EQ(figure(may, "Closing balance"), 900.0);
    EXPECT_EQ(may.links->at(0), std::nullopt);
    EXPECT_EQ(may.links->at(1), "/money/payment/pay-1");
    EXPECT_EQ(may.links->at(2), std::nullopt); // a transfer opens nothing

    // Empty parameters mean no period. The opening row then has no date and holds only the
    // account's 1000, and all three transactions are listed, giving 4 rows.
    const ReportData ever = shop.run(QStringLiteral("cash_book"), {});
    EXPECT_EQ(cell(ever, 0, "Date").toString(), "");
    EXPECT_DOUBLE_EQ(cell(ever, 0, "Running balance").toDouble(), 1000);
    EXPECT_EQ(ever.rows.size(), 4);
}

TEST(BankBook, AccountColumnOnlyForSeveralAccounts)
{
    ReportsShop shop;
    // With only the cash account the bank book has no columns, just the note.
    const ReportData none = shop.run(QStringLiteral("bank_book"));
    EXPECT_TRUE(none.columns.isEmpty());
    EXPECT_EQ(none.note, "No bank, UPI or wallet account yet. Add one in Money.");

    const QString bank = shop.repo.saveAccount(Account{.businessId = shop.bizId, .name = "HDFC", .kind = "bank"});
    shop.txn(bank, "2025-05-10", -10);
    const ReportData one = shop.run(QStringLiteral("bank_book"));
    EXPECT_FALSE(labels(one).contains("Account"));
    EXPECT_EQ(figure(one, "Closing balance"), -10.0);
    // A negative closing balance gives the last figure tone −1.
    EXPECT_EQ(one.stats.last().tone, -1);

    shop.repo.saveAccount(Account{.businessId = shop.bizId, .name = "PhonePe", .kind = "upi"});
    const ReportData two = shop.run(QStringLiteral("bank_book"));
    // The Account column appears only once a second non-cash account exists, even though the new
    // UPI account has no transactions.
    EXPECT_TRUE(labels(two).contains("Account"));
    EXPECT_EQ(cell(two, 1, "Account").toString(), "HDFC");

    // Naming the cash account in the bank book finds no account of the book.
    ReportParams p = ReportsShop::may();
    // A bank-book run filtered to the cash account finds no account, so it returns no columns.
    p.accountId = shop.cashAccount();
    EXPECT_TRUE(shop.run(QStringLiteral("bank_book"), p).columns.isEmpty());
}

TEST(PaymentModes, ShareOfReceiptsAndModesUsedOnlyForPaying)
{
    ReportsShop shop;
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = "2025-05-02", .amount = 300, .mode = "upi"});
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = "2025-05-03", .amount = 100, .mode = "cash"});
    fixtures::insertPayment(*shop.db, shop.bizId, {.direction = "out", .date = "2025-05-03", .amount = 80, .mode = "cheque"});
    // Receipts total 300 + 100 = 400, so UPI's share is 300 / 400 = 75. The cheque was only paid
    // out, giving receipts 0 and net −80, and the overall net is 400 − 80 = 320.
    const ReportData data = shop.run(QStringLiteral("payment_modes"));
    EXPECT_EQ(column(data, "Mode"), (QStringList{"UPI", "Cash", "Cheque"}));
    EXPECT_DOUBLE_EQ(cell(data, 0, "Share").toDouble(), 75);
    EXPECT_DOUBLE_EQ(cell(data, 2, "Receipts").toDouble(), 0);
    EXPECT_DOUBLE_EQ(cell(data, 2, "Net").toDouble(), -80);
    EXPECT_EQ(figure(data, "Net"), 320.0);
}

TEST(ExpenseCategory, GstColumnFollowsTheBusinessAndBlankCategoryIsOther)
{
    ReportsShop shop;
    shop.expense({.amount = 1180, .tax = 180, .category = QStringLiteral("Rent")});
    shop.expense({.amount = 100});
    shop.expense({.amount = 999, .income = true});
    Business none = shop.business();
    none.gstType = "none";
    // A copy of the business with gstType "none" is passed to runReport directly. That drops the
    // GST column and the "GST paid" figure without changing the shop's own business.
    const ReportData plain = runReport(shop.repo, none, QStringLiteral("expense_category"), ReportsShop::may());
    EXPECT_EQ(labels(plain), (QStringList{"Category", "Entries", "Amount", "Share"}));
    // The blank category is shown as "Other". The 999 income entry is left out of the expense
    // view, and Rent's 1180 comes first.
    EXPECT_EQ(column(plain, "Category"), (QStringList{"Rent", "Other"}));
    EXPECT_FALSE(figure(plain, "GST paid").has_value());
    EXPECT_EQ(figure(plain, "Biggest: Rent"), 1180.0);

    const ReportData gst = shop.run(QStringLiteral("expense_category"));
    EXPECT_EQ(figure(gst, "GST paid"), 180.0);
    EXPECT_EQ(figure(shop.run(QStringLiteral("expense_category"), withOption("income")), "Total other income"), 999.0);
    EXPECT_EQ(shop.run(QStringLiteral("expense_category"), withOption("expense")).stats.size(), 3);
    ReportParams june = ReportsShop::may();
    june.from = QDate(2025, 6, 1);
    june.to = QDate(2025, 6, 30);
    // June has no expenses, so the stats list has two entries instead of three.
    EXPECT_EQ(shop.run(QStringLiteral("expense_category"), june).stats.size(), 2); // no "Biggest"
}
