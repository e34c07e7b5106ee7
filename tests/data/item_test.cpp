/*
 * Tests the item side of the repository on fresh fixture databases: average cost worked out from
 * the purchase price, and opening stock written as one move into a godown or batch. They also
 * check that a failed save rolls everything back, then list filtering and search, lookup by
 * barcode, code or serial, category lists, batch expiry order, godown defaults and item deletion.
 * fixtures::Shop brings its own Soap, Rice 5kg and Delivery items and a changes counter, which
 * several tests reset to count only the call under test.
 */
#include "core/calc.h"
#include "core/errors.h"
#include "support/fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Collects names in the order the list call returned them, so the expectations check order as well
// as content.
QStringList names(const QList<Item>& items)
{
    QStringList out;
    for (const Item& i : items)
        out << i.name;
    return out;
}

// A tax-inclusive purchase price is divided by 1 plus tax and cess: 118 / 1.18 = 100, and 100 /
// 1.13 = 88.49557…, which is stored as 88.4956. An exclusive price is kept as it is, and an
// average cost given in the record is never replaced.
TEST(Items, NewItemAverageCostComesFromThePurchasePrice)
{
    struct Case {
        const char* name;
        Item item;
        double avgCost;
    };
    const std::vector<Case> cases = {
        {"inclusive of 18 %", Item{.name = "A", .purchasePrice = 118, .taxRate = 18, .purchaseInclTax = true}, 100},
        {"inclusive of 0 %", Item{.name = "A", .purchasePrice = 118, .purchaseInclTax = true}, 118},
        {"inclusive of 12 % and 1 % cess", Item{.name = "A", .purchasePrice = 100, .taxRate = 12, .cessRate = 1,
                                                 .purchaseInclTax = true},
         88.4956},
        {"exclusive", Item{.name = "A", .purchasePrice = 118, .taxRate = 18}, 118},
        {"given average cost kept", Item{.name = "A", .purchasePrice = 118, .taxRate = 18, .purchaseInclTax = true,
                                         .avgCost = 90},
         90},
    };
    fixtures::Shop s;
    // Each case is taken by value so its businessId can be set before saving.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.item.businessId = s.bizId;
        const QString id = s.repo.saveItem(c.item);
        EXPECT_EQ(s.repo.item(id)->avgCost, c.avgCost);
    }
}

// Opening stock becomes a single "opening" move in the default godown, with no batch. Its rate is
// 118 / 1.18 = 100 even though the record gives an average of 90. The changes counter goes up once
// for the whole save.
TEST(Items, OpeningStockWritesOneMoveInTheDefaultGodown)
{
    fixtures::Shop s;
    const QString godown = *s.repo.defaultGodownId(s.bizId);
    s.changes = 0;
    const QString id = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Oil", .purchasePrice = 118, .taxRate = 18,
                                            .purchaseInclTax = true, .avgCost = 90},
                                       {.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
    EXPECT_EQ(s.changes, 1);
    const QList<StockMove> moves = s.repo.moves(id);
    ASSERT_EQ(moves.size(), 1);
    const Row& m = moves[0].row;
    EXPECT_EQ(m[u"kind"].toString(), QStringLiteral("opening"));
    EXPECT_EQ(m[u"note"].toString(), QStringLiteral("Opening stock"));
    EXPECT_EQ(m[u"qty"].toDouble(), 10);
    EXPECT_EQ(m[u"rate"].toDouble(), 100); // the unit cost, not the given average
    EXPECT_EQ(m[u"date"].toString(), QStringLiteral("2024-04-01"));
    EXPECT_EQ(m[u"godown_id"].toString(), godown);
    EXPECT_TRUE(m[u"batch_id"].isNull());
    EXPECT_EQ(s.repo.item(id)->stock, 10);
    EXPECT_EQ(s.repo.stockOf(id, godown), 10);

    // A service gets no move even when opening stock is given.
    const QString service = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Repair", .type = "service"},
                                            {.openingStock = 10});
    EXPECT_TRUE(s.repo.moves(service).isEmpty());

    // Negative opening stock is accepted. With no opening date the move is dated today.
    const QString negative = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Owed"}, {.openingStock = -2});
    EXPECT_EQ(s.repo.item(negative)->stock, -2);
    EXPECT_EQ(s.repo.moves(negative)[0].row[u"date"].toString(), calc::ymd(QDate::currentDate()));

    // Saving an existing item never writes a move, and keeps the average the record carries.
    Item edited = *s.repo.item(id);
    edited.name = "Mustard Oil";
    edited.avgCost = 95;
    // Opening stock passed when saving an existing item is ignored, so the move count stays at 1
    // and the edited average of 95 is kept.
    s.repo.saveItem(edited, {.openingStock = 5});
    EXPECT_EQ(s.repo.moves(id).size(), 1);
    EXPECT_EQ(s.repo.item(id)->avgCost, 95);
    QStringList actions;
    // Each save leaves one audit row of action and name, read back in insertion order.
    for (const Row& r : s.db->query("SELECT action || ':' || summary AS a FROM audit_log WHERE entity_id = ? ORDER BY rowid", {id}))
        actions << r[u"a"].toString();
    EXPECT_EQ(actions, (QStringList{"create:Oil", "edit:Mustard Oil"}));
}

