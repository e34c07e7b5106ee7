/*
 * Tests stock handling in the repository: the weighted average cost on receipts, how single stock
 * moves and batches are written, and the adjust, transfer and assemble operations built on them.
 * KitShop and BatchKitShop extend the fixture shop with kits, whose components are stored as a
 * JSON list of item ids and quantities; the second kit's component tracks batches. Results are
 * read back through repository queries, raw SQL counts, the newest audit_log summary for an
 * entity, and the fixture's change counter. That counter rises once per operation and stays
 * unchanged when an operation throws. Failure cases add SQLite triggers that raise ABORT, to show
 * that every write of an operation is rolled back together.
 */
#include "core/calc.h"
#include "core/errors.h"
#include "support/fixtures.h"

#include <QDate>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A fixed posting date keeps the results independent of the day the tests run.
const QDate day(2024, 5, 10);

// Counts every stock_moves row, deleted or not, so a test can show that a failed or refused
// operation wrote nothing.
qint64 moveCount(Db& db)
{
    return db.scalar("SELECT COUNT(*) FROM stock_moves").toLongLong();
}

QString lastAudit(Db& db, const QString& entityId)
{
    // ORDER BY rowid DESC picks the audit row inserted last for that entity.
    return db.scalar("SELECT summary FROM audit_log WHERE entity_id = ? ORDER BY rowid DESC LIMIT 1", {entityId}).toString();
}

// What a purchase posting does with one received line: the move at the unit cost, then the average.
void receive(fixtures::Shop& s, const QString& itemId, double qty, double unitCost)
{
    // The move and the cost update share one transaction, as they would in a posting.
    s.db->tx([&] {
        s.repo.addMove(s.bizId, itemId, day, "purchase", "PUR-1", qty, {.rate = unitCost});
        s.repo.updateAvgCost(itemId, qty, unitCost);
    });
}

TEST(AverageCost, PurchaseWithFreeQuantity)
{
    fixtures::Shop s;
    // Ten units of opening stock are at an average of 50.
    const QString id = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Ghee", .purchasePrice = 50, .avgCost = 50},
                                       {.openingStock = 10, .openingDate = day.addDays(-30)});
    // 4 charged + 1 free for a taxable value of 300: 5 units at 60.
    receive(s, id, 5, 300.0 / 5);
    const Item it = *s.repo.item(id);
    EXPECT_EQ(it.stock, 15);
    // (10 × 50 + 5 × 60) / 15 = 800 / 15 = 53.333…, stored rounded to four places.
    EXPECT_EQ(it.avgCost, 53.3333);
    // The purchase price becomes the latest unit cost, 60.
    EXPECT_EQ(it.purchasePrice, 60);
    // The first move listed is the new purchase, not the opening stock posted 30 days earlier.
    EXPECT_EQ(s.repo.moves(id)[0].row[u"rate"].toDouble(), 60);
    EXPECT_EQ(s.repo.moves(id)[0].row[u"qty"].toDouble(), 5);
}

