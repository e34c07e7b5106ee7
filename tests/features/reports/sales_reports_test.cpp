// The sales and purchase reports over small shops: register columns and options, what is never
// listed, item-, party- and category-wise rules, discounts and bill-wise profit.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/business.h"
#include "core/item.h"
#include "core/party.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

DocLine lineOf(const std::optional<QString>& itemId, const QString& name, double qty, double rate, double freeQty = 0)
{
    // Every line carries a 5% tax rate. Only the name Rice 5kg gets a unit, which the item-wise
    // test checks in its Unit column.
    return DocLine{.itemId = itemId, .name = name, .qty = qty, .freeQty = freeQty,
                   .unit = name == u"Rice 5kg" ? std::optional<QString>(QStringLiteral("BAG")) : std::nullopt,
                   .rate = rate, .taxRate = 5};
}

// Reads one column down all rows as text through cell(), so an unknown label throws.
QStringList column(const ReportData& data, const QString& label)
{
    QStringList out;
    for (int i = 0; i < data.rows.size(); ++i)
        out << cell(data, i, label).toString();
    return out;
}

} // namespace

TEST(Registers, ShowTaxColumnsOnlyForGstBusinesses)
{
    ReportsShop shop;
    shop.bill({.total = 100});
    shop.bill({.type = "purchase", .total = 80});
    struct Case {
        const char* gstType;
        const char* key;
        QStringList labels;
    };
    // Taxable and Tax appear whenever gstType is not none, composition included. Profit appears
    // only on the sales side.
    const QList<Case> cases = {
        {"none", "sales_register", {"Date", "Bill no.", "Party", "Total", "Received", "Balance", "Status", "Profit"}},
        {"none", "purchase_register", {"Date", "Bill no.", "Supplier", "Total", "Paid", "Balance", "Status"}},
        {"regular", "sales_register",
         {"Date", "Bill no.", "Party", "Taxable", "Tax", "Total", "Received", "Balance", "Status", "Profit"}},
        {"composition", "purchase_register",
         {"Date", "Bill no.", "Supplier", "Taxable", "Tax", "Total", "Paid", "Balance", "Status"}},
    };
    for (const Case& c : cases) {
        // A fresh copy is edited on each pass and handed to runReport directly. Nothing is saved,
        // so the stored business and the later cases are untouched.
        Business biz = shop.business();
        biz.gstType = QString::fromUtf8(c.gstType);
        const ReportData data = runReport(shop.repo, biz, QString::fromUtf8(c.key), ReportsShop::may());
        EXPECT_EQ(labels(data), c.labels) << c.gstType << " " << c.key;
        ASSERT_EQ(data.rows.size(), 1);
        // Each row and the totals row must hold one cell per column, which index lookup by label
        // relies on.
        EXPECT_EQ(data.rows[0].size(), c.labels.size());
        EXPECT_EQ(data.totals->size(), c.labels.size());
    }
}