// The opening quantity goes into batch B1 in the named godown, with nothing in the default one.
// The batch takes the item's mrp and sale price, but its purchase price is expected to be 0 even
// though the item's is 50.
TEST(Items, OpeningStockInABatchAndANamedGodown)
{
    fixtures::Shop s;
    const QString back = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Back room"});
    const QString id = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Syrup", .salePrice = 80, .purchasePrice = 50,
                                            .mrp = 95},
                                       {.openingStock = 6, .godownId = back, .batchNo = "B1", .expiry = "2025-06-30"});
    const QList<Batch> batches = s.repo.batches(id);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].batchNo, QStringLiteral("B1"));
    EXPECT_EQ(batches[0].expiryDate, QStringLiteral("2025-06-30"));
    EXPECT_EQ(batches[0].mrp, 95);
    EXPECT_EQ(batches[0].salePrice, 80);
    EXPECT_EQ(batches[0].purchasePrice, 0);
    EXPECT_EQ(batches[0].qty, 6);
    EXPECT_EQ(s.repo.stockOf(id, back, batches[0].id), 6);
    EXPECT_EQ(s.repo.stockOf(id, *s.repo.defaultGodownId(s.bizId)), 0);
}

// The trigger aborts the stock move. The item and batch inserted before it are gone too, so the
// save is one transaction, and the changes counter stays at 0 after the failure.
TEST(Items, FailedSaveLeavesNothing)
{
    fixtures::Shop s;
    s.db->exec("CREATE TRIGGER fail_move BEFORE INSERT ON stock_moves BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    const auto itemsBefore = s.db->scalar("SELECT COUNT(*) FROM items").toLongLong();
    s.changes = 0;
    EXPECT_THROW(s.repo.saveItem(Item{.businessId = s.bizId, .name = "X"}, {.openingStock = 1, .batchNo = "B"}), DbError);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM items").toLongLong(), itemsBefore);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM batches").toLongLong(), 0);
    EXPECT_EQ(s.changes, 0);
}