TEST(AverageCost, EdgeCases)
{
    struct Case {
        const char* name;
        double stockBefore;
        double avgBefore;
        double purchasePrice;
        double qty;
        double cost;
        double avgAfter;
    };
    // Traced: stock of -3 is treated as 0, so the result is the new cost, 20. With no average, the
    // purchase price stands in: (10 × 30 + 10 × 50) / 20 = 40. The last case gives (2 × 10 + 1 ×
    // 11) / 3 = 10.3333.
    const std::vector<Case> cases = {
        {"negative stock before counts as none", -3, 40, 40, 5, 20, 20},
        {"no average falls back to the purchase price", 10, 0, 30, 10, 50, 40},
        {"no quantity changes nothing", 10, 40, 40, 0, 99, 40},
        {"a negative quantity changes nothing", 10, 40, 40, -2, 99, 40},
        {"rounded to 4 places", 2, 10, 10, 1, 11, 10.3333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::Shop s;
        const QString id = s.repo.saveItem(Item{.businessId = s.bizId, .name = "X", .purchasePrice = c.purchasePrice},
                                           {.openingStock = c.stockBefore});
        // Sets the starting average directly, overriding whatever saveItem stored.
        s.db->update("items", id, {{"avg_cost", c.avgBefore}});
        // Zero and negative quantities go straight to updateAvgCost, because receive would also
        // post a move.
        if (c.qty > 0)
            receive(s, id, c.qty, c.cost);
        else
            s.repo.updateAvgCost(id, c.qty, c.cost);
        EXPECT_EQ(s.repo.item(id)->avgCost, c.avgAfter);
    }
    fixtures::Shop s;
    s.repo.updateAvgCost("unknown", 1, 1); // nothing to update, no failure
    // With the first three arguments all zero, the result is the fourth.
    EXPECT_EQ(Repo::weightedAverage(0, 0, 0, 7), 7);
}

// An item whose purchase price includes tax keeps a price that includes tax after a purchase, so a
// purchase line priced from it takes the tax out once, and its cost reads the same as the average.
TEST(AverageCost, InclusivePurchasePriceStaysInclusive)
{
    fixtures::Shop s;
    const QString id = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Juice", .purchasePrice = 118, .taxRate = 18,
                                            .purchaseInclTax = true});
    // The stored average starts without tax: 118 / 1.18 = 100.
    ASSERT_EQ(s.repo.item(id)->avgCost, 100);
    receive(s, id, 5, 120); // the posted unit cost is without tax

    const Item it = *s.repo.item(id);
    EXPECT_TRUE(it.purchaseInclTax);
    // The stored purchase price puts the tax back on the posted cost: 120 × 1.18 = 141.6.
    EXPECT_EQ(it.purchasePrice, 141.6);
    EXPECT_EQ(Repo::purchaseCost(it), 120);
    EXPECT_EQ(it.avgCost, 120); // no stock before: the new cost alone

    // Pricing a line from the inclusive 141.6 takes the 18% out once, giving the taxable value
    // 120.
    const LineResult line = calc::calcLine({.qty = 1, .rate = it.purchasePrice, .inclusive = it.purchaseInclTax, .taxRate = 18});
    EXPECT_EQ(line.taxable, 120);

    // The next receipt weighs the earlier units at their cost without tax.
    s.db->update("items", id, {{"avg_cost", 0}});
    receive(s, id, 5, 100);
    // The five earlier units are weighed at 120, the cost without tax, not at 141.6: (5 × 120 + 5
    // × 100) / 10 = 110. The purchase price becomes 100 × 1.18 = 118.
    EXPECT_EQ(s.repo.item(id)->avgCost, 110);
    EXPECT_EQ(s.repo.item(id)->purchasePrice, 118);

    // An exclusive item stores the cost as it is.
    receive(s, s.soapId, 1, 33.333);
    // The stored price is rounded to two places.
    EXPECT_EQ(s.repo.item(s.soapId)->purchasePrice, 33.33);
}

TEST(StockMoves, AddMoveTakesTheDefaultGodown)
{
    fixtures::Shop s;
    s.changes = 0;
    // A move posted with no date and no options. addMove alone does not change the counter.
    const QString moveId = s.repo.addMove(s.bizId, s.soapId, std::nullopt, "adjust", "n", 2);
    EXPECT_EQ(s.changes, 0);
    const auto m = s.db->one("SELECT * FROM stock_moves WHERE id = ?", {moveId});
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[u"godown_id"].toString(), *s.repo.defaultGodownId(s.bizId));
    // A missing date becomes today's, a missing rate 0, and a missing document id null.
    EXPECT_EQ((*m)[u"date"].toString(), calc::ymd(QDate::currentDate()));
    EXPECT_EQ((*m)[u"rate"].toDouble(), 0);
    EXPECT_TRUE((*m)[u"doc_id"].isNull());

    // A bare business inserted by raw SQL has no godowns, so the move is stored without one.
    fixtures::TestDb t;
    const QString bare = t.db->insert("businesses", {{"name", "Bare"}});
    const QString item = t.db->insert("items", {{"business_id", bare}, {"name", "I"}});
    const QString id = t.repo.addMove(bare, item, day, "sale", "INV-1", -1,
                                      {.docId = QString("doc"), .lineId = QString("line"), .rate = 9});
    const auto n = t.db->one("SELECT * FROM stock_moves WHERE id = ?", {id});
    EXPECT_TRUE((*n)[u"godown_id"].isNull());
    EXPECT_EQ((*n)[u"doc_id"].toString(), QStringLiteral("doc"));
    EXPECT_EQ((*n)[u"line_id"].toString(), QStringLiteral("line"));
    // The text argument ("INV-1") is stored in the note column.
    EXPECT_EQ((*n)[u"note"].toString(), QStringLiteral("INV-1"));
    EXPECT_EQ((*n)[u"date"].toString(), QStringLiteral("2024-05-10"));
}

