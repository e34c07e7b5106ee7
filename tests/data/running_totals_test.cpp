// Party balances and item stock are read from running totals that triggers keep in step with every
// write. Each case changes documents, payments or stock moves the way the application or a restore
// may, and checks the balances and stock read against sums over the whole history.
#include "core/schema.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture with one shop per test; the helpers below read totals through the repository and
// recompute them from the raw rows so the two can be compared.
class RunningTotals : public ::testing::Test {
protected:
    // A party's balance summed over its whole history, as it was computed before running totals.
    double summedBalance(const QString& partyId)
    {
        // Sales and purchase returns raise the balance, sale returns and purchases lower it, and
        // incoming payments lower it while other directions raise it. Binned rows, cancelled
        // documents and any other document type add nothing. For example, opening 0, a 1180.55
        // sale and a 500.45 incoming payment give 680.10.
        return shop.db
            ->scalar(QStringLiteral(
                         "SELECT p.opening_balance + (SELECT COALESCE(SUM(CASE type WHEN 'sale' THEN total "
                         "WHEN 'purchase_return' THEN total WHEN 'sale_return' THEN -total WHEN 'purchase' THEN -total "
                         "ELSE 0 END), 0) FROM documents WHERE party_id = p.id AND deleted_at IS NULL "
                         "AND status != 'cancelled' AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')) "
                         "+ (SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN -amount ELSE amount END), 0) FROM payments "
                         "WHERE party_id = p.id AND deleted_at IS NULL) FROM parties p WHERE p.id = ?"),
                     {partyId})
            .toDouble();
    }
    // Live moves only. COALESCE makes an item with no moves read 0 rather than NULL.
    double summedStock(const QString& itemId)
    {
        return shop.db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM stock_moves WHERE item_id = ? AND deleted_at IS NULL"),
                     {itemId})
            .toDouble();
    }

    // SCOPED_TRACE tags any failure with the step's name. The 1e-9 tolerance absorbs the rounding
    // in the recomputed SQL sums, not in the running totals.
    void expectInStep(const char* step)
    {
        SCOPED_TRACE(step);
        // Both parties and both items are checked after every step, so a write that moves the
        // wrong party's total is caught too.
        for (const QString& party : {shop.customerId, shop.supplierId})
            EXPECT_NEAR(shop.repo.party(party)->balance, summedBalance(party), 1e-9);
        for (const QString& item : {shop.riceId, shop.soapId})
            EXPECT_NEAR(shop.repo.item(item)->stock, summedStock(item), 1e-9);
    }

    void exec(const QString& sql, const QVariantList& args = {}) { shop.db->exec(sql, args); }

    // Returns the new move's id so later steps can change or bin that exact row. The write goes
    // through a transaction, as the application's own writes do.
    QString move(const QString& itemId, double qty)
    {
        return shop.db->tx([&] { return shop.repo.addMove(shop.bizId, itemId, QDate(2024, 5, 1), QStringLiteral("adjust"), {}, qty); });
    }

    fixtures::Shop shop;
};

