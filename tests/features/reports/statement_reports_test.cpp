// Profit and loss over a period and the balance sheet as of today.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/item.h"
#include "core/money_records.h"
#include "core/party.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Flattens the statement lines into label and amount pairs, so a whole statement compares in one
// EXPECT_EQ. A line without an amount, such as a heading or a "No expenses" placeholder, becomes
// an invalid QVariant and so matches the empty `none` used in the expected lists.
QList<std::pair<QString, QVariant>> statementOf(const ReportData& data)
{
    QList<std::pair<QString, QVariant>> out;
    for (const StLine& l : *data.lines)
        out << std::pair{l.label, l.amount ? QVariant(*l.amount) : QVariant()};
    return out;
}

// Gives the amount of the first line with this label. It returns nullopt both when no line has the
// label and when that line carries no amount, and the tests rely on this to check that a label
// such as "Gross profit" is absent.
std::optional<double> lineAmount(const ReportData& data, const QString& label)
{
    for (const StLine& l : *data.lines)
        if (l.label == label)
            return l.amount;
    return std::nullopt;
}

} // namespace

TEST(ProfitLoss, OneSaleWithADeliveryCharge)
{
    ReportsShop shop;
    // Taxable 1000 plus tax 180 is 1180 against a total of 1230, so the 50 left over becomes the
    // charge line. Net sales are then 1000 + 50 = 1050, and gross profit is 1050 − 600 = 450.
    shop.bill({.taxable = 1000, .tax = 180, .total = 1230, .cost = 600});
    // This cancelled bill and the deleted one on the next line are large enough that counting
    // either would lift sales to 6000 or more. The expected 1000 therefore shows that both are
    // left out.
    shop.bill({.number = "INV-C", .seq = 2, .taxable = 5000, .total = 5000, .cost = 1, .status = "cancelled"});
    shop.bill({.number = "INV-D", .seq = 3, .taxable = 5000, .total = 5000, .cost = 1, .deleted = true});
    const ReportData data = shop.run(QStringLiteral("profit_loss"));
    const QVariant none;
    const QList<std::pair<QString, QVariant>> expected = {
        {"Income", none},
        {"Sales (excl. tax)", 1000.0},
        {"Less: sales returns", 0.0},
        {"Charges & adjustments on bills", 50.0},
        {"Net sales", 1050.0},
        {"Less: cost of goods sold", -600.0},
        {"Gross profit", 450.0},
        {"Expenses", none},
        {"No expenses in this period", none},
        {"Total expenses", 0.0},
        {"Other income", none},
        {"No other income in this period", none},
        {"Total other income", 0.0},
        {"Net profit", 450.0},
    };
    EXPECT_EQ(statementOf(data), expected);
    EXPECT_EQ(data.rows.size(), expected.size());
    EXPECT_EQ(fmtCell(cell(data, 2, "Amount"), ColKind::money), "0.00"); // no "-0.00" for an empty deduction
    EXPECT_EQ(labels(data), (QStringList{"Particulars", "Amount"}));
    // Net margin is net profit over net sales: 450 / 1050 × 100 ≈ 42.857. The last stat shows it
    // rounded to one decimal as "42.9%".
    EXPECT_NEAR(*figure(data, "Net margin"), 450.0 / 1050.0 * 100, 1e-9);
    EXPECT_EQ(data.stats[3].text(), calc::inr(450));
    EXPECT_EQ(data.stats.last().text(), "42.9%");
}

TEST(ProfitLoss, ReturnsLowerSalesAndCostAndALossIsShownAsSuch)
{
    ReportsShop shop;
    shop.bill({.taxable = 100, .total = 100, .cost = 150});
    // This return has a taxable value of 40 and a total of 40.004. Its 0.004 gets no line of its
    // own but still lowers the result, so gross comes to (100 − 40) − 0.004 − (150 − 60) =
    // −30.004.
    shop.bill({.type = "sale_return", .number = "CN-1", .taxable = 40, .total = 40.004, .cost = 60});
    const ReportData data = shop.run(QStringLiteral("profit_loss"));
    EXPECT_EQ(lineAmount(data, "Less: sales returns"), -40.0);
    EXPECT_FALSE(lineAmount(data, "Charges & adjustments on bills").has_value()); // 0.004 is noise
    // A negative gross result is listed under "Gross loss" instead. The stat keeps its "Gross
    // profit" label and shows the sign with tone −1, while the net stat is relabelled "Net loss".
    EXPECT_FALSE(lineAmount(data, "Gross profit").has_value());
    EXPECT_NEAR(*lineAmount(data, "Gross loss"), (100 - 40) - 0.004 - (150 - 60), 1e-9);
    EXPECT_EQ(data.stats[1].label, "Gross profit");
    EXPECT_EQ(data.stats[1].tone, -1);
    EXPECT_EQ(data.stats[3].label, "Net loss");
}