TEST(StockMoves, EnsureBatchPatchesOnlyExpiryAndMrp)
{
    fixtures::Shop s;
    // The trailing arguments set MRP 45, sale price 40 and purchase price 30, as the checks below
    // read back.
    const QString id = s.repo.ensureBatch(s.bizId, s.soapId, "B1", QString("2025-01-31"), 45, 40, 30);
    struct Case {
        const char* name;
        std::optional<QString> expiry;
        double mrp;
        QString expectedExpiry;
        double expectedMrp;
    };
    // The cases run in order on the same batch, so each starts from the state the previous one
    // left. "new MRP" therefore still expects the expiry set by the case before it.
    const std::vector<Case> cases = {
        {"nothing given writes nothing", QString(""), 0, "2025-01-31", 45},
        {"null expiry", std::nullopt, 0, "2025-01-31", 45},
        {"new expiry, MRP 0", QString("2025-03-31"), 0, "2025-03-31", 45},
        {"new MRP", std::nullopt, 50, "2025-03-31", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString updatedBefore = s.db->scalar("SELECT updated_at FROM batches WHERE id = ?", {id}).toString();
        // Calling again with the same number returns the existing batch. Its sale and purchase
        // prices stay 40 and 30 despite the 99s passed in.
        EXPECT_EQ(s.repo.ensureBatch(s.bizId, s.soapId, "B1", c.expiry, c.mrp, 99, 99), id);
        const Batch b = s.repo.batches(s.soapId)[0];
        EXPECT_EQ(b.expiryDate, c.expectedExpiry);
        EXPECT_EQ(b.mrp, c.expectedMrp);
        EXPECT_EQ(b.salePrice, 40);
        EXPECT_EQ(b.purchasePrice, 30);
        // An empty or null expiry together with MRP 0 gives nothing to patch, so updated_at must
        // not move.
        if (c.expiry.value_or("").isEmpty() && c.mrp == 0) {
            EXPECT_EQ(s.db->scalar("SELECT updated_at FROM batches WHERE id = ?", {id}).toString(), updatedBefore);
        }
    }
    EXPECT_EQ(s.repo.batches(s.soapId).size(), 1);
    // Batch numbers are kept per item. Once the batch is soft-deleted, the same number on the same
    // item gets a new batch.
    EXPECT_NE(s.repo.ensureBatch(s.bizId, s.riceId, "B1", std::nullopt, 0, 0), id); // per item
    s.db->softDelete("batches", id);
    EXPECT_NE(s.repo.ensureBatch(s.bizId, s.soapId, "B1", std::nullopt, 0, 0), id);
}

TEST(StockOperations, AdjustWritesOneMoveAndItsAuditLine)
{
    fixtures::Shop s;
    struct Case {
        double qty;
        QString summary;
    };
    // Positive quantities carry an explicit plus sign in the summary; the unit comes from the
    // item.
    for (const Case& c : std::vector<Case>{{-3, "-3 BAG · Damaged"}, {2.5, "+2.5 BAG · Damaged"}}) {
        SCOPED_TRACE(c.summary.toStdString());
        s.changes = 0;
        s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, std::nullopt, c.qty, "Damaged");
        EXPECT_EQ(s.changes, 1);
        const Row m = s.repo.moves(s.riceId)[0].row;
        EXPECT_EQ(m[u"kind"].toString(), QStringLiteral("adjust"));
        EXPECT_EQ(m[u"qty"].toDouble(), c.qty);
        EXPECT_EQ(m[u"godown_id"].toString(), *s.repo.defaultGodownId(s.bizId));
        EXPECT_EQ(lastAudit(*s.db, s.riceId), c.summary);
    }
    // Rice starts with no stock, so -3 + 2.5 leaves -0.5; stock may go negative.
    EXPECT_EQ(s.repo.item(s.riceId)->stock, -0.5);
}

