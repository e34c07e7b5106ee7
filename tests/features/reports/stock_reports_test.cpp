// The stock reports over small shops: valuation and what is listed in the summary and low stock,
// period edges and transfers in stock movement and the item ledger, batch expiry windows and
// godown-wise stock with moves outside any live godown.
#include "features/reports/report_kit.h"
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/item.h"
#include "core/models.h"
#include "data/repo.h"

#include <QHash>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// A stock move written as given.
struct Move {
    QString itemId;
    double qty = 0;
    QString date = QStringLiteral("2025-05-10");
    QString kind = QStringLiteral("adjust");
    // Left empty, the godown or batch is written as NULL, which makes a move that is in no godown
    // or in no batch.
    std::optional<QString> godownId{};
    std::optional<QString> batchId{};
};

void move(ReportsShop& shop, const Move& m)
{
    // Writes the row straight into stock_moves rather than going through the repository. A test
    // can therefore fix the godown, batch, date and kind of each move exactly.
    shop.db->insert(QStringLiteral("stock_moves"), {{QStringLiteral("business_id"), shop.bizId},
                                                    {QStringLiteral("item_id"), m.itemId},
                                                    {QStringLiteral("godown_id"), models::nullable(m.godownId)},
                                                    {QStringLiteral("batch_id"), models::nullable(m.batchId)},
                                                    {QStringLiteral("qty"), m.qty},
                                                    {QStringLiteral("date"), m.date},
                                                    {QStringLiteral("kind"), m.kind}});
}

// A stock-tracked product with exactly these prices (average cost as given, not derived).
QString product(ReportsShop& shop, const QString& name, double avgCost, double purchase, double sale,
                std::optional<QString> category = {}, double lowStock = 0)
{
    // Saves the item, then overwrites avg_cost with the given value so the reports see exactly
    // that cost. An avgCost of 0 lets the tests check the fall-back to the purchase price.
    const QString id = shop.repo.saveItem(Item{.businessId = shop.bizId, .name = name, .category = std::move(category),
                                               .salePrice = sale, .purchasePrice = purchase, .lowStock = lowStock});
    shop.db->exec(QStringLiteral("UPDATE items SET avg_cost = ? WHERE id = ?"), {avgCost, id});
    return id;
}

// Builds parameters with only the view option and no from or to dates. These are used for reports
// taken as of now.
ReportParams pointInTime(std::optional<QString> option = {})
{
    return ReportParams{.option = std::move(option)};
}

// Collects the first cell of each row, so a test can compare which rows are listed and in what
// order.
QStringList firstColumn(const ReportData& data)
{
    QStringList out;
    for (const Cells& row : data.rows)
        out << row.value(0).toString();
    return out;
}

// The report's rows as "godown/item/qty".
QStringList godownRows(const ReportData& data)
{
    // QString::number drops the decimals of a whole number, so a quantity of 8.0 reads "8".
    QStringList got;
    for (int i = 0; i < data.rows.size(); ++i)
        got << cell(data, i, QStringLiteral("Godown")).toString() + u'/' + cell(data, i, QStringLiteral("Item")).toString()
                   + u'/' + QString::number(cell(data, i, QStringLiteral("Qty")).toDouble());
    return got;
}

} // namespace