TEST(Registers, OptionsKeepBillsByWhatIsStillOwed)
{
    ReportsShop shop;
    // 100 − 99.995 leaves 0.005, which still counts as owed. 100 − 99.996 leaves 0.004, which
    // counts as paid. This sets where due turns into paid.
    shop.bill({.number = "A-halfpaisa", .seq = 1, .total = 100, .paid = 99.995});
    shop.bill({.number = "B-under", .seq = 2, .total = 100, .paid = 99.996});
    shop.bill({.number = "C-paid", .seq = 3, .total = 100, .paid = 100});
    // D has no payment and a due date already past. E is part paid with a due date far ahead, so
    // it is due but not overdue.
    shop.bill({.number = "D-overdue", .seq = 4, .total = 100, .dueDate = QStringLiteral("2025-05-15")});
    shop.bill({.number = "E-partial", .seq = 5, .total = 100, .paid = 40, .dueDate = QStringLiteral("2999-01-01")});
    struct Case {
        const char* option;
        QStringList numbers;
    };
    // An option the register does not know behaves like all.
    const QList<Case> cases = {
        {"all", {"A-halfpaisa", "B-under", "C-paid", "D-overdue", "E-partial"}},
        {"due", {"A-halfpaisa", "D-overdue", "E-partial"}},
        {"paid", {"B-under", "C-paid"}},
        {"overdue", {"D-overdue"}},
        {"something else", {"A-halfpaisa", "B-under", "C-paid", "D-overdue", "E-partial"}},
    };
    for (const Case& c : cases) {
        ReportParams params = ReportsShop::may();
        params.option = QString::fromUtf8(c.option);
        EXPECT_EQ(column(shop.run(QStringLiteral("sales_register"), params), "Bill no."), c.numbers) << c.option;
    }
    ReportParams due = ReportsShop::may();
    due.option = QStringLiteral("due");
    const ReportData data = shop.run(QStringLiteral("sales_register"), due);
    // The half-paisa bill shows as Partial rather than Unpaid because something was paid on it.
    EXPECT_EQ(column(data, "Status"), (QStringList{"Partial", "Overdue", "Partial"}));
    // Balances of 0.005, 100 and 60 come to 160.005, and the report gives 160.01, so the half
    // paisa is rounded to the paisa rather than dropped.
    EXPECT_DOUBLE_EQ(total(data, "Balance").toDouble(), 160.01);
}

TEST(Registers, ListBillsInOrderWithFiguresTotalsAndLinks)
{
    ReportsShop shop;
    const QString late = shop.bill({.date = "2025-05-20", .partyId = shop.customerId, .partyName = "Asha Stores",
                                    .number = "INV-2", .seq = 2, .taxable = 200, .tax = 10, .total = 210, .paid = 210,
                                    .cost = 150});
    const QString early = shop.bill({.date = "2025-05-02", .number = "INV-1", .seq = 1, .taxable = 100, .tax = 5,
                                     .total = 105, .cost = 120});
    shop.bill({.date = "2025-04-30", .number = "INV-0", .total = 999}); // before the period
    // A quotation is not a sale and stays out even inside the period.
    shop.bill({.type = "quotation", .date = "2025-05-10", .number = "QT-1", .total = 999});

    const ReportData data = shop.run(QStringLiteral("sales_register"));
    // Rows run by date even though INV-2 was written first.
    EXPECT_EQ(column(data, "Bill no."), (QStringList{"INV-1", "INV-2"}));
    // A bill with no party is named Cash sale in the Party column.
    EXPECT_EQ(column(data, "Party"), (QStringList{"Cash sale", "Asha Stores"}));
    EXPECT_EQ(column(data, "Date"), (QStringList{"2025-05-02", "2025-05-20"}));
    EXPECT_EQ(column(data, "Status"), (QStringList{"Unpaid", "Paid"}));
    // Profit is taxable minus cost: 100 − 120 = −20 for INV-1 and 200 − 150 = 50 for INV-2, so
    // gross profit below is 30.
    EXPECT_DOUBLE_EQ(cell(data, 0, "Profit").toDouble(), -20);
    // The first totals cell holds the word Total. Text columns such as Status have no total and
    // give an invalid QVariant.
    EXPECT_EQ(data.totals->at(0), QVariant(QStringLiteral("Total")));
    EXPECT_DOUBLE_EQ(total(data, "Total").toDouble(), 315);
    EXPECT_DOUBLE_EQ(total(data, "Received").toDouble(), 210);
    EXPECT_FALSE(total(data, "Status").isValid());
    // Links follow row order and point at each bill's document page.
    EXPECT_EQ(*data.links, (QList<std::optional<QString>>{"/doc/" + early, "/doc/" + late}));
    EXPECT_EQ(figure(data, "Bills"), 2.0);
    EXPECT_EQ(figure(data, "Total sales"), 315.0);
    // Balance due is 105 because only INV-1 is unpaid.
    EXPECT_EQ(figure(data, "Balance due"), 105.0);
    EXPECT_EQ(figure(data, "Gross profit"), 30.0);
    EXPECT_EQ(data.stats[3].tone, 2);
    // The fifth stat is marked as a profit figure, and the view from visible(true) keeps 4 stats.
    EXPECT_TRUE(data.stats[4].profit);
    EXPECT_EQ(data.visible(true).stats.size(), 4);
}