TEST(StockOperations, TransferMovesStockBetweenGodowns)
{
    fixtures::Shop s;
    const QString main = *s.repo.defaultGodownId(s.bizId);
    const QString back = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Back room"});
    s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, main, 10, "count");
    // Inserted by raw SQL with no godown, to see how godown-less stock is reported.
    s.db->insert("stock_moves", {{"business_id", s.bizId}, {"item_id", s.riceId}, {"qty", 1}, {"date", "2024-05-10"},
                                 {"kind", "adjust"}}); // a move without a godown

    s.changes = 0;
    s.repo.transferStock(s.bizId, s.riceId, main, back, std::nullopt, 4, day);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.repo.stockOf(s.riceId, main), 6);
    EXPECT_EQ(s.repo.stockOf(s.riceId, back), 4);
    // Asking with no godown gives 0 here, even though the godown-less move of 1 exists.
    EXPECT_EQ(s.repo.stockOf(s.riceId, std::nullopt), 0);
    // The item total counts every move: 6 + 4 + 1 = 11.
    EXPECT_EQ(s.repo.item(s.riceId)->stock, 11);
    const QMap<QString, double> split = s.repo.stockByGodown(s.riceId);
    // stockByGodown files the godown-less unit under an empty-string key.
    EXPECT_EQ(split, (QMap<QString, double>{{main, 6}, {back, 4}, {QString(""), 1}}));
    EXPECT_EQ(lastAudit(*s.db, s.riceId), QStringLiteral("4 BAG · Main store → Back room"));

    const QList<StockMove> moves = s.repo.moves(s.riceId);
    QStringList notes;
    for (const StockMove& m : moves)
        if (m.row[u"kind"].toString() == u"transfer")
            notes << m.row[u"note"].toString() + ' ' + QString::number(m.row[u"qty"].toDouble());
    EXPECT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.contains("Transfer out -4"));
    EXPECT_TRUE(notes.contains("Transfer in 4"));
}

TEST(StockOperations, FailedTransferLeavesNoMove)
{
    fixtures::Shop s;
    const QString main = *s.repo.defaultGodownId(s.bizId);
    const QString back = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = "Back room"});
    // The trigger makes the audit insert fail after the transfer's moves are written.
    s.db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    s.changes = 0;
    EXPECT_THROW(s.repo.transferStock(s.bizId, s.riceId, main, back, std::nullopt, 4, day), DbError);
    // No move survives, and the counter stays at 0. The moves and the audit line therefore share
    // one transaction, and the change is reported only after it commits.
    EXPECT_EQ(moveCount(*s.db), 0);
    EXPECT_EQ(s.changes, 0);
}

// Kit of 3 X (average 10) and 1 Y (no average, purchase price 25).
struct KitShop : fixtures::Shop {
    KitShop()
    {
        x = repo.saveItem(Item{.businessId = bizId, .name = "X", .avgCost = 10},
                          {.openingStock = 20, .openingDate = day.addDays(-30)});
        y = repo.saveItem(Item{.businessId = bizId, .name = "Y", .purchasePrice = 25});
        // saveItem gives Y an average of its own; forcing it to 0 makes assembly fall back to Y's
        // purchase price.
        db->update("items", y, {{"avg_cost", 0}});
        kit = repo.saveItem(Item{.businessId = bizId, .name = "Gift box",
                                 .components = QStringLiteral(R"([{"item_id":"%1","qty":3},{"item_id":"%2","qty":1}])").arg(x, y)});
        // Resets the counter so tests count only their own changes.
        changes = 0;
    }
    QString x, y, kit;
};