// Items other than the gone one are saved with opening stock 0 unless given. Without a query,
// deleted and inactive items are left out and names sort with case ignored. A search is trimmed
// and matches the barcode only in full, but matches name, code, hsn and brand as text contained in
// them. An empty category matches only an item whose category is the empty string. Low stock
// includes Tea, sitting exactly at its limit of 5, and excludes Biscuit, at 3 against 2.
TEST(Items, ListFiltersAndSearch)
{
    fixtures::Shop s;
    const auto add = [&](Item i, double stock = 0) {
        i.businessId = s.bizId;
        return s.repo.saveItem(i, {.openingStock = stock});
    };
    add(Item{.name = "barcode item", .barcode = QString("8901")});
    add(Item{.name = "longer barcode", .barcode = QString("89012345")});
    add(Item{.name = "Pack 8901 name"});
    add(Item{.name = "Tea 50% extra", .category = QString("Grocery"), .lowStock = 5}, 5);
    add(Item{.name = "untracked", .lowStock = 5, .trackStock = false});
    add(Item{.name = "old stock", .isActive = false});
    add(Item{.name = "Biscuit", .code = QString("BIS-1"), .hsn = QString("1905"), .category = QString(""),
             .brand = QString("Parle"), .lowStock = 2},
        3);
    const QString gone = add(Item{.name = "gone"});
    s.repo.deleteItem(gone);

    struct Case {
        const char* name;
        ItemQuery query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"active by name", {},
         {"barcode item", "Biscuit", "Delivery", "longer barcode", "Pack 8901 name", "Rice 5kg", "Soap", "Tea 50% extra", "untracked"}},
        {"barcode is exact, name contains", {.search = " 8901 "}, {"barcode item", "Pack 8901 name"}},
        {"code, hsn and brand", {.search = "bis-"}, {"Biscuit"}},
        {"hsn", {.search = "190"}, {"Biscuit"}},
        {"brand", {.search = "parle"}, {"Biscuit"}},
        {"a typed % is literal", {.search = "50%"}, {"Tea 50% extra"}},
        {"category", {.category = QString("Grocery")}, {"Tea 50% extra"}},
        {"empty category", {.category = QString("")}, {"Biscuit"}},
        {"services", {.type = QString("service")}, {"Delivery"}},
        {"inactive too", {.search = "old", .includeInactive = true}, {"old stock"}},
        {"low stock leaves out services and untracked items",
         {.lowOnly = true},
         {"barcode item", "longer barcode", "Pack 8901 name", "Rice 5kg", "Soap", "Tea 50% extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(s.repo.items(s.bizId, c.query)), c.expected);
    }
}

// itemByCode trims its input and needs a full match on barcode, code or an in-stock serial, so
// "11" and the sold IMEI2 find nothing. It does find the inactive item. serials() lists every
// status unless one is asked for.
TEST(Items, ByCodeFindsBarcodesCodesAndInStockSerials)
{
    fixtures::Shop s;
    const QString inactive = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Old", .barcode = QString("111"),
                                                  .isActive = false});
    const QString coded = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Coded", .code = QString("C-9")});
    const QString phone = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Phone", .trackSerial = true});
    s.db->insert("serials", {{"business_id", s.bizId}, {"item_id", phone}, {"serial", "IMEI1"}, {"status", "in_stock"}});
    s.db->insert("serials", {{"business_id", s.bizId}, {"item_id", phone}, {"serial", "IMEI2"}, {"status", "sold"}});

    EXPECT_EQ(s.repo.itemByCode(s.bizId, " 111 ")->id, inactive);
    EXPECT_EQ(s.repo.itemByCode(s.bizId, "C-9")->id, coded);
    EXPECT_EQ(s.repo.itemByCode(s.bizId, "IMEI1")->id, phone);
    EXPECT_FALSE(s.repo.itemByCode(s.bizId, "IMEI2"));
    EXPECT_FALSE(s.repo.itemByCode(s.bizId, "   "));
    EXPECT_FALSE(s.repo.itemByCode(s.bizId, "11"));

    EXPECT_EQ(s.repo.serials(phone).size(), 2);
    ASSERT_EQ(s.repo.serials(phone, QString("sold")).size(), 1);
    EXPECT_EQ(s.repo.serials(phone, QString("sold"))[0][u"serial"].toString(), QStringLiteral("IMEI2"));
}

// The list joins category rows with categories typed on live items, and the shared Grocery appears
// once. Empty texts and the deleted item's Toys are left out. Sorting is plain text order, so
// "beauty" comes after the capitalised names.
TEST(Items, CategoriesJoinRowsAndItemTexts)
{
    fixtures::Shop s;
    s.repo.addCategory(s.bizId, "Grocery");
    s.repo.addCategory(s.bizId, "beauty");
    s.repo.saveItem(Item{.businessId = s.bizId, .name = "Dal", .category = QString("Grocery")});
    s.repo.saveItem(Item{.businessId = s.bizId, .name = "Pen", .category = QString("Stationery")});
    s.repo.saveItem(Item{.businessId = s.bizId, .name = "Blank", .category = QString("")});
    const QString gone = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Gone", .category = QString("Toys")});
    s.repo.deleteItem(gone);
    EXPECT_EQ(s.repo.itemCategories(s.bizId), (QStringList{"Grocery", "Stationery", "beauty"}));
}