TEST(SalesReports, NeverListCancelledOrDeletedBills)
{
    ReportsShop shop;
    // Each bill type gets one cancelled bill and one open bill marked deleted, each with a rice
    // line. Every report therefore has both bill and line data that it must skip.
    for (const char* type : {"sale", "sale_return", "purchase", "purchase_return"}) {
        for (const bool cancelled : {true, false}) {
            const QString id = shop.bill({.type = type, .partyId = shop.customerId, .partyName = "Asha Stores",
                                          .subtotal = 100, .itemDiscount = 10, .taxable = 90, .total = 90,
                                          .status = cancelled ? "cancelled" : "open", .deleted = !cancelled});
            fixtures::insertLine(*shop.db, id, {.itemId = shop.riceId, .name = "Rice 5kg", .qty = 1, .total = 90});
        }
    }
    // Each of these reports must come back empty, with its columns still there, no totals row and
    // every figure zero.
    for (const char* key : {"sales_register", "purchase_register", "sales_items", "purchase_items", "item_profit",
                            "sales_party", "purchase_party", "sales_category", "discount_report", "bill_profit"}) {
        const ReportData data = shop.run(QString::fromUtf8(key));
        EXPECT_TRUE(data.rows.isEmpty()) << key;
        EXPECT_FALSE(data.totals) << key;
        EXPECT_FALSE(data.columns.isEmpty()) << key;
        for (const RStat& s : data.stats)
            EXPECT_EQ(s.value, 0.0) << key << " " << s.label.toStdString();
    }
}

TEST(SalesReports, KeepToTheCurrentBusinessWhateverIdsTheyAreGiven)
{
    ReportsShop shop;
    const QString other = shop.repo.createBusiness(Business{.name = QStringLiteral("Other Shop")});
    const QString theirParty = shop.repo.saveParty(Party{.businessId = other, .name = QStringLiteral("Their Customer")});
    // This bill belongs to the other business and uses that business's party; reports run for the
    // shop must not see it.
    shop.bill({.partyId = theirParty, .partyName = "Their Customer", .number = "THEIRS", .total = 5, .businessId = other});
    shop.bill({.partyId = shop.customerId, .partyName = "Asha Stores", .number = "OURS", .total = 7});

    // A party id from another business does not narrow the results. The shop's own bill still
    // shows and the foreign one stays out.
    ReportParams params = ReportsShop::may();
    params.partyId = theirParty;
    EXPECT_EQ(column(shop.run(QStringLiteral("sales_register"), params), "Bill no."), (QStringList{"OURS"}));
    EXPECT_EQ(column(shop.run(QStringLiteral("sales_party"), params), "Customer"), (QStringList{"Asha Stores"}));
    // A party of this business does filter: the supplier has no sales, so the register is empty.
    params.partyId = shop.supplierId;
    EXPECT_TRUE(shop.run(QStringLiteral("sales_register"), params).rows.isEmpty());
}