TEST(StockOperations, AssembleTakesComponentsAndCostsTheKit)
{
    KitShop s;
    s.repo.assemble(s.bizId, s.kit, day, 2);
    EXPECT_EQ(s.changes, 1);
    // The first move listed is the newest one.
    const auto lastMove = [&](const QString& id) { return s.repo.moves(id)[0].row; };
    EXPECT_EQ(lastMove(s.x)[u"qty"].toDouble(), -6);
    EXPECT_EQ(lastMove(s.x)[u"note"].toString(), QStringLiteral("Used in Gift box"));
    EXPECT_EQ(lastMove(s.x)[u"kind"].toString(), QStringLiteral("assembly"));
    EXPECT_EQ(lastMove(s.y)[u"qty"].toDouble(), -2);
    const Row kitMove = lastMove(s.kit);
    EXPECT_EQ(kitMove[u"qty"].toDouble(), 2);
    // The kit's unit cost is 3 × 10 for X plus 1 × 25 for Y, Y falling back to its purchase price:
    // 55.
    EXPECT_EQ(kitMove[u"rate"].toDouble(), 55);
    EXPECT_EQ(kitMove[u"note"].toString(), QStringLiteral("Assembled"));
    EXPECT_EQ(kitMove[u"godown_id"].toString(), *s.repo.defaultGodownId(s.bizId));
    const Item kit = *s.repo.item(s.kit);
    EXPECT_EQ(kit.stock, 2);
    EXPECT_EQ(kit.avgCost, 55);
    // X has 20 - 3 × 2 = 14 left. Y had none, so it drops to -2.
    EXPECT_EQ(s.repo.item(s.x)->stock, 14);
    EXPECT_EQ(s.repo.item(s.y)->stock, -2);
    // One audit line, on the kit; the components' moves name the kit instead.
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'stock'").toLongLong(), 1);
    EXPECT_EQ(lastAudit(*s.db, s.kit), QStringLiteral("+2 PCS · Assembled"));
}

// A kit whose component was deleted, or whose component id names no item, is refused before any write,
// with a message that names what is missing; its parts still list the removed ones.
TEST(StockOperations, AssembleRefusesARemovedComponent)
{
    struct Case {
        const char* name;
        std::function<void(KitShop&)> breakKit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"deleted component", [](KitShop& s) { s.repo.deleteItem(s.y); },
         "Y has been removed from the items; edit the components of Gift box first"},
        {"unknown component id",
         [](KitShop& s) {
             s.db->update("items", s.kit, {{"components", QStringLiteral(R"([{"item_id":"%1","qty":3},{"item_id":"gone","qty":1}])").arg(s.x)}});
         },
         "A component of Gift box is no longer among the items; edit its components first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitShop s;
        c.breakKit(s);
        // kitParts keeps the missing component as an entry flagged removed, so the parts list
        // still has two entries.
        const QList<KitPart> parts = s.repo.kitParts(*s.repo.item(s.kit));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_FALSE(parts[0].removed);
        EXPECT_EQ(parts[0].qty, 3);
        EXPECT_EQ(parts[0].item->stock, 20);
        EXPECT_TRUE(parts[1].removed);

        const qint64 moves = moveCount(*s.db);
        const qint64 audits = s.db->scalar("SELECT COUNT(*) FROM audit_log").toLongLong();
        s.changes = 0;
        // Catching the ValidationError lets its message be compared; returning normally fails the
        // test.
        try {
            s.repo.assemble(s.bizId, s.kit, day, 2);
            ADD_FAILURE() << "assembled a kit with a removed component";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // The counts taken before the attempt must be unchanged: nothing is written when the kit
        // is refused.
        EXPECT_EQ(moveCount(*s.db), moves);
        EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM audit_log").toLongLong(), audits);
        EXPECT_EQ(s.changes, 0);
    }
}

TEST(StockOperations, AssembleEdgeCases)
{
    KitShop s;
    const QString empty = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Empty kit", .avgCost = 0,
                                               .components = QString("[]")});
    // A kit with an empty component list still assembles: one move at rate 0, stock 3, average 0.
    s.repo.assemble(s.bizId, empty, day, 3);
    ASSERT_EQ(s.repo.moves(empty).size(), 1);
    EXPECT_EQ(s.repo.moves(empty)[0].row[u"rate"].toDouble(), 0);
    EXPECT_EQ(s.repo.item(empty)->stock, 3);
    EXPECT_EQ(s.repo.item(empty)->avgCost, 0);

    const qint64 before = moveCount(*s.db);
    s.changes = 0;
    // An item without components and an unknown id are both passed over without a write or a
    // change notice.
    s.repo.assemble(s.bizId, s.x, day, 1);        // no components
    s.repo.assemble(s.bizId, "unknown", day, 1);  // no kit
    EXPECT_EQ(moveCount(*s.db), before);
    EXPECT_EQ(s.changes, 0);

    // Malformed component lists, each of which throws TypeError: an object instead of an array, a
    // non-object entry, a missing item_id, a quantity given as a string, and text that is not
    // JSON.
    for (const char* bad : {R"({"item_id":"a"})", R"([1])", R"([{"qty":1}])", R"([{"item_id":"a","qty":"2"}])", "not json"}) {
        SCOPED_TRACE(bad);
        s.db->update("items", s.kit, {{"components", bad}});
        EXPECT_THROW(s.repo.assemble(s.bizId, s.kit, day, 1), TypeError);
        EXPECT_EQ(moveCount(*s.db), before);
    }
}