TEST(ProfitLoss, ExpenseGstCountsOnlyForARegularBusiness)
{
    ReportsShop shop;
    // Rent of 1180 includes 180 of GST. A regular business counts 1000 as the expense, and the
    // other GST types count the full 1180.
    shop.expense({.amount = 1180, .tax = 180, .category = QStringLiteral("Rent")});
    shop.expense({.amount = 50, .income = true});
    struct Case {
        const char* gstType;
        double counted;
    };
    for (const Case& c : {Case{"regular", 1000}, Case{"composition", 1180}, Case{"none", 1180}}) {
        Business biz = shop.business();
        biz.gstType = QString::fromUtf8(c.gstType);
        // Each case passes its edited copy of the business straight to runReport with the may()
        // period. The net loss figure is signed, for example 50 − 1000 = −950 for a regular
        // business.
        const ReportData data = runReport(shop.repo, biz, QStringLiteral("profit_loss"), ReportsShop::may());
        EXPECT_EQ(figure(data, "Expenses"), c.counted) << c.gstType;
        EXPECT_EQ(lineAmount(data, "Rent"), -c.counted) << c.gstType;
        EXPECT_EQ(lineAmount(data, "Other"), 50.0) << c.gstType; // other income without a category
        EXPECT_EQ(figure(data, "Net loss"), 50 - c.counted) << c.gstType;
    }
}

namespace {

// Checks a balance sheet against the repository's totals and against itself. Receivables must
// equal totalReceivable and liabilities must equal totalPayable. Both the "Liabilities + equity"
// line and the "Total assets" line must equal the "Total assets" figure. Every lookup is
// dereferenced, so each of these labels must be present.
void expectBalanced(ReportsShop& shop, const ReportData& sheet, const QString& what)
{
    EXPECT_NEAR(*lineAmount(sheet, "Receivables (customers owe you)"), shop.repo.totalReceivable(shop.bizId), 1e-6);
    EXPECT_NEAR(*figure(sheet, "Liabilities"), shop.repo.totalPayable(shop.bizId), 1e-6);
    const double assets = *figure(sheet, "Total assets");
    EXPECT_NEAR(*lineAmount(sheet, "Liabilities + equity"), assets, 1e-6) << what.toStdString();
    EXPECT_NEAR(*lineAmount(sheet, "Total assets"), assets, 1e-6) << what.toStdString();
}

} // namespace

TEST(BalanceSheet, StockCountsOnlyWhatIsOnHandAtItsCost)
{
    ReportsShop shop;
    const QString none = shop.repo.saveItem(Item{.businessId = shop.bizId, .name = "Oil", .salePrice = 50,
                                                 .purchasePrice = 40, .taxRate = 5},
                                            OpeningStock{.openingStock = 10});
    // With avg_cost zeroed, the stock is valued at the purchase price: 10 × 40 = 400 at cost, and
    // 10 × 50 = 500 at sale value.
    shop.db->update(QStringLiteral("items"), none, {{QStringLiteral("avg_cost"), 0.0}});
    // This takes Soap down to −5. Stock below zero adds nothing, so the totals stay those of Oil
    // alone.
    shop.repo.addMove(shop.bizId, shop.soapId, QDate::currentDate(), QStringLiteral("adjust"), {}, -5, {});
    const ReportData sheet = shop.run(QStringLiteral("balance_sheet"), {});
    EXPECT_EQ(lineAmount(sheet, "Stock at cost"), 400.0);
    EXPECT_EQ(figure(sheet, "Stock at sale value"), 500.0);
    expectBalanced(shop, sheet, "stock");
}