TEST(ItemWise, NetsReturnsCountsFreeQuantityAndGroupsFreeTextByName)
{
    ReportsShop shop;
    const QDate day(2025, 5, 10);
    // The customer buys 10 rice and 1 gift wrap and then returns 2 rice. A walk-in sale adds 5
    // soap with 1 free and 2 gift wrap.
    shop.post(DocType::sale, day, shop.customerId,
              {lineOf(shop.riceId, "Rice 5kg", 10, 300), lineOf(std::nullopt, "Gift wrap", 1, 20)});
    shop.post(DocType::saleReturn, day, shop.customerId, {lineOf(shop.riceId, "Rice 5kg", 2, 300)});
    shop.post(DocType::sale, day, std::nullopt, {lineOf(shop.soapId, "Soap", 5, 40, 1), lineOf(std::nullopt, "Gift wrap", 2, 20)});

    const ReportData data = shop.run(QStringLiteral("sales_items"));
    EXPECT_EQ(labels(data), (QStringList{"Item", "Category", "Qty", "Unit", "Avg. rate", "Taxable", "Amount", "Cost", "Profit"}));
    ASSERT_EQ(data.rows.size(), 3);
    const int rice = rowOf(data, "Rice 5kg");
    const int soap = rowOf(data, "Soap");
    const int wrap = rowOf(data, "Gift wrap");
    ASSERT_GE(rice, 0);
    ASSERT_GE(soap, 0);
    ASSERT_GE(wrap, 0);
    EXPECT_EQ(rice, 0) << "largest amount first";
    // Rice nets to 10 − 2 = 8. Its amount is 8 × 315, the 300 rate plus 5% tax, while the average
    // rate stays at 300.
    EXPECT_DOUBLE_EQ(cell(data, rice, "Qty").toDouble(), 8);
    EXPECT_DOUBLE_EQ(cell(data, rice, "Amount").toDouble(), 8 * 315);
    EXPECT_DOUBLE_EQ(cell(data, rice, "Avg. rate").toDouble(), 300);
    EXPECT_EQ(cell(data, rice, "Unit").toString(), QStringLiteral("BAG"));
    // Soap counts its free unit, 5 + 1 = 6. The two free-text gift wrap lines group by name into 1
    // + 2 = 3.
    EXPECT_DOUBLE_EQ(cell(data, soap, "Qty").toDouble(), 6);
    EXPECT_DOUBLE_EQ(cell(data, wrap, "Qty").toDouble(), 3);
    EXPECT_EQ(data.links->at(rice), QStringLiteral("/items/") + shop.riceId);
    // A free-text row has no item, so it has no link.
    EXPECT_FALSE(data.links->at(wrap));
    // 8 + 6 + 3 = 17.
    EXPECT_DOUBLE_EQ(total(data, "Qty").toDouble(), 17);
    EXPECT_EQ(figure(data, "Items"), 3.0);
    EXPECT_EQ(data.note, QStringLiteral("Returns are subtracted. Quantity includes free quantity."));

    ReportParams filtered = ReportsShop::may();
    filtered.partyId = shop.customerId;
    // Filtering to the customer drops the walk-in sale. Rice and the first gift wrap line remain,
    // so there are two rows.
    EXPECT_EQ(shop.run(QStringLiteral("sales_items"), filtered).rows.size(), 2);
}

TEST(ItemWise, PurchasesShowNoCostOrProfitAndItemProfitNoCategory)
{
    ReportsShop shop;
    Item oil{.businessId = shop.bizId, .name = QStringLiteral("Oil"), .category = QStringLiteral("Grocery"),
             .salePrice = 120, .purchasePrice = 100};
    const QString oilId = shop.repo.saveItem(oil);
    const QDate day(2025, 5, 10);
    // 10 oil at 100 plus 5% tax gives the 1050 purchase total.
    shop.post(DocType::purchase, day, shop.supplierId, {lineOf(oilId, "Oil", 10, 100)});
    shop.post(DocType::sale, day, shop.customerId, {lineOf(oilId, "Oil", 4, 120), lineOf(shop.soapId, "Soap", 1, 40)});

    const ReportData bought = shop.run(QStringLiteral("purchase_items"));
    EXPECT_EQ(labels(bought), (QStringList{"Item", "Category", "Qty", "Unit", "Avg. cost", "Taxable", "Amount"}));
    EXPECT_FALSE(figure(bought, "Gross profit"));
    EXPECT_EQ(figure(bought, "Total purchases"), 1050.0);
    EXPECT_EQ(cell(bought, 0, "Category").toString(), QStringLiteral("Grocery"));

    ReportParams grocery = ReportsShop::may();
    grocery.category = QStringLiteral("Grocery");
    const ReportData profit = shop.run(QStringLiteral("item_profit"), grocery);
    // Only the oil sale is Grocery, so the category filter leaves one row and soap drops out.
    EXPECT_EQ(labels(profit), (QStringList{"Item", "Qty sold", "Sales (excl. tax)", "Cost", "Profit", "Margin"}));
    ASSERT_EQ(profit.rows.size(), 1);
    // 4 oil cost 4 × 100 = 400 against 4 × 120 = 480 excluding tax. That gives profit 80 and a
    // margin of 80 / 480 × 100 ≈ 16.7%.
    EXPECT_DOUBLE_EQ(cell(profit, 0, "Cost").toDouble(), 400);
    EXPECT_DOUBLE_EQ(cell(profit, 0, "Profit").toDouble(), 80);
    EXPECT_NEAR(cell(profit, 0, "Margin").toDouble(), 80.0 / 480 * 100, 1e-9);
    EXPECT_FALSE(profit.totals->at(1).isValid()) << "quantity is not summed in the profit view";
    EXPECT_FALSE(profit.note);
    // With profit hidden, only the first three columns remain.
    EXPECT_EQ(labels(profit.visible(true)), (QStringList{"Item", "Qty sold", "Sales (excl. tax)"}));
}