TEST(StockOperations, FailedAssembleLeavesNoMove)
{
    KitShop s;
    const qint64 before = moveCount(*s.db);
    // The trigger makes the kit's cost update fail after its moves are posted.
    s.db->exec("CREATE TRIGGER fail_cost BEFORE UPDATE OF avg_cost ON items BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    s.changes = 0;
    EXPECT_THROW(s.repo.assemble(s.bizId, s.kit, day, 2), DbError);
    // No move is kept, so the moves and the cost update commit together.
    EXPECT_EQ(moveCount(*s.db), before);
    EXPECT_EQ(s.changes, 0);
}

// Syrup tracks batches: B1 holds 10 (expiring in December), B2 holds 5 (expiring in August, so it
// goes first); the kit "Cough pack" takes 2 Syrup each.
struct BatchKitShop : fixtures::Shop {
    BatchKitShop()
    {
        syrup = repo.saveItem(Item{.businessId = bizId, .name = "Syrup", .trackBatch = true, .avgCost = 40},
                              {.openingStock = 10, .openingDate = day.addDays(-30), .batchNo = QString("B1"),
                               .expiry = QString("2024-12-31")});
        kit = repo.saveItem(Item{.businessId = bizId, .name = "Cough pack",
                                 .components = QStringLiteral(R"([{"item_id":"%1","qty":2}])").arg(syrup)});
    }
    void addB2()
    {
        db->tx([&] {
            // Creates B2 with its August expiry, and posts 5 into it in the same transaction.
            const QString b2 = repo.ensureBatch(bizId, syrup, "B2", QString("2024-08-31"), 0, 0, 0);
            repo.addMove(bizId, syrup, day.addDays(-20), "purchase", "PUR-2", 5, {.batchId = b2, .rate = 40});
        });
    }
    // Each batch number with what it holds now, in the order the item's batches list them.
    [[nodiscard]] QList<std::pair<QString, double>> held()
    {
        QList<std::pair<QString, double>> out;
        for (const Batch& b : repo.batches(syrup))
            out.append({b.batchNo, b.qty});
        return out;
    }
    QString syrup, kit;
};

TEST(StockOperations, KitsTakeTheirComponentsFromTheBatchesThatExpireFirst)
{
    using Held = QList<std::pair<QString, double>>;
    {
        SCOPED_TRACE("4 kits of 2 Syrup out of B1 (10)");
        BatchKitShop s;
        // 4 kits × 2 = 8 Syrup, all taken from B1, leaving 2.
        s.repo.assemble(s.bizId, s.kit, day, 4);
        EXPECT_EQ(s.repo.item(s.syrup)->stock, 2);
        EXPECT_EQ(s.held(), (Held{{"B1", 2}}));
        EXPECT_EQ(lastAudit(*s.db, s.kit), QStringLiteral("+4 PCS · Assembled · Syrup: B1 8"));
    }
    {
        SCOPED_TRACE("B2 expires first; 9 kits need 18, 3 more than both batches hold");
        BatchKitShop s;
        // 4 kits need 8 Syrup: B2 gives its 5 and B1 the other 3, leaving 7. The audit lists each
        // batch with what was taken from it.
        s.addB2();
        s.repo.assemble(s.bizId, s.kit, day, 4);
        EXPECT_EQ(s.held(), (Held{{"B2", 0}, {"B1", 7}}));
        EXPECT_EQ(lastAudit(*s.db, s.kit), QStringLiteral("+4 PCS · Assembled · Syrup: B2 5, B1 3"));
        // 5 more kits need 10 while B1 holds 7. B1 goes to 0, and total stock becomes 15 - 18 =
        // -3.
        s.repo.assemble(s.bizId, s.kit, day, 5);
        EXPECT_EQ(s.held(), (Held{{"B2", 0}, {"B1", 0}}));
        EXPECT_EQ(s.repo.item(s.syrup)->stock, -3);
        // The batches are never taken below zero; what they did not hold is one move without a batch.
        EXPECT_EQ(s.db->scalar("SELECT SUM(qty) FROM stock_moves WHERE item_id = ? AND batch_id IS NULL", {s.syrup}).toDouble(), -3);
        // With both batches emptied, the count for that date is 0.
        EXPECT_EQ(s.repo.expiringBatchCount(s.bizId, QDate(2024, 12, 20)), 0);
    }
}

TEST(StockOperations, AReductionWithoutABatchTakesFromTheBatchesThatExpireFirst)
{
    using Held = QList<std::pair<QString, double>>;
    BatchKitShop s;
    s.addB2();
    // The 6 come first from B2 (5), then 1 from B1, leaving 9.
    s.repo.adjustStock(s.bizId, s.syrup, std::nullopt, day, std::nullopt, -6, "Damaged");
    EXPECT_EQ(s.held(), (Held{{"B2", 0}, {"B1", 9}}));
    EXPECT_EQ(lastAudit(*s.db, s.syrup), QStringLiteral("-6 PCS · Damaged · B2 5, B1 1"));
    // A chosen batch is the one reduced; an addition never picks a batch.
    const QString b1 = s.repo.batches(s.syrup)[1].id;
    s.repo.adjustStock(s.bizId, s.syrup, b1, day, std::nullopt, -2, "Expired");
    s.repo.adjustStock(s.bizId, s.syrup, std::nullopt, day, std::nullopt, 4, "Found extra");
    EXPECT_EQ(s.held(), (Held{{"B2", 0}, {"B1", 7}}));
    // 15 - 6 - 2 + 4 = 11. The 4 added go into no batch, so B1 stays at 7.
    EXPECT_EQ(s.repo.item(s.syrup)->stock, 11);
    EXPECT_EQ(lastAudit(*s.db, s.syrup), QStringLiteral("+4 PCS · Found extra"));
}

TEST(StockOperations, SerialTrackedComponentsGiveUpTheirOldestSerials)
{
    fixtures::Shop s;
    const QString phone = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Phone", .trackSerial = true, .avgCost = 5000});
    const QString kit = s.repo.saveItem(Item{.businessId = s.bizId, .name = "Phone combo",
                                             .components = QStringLiteral(R"([{"item_id":"%1","qty":1}])").arg(phone)});
    // Brought in one by one: SN-3 first.
    for (const char* serial : {"SN-3", "SN-1", "SN-2"}) {
        // Each serial is registered and its unit posted in its own transaction, in the order SN-3,
        // SN-1, SN-2.
        s.db->tx([&] {
            s.repo.addSerials(s.bizId, phone, {QString::fromLatin1(serial)}, "PUR-1");
            s.repo.addMove(s.bizId, phone, day, "purchase", "PUR-1", 1, {.rate = 5000});
        });
    }
    s.repo.assemble(s.bizId, kit, day, 2);
    QStringList inStock, used;
    for (const Row& r : s.repo.serials(phone, QStringLiteral("in_stock")))
        inStock << r.value(u"serial").toString();
    for (const Row& r : s.repo.serials(phone, QStringLiteral("used")))
        used << r.value(u"serial").toString();
    EXPECT_EQ(inStock, QStringList{"SN-2"});
    // The list reads SN-1 before SN-3, but the audit shows SN-3 was taken first; the serials are
    // taken in the order they came in.
    EXPECT_EQ(used, (QStringList{"SN-1", "SN-3"}));
    EXPECT_EQ(lastAudit(*s.db, kit), QStringLiteral("+2 PCS · Assembled · Phone: SN-3, SN-1"));
    // A used serial no longer finds an item by code.
    EXPECT_FALSE(s.repo.itemByCode(s.bizId, "SN-3"));
}

} // namespace