// The steps run in the order listed and share state. Later steps change rows whose ids earlier
// steps stored, so reordering or removing a step can leave an empty id and an UPDATE that matches
// nothing.
TEST_F(RunningTotals, FollowEveryKindOfWrite)
{
    using fixtures::DocRow;
    using fixtures::PaymentRow;
    const QString date = QStringLiteral("2024-05-01");
    // Filled by the steps through the by-reference lambdas below.
    QString sale, purchase, payment, stockMove;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"sale", [&] { sale = fixtures::insertDoc(*shop.db, shop.bizId, {.date = date, .partyId = shop.customerId, .total = 1180.55}); }},
        {"purchase", [&] { purchase = fixtures::insertDoc(*shop.db, shop.bizId, {.type = QStringLiteral("purchase"), .date = date, .partyId = shop.supplierId, .total = 999.99}); }},
        {"returns both ways", [&] {
             fixtures::insertDoc(*shop.db, shop.bizId, {.type = QStringLiteral("sale_return"), .date = date, .partyId = shop.customerId, .total = 80.10});
             fixtures::insertDoc(*shop.db, shop.bizId, {.type = QStringLiteral("purchase_return"), .date = date, .partyId = shop.supplierId, .total = 19.99});
         }},
        {"quotation and cancelled sale count nothing", [&] {
             // Neither document should move the balance: quotation is not among the counted types,
             // and cancelled status is excluded.
             fixtures::insertDoc(*shop.db, shop.bizId, {.type = QStringLiteral("quotation"), .date = date, .partyId = shop.customerId, .total = 5000});
             fixtures::insertDoc(*shop.db, shop.bizId, {.date = date, .partyId = shop.customerId, .total = 700, .status = QStringLiteral("cancelled")});
         }},
        {"sale without party", [&] { fixtures::insertDoc(*shop.db, shop.bizId, {.date = date, .total = 40}); }},
        {"total changed", [&] { exec(QStringLiteral("UPDATE documents SET total = 1250.25 WHERE id = ?"), {sale}); }},
        {"paid changed only", [&] { exec(QStringLiteral("UPDATE documents SET paid = 100 WHERE id = ?"), {sale}); }},
        {"cancelled", [&] { exec(QStringLiteral("UPDATE documents SET status = 'cancelled' WHERE id = ?"), {sale}); }},
        {"cancel undone", [&] { exec(QStringLiteral("UPDATE documents SET status = 'open' WHERE id = ?"), {sale}); }},
        {"moved to bin", [&] { exec(QStringLiteral("UPDATE documents SET deleted_at = '2024-05-02' WHERE id = ?"), {sale}); }},
        {"back from bin", [&] { exec(QStringLiteral("UPDATE documents SET deleted_at = NULL WHERE id = ?"), {sale}); }},
        {"sale becomes a return", [&] { exec(QStringLiteral("UPDATE documents SET type = 'sale_return' WHERE id = ?"), {sale}); }},
        {"bill moved to another party", [&] { exec(QStringLiteral("UPDATE documents SET party_id = ? WHERE id = ?"), {shop.supplierId, sale}); }},
        {"party taken off", [&] { exec(QStringLiteral("UPDATE documents SET party_id = NULL WHERE id = ?"), {purchase}); }},
        {"payments in and out", [&] {
             // Only this payment's id is kept; the outgoing one is removed later by the hard
             // delete on the supplier's payments.
             payment = fixtures::insertPayment(*shop.db, shop.bizId, {.date = date, .partyId = shop.customerId, .amount = 500.45});
             fixtures::insertPayment(*shop.db, shop.bizId, {.direction = QStringLiteral("out"), .date = date, .partyId = shop.supplierId, .amount = 300});
         }},
        {"payment amount changed", [&] { exec(QStringLiteral("UPDATE payments SET amount = 450.40 WHERE id = ?"), {payment}); }},
        {"payment turned round", [&] { exec(QStringLiteral("UPDATE payments SET direction = 'out' WHERE id = ?"), {payment}); }},
        {"payment to another party", [&] { exec(QStringLiteral("UPDATE payments SET party_id = ? WHERE id = ?"), {shop.supplierId, payment}); }},
        {"payment in the bin", [&] { exec(QStringLiteral("UPDATE payments SET deleted_at = '2024-05-03' WHERE id = ?"), {payment}); }},
        {"opening balance changed", [&] { exec(QStringLiteral("UPDATE parties SET opening_balance = 250.5 WHERE id = ?"), {shop.customerId}); }},
        {"rows deleted for good", [&] {
             // Hard deletes rather than binning, so the triggers on row removal are exercised, not
             // only those on updates.
             exec(QStringLiteral("DELETE FROM payments WHERE party_id = ?"), {shop.supplierId});
             exec(QStringLiteral("DELETE FROM documents WHERE type = 'purchase_return'"));
         }},
        {"stock moves", [&] {
             // Rice gets +12.5 and -2.25. The 12.5 move is later moved to soap and then deleted
             // with soap's moves, leaving rice at -2.25.
             stockMove = move(shop.riceId, 12.5);
             move(shop.riceId, -2.25);
             move(shop.soapId, 40);
         }},
        {"move quantity changed", [&] { exec(QStringLiteral("UPDATE stock_moves SET qty = 15.125 WHERE id = ?"), {stockMove}); }},
        {"move to another item", [&] { exec(QStringLiteral("UPDATE stock_moves SET item_id = ? WHERE id = ?"), {shop.soapId, stockMove}); }},
        {"move in the bin", [&] { exec(QStringLiteral("UPDATE stock_moves SET deleted_at = '2024-05-03' WHERE id = ?"), {stockMove}); }},
        {"move back", [&] { exec(QStringLiteral("UPDATE stock_moves SET deleted_at = NULL WHERE id = ?"), {stockMove}); }},
        {"moves deleted for good", [&] { exec(QStringLiteral("DELETE FROM stock_moves WHERE item_id = ?"), {shop.soapId}); }},
    };
    // Checking after each step, rather than once at the end, pins a mismatch to the write that
    // caused it.
    for (const auto& [name, step] : steps) {
        step();
        expectInStep(name);
    }
    // The steps left something to see on both sides.
    EXPECT_NE(shop.repo.party(shop.customerId)->balance, 0);
    EXPECT_NE(shop.repo.party(shop.supplierId)->balance, 0);
    // Exact comparison: -2.25 is the only rice move left once the 12.5 move has gone with soap's
    // deleted moves.
    EXPECT_DOUBLE_EQ(shop.repo.item(shop.riceId)->stock, -2.25);
}