TEST(PartyWise, GroupsWalkInBillsAndShowsReturnsOnlyParties)
{
    ReportsShop shop;
    const QString other = shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("Chetan")});
    // W1 and W2 have no party and merge into one walk-in row. The second named party has only a
    // return.
    shop.bill({.number = "W1", .taxable = 100, .total = 100, .paid = 100, .cost = 60});
    shop.bill({.number = "W2", .taxable = 50, .total = 50, .cost = 20});
    shop.bill({.partyId = shop.customerId, .partyName = "Asha Stores", .number = "A1", .total = 300, .paid = 100});
    shop.bill({.type = "sale_return", .partyId = other, .partyName = "Chetan", .number = "CN1", .total = 40});

    const ReportData data = shop.run(QStringLiteral("sales_party"));
    EXPECT_EQ(labels(data), (QStringList{"Customer", "Bills", "Sales", "Returns", "Net", "Unpaid", "Share", "Profit"}));
    EXPECT_EQ(column(data, "Customer"), (QStringList{"Asha Stores", "Cash sale / walk-in", "Chetan"}));
    // The walk-in row has 2 bills. Net is 100 + 50 = 150, unpaid 0 + 50 = 50, and profit (100 −
    // 60) + (50 − 20) = 70.
    EXPECT_EQ(cell(data, 1, "Bills").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Net").toDouble(), 150);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Unpaid").toDouble(), 50);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Profit").toDouble(), 70);
    // The returns-only party counts no bills and nets to −40.
    EXPECT_EQ(cell(data, 2, "Bills").toLongLong(), 0);
    EXPECT_DOUBLE_EQ(cell(data, 2, "Net").toDouble(), -40);
    // Share is each party's net over net sales of 300 + 150 − 40 = 410.
    EXPECT_DOUBLE_EQ(cell(data, 0, "Share").toDouble(), 300.0 / 410 * 100);
    // The walk-in row has no party page, so its link is empty.
    EXPECT_EQ(*data.links, (QList<std::optional<QString>>{"/parties/" + shop.customerId, std::nullopt, "/parties/" + other}));
    EXPECT_EQ(figure(data, "Net sales"), 410.0);
    // 200 unpaid from the named customer plus 50 from walk-ins makes 250. The return adds nothing
    // to this figure.
    EXPECT_EQ(figure(data, "Unpaid on these bills"), 250.0);
    EXPECT_EQ(figure(data, "Customers"), 3.0);

    shop.bill({.type = "purchase", .partyId = shop.supplierId, .partyName = "Bharat Supplies", .total = 10});
    const ReportData bought = shop.run(QStringLiteral("purchase_party"));
    // The purchase side uses the same layout with Supplier first and no Profit column.
    EXPECT_EQ(labels(bought), (QStringList{"Supplier", "Bills", "Purchases", "Returns", "Net", "Unpaid", "Share"}));
    EXPECT_EQ(figure(bought, "Net purchases"), 10.0);
}