// Batches sort by expiry, earliest first, with no-expiry batches last and ties broken by batch
// number. Passing true drops batches with no stock. expiringBatches takes stocked batches that
// have expired or expire within 30 days, so +30 is included and +31 is not. Deleting the item
// removes its batches from that report.
TEST(Items, BatchesExpiryOrderAndExpiringSoon)
{
    fixtures::Shop s;
    const QDate today(2024, 6, 15);
    const QString id = s.riceId;
    const auto batch = [&](const QString& no, const std::optional<QString>& expiry, double qty) {
        const QString b = s.repo.ensureBatch(s.bizId, id, no, expiry, 0, 0);
        // A batch given 0 gets no move at all, so it stays empty.
        if (qty != 0)
            s.repo.addMove(s.bizId, id, today, "adjust", "", qty, {.batchId = b});
        return b;
    };
    batch("Z-none", std::nullopt, 1);
    batch("late", calc::ymd(today.addDays(31)), 4);
    batch("expired", calc::ymd(today.addMonths(-1)), 2);
    batch("soon", calc::ymd(today.addDays(30)), 3);
    batch("soon-empty", calc::ymd(today.addDays(10)), 0);
    batch("A-none", std::nullopt, 0);

    QStringList order;
    for (const Batch& b : s.repo.batches(id))
        order << b.batchNo;
    EXPECT_EQ(order, (QStringList{"expired", "soon-empty", "soon", "late", "A-none", "Z-none"}));
    order.clear();
    for (const Batch& b : s.repo.batches(id, true))
        order << b.batchNo;
    EXPECT_EQ(order, (QStringList{"expired", "soon", "late", "Z-none"}));

    const Rows expiring = s.repo.expiringBatches(s.bizId, today);
    ASSERT_EQ(expiring.size(), 2);
    EXPECT_EQ(expiring[0][u"batch_no"].toString(), QStringLiteral("expired"));
    EXPECT_EQ(expiring[0][u"item_name"].toString(), QStringLiteral("Rice 5kg"));
    EXPECT_EQ(expiring[0][u"unit"].toString(), QStringLiteral("BAG"));
    EXPECT_EQ(expiring[0][u"qty"].toDouble(), 2);
    EXPECT_EQ(expiring[1][u"batch_no"].toString(), QStringLiteral("soon"));

    s.repo.deleteItem(id);
    EXPECT_TRUE(s.repo.expiringBatches(s.bizId, today).isEmpty());
}

// A business with no godown has no default. Its first godown becomes the default until another is
// flagged isDefault. The list puts the default first, then sorts by name. Saving a godown that
// already has an id updates it and returns that same id.
TEST(Items, GodownsAndTheDefault)
{
    fixtures::TestDb t;
    const QString biz = t.db->insert("businesses", {{"name", "Bare"}});
    EXPECT_FALSE(t.repo.defaultGodownId(biz));
    const QString b = t.repo.saveGodown(Godown{.businessId = biz, .name = "B"});
    EXPECT_EQ(t.repo.defaultGodownId(biz), b);
    const QString a = t.repo.saveGodown(Godown{.businessId = biz, .name = "A"});
    const QString main = t.repo.saveGodown(Godown{.businessId = biz, .name = "Z main", .isDefault = true});
    QStringList order;
    for (const Godown& g : t.repo.godowns(biz))
        order << g.name;
    EXPECT_EQ(order, (QStringList{"Z main", "A", "B"}));
    EXPECT_EQ(t.repo.defaultGodownId(biz), main);
    t.db->softDelete("godowns", main);
    EXPECT_EQ(t.repo.godowns(biz).size(), 2);
    Godown renamed = t.repo.godowns(biz)[0];
    renamed.name = "A1";
    EXPECT_EQ(t.repo.saveGodown(renamed), a);
    EXPECT_EQ(t.repo.godowns(biz)[0].name, QStringLiteral("A1"));
}

// Deleting an item hides it from lists, but item() still returns it, and its moves stay, as the
// stock of 3 shows. One delete is audited. An unknown id still bumps the changes counter.
TEST(Items, DeleteKeepsMovesAndWritesAudit)
{
    fixtures::Shop s;
    s.repo.addMove(s.bizId, s.soapId, std::nullopt, "adjust", "", 3);
    s.changes = 0;
    s.repo.deleteItem(s.soapId);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.repo.item(s.soapId)->stock, 3);
    EXPECT_FALSE(names(s.repo.items(s.bizId)).contains("Soap"));
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM audit_log WHERE entity_id = ? AND action = 'delete'", {s.soapId}).toLongLong(), 1);
    s.repo.deleteItem("unknown");
    EXPECT_EQ(s.changes, 2);
}

} // namespace