TEST(BalanceSheet, CapitalBalancesAndGoesNegativeWhenDebtsExceedAssets)
{
    ReportsShop shop;
    // A sale of 100 costing 70 leaves 100 owed by the customer and 30 of profit this financial
    // year.
    shop.bill({.date = calc::ymd(QDate::currentDate()), .partyId = shop.customerId, .taxable = 100, .total = 100, .cost = 70});
    shop.bill({.type = "purchase", .date = calc::ymd(QDate::currentDate()), .partyId = shop.supplierId,
               .number = "P-1", .total = 5000});
    // With 300 in cash, assets are 300 + 100 = 400 against 5000 owed. Net worth is therefore
    // −4600, and its stat carries tone −1.
    shop.txn(shop.cashAccount(), "2025-01-01", 300);
    const ReportData sheet = shop.run(QStringLiteral("balance_sheet"), {});
    EXPECT_EQ(lineAmount(sheet, "Cash in hand"), 300.0);
    EXPECT_EQ(lineAmount(sheet, "Receivables (customers owe you)"), 100.0);
    EXPECT_EQ(figure(sheet, "Liabilities"), 5000.0);
    EXPECT_EQ(figure(sheet, "Net worth"), 400.0 - 5000.0);
    EXPECT_EQ(sheet.stats[2].tone, -1);
    EXPECT_EQ(sheet.lines->at(11).label, "of which net profit this FY: " + calc::inr(30));
    expectBalanced(shop, sheet, "in debt");
}

TEST(BalanceSheet, EveryPartyBalanceCountsHoweverSmall)
{
    ReportsShop shop;
    // Balances below a paisa must still count, and the supplier's −0.003 shows as a liability of
    // 0.003.
    shop.db->update(QStringLiteral("parties"), shop.customerId, {{QStringLiteral("opening_balance"), 0.004}});
    shop.db->update(QStringLiteral("parties"), shop.supplierId, {{QStringLiteral("opening_balance"), -0.003}});
    // A party deleted with an opening balance of 900 counts nowhere.
    const QString deleted = shop.repo.saveParty(Party{.businessId = shop.bizId, .name = "Gone", .openingBalance = 900});
    shop.repo.deleteParty(deleted);
    const ReportData sheet = shop.run(QStringLiteral("balance_sheet"), {});
    EXPECT_NEAR(*lineAmount(sheet, "Receivables (customers owe you)"), 0.004, 1e-9);
    EXPECT_NEAR(*figure(sheet, "Liabilities"), 0.003, 1e-9);
    expectBalanced(shop, sheet, "tiny balances");
}

TEST(BalanceSheet, BalancesOnRandomShops)
{
    // The fixed seed means every run builds the same 20 shops.
    QRandomGenerator rng(61);
    const QStringList types{"sale", "sale_return", "purchase", "purchase_return", "quotation"};
    for (int shopNo = 0; shopNo < 20; ++shopNo) {
        ReportsShop shop;
        QStringList parties{shop.customerId, shop.supplierId};
        const QString bank = shop.repo.saveAccount(Account{.businessId = shop.bizId, .name = "Bank", .kind = "bank",
                                                           .openingBalance = double(rng.bounded(10000))});
        const QString cash = shop.cashAccount();
        shop.db->tx([&] {
            for (int i = 0; i < 1000; ++i) {
                const double total = rng.bounded(100000) / 100.0;
                // Dates go up to 499 days back, so the bills span more than one financial year.
                const QString day = calc::ymd(QDate::currentDate().addDays(-int(rng.bounded(500))));
                // Totals run from 0 to 999.99 and carry 18% tax within the total. Every bill type
                // appears, quotations included, and about one bill in 20 is cancelled.
                shop.bill({.type = types[int(rng.bounded(int(types.size())))], .date = day,
                           .partyId = parties[int(rng.bounded(2))], .number = QStringLiteral("D-%1").arg(i),
                           .seq = i, .taxable = total / 1.18, .tax = total - total / 1.18, .total = total,
                           .cost = total / 2, .status = rng.bounded(20) == 0 ? "cancelled" : "open"});
                // Every fourth bill brings a payment of a third of its total, with a random
                // direction and party. Every fifth brings a cash or bank entry between −1000 and
                // 999.
                if (i % 4 == 0)
                    fixtures::insertPayment(*shop.db, shop.bizId,
                                            {.direction = rng.bounded(2) ? "in" : "out", .date = day,
                                             .partyId = parties[int(rng.bounded(2))], .amount = total / 3});
                if (i % 5 == 0)
                    shop.txn(rng.bounded(2) ? bank : cash, day, rng.bounded(2000) - 1000.0);
            }
        });
        expectBalanced(shop, shop.run(QStringLiteral("balance_sheet"), {}), QStringLiteral("shop %1").arg(shopNo));
    }
}