TEST(StockSummary, ValuesOnlyPositiveStockAtTheItemListsCost)
{
    ReportsShop shop;
    // Atta is taken to −2 below, so it is out of stock and valued at 0 both at cost and at sale.
    const QString shortItem = product(shop, QStringLiteral("Atta"), 20, 18, 25, QStringLiteral("Grocery"));
    // Biscuit: 4 at its average cost of 12.5 is 50 at cost, and 4 × 15 = 60 at sale.
    const QString averaged = product(shop, QStringLiteral("Biscuit"), 12.5, 10, 15, QStringLiteral("Grocery"));
    // Candle has no average cost, so its 3 units are valued at the purchase price of 8. That gives
    // 24 at cost and 3 × 11 = 33 at sale.
    const QString unaveraged = product(shop, QStringLiteral("Candle"), 0, 8, 11);
    const QString inactive = product(shop, QStringLiteral("Old stock"), 5, 5, 6);
    shop.db->exec(QStringLiteral("UPDATE items SET is_active = 0 WHERE id = ?"), {inactive});
    move(shop, {shortItem, -2});
    move(shop, {averaged, 4});
    move(shop, {unaveraged, 3});
    move(shop, {inactive, 7});
    move(shop, {shop.serviceId, 1});

    const ReportData data = shop.run(QStringLiteral("stock_summary"), pointInTime(QStringLiteral("item")));
    // Rice and Soap of the shop have no stock and are listed too; the service and the inactive item are not.
    EXPECT_EQ(firstColumn(data).join(u','), QStringLiteral("Atta,Biscuit,Candle,Rice 5kg,Soap"));
    EXPECT_EQ(cell(data, 0, QStringLiteral("Status")).toString(), QStringLiteral("Out of stock"));
    EXPECT_DOUBLE_EQ(cell(data, 0, QStringLiteral("Value (cost)")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(cell(data, 0, QStringLiteral("Value (sale)")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(cell(data, 1, QStringLiteral("Cost / unit")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(cell(data, 1, QStringLiteral("Value (cost)")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(cell(data, 2, QStringLiteral("Cost / unit")).toDouble(), 8);
    EXPECT_EQ(data.links->at(1), QStringLiteral("/items/") + averaged);

    // Items counts the five listed rows. Atta, Rice and Soap are the three out of stock.
    EXPECT_EQ(figure(data, QStringLiteral("Items")), 5);
    // This is 50 + 24 from Biscuit and Candle only, because Atta's negative stock adds nothing.
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Stock value (cost)")), 50 + 24);
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Stock value (sale)")), 60 + 33);
    EXPECT_EQ(figure(data, QStringLiteral("Out of stock")), 3);
    // The same stock value the items tab shows.
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Stock value (cost)")), shop.repo.itemsSummary(shop.bizId).stockValue);
    EXPECT_DOUBLE_EQ(total(data, QStringLiteral("Value (cost)")).toDouble(), 74);

    // A category filter without the item option still lists items, but only those in Grocery.
    const ReportData grocery =
        shop.run(QStringLiteral("stock_summary"), ReportParams{.category = QStringLiteral("Grocery")});
    EXPECT_EQ(firstColumn(grocery).join(u','), QStringLiteral("Atta,Biscuit"));
}

TEST(StockSummary, CategoryViewGroupsByCharacterCodeAndCountsNegativeStock)
{
    ReportsShop shop;
    // Lowercase "apple" sorts after "Zebra" because uppercase letters have the lower character
    // codes.
    const QString a = product(shop, QStringLiteral("Apple juice"), 10, 10, 20, QStringLiteral("apple"));
    const QString z = product(shop, QStringLiteral("Zinc"), 10, 10, 30, QStringLiteral("Zebra"));
    const QString z2 = product(shop, QStringLiteral("Zip"), 10, 10, 30, QStringLiteral("Zebra"));
    move(shop, {a, 1});
    move(shop, {z, 3});
    // In Zebra, Zinc's 3 and Zip's −2 give a quantity of 1 over 2 items. The sale value counts
    // only Zinc's 3 × 30 = 90.
    move(shop, {z2, -2});

    const ReportData data = shop.run(QStringLiteral("stock_summary"), pointInTime(QStringLiteral("category")));
    // The shop's own Rice and Soap have no category.
    EXPECT_EQ(firstColumn(data).join(u','), QStringLiteral("Uncategorised,Zebra,apple"));
    const int zebra = rowOf(data, QStringLiteral("Zebra"));
    EXPECT_DOUBLE_EQ(cell(data, zebra, QStringLiteral("Qty")).toDouble(), 1);
    EXPECT_EQ(cell(data, zebra, QStringLiteral("Items")).toLongLong(), 2);
    EXPECT_DOUBLE_EQ(cell(data, zebra, QStringLiteral("Value (sale)")).toDouble(), 90);
    // Share is the group's sale value over all sale value: 90 / (90 + 1 × 20) × 100 ≈ 81.8.
    EXPECT_DOUBLE_EQ(cell(data, zebra, QStringLiteral("Share")).toDouble(), 90.0 / 110 * 100);
    // The total quantity is apple's 1 plus Zebra's 1 plus Uncategorised's 0.
    EXPECT_DOUBLE_EQ(total(data, QStringLiteral("Qty")).toDouble(), 2);
    // Zip (-2) and the stockless Rice and Soap are at or below their level of 0.
    EXPECT_EQ(figure(data, QStringLiteral("Low / out of stock")), 3);
    EXPECT_FALSE(data.links.has_value());
}

// Quantities with fractions add up in whole millionths, as the item list keeps them: the summary shows
// each item's stock exactly as the items tab does (0.1 + 0.2 is 0.3 there, not 0.30000000000000004),
// and a deleted move counts nowhere.
TEST(StockSummary, ShowsTheStockTheItemListShows)
{
    ReportsShop shop;
    const QString loose = product(shop, QStringLiteral("Loose tea"), 0, 300, 400);
    const QString oil = product(shop, QStringLiteral("Oil"), 0, 100, 120);
    // In plain doubles 0.1 + 0.2 is 0.30000000000000004, so the exact check at the end needs the
    // sum kept in whole millionths.
    for (const double qty : {0.1, 0.2})
        move(shop, {loose, qty});
    // Oil comes to 1.7 − 0.35 + 0.001 = 1.351 once its move of 5 is deleted.
    for (const double qty : {1.7, -0.35, 0.001})
        move(shop, {oil, qty});
    move(shop, {oil, 5});
    // Soft-deletes only Oil's move of 5, by setting deleted_at.
    shop.db->exec(QStringLiteral("UPDATE stock_moves SET deleted_at = '2025-05-11' WHERE item_id = ? AND qty = 5"), {oil});

    const ReportData data = shop.run(QStringLiteral("stock_summary"), pointInTime(QStringLiteral("item")));
    for (const QString& id : {loose, oil}) {
        const Item item = *shop.repo.item(id);
        const int r = rowOf(data, item.name);
        ASSERT_GE(r, 0) << item.name.toStdString();
        // The comparison is exact, not near, so the row must hold the very double that the item
        // carries.
        EXPECT_EQ(cell(data, r, QStringLiteral("Qty")).toDouble(), item.stock) << item.name.toStdString();
    }
    EXPECT_EQ(cell(data, rowOf(data, QStringLiteral("Loose tea")), QStringLiteral("Qty")).toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(cell(data, rowOf(data, QStringLiteral("Oil")), QStringLiteral("Qty")).toDouble(), 1.351);
}

TEST(LowStock, FurthestBelowFirstWithWhatARefillCosts)
{
    ReportsShop shop;
    // Rice and Soap are deactivated so that only the items made here can appear in the list.
    shop.db->exec(QStringLiteral("UPDATE items SET is_active = 0 WHERE id IN (?, ?)"), {shop.riceId, shop.soapId});
    // Sugar has 3 against a level of 10, so it is short by 7 at a cost of 40.
    const QString sugar = product(shop, QStringLiteral("Sugar"), 40, 40, 45, {}, 10);
    // Salt has −1 against a level of 5, so it is short by 6 and is also out of stock.
    const QString salt = product(shop, QStringLiteral("Salt"), 20, 20, 22, {}, 5);
    // Tea has 9 against a level of 2, which is above its level, so it is left out.
    const QString tea = product(shop, QStringLiteral("Tea"), 100, 100, 120, {}, 2);
    // Zero has no stock and a level of 0. Being at its level, it is listed as short by 0 and
    // counts as out of stock.
    product(shop, QStringLiteral("Zero"), 1, 1, 2);
    move(shop, {sugar, 3});
    move(shop, {salt, -1});
    move(shop, {tea, 9});

    const ReportData data = shop.run(QStringLiteral("low_stock"), pointInTime());
    // Rows are ordered by how far short each item is, the largest shortfall first.
    EXPECT_EQ(firstColumn(data).join(u','), QStringLiteral("Sugar,Salt,Zero"));
    EXPECT_DOUBLE_EQ(cell(data, 0, QStringLiteral("Short by")).toDouble(), 7);
    EXPECT_DOUBLE_EQ(cell(data, 1, QStringLiteral("Short by")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(cell(data, 2, QStringLiteral("Short by")).toDouble(), 0);
    EXPECT_EQ(figure(data, QStringLiteral("Out of stock")), 2);
    // The shortfall is priced at average cost: 6 × 20 + 7 × 40 = 400, and Zero adds nothing.
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Cost to refill")), 6 * 20 + 7 * 40);
    EXPECT_FALSE(data.totals.has_value());
}

TEST(StockMovement, PeriodEdgesAndTransfers)
{
    ReportsShop shop;
    const QString main = *shop.repo.defaultGodownId(shop.bizId);
    const QString back = shop.repo.saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Back room")});
    const QString rice = shop.riceId;
    // This move falls before the start date, so it counts only toward the opening balance.
    move(shop, {rice, 10, "2025-04-30", "opening", main});
    move(shop, {rice, 3, "2025-05-01", "purchase", main});  // on the start date: in the period
    move(shop, {rice, -4, "2025-05-31", "sale", main});     // on the end date: in the period
    move(shop, {rice, -1, "2025-06-01", "sale", main});     // after the period
    // The transfer of 5 writes an out move and an in move for rice. The summary's in and out
    // columns leave them out, so those stay at 3 and 4, and closing is 10 + 3 − 4 = 9.
    shop.repo.transferStock(shop.bizId, rice, main, back, std::nullopt, 5, QDate(2025, 5, 10));
    const QString inactive = product(shop, QStringLiteral("Old stock"), 5, 5, 6);
    shop.db->exec(QStringLiteral("UPDATE items SET is_active = 0 WHERE id = ?"), {inactive});
    // An inactive item that has moves is still listed here, unlike in the summary. The service is
    // not listed.
    move(shop, {inactive, 2});
    move(shop, {shop.serviceId, 1});

    const ReportData all = shop.run(QStringLiteral("stock_movement"));
    // Soap has no moves; the inactive item has.
    EXPECT_EQ(firstColumn(all).join(u','), QStringLiteral("Old stock,Rice 5kg"));
    const int r = rowOf(all, QStringLiteral("Rice 5kg"));
    EXPECT_DOUBLE_EQ(cell(all, r, QStringLiteral("Opening")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(cell(all, r, QStringLiteral("Qty in")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(cell(all, r, QStringLiteral("Qty out")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(cell(all, r, QStringLiteral("Closing")).toDouble(), 9);
    EXPECT_EQ(figure(all, QStringLiteral("Items moved")), 2);
    EXPECT_EQ(all.links->at(r), QStringLiteral("/items/") + rice);

    // Builds the item ledger for rice over the may() period. The category set next has no effect
    // on it.
    ReportParams one = ReportsShop::may();
    one.itemId = rice;
    one.category = QStringLiteral("ignored by the ledger");
    const ReportData ledger = shop.run(QStringLiteral("stock_movement"), one);
    // The five rows are the opening row, the purchase, the two halves of the transfer and the sale
    // of 31 May. The June sale falls after the period.
    ASSERT_EQ(ledger.rows.size(), 5);
    // The opening row is dated at the start of the period, has no quantities and carries a running
    // balance of 10.
    EXPECT_EQ(ledger.rows[0], (Cells{QStringLiteral("2025-05-01"), QStringLiteral("Opening stock"), QString(), QVariant(),
                                     QVariant(), 10.0}));
    int transfers = 0;
    double transferIn = 0, transferOut = 0;
    for (int i = 1; i < ledger.rows.size(); ++i)
        if (cell(ledger, i, QStringLiteral("Type")).toString() == u"Transfer") {
            ++transfers;
            transferIn += kit::n(cell(ledger, i, QStringLiteral("Qty in")));
            transferOut += kit::n(cell(ledger, i, QStringLiteral("Qty out")));
        }
    EXPECT_EQ(transfers, 2);
    EXPECT_DOUBLE_EQ(transferIn, 5);
    EXPECT_DOUBLE_EQ(transferOut, 5);
    // In is 3 + 5 = 8 and out is 4 + 5 = 9, so closing is 10 + 8 − 9 = 9.
    EXPECT_EQ(ledger.totals, (Cells{QStringLiteral("Total"), QVariant(), QVariant(), 8.0, 9.0, 9.0}));
    // The note is the item name and its unit, joined by a middle dot.
    EXPECT_EQ(ledger.note, QStringLiteral("Rice 5kg · BAG"));
    EXPECT_EQ(figure(ledger, QStringLiteral("Closing")), 9);

    // Without dates the ledger covers all time, so its opening row has no date and starts from 0.
    one.from.reset();
    one.to.reset();
    const ReportData allTime = shop.run(QStringLiteral("stock_movement"), one);
    EXPECT_EQ(cell(allTime, 0, QStringLiteral("Date")).toString(), QString());
    EXPECT_DOUBLE_EQ(cell(allTime, 0, QStringLiteral("Running balance")).toDouble(), 0);
    // Closing over all time includes the June sale: 10 + 3 − 4 − 1 = 8, with the transfer netting
    // to 0.
    EXPECT_DOUBLE_EQ(allTime.totals->at(5).toDouble(), 8);
}

TEST(StockMovement, LedgerRowsNameTheirBillAndLinkIt)
{
    ReportsShop shop;
    const QString bill = shop.post(DocType::sale, QDate(2025, 5, 12), shop.customerId,
                                   {DocLine{.itemId = shop.soapId, .name = QStringLiteral("Soap"), .qty = 2, .rate = 40}});
    ReportParams one = ReportsShop::may();
    one.itemId = shop.soapId;
    const ReportData ledger = shop.run(QStringLiteral("stock_movement"), one);
    ASSERT_EQ(ledger.rows.size(), 2);
    // The reference names the bill and ends with the customer's name.
    EXPECT_TRUE(cell(ledger, 1, QStringLiteral("Reference")).toString().endsWith(QStringLiteral(" · Asha Stores")));
    EXPECT_DOUBLE_EQ(cell(ledger, 1, QStringLiteral("Qty out")).toDouble(), 2);
    EXPECT_EQ(ledger.links->at(1), QStringLiteral("/doc/") + bill);
    // The opening row belongs to no bill, so it has no link.
    EXPECT_FALSE(ledger.links->at(0).has_value());

    // A deleted item keeps its ledger.
    shop.repo.deleteItem(shop.soapId);
    EXPECT_EQ(shop.run(QStringLiteral("stock_movement"), one).rows.size(), 2);
}

TEST(BatchExpiry, WindowsAndStatusAroundToday)
{
    ReportsShop shop;
    const QDate today = QDate::currentDate();
    const QString item = product(shop, QStringLiteral("Syrup"), 0, 10, 20);
    // Inserts a batch with the given expiry (NULL when there is none), an MRP of 25 and the given
    // cost. It then adds a purchase of qty into that batch, with no godown.
    const auto batch = [&](const char* no, std::optional<QDate> expiry, double qty, double cost = 0) {
        const QString id = shop.db->insert(QStringLiteral("batches"),
                                           {{QStringLiteral("business_id"), shop.bizId},
                                            {QStringLiteral("item_id"), item},
                                            {QStringLiteral("batch_no"), QString::fromUtf8(no)},
                                            {QStringLiteral("expiry_date"), expiry ? QVariant(calc::ymd(*expiry)) : QVariant()},
                                            {QStringLiteral("mrp"), 25.0},
                                            {QStringLiteral("purchase_price"), cost}});
        move(shop, {item, qty, "2025-05-01", "purchase", std::nullopt, id});
        return id;
    };
    batch("TODAY", today, 5, 9);
    // GONE expired yesterday and has no batch cost of its own.
    batch("GONE", today.addDays(-1), 2);
    batch("LATER", today.addDays(60), 1, 9);
    batch("UNDATED", std::nullopt, 3, 9);
    // SOLD is bought and then sold down to zero, so it appears in no window despite its past
    // expiry.
    const QString sold = batch("SOLD", today.addDays(-5), 2, 9);
    move(shop, {item, -2, "2025-05-02", "sale", std::nullopt, sold});

    struct Case {
        std::optional<QString> option;
        QString batches;
    };
    // The default, "30" and "soon" all give the same rows: the expired batch and the one due
    // today. "90" also reaches LATER at 60 days, and only "all" adds the undated batch, listed
    // last.
    const QList<Case> cases = {
        {QStringLiteral("expired"), QStringLiteral("GONE")},
        {std::nullopt, QStringLiteral("GONE,TODAY")},
        {QStringLiteral("30"), QStringLiteral("GONE,TODAY")},
        {QStringLiteral("soon"), QStringLiteral("GONE,TODAY")},
        {QStringLiteral("90"), QStringLiteral("GONE,TODAY,LATER")},
        {QStringLiteral("all"), QStringLiteral("GONE,TODAY,LATER,UNDATED")},
    };
    for (const Case& c : cases) {
        const ReportData data = shop.run(QStringLiteral("batch_expiry"), pointInTime(c.option));
        QStringList got;
        for (int i = 0; i < data.rows.size(); ++i)
            got << cell(data, i, QStringLiteral("Batch")).toString();
        EXPECT_EQ(got.join(u','), c.batches) << c.option.value_or(QStringLiteral("(none)")).toStdString();
    }

    const ReportData all = shop.run(QStringLiteral("batch_expiry"), pointInTime(QStringLiteral("all")));
    // Row 0 is GONE, with −1 days left.
    EXPECT_EQ(cell(all, 0, QStringLiteral("Days left")).toLongLong(), -1);
    EXPECT_EQ(cell(all, 0, QStringLiteral("Status")).toString(), QStringLiteral("Expired"));
    // No batch cost and no average cost: the item's purchase price.
    EXPECT_DOUBLE_EQ(cell(all, 0, QStringLiteral("Value (cost)")).toDouble(), 20);
    // A batch due today has 0 days left and counts as expiring soon, not as expired.
    EXPECT_EQ(cell(all, 1, QStringLiteral("Days left")).toLongLong(), 0);
    EXPECT_EQ(cell(all, 1, QStringLiteral("Status")).toString(), QStringLiteral("Expiring soon"));
    EXPECT_EQ(cell(all, 2, QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_FALSE(cell(all, 3, QStringLiteral("Days left")).isValid());
    EXPECT_EQ(cell(all, 3, QStringLiteral("Status")).toString(), QString());
    EXPECT_EQ(figure(all, QStringLiteral("Expired")), 1);
    // This value is 2 × 20 from GONE only.
    EXPECT_DOUBLE_EQ(*figure(all, QStringLiteral("Expired stock value")), 20);
    // The total quantity is 5 + 2 + 1 + 3, and SOLD adds 0.
    EXPECT_DOUBLE_EQ(total(all, QStringLiteral("Qty")).toDouble(), 11);
    EXPECT_EQ(all.links->at(0), QStringLiteral("/items/") + item);
}

TEST(GodownStock, MovesOutsideALiveGodownStillAddUp)
{
    ReportsShop shop;
    const QString main = *shop.repo.defaultGodownId(shop.bizId);
    // Annexe receives moves and is soft-deleted below. Empty never receives any.
    const QString shut = shop.repo.saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Annexe")});
    const QString empty = shop.repo.saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Empty")});
    move(shop, {shop.riceId, 4, "2025-05-01", "adjust", main});
    move(shop, {shop.riceId, 2, "2025-05-01", "adjust", shut});
    move(shop, {shop.soapId, 3, "2025-05-01", "adjust", shut});
    // With no godown, this move lands under "Unassigned".
    move(shop, {shop.soapId, 6});                                        // no godown
    move(shop, {shop.soapId, -2, "2025-05-02", "adjust", main});          // negative stays
    // After this, Annexe's moves fall into "Deleted godowns" rows, one per item, listed after the
    // live godowns.
    shop.db->softDelete(QStringLiteral("godowns"), shut);

    const ReportData data = shop.run(QStringLiteral("godown_stock"), pointInTime());
    QStringList got;
    for (int i = 0; i < data.rows.size(); ++i)
        got << cell(data, i, QStringLiteral("Godown")).toString() + u'/' + cell(data, i, QStringLiteral("Item")).toString()
                   + u'/' + QString::number(cell(data, i, QStringLiteral("Qty")).toDouble());
    EXPECT_EQ(got.join(u','), QStringLiteral("Unassigned/Soap/6,Main store/Rice 5kg/4,Main store/Soap/-2,"
                                             "Deleted godowns/Rice 5kg/2,Deleted godowns/Soap/3"));
    // Each item's rows add up to its stock.
    EXPECT_DOUBLE_EQ(4 + 2, shop.repo.item(shop.riceId)->stock);
    EXPECT_DOUBLE_EQ(6 - 2 + 3, shop.repo.item(shop.soapId)->stock);
    EXPECT_DOUBLE_EQ(cell(data, 2, QStringLiteral("Value (cost)")).toDouble(), 0);
    EXPECT_EQ(figure(data, QStringLiteral("Godowns")), 3);
    EXPECT_EQ(figure(data, QStringLiteral("Stock lines")), 5);
    // Rows are valued one at a time, so Soap's −2 row adds 0. That leaves Soap counting 6 + 3 at a
    // cost of 30, and rice 4 + 2 at a cost of 250.
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Stock value (cost)")), (4 + 2) * 250 + (6 + 3) * 30);

    const ReportData inMain = shop.run(QStringLiteral("godown_stock"), ReportParams{.godownId = main});
    EXPECT_EQ(inMain.rows.size(), 2);
    // A godown that has no moves gives an empty report.
    EXPECT_TRUE(shop.run(QStringLiteral("godown_stock"), ReportParams{.godownId = empty}).isEmpty());
}

TEST(GodownStock, AGodownWhoseMovesIncludeAZeroAdjustmentStillLists)
{
    ReportsShop shop;
    const QString main = *shop.repo.defaultGodownId(shop.bizId);
    const QString back = shop.repo.saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Back room")});
    // Every order of the zero move among the others: the group's total decides, never one move.
    for (int zeroAt = 0; zeroAt < 3; ++zeroAt) {
        SCOPED_TRACE(zeroAt);
        // Clears the moves left by the previous ordering.
        shop.db->exec(QStringLiteral("DELETE FROM stock_moves"));
        const QList<double> backMoves = [&] {
            QList<double> q{5, 3};
            // Puts the zero at position 0, 1 or 2 among the back room's 5 and 3.
            q.insert(zeroAt, 0);
            return q;
        }();
        for (double qty : backMoves)
            move(shop, {shop.riceId, qty, "2025-05-01", "adjust", back});
        move(shop, {shop.riceId, 4, "2025-05-01", "adjust", main});
        // A zero move on a later date in the main store must not hide the main store's 4.
        move(shop, {shop.riceId, 0, "2025-05-02", "adjust", main});
        const ReportData data = shop.run(QStringLiteral("godown_stock"), pointInTime());
        // The back room has 5 + 0 + 3 = 8, and the main store has 4 + 0 = 4.
        EXPECT_EQ(godownRows(data), (QStringList{"Back room/Rice 5kg/8", "Main store/Rice 5kg/4"}));
        EXPECT_DOUBLE_EQ(cell(data, 0, QStringLiteral("Qty")).toDouble() + cell(data, 1, QStringLiteral("Qty")).toDouble(),
                         shop.repo.item(shop.riceId)->stock);
    }
}

// Random shops: moves of every kind (zero adjustments, transfers, moves without a godown, into a
// godown deleted later) in random order. Each item's rows add up to its stock, each row is the sum of
// its godown's moves, and no godown holding stock of an item is left out.
TEST(GodownStock, RowsAddUpToTheStockOfEveryItemInRandomShops)
{
    // Uses a fixed seed, and pick draws from an inclusive range.
    std::mt19937 rng(20241215);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ReportsShop shop;
        QStringList godowns{*shop.repo.defaultGodownId(shop.bizId)};
        for (int g = 0; g < 3; ++g)
            godowns << shop.repo.saveGodown(Godown{.businessId = shop.bizId, .name = QStringLiteral("Godown %1").arg(g)});
        QStringList items{shop.riceId, shop.soapId};
        for (int i = 0; i < 3; ++i)
            items << product(shop, QStringLiteral("Item %1").arg(i), 10, 10, 20);
        for (int m = pick(20, 120); m > 0; --m) {
            const QString item = items[pick(0, int(items.size()) - 1)];
            // One move in four is zero, and the rest range from −5.00 to 10.00.
            const double qty = pick(0, 3) == 0 ? 0 : pick(-500, 1000) / 100.0;
            std::optional<QString> godown = godowns[pick(0, int(godowns.size()) - 1)];
            // About one move in ten has no godown.
            if (pick(0, 9) == 0)
                godown.reset();
            move(shop, {item, qty, calc::ymd(QDate(2025, 1, 1).addDays(pick(0, 300))),
                        pick(0, 4) == 0 ? QStringLiteral("transfer") : QStringLiteral("adjust"), godown});
        }
        // Half the shops delete the last added godown after its moves are written.
        if (pick(0, 1))
            shop.db->softDelete(QStringLiteral("godowns"), godowns[3]);

        const ReportData data = shop.run(QStringLiteral("godown_stock"), pointInTime());
        QHash<QString, double> perItem;
        for (int i = 0; i < data.rows.size(); ++i) {
            const double qty = cell(data, i, QStringLiteral("Qty")).toDouble();
            // No listed row may hold a total that is effectively zero.
            EXPECT_GT(std::abs(qty), 0.0001) << i;
            // Rows are grouped per item by their link, which has the form /items/<id>.
            perItem[data.links->at(i).value_or(QString())] += qty;
        }
        for (const QString& item : items)
            EXPECT_NEAR(perItem.value(QStringLiteral("/items/") + item), shop.repo.item(item)->stock, 0.0005);
        // As many rows as there are live godowns (or none) with a non-zero total of an item, the
        // deleted godowns' moves gathered per item.
        const qint64 groups = shop.db->scalar(
            "SELECT COUNT(*) FROM (SELECT i.id FROM stock_moves m JOIN items i ON i.id = m.item_id "
            "LEFT JOIN godowns g ON g.id = m.godown_id AND g.deleted_at IS NULL "
            "GROUP BY i.id, CASE WHEN m.godown_id IS NULL THEN 'none' WHEN g.id IS NULL THEN 'gone' ELSE g.id END "
            "HAVING abs(SUM(m.qty)) > 0.0001)").toLongLong();
        EXPECT_EQ(data.rows.size(), groups);
    }
}