TEST(CategoryWise, PutsItemsWithoutCategoryAndFreeTextUnderUncategorised)
{
    ReportsShop shop;
    const QString oil = shop.repo.saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Oil"),
                                                .category = QStringLiteral("Grocery")});
    // Lines are inserted raw: oil for 300 under Grocery, and soap for 200 plus free-text gift wrap
    // for 100 with no category.
    const QString sale = shop.bill({.total = 600});
    fixtures::insertLine(*shop.db, sale, {.itemId = oil, .name = "Oil", .qty = 2, .total = 300});
    fixtures::insertLine(*shop.db, sale, {.itemId = shop.soapId, .name = "Soap", .qty = 1, .total = 200});
    fixtures::insertLine(*shop.db, sale, {.name = "Gift wrap", .qty = 1, .total = 100});
    const QString ret = shop.bill({.type = "sale_return", .total = 100});
    // Returning one oil at 150 is taken off Grocery.
    fixtures::insertLine(*shop.db, ret, {.itemId = oil, .name = "Oil", .qty = 1, .total = 150});

    const ReportData data = shop.run(QStringLiteral("sales_category"));
    EXPECT_EQ(labels(data), (QStringList{"Category", "Items", "Qty", "Taxable", "Amount", "Share", "Profit"}));
    // Uncategorised with 300 comes before Grocery's net of 300 − 150 = 150.
    EXPECT_EQ(column(data, "Category"), (QStringList{"Uncategorised", "Grocery"}));
    EXPECT_EQ(cell(data, 0, "Items").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(cell(data, 0, "Amount").toDouble(), 300);
    // Grocery's quantity nets 2 − 1 = 1. Its share is 150 of total sales of 450, which is 100/3 %.
    EXPECT_DOUBLE_EQ(cell(data, 1, "Qty").toDouble(), 1);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Share").toDouble(), 100.0 / 3);
    // Categories have no page, so there is no links list at all.
    EXPECT_FALSE(data.links);
    EXPECT_EQ(figure(data, "Total sales"), 450.0);
}

TEST(Discounts, ListBillsWithMoreThanAPaisaOfDiscountOnTheChosenSide)
{
    ReportsShop shop;
    // S-none's discounts add up to 0.009, under a paisa, so the bill is left out. S-some's 20 on a
    // subtotal of 200 is 10%.
    shop.bill({.number = "S-none", .subtotal = 100, .itemDiscount = 0.004, .billDiscount = 0.005, .total = 100});
    shop.bill({.number = "S-some", .subtotal = 200, .itemDiscount = 10, .billDiscount = 10, .total = 180});
    shop.bill({.type = "purchase", .number = "P-1", .subtotal = 100, .billDiscount = 5, .total = 95});

    const ReportData sales = shop.run(QStringLiteral("discount_report"));
    EXPECT_EQ(column(sales, "Bill no."), (QStringList{"S-some"}));
    EXPECT_DOUBLE_EQ(cell(sales, 0, "Discount %").toDouble(), 10);
    EXPECT_EQ(figure(sales, "Discount given"), 20.0);
    EXPECT_EQ(sales.stats[1].tone, 2);

    ReportParams purchases = ReportsShop::may();
    // The purchases option switches to the supplier side. Only P-1 is listed, and the figure is
    // named received instead of given.
    purchases.option = QStringLiteral("purchases");
    const ReportData bought = shop.run(QStringLiteral("discount_report"), purchases);
    EXPECT_EQ(column(bought, "Bill no."), (QStringList{"P-1"}));
    EXPECT_EQ(figure(bought, "Discount received"), 5.0);
    EXPECT_FALSE(figure(bought, "Discount given"));
    // With a single bill, the average discount is that bill's 5.
    EXPECT_EQ(figure(bought, "Average discount"), 5.0);
}