TEST_F(RunningTotals, AmountsThatCancelOutLeaveExactlyNothing)
{
    // Summed as reals, 0.1 + 0.2 - 0.3 is not 0 and 0.1 + 0.2 is more than 0.3: the party would show a
    // balance and the item would not count as low at its own reorder level.
    for (const double total : {0.1, 0.2})
        fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-05-01"), .partyId = shop.customerId, .total = total});
    fixtures::insertDoc(*shop.db, shop.bizId,
                        {.type = QStringLiteral("sale_return"), .date = QStringLiteral("2024-05-01"), .partyId = shop.customerId, .total = 0.3});
    // Exact equality rather than EXPECT_NEAR. The sales of 0.1 and 0.2 less the 0.3 return must
    // cancel to zero.
    EXPECT_EQ(shop.repo.party(shop.customerId)->balance, 0.0);

    // The reorder level is set equal to the stock the two moves below will reach, so the item is
    // low only if 0.1 + 0.2 reads as exactly 0.3.
    exec(QStringLiteral("UPDATE items SET low_stock = 0.3, track_stock = 1 WHERE id = ?"), {shop.riceId});
    move(shop.riceId, 0.1);
    move(shop.riceId, 0.2);
    EXPECT_EQ(shop.repo.item(shop.riceId)->stock, 0.3);
    // The low-stock list must include an item whose stock equals its level; the failure message
    // prints the ids that were returned.
    const QStringList low = shop.repo.itemIds(shop.bizId, ItemQuery{.lowOnly = true});
    EXPECT_TRUE(low.contains(shop.riceId)) << low.join(u',').toStdString();
}

// Every derived table's triggers, dropped: as a file from before they existed.
void dropTriggers(Db& db)
{
    // IF EXISTS lets this run whether or not any given trigger is present.
    for (const schema::Derived& derived : schema::derived())
        for (const QString& name : derived.triggers)
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
}

// Simulates an older file: no triggers, no party_totals table, and item_stock holding a stale 7.
// The writes that follow therefore update no totals.
TEST_F(RunningTotals, AFileWithoutThemGainsThemFilled)
{
    dropTriggers(*shop.db);
    exec(QStringLiteral("DROP TABLE party_totals"));
    exec(QStringLiteral("UPDATE item_stock SET micros = 7"));
    fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-05-01"), .partyId = shop.customerId, .total = 640});
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = QStringLiteral("2024-05-01"), .partyId = shop.customerId, .amount = 40});
    move(shop.soapId, 9);

    // Building a repository on the same database is expected to recreate and refill the totals.
    // The reads below still go through the fixture's own repository.
    Repo reopened(*shop.db);
    // 640 from the sale less the 40 incoming payment gives 600.
    EXPECT_DOUBLE_EQ(shop.repo.party(shop.customerId)->balance, 600);
    // 9, not 7 + 9: the stale stored value is replaced, not added to.
    EXPECT_DOUBLE_EQ(shop.repo.item(shop.soapId)->stock, 9);
    // Rice has no moves, so its stale 7 must come back as 0.
    EXPECT_DOUBLE_EQ(shop.repo.item(shop.riceId)->stock, 0);
    // This write comes after the rebuild, so it shows the triggers were installed again and not
    // only the totals refilled.
    move(shop.soapId, 1);
    expectInStep("written after");
}

TEST_F(RunningTotals, ARestoreRefillsThem)
{
    // A second shop supplies the backup. The first shop gets its own document and move that the
    // restore must wipe out of the totals.
    fixtures::Shop other;
    fixtures::insertDoc(*other.db, other.bizId, {.date = QStringLiteral("2024-06-01"), .partyId = other.customerId, .total = 321.5});
    other.db->tx([&] { other.repo.addMove(other.bizId, other.riceId, QDate(2024, 6, 1), QStringLiteral("adjust"), {}, 4); });
    fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-06-01"), .partyId = shop.customerId, .total = 99});
    move(shop.soapId, 3);
    const QString file = other.dir.path() + QStringLiteral("/copy.kestrune");
    other.db->backupTo(file);

    const QStringList tables = {QStringLiteral("businesses"), QStringLiteral("parties"), QStringLiteral("items"),
                                QStringLiteral("documents"), QStringLiteral("payments"), QStringLiteral("stock_moves")};
    // Only base tables are copied, so the derived totals must be rebuilt from the copied rows and
    // must not keep the first shop's figures.
    shop.db->replaceTablesFrom(file, tables);
    EXPECT_DOUBLE_EQ(shop.repo.party(other.customerId)->balance, 321.5);
    EXPECT_DOUBLE_EQ(shop.repo.item(other.riceId)->stock, 4);
    // The copy has no soap moves, so soap must read 0 rather than keep any earlier figure.
    EXPECT_DOUBLE_EQ(shop.repo.item(other.soapId)->stock, 0);
    // Still kept in step afterwards.
    fixtures::insertPayment(*shop.db, other.bizId, {.date = QStringLiteral("2024-06-02"), .partyId = other.customerId, .amount = 21.5});
    // The payment lowers 321.5 to 300 only if the triggers still work on the replaced tables.
    EXPECT_DOUBLE_EQ(shop.repo.party(other.customerId)->balance, 300);
}

} // namespace
