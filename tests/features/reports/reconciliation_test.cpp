// On many random bills posted as the app posts them, the sales reports agree with one another to the
// paisa: what the register lists, what the item-, party-, category- and bill-wise views add up to, and
// the repository's own sales total.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/item.h"
#include "core/party.h"

#include <gtest/gtest.h>

#include <random>

using namespace reports;

namespace {

// Returns 0 when a report has no totals row, instead of dereferencing an empty optional.
double totalOf(const ReportData& data, const QString& label)
{
    return data.totals ? total(data, label).toDouble() : 0.0;
}

} // namespace

TEST(SalesReconciliation, ReportsAgreeToThePaisaOnAThousandRandomBills)
{
    ReportsShop shop;
    // A fixed seed makes every run build the same 1000 bills.
    std::mt19937 random(20250501);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Gives whole paise from 0.01 up to maxRupees. For example, money(500) is (0 to 49999) + 1
    // over 100, which is 0.01 to 500.00.
    const auto money = [&](int maxRupees) { return double(pick(maxRupees * 100) + 1) / 100; };

    const QString oil = shop.repo.saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Oil"),
                                                .category = QStringLiteral("Grocery"), .salePrice = 120, .taxRate = 12});
    const QString dal = shop.repo.saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Dal"),
                                                .category = QStringLiteral("Grocery"), .salePrice = 90, .taxRate = 5});
    // The last entry has no item record, so "Gift wrap" lines are free-text lines.
    const QList<std::optional<QString>> items = {shop.riceId, shop.soapId, shop.serviceId, oil, dal, std::nullopt};
    const QStringList names = {"Rice 5kg", "Soap", "Delivery", "Oil", "Dal", "Gift wrap"};
    const QList<std::optional<QString>> parties = {
        shop.customerId, std::nullopt,
        shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Chetan")}),
        shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Divya")})};
    const QList<double> rates = {0, 5, 12, 18, 28};

    for (int i = 0; i < 1000; ++i) {
        const bool isReturn = pick(4) == 0;
        // Bill dates run from 20 April plus 0 to 51 days, that is 20 April to 10 June. The bills
        // outside May must drop out of every report alike.
        Doc doc = shop.repo.newDoc(shop.bizId, isReturn ? DocType::saleReturn : DocType::sale,
                                   QDateTime(QDate(2025, 4, 20).addDays(pick(52)), QTime(10, 0)));
        doc.partyId = parties[pick(int(parties.size()))];
        if (doc.partyId)
            doc.partyName = shop.repo.party(*doc.partyId)->name;
        doc.isIgst = pick(5) == 0;
        const int lineCount = 1 + pick(4);
        for (int l = 0; l < lineCount; ++l) {
            const int which = pick(int(items.size()));
            // Quantity is either quarter units from 0.25 to 5 or a whole number from 1 to 10. Free
            // quantity is sometimes 1 or 2, and the price includes tax on about half the lines.
            doc.lines << DocLine{.itemId = items[which], .name = names[which],
                                 .qty = pick(3) == 0 ? double(1 + pick(20)) / 4 : double(1 + pick(10)),
                                 .freeQty = pick(6) == 0 ? double(1 + pick(2)) : 0.0,
                                 .rate = money(500), .priceInclTax = pick(2) == 0,
                                 .discountPct = pick(4) == 0 ? double(pick(15)) : 0.0,
                                 .taxRate = rates[pick(int(rates.size()))],
                                 .cost = money(300)};
        }
        if (pick(5) == 0)
            doc.billDiscount = money(50);
        const QString id = shop.repo.saveDoc(doc);
        // About one bill in twenty is cancelled and one in twenty deleted after saving.
        const int fate = pick(20);
        if (fate == 0)
            shop.repo.cancelDoc(id);
        else if (fate == 1)
            shop.repo.deleteDoc(id);
    }

    const ReportData reg = shop.run(QStringLiteral("sales_register"));
    const ReportData items_ = shop.run(QStringLiteral("sales_items"));
    const ReportData party = shop.run(QStringLiteral("sales_party"));
    const ReportData category = shop.run(QStringLiteral("sales_category"));
    const ReportData bills = shop.run(QStringLiteral("bill_profit"));
    // These guards make sure the random data has enough May bills and at least one return, so the
    // checks below compare real amounts.
    ASSERT_GT(reg.rows.size(), 300);
    ASSERT_GT(totalOf(party, "Returns"), 0);

    // The register total is gross sales. It must match the party Sales total and the "Total sales"
    // figure, and less returns it must equal the repository's net sales.
    const double registerTotal = totalOf(reg, "Total");
    const double net = shop.repo.salesTotal(shop.bizId, QDate(2025, 5, 1), QDate(2025, 5, 31));
    EXPECT_NEAR(registerTotal, totalOf(party, "Sales"), 0.005);
    EXPECT_NEAR(registerTotal, *figure(reg, "Total sales"), 0.005);
    EXPECT_NEAR(registerTotal - totalOf(party, "Returns"), net, 0.005);
    EXPECT_NEAR(totalOf(items_, "Amount"), net, 0.005);
    EXPECT_NEAR(totalOf(party, "Net"), net, 0.005);
    EXPECT_NEAR(totalOf(category, "Amount"), net, 0.005);
    EXPECT_NEAR(totalOf(items_, "Taxable"), totalOf(bills, "Sales (excl. tax)"), 0.005);
    // The tolerance grows with the number of bills, allowing half a paisa of rounding difference
    // per bill.
    EXPECT_NEAR(totalOf(items_, "Profit"), totalOf(bills, "Profit"), 0.005 * bills.rows.size());
    EXPECT_NEAR(totalOf(items_, "Profit"), totalOf(party, "Profit"), 0.005 * bills.rows.size());
}