// 10 bags at 100 and 10 at 200, 8 sold, then the first purchase deleted: the 2 bags left are worth what
// the rates still on the books say (200 each, not 400), and selling them at 300 is a profit of 100 a bag.
TEST(BillProfit, StockValueAndTheNextSaleFollowTheAverageLeftWhenAPartlySoldPurchaseIsDeleted)
{
    ReportsShop shop;
    const QString bags =
        shop.repo.saveItem(Item{.businessId = shop.bizId, .name = QStringLiteral("Cement"), .salePrice = 300, .purchasePrice = 100});
    const auto cement = [&](double qty, double rate) {
        return DocLine{.itemId = bags, .name = QStringLiteral("Cement"), .qty = qty, .rate = rate};
    };
    const QString first = shop.post(DocType::purchase, QDate(2025, 5, 1), shop.supplierId, {cement(10, 100)});
    shop.post(DocType::purchase, QDate(2025, 5, 2), shop.supplierId, {cement(10, 200)});
    shop.post(DocType::sale, QDate(2025, 5, 3), shop.customerId, {cement(8, 300)});
    shop.repo.deleteDoc(first);

    const ReportData stock = shop.run(QStringLiteral("stock_summary"), ReportParams{.option = QStringLiteral("item")});
    const int row = rowOf(stock, QStringLiteral("Cement"));
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(cell(stock, row, QStringLiteral("Qty")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(cell(stock, row, QStringLiteral("Cost / unit")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(cell(stock, row, QStringLiteral("Value (cost)")).toDouble(), 400);

    const QString next = shop.post(DocType::sale, QDate(2025, 5, 5), shop.customerId, {cement(2, 300)});
    const ReportData profit = shop.run(QStringLiteral("bill_profit"));
    // The new bill is found by the number the repository gave it when posting.
    const int bill = int(column(profit, "Bill no.").indexOf(shop.repo.doc(next)->number));
    ASSERT_GE(bill, 0);
    EXPECT_DOUBLE_EQ(cell(profit, bill, "Sales (excl. tax)").toDouble(), 600);
    EXPECT_DOUBLE_EQ(cell(profit, bill, "Cost").toDouble(), 400);
    EXPECT_DOUBLE_EQ(cell(profit, bill, "Profit").toDouble(), 200);
}

TEST(BillProfit, ShowsReturnsNegativeWithTheirNumberMarked)
{
    ReportsShop shop;
    shop.bill({.number = "INV-1", .seq = 1, .taxable = 500, .total = 525, .cost = 300});
    // The return is stored with positive figures. The report flips its sign and marks its number.
    shop.bill({.type = "sale_return", .number = "CN-1", .seq = 2, .taxable = 100, .total = 105, .cost = 60});

    const ReportData data = shop.run(QStringLiteral("bill_profit"));
    EXPECT_EQ(column(data, "Bill no."), (QStringList{"INV-1", "CN-1 (Return bill)"}));
    EXPECT_DOUBLE_EQ(cell(data, 1, "Sales (excl. tax)").toDouble(), -100);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Cost").toDouble(), -60);
    EXPECT_DOUBLE_EQ(cell(data, 1, "Profit").toDouble(), -40);
    // The return's margin is −40 / −100 = 40%, which is positive because both parts are negative.
    EXPECT_DOUBLE_EQ(cell(data, 1, "Margin").toDouble(), 40);
    // The sale's 500 − 300 = 200 less the return's 40 gives 160. Margin is 160 over net sales of
    // 500 − 100 = 400, which is 40%.
    EXPECT_EQ(figure(data, "Gross profit"), 160.0);
    EXPECT_EQ(figure(data, "Margin"), 40.0);
    // Only two stats remain once profit is hidden.
    EXPECT_TRUE(shop.run(QStringLiteral("bill_profit")).visible(true).stats.size() == 2);
}
