// Saving and posting documents: lines, stock moves, batches, serial numbers, costs, loyalty,
// converted sources, payments taken with the document and the failure path.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/errors.h"

#include <gtest/gtest.h>

namespace {

class PostingTest : public ::testing::Test, public docfix::DocShop {
protected:
    // Counts the rows of table whose docColumn equals docId. The table and column names are joined
    // into the SQL text while the id is bound as a parameter, so callers pass literal names here.
    [[nodiscard]] qint64 rowsOf(const QString& table, const QString& docColumn, const QString& docId) const
    {
        return count(u"SELECT COUNT(*) FROM " + table + u" WHERE " + docColumn + u" = ?", {docId});
    }

    // Makes every insert into the table fail until allowInserts().
    void failInserts(const QString& table, const QString& when = QStringLiteral("1"))
    {
        // The trigger is TEMP, so it lives only on this connection. It always has the name
        // fail_insert, so failInserts cannot be called twice without allowInserts() in between.
        // The default condition "1" is always true, so every insert aborts. RAISE(ABORT) makes the
        // failing statement report an error, which the tests below see as a DbError thrown out of
        // saveDoc.
        db->exec(u"CREATE TEMP TRIGGER fail_insert BEFORE INSERT ON " + table + u" WHEN " + when +
                 u" BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    }
    // Drops the one trigger by name; SQLite reports an error if failInserts was not called first.
    void allowInserts() { db->exec(QStringLiteral("DROP TRIGGER fail_insert")); }

    // The row counts of every table a save writes.
    [[nodiscard]] std::vector<qint64> tableCounts() const
    {
        // The table order is fixed, so two snapshots compare element by element. A failed save
        // must leave all ten counts unchanged.
        std::vector<qint64> out;
        for (const char* table : {"documents", "document_lines", "stock_moves", "batches", "serials", "loyalty_txns",
                                  "payments", "payment_allocations", "account_txns", "audit_log"})
            out.push_back(count(u"SELECT COUNT(*) FROM " + QLatin1StringView(table)));
        return out;
    }
};

// Posts a sale with stock, service and typed lines, then edits it, checking that the edit replaces
// the first set of rows instead of adding a second one.
TEST_F(PostingTest, SaleOfThreeStockLinesWritesThreeMovesAndSavingAgainKeepsOneSet)
{
    // Earning 1% makes the sale write exactly one loyalty row.
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    DocLine oil = line(oilId, 1, 150);
    oil.batchNo = QStringLiteral("B-17");
    oil.expiry = QStringLiteral("2025-03-31");
    oil.mrp = 160;
    // The typed line has no item, so it is stored as a document line but produces no stock move
    // and no batch.
    DocLine typed{.name = QStringLiteral("Packing"), .qty = 1, .rate = 10};
    // Five lines, but only rice, soap and oil produce moves. The service line and the typed line
    // give no move, so three moves are expected.
    Doc sale = doc(DocType::sale, customerId,
                   {line(riceId, 2, 300), line(soapId, 3, 40), oil, line(serviceId, 1, 50), typed});
    // Resetting the counter shows that one save fires exactly one change notification.
    changes = 0;
    // saveDoc both returns the new id and writes it back into sale, along with its number and line
    // ids.
    const QString id = repo.saveDoc(sale);
    EXPECT_EQ(sale.id, id);
    EXPECT_EQ(changes, 1);

    // The oil line's batchNo creates a batch during the sale itself.
    const QString batchId = db->scalar(QStringLiteral("SELECT id FROM batches WHERE item_id = ? AND batch_no = 'B-17'"),
                                       {oilId}).toString();
    ASSERT_FALSE(batchId.isEmpty());
    const auto batch = db->one(QStringLiteral("SELECT sale_price, purchase_price, mrp, expiry_date FROM batches WHERE id = ?"),
                               {batchId});
    // The sale price comes from the line rate 150; the purchase price stays 0 because a sale line
    // gives none.
    EXPECT_EQ(models::d(batch->value(u"sale_price")), 150);
    EXPECT_EQ(models::d(batch->value(u"purchase_price")), 0);
    EXPECT_EQ(models::d(batch->value(u"mrp")), 160);
    EXPECT_EQ(batch->value(u"expiry_date").toString(), QStringLiteral("2025-03-31"));
    // saveDoc writes the new batch id back into the caller's line.
    EXPECT_EQ(sale.lines[2].batchId, batchId);

    // Joining to document_lines lets the moves be read in line order, so index i matches
    // expected[i].
    const Rows moves = db->query(QStringLiteral("SELECT m.item_id, m.qty, m.rate, m.batch_id, m.kind, m.note, m.date, "
                                                "m.line_id, l.sort FROM stock_moves m JOIN document_lines l ON l.id = m.line_id "
                                                "WHERE m.doc_id = ? ORDER BY l.sort"),
                                 {id});
    ASSERT_EQ(moves.size(), 3);
    // Sales post negative quantities, and only the batched oil line carries a batch id.
    const std::vector<std::tuple<QString, double, QVariant>> expected = {
        {riceId, -2, QVariant()}, {soapId, -3, QVariant()}, {oilId, -1, batchId}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moves[i].value(u"item_id").toString(), std::get<0>(expected[i]));
        EXPECT_EQ(models::d(moves[i].value(u"qty")), std::get<1>(expected[i]));
        EXPECT_EQ(moves[i].value(u"batch_id").toString(), std::get<2>(expected[i]).toString());
        EXPECT_EQ(moves[i].value(u"kind").toString(), QStringLiteral("sale"));
        EXPECT_EQ(moves[i].value(u"note").toString(), sale.number);
        EXPECT_EQ(moves[i].value(u"date").toString(), QStringLiteral("2024-06-10"));
    }
    EXPECT_EQ(models::d(moves[0].value(u"rate")), 300);
    EXPECT_EQ(rowsOf(QStringLiteral("document_lines"), QStringLiteral("document_id"), id), 5);
    EXPECT_EQ(rowsOf(QStringLiteral("loyalty_txns"), QStringLiteral("doc_id"), id), 1);
    // Kept so the check after the edit can show that lines are rewritten with new ids.
    const QString firstLineId = sale.lines[0].id;

    // Soap goes from 3 to 4. Resaving still leaves 5 lines, 3 moves, 1 loyalty row and 1 batch, so
    // the old rows are replaced, not appended.
    sale.lines[1].qty = 4;
    repo.saveDoc(sale);
    EXPECT_EQ(rowsOf(QStringLiteral("document_lines"), QStringLiteral("document_id"), id), 5);
    EXPECT_EQ(rowsOf(QStringLiteral("stock_moves"), QStringLiteral("doc_id"), id), 3);
    EXPECT_EQ(rowsOf(QStringLiteral("loyalty_txns"), QStringLiteral("doc_id"), id), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM batches")), 1);
    EXPECT_NE(sale.lines[0].id, firstLineId);
    // -4 rather than -7 proves the first soap move (-3) was removed before the new one (-4) was
    // written.
    EXPECT_EQ(stock(soapId), -4);
    EXPECT_EQ(stock(oilId), -1);
    EXPECT_EQ(repo.doc(id)->lines[2].batchId, batchId);
    // Points are 1% of the edited total, rounded to two decimals, so they are recomputed on every
    // save rather than kept from the first one.
    EXPECT_EQ(points(customerId), calc::round2(sale.total / 100));

    // One create entry and then one edit entry. The edit summary is "Invoice ", the number, " · "
    // and the total formatted by calc::inr.
    const Rows audit = db->query(QStringLiteral("SELECT action, summary FROM audit_log WHERE entity = 'document' "
                                                "ORDER BY created_at"));
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit[0].value(u"action").toString(), QStringLiteral("create"));
    EXPECT_EQ(audit[1].value(u"action").toString(), QStringLiteral("edit"));
    EXPECT_EQ(audit[1].value(u"summary").toString(), u"Invoice " + sale.number + u" · " + calc::inr(sale.total));
}

// Sale lines with no cost get one from the item: avg_cost when it is set, otherwise
// purchase_price. An explicit cost is kept, and a typed line gets 0.
TEST_F(PostingTest, SalesLinesWithoutCostTakeTheItemsUnitCost)
{
    // Rice's avg_cost of 0 forces the fallback to purchase_price 80.
    db->exec(QStringLiteral("UPDATE items SET avg_cost = 0, purchase_price = 80 WHERE id = ?"), {riceId});
    db->exec(QStringLiteral("UPDATE items SET avg_cost = 25.5 WHERE id = ?"), {soapId});
    DocLine costed = line(riceId, 1, 300);
    costed.cost = 12;
    Doc sale = doc(DocType::sale, customerId, {line(riceId, 2, 300), line(soapId, 1, 40), costed,
                                               DocLine{.name = QStringLiteral("Typed"), .qty = 1, .rate = 5}});
    repo.saveDoc(sale);
    EXPECT_EQ(sale.lines[0].cost, 80);
    EXPECT_EQ(sale.lines[1].cost, 25.5);
    EXPECT_EQ(sale.lines[2].cost, 12);
    EXPECT_EQ(sale.lines[3].cost, 0);
    // costTotal is cost times qty summed over the lines: 80×2 + 25.5×1 + 12×1 = 197.5.
    EXPECT_EQ(sale.costTotal, 80 * 2 + 25.5 + 12);
    EXPECT_EQ(models::d(db->scalar(QStringLiteral("SELECT cost FROM document_lines WHERE id = ?"), {sale.lines[0].id})), 80);

    // For this purchase the line cost is not filled in and stays 0.
    Doc purchase = doc(DocType::purchase, supplierId, {line(riceId, 1, 240)});
    repo.saveDoc(purchase);
    EXPECT_EQ(purchase.lines[0].cost, 0);
}

TEST_F(PostingTest, ChallanWithoutStockEffectStillMarksSerialsSold)
{
    DocLine in = line(phoneId, 2, 8000);
    // Serial numbers are split on commas with surrounding spaces dropped, so the purchase stocks
    // IMEI1 and IMEI2. serial() returns the status and the selling document's id.
    in.serials = QStringLiteral("IMEI1, IMEI2");
    const QString purchase = save(DocType::purchase, supplierId, {in});
    EXPECT_EQ(stock(phoneId), 2);
    EXPECT_EQ(serial(phoneId, QStringLiteral("IMEI1")), (QStringList{QStringLiteral("in_stock"), QString()}));

    // With this setting off, a challan writes no stock moves.
    setting(QStringLiteral("challan_reduces_stock"), false);
    DocLine out = line(phoneId, 1, 10000);
    // The trailing comma leaves an empty entry, and only IMEI1 is marked.
    out.serials = QStringLiteral("IMEI1,");
    const QString challan = save(DocType::challan, customerId, {out});
    EXPECT_EQ(rowsOf(QStringLiteral("stock_moves"), QStringLiteral("doc_id"), challan), 0);
    EXPECT_EQ(stock(phoneId), 2);
    // Even with no stock effect, the serial becomes sold against the challan, and IMEI2 is
    // untouched.
    EXPECT_EQ(serial(phoneId, QStringLiteral("IMEI1")), (QStringList{QStringLiteral("sold"), challan}));
    EXPECT_EQ(serial(phoneId, QStringLiteral("IMEI2")), (QStringList{QStringLiteral("in_stock"), QString()}));
    EXPECT_FALSE(purchase.isEmpty());
}

TEST_F(PostingTest, SavingAConvertedDocumentMarksItsSource)
{
    DocLine oil = line(oilId, 2, 150);
    // With the default setting, the challan reduces stock by 2.
    const QString challan = save(DocType::challan, customerId, {oil});
    EXPECT_EQ(stock(oilId), -2);
    // Saving a document derived with "convert" marks its source converted. The challan's moves are
    // removed, so stock stays at -2 instead of dropping to -4.
    Doc fromChallan = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(fromChallan);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
    EXPECT_EQ(rowsOf(QStringLiteral("stock_moves"), QStringLiteral("doc_id"), challan), 0);
    EXPECT_EQ(stock(oilId), -2);

    const QString quote = save(DocType::quotation, customerId, {line(soapId, 1, 40)});
    Doc fromQuote = repo.deriveDoc(quote, QStringLiteral("convert"));
    repo.saveDoc(fromQuote);
    EXPECT_EQ(repo.doc(quote)->status, QStringLiteral("converted"));

    // A return derived from the invoice does not mark it converted; the invoice stays open.
    Doc ret = repo.deriveDoc(fromQuote.id, QStringLiteral("return"));
    repo.saveDoc(ret);
    EXPECT_EQ(repo.doc(fromQuote.id)->status, QStringLiteral("open"));

    // A converted quotation that is edited keeps its status.
    Doc editedQuote = *repo.doc(quote);
    editedQuote.notes = QStringLiteral("edited");
    repo.saveDoc(editedQuote);
    EXPECT_EQ(repo.doc(quote)->status, QStringLiteral("converted"));
}

TEST_F(PostingTest, LoyaltyOfASaleToAParty)
{
    // pointValue is rupees per point, redeemed is a rupee amount, and lines lists the expected
    // notes and points in ascending point order.
    struct Case {
        const char* name;
        double pointValue;
        double redeemed;
        std::vector<std::pair<QString, double>> lines;
    };
    // 25 × 40 = 1000. Case 2: 50 rupees at 0.5 is -100 points, and 1% of (1000 - 50) earns 9.5.
    // Case 3: a value of 0 acts as 1, so -50 points. Case 1: 1% of 1000 earns 10.
    const std::vector<Case> cases = {
        {"earned only", 1, 0, {{QStringLiteral("Earned on "), 10}}},
        {"redeemed at half a rupee a point", 0.5, 50, {{QStringLiteral("Redeemed on "), -100}, {QStringLiteral("Earned on "), 9.5}}},
        {"a point value of 0 counts as 1", 0, 50, {{QStringLiteral("Redeemed on "), -50}, {QStringLiteral("Earned on "), 9.5}}},
    };
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    // Turning round-off off keeps the total at exactly 1000, so the earned points stay exact.
    setting(QStringLiteral("round_off"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting(QStringLiteral("loyalty_point_value"), c.pointValue);
        Doc sale = doc(DocType::sale, customerId, {line(soapId, 25, 40)});
        sale.loyaltyRedeemed = c.redeemed;
        repo.saveDoc(sale);
        // ORDER BY points puts the negative redemption row first, which matches the order of the
        // cases.
        const Rows rows = db->query(QStringLiteral("SELECT note, points FROM loyalty_txns WHERE doc_id = ? ORDER BY points"),
                                    {sale.id});
        ASSERT_EQ(rows.size(), qsizetype(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(rows[qsizetype(i)].value(u"note").toString(), c.lines[i].first + sale.number);
            EXPECT_EQ(models::d(rows[qsizetype(i)].value(u"points")), c.lines[i].second);
        }
    }
    // A sale with no party and a quotation to a party both write no loyalty rows.
    const QString walkIn = save(DocType::sale, std::nullopt, {line(soapId, 25, 40)});
    const QString quote = save(DocType::quotation, customerId, {line(soapId, 25, 40)});
    EXPECT_EQ(rowsOf(QStringLiteral("loyalty_txns"), QStringLiteral("doc_id"), walkIn), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("loyalty_txns"), QStringLiteral("doc_id"), quote), 0);
}

TEST_F(PostingTest, BatchesOfPurchasesAndQuotations)
{
    DocLine bought = line(oilId, 10, 118);
    bought.batchNo = QStringLiteral("P1");
    bought.mrp = 160;
    const QString purchase = save(DocType::purchase, supplierId, {bought});
    // The purchase batch gets 150 as its sale price, not the line rate; its purchase price is the
    // rate, 118.
    const auto batch = db->one(QStringLiteral("SELECT id, sale_price, purchase_price FROM batches WHERE batch_no = 'P1'"));
    EXPECT_EQ(models::d(batch->value(u"sale_price")), 150);
    EXPECT_EQ(models::d(batch->value(u"purchase_price")), 118);
    // The purchase's moves on that batch add up to +10.
    EXPECT_EQ(db->sum(QStringLiteral("SELECT SUM(qty) FROM stock_moves WHERE batch_id = ?"), {batch->value(u"id")}), 10);

    DocLine quoted = line(oilId, 1, 155);
    quoted.batchNo = QStringLiteral("Q1");
    // A quotation line with a batch number still creates the batch, with the rate as sale price
    // and 0 purchase price, but writes no stock move.
    const QString quote = save(DocType::quotation, customerId, {quoted});
    const auto qBatch = db->one(QStringLiteral("SELECT sale_price, purchase_price FROM batches WHERE batch_no = 'Q1'"));
    ASSERT_TRUE(qBatch.has_value());
    EXPECT_EQ(models::d(qBatch->value(u"sale_price")), 155);
    EXPECT_EQ(models::d(qBatch->value(u"purchase_price")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("stock_moves"), QStringLiteral("doc_id"), quote), 0);
    EXPECT_FALSE(purchase.isEmpty());
}

// A cancelled sale stores its lines and still marks its source converted. It writes no moves,
// loyalty, batches or serials, even though batchNo and serials are set.
TEST_F(PostingTest, CancelledStatusKeepsLinesAndSourceMarkButPostsNothing)
{
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    const QString quote = save(DocType::quotation, customerId, {line(soapId, 1, 40)});
    Doc sale = repo.deriveDoc(quote, QStringLiteral("convert"));
    sale.status = QStringLiteral("cancelled");
    sale.lines[0].batchNo = QStringLiteral("X");
    sale.lines[0].serials = QStringLiteral("S1");
    repo.saveDoc(sale);
    EXPECT_EQ(rowsOf(QStringLiteral("document_lines"), QStringLiteral("document_id"), sale.id), 1);
    EXPECT_EQ(repo.doc(quote)->status, QStringLiteral("converted"));
    EXPECT_EQ(rowsOf(QStringLiteral("stock_moves"), QStringLiteral("doc_id"), sale.id), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("loyalty_txns"), QStringLiteral("doc_id"), sale.id), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM batches")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM serials")), 0);
}

TEST_F(PostingTest, PaymentsTakenWithADocument)
{
    Doc sale = doc(DocType::sale, customerId, {line(soapId, 25, 40)});
    // Only the cash split becomes a payment. The credit split and the zero-amount upi split write
    // nothing.
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 500, .reference = QStringLiteral("R1")},
                        PaySplit{.mode = QStringLiteral("credit"), .amount = 300},
                        PaySplit{.mode = QStringLiteral("upi"), .amount = 0}});
    const Rows payments = db->query(QStringLiteral("SELECT * FROM payments"));
    ASSERT_EQ(payments.size(), 1);
    const Payment p = Payment::fromRow(payments.front());
    EXPECT_EQ(p.amount, 500);
    EXPECT_EQ(p.mode, QStringLiteral("cash"));
    EXPECT_EQ(p.direction, QStringLiteral("in"));
    // RCPT-1 is the first receipt number.
    EXPECT_EQ(p.number, QStringLiteral("RCPT-1"));
    EXPECT_EQ(p.reference, QStringLiteral("R1"));
    EXPECT_EQ(p.docId, sale.id);
    EXPECT_EQ(p.partyId, customerId);
    EXPECT_EQ(p.note, u"Against Invoice " + sale.number);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE payment_id = ? AND document_id = ? "
                                   "AND amount = 500"),
                    {p.id, sale.id}),
              1);
    // The payment also writes an account transaction of kind payment_in to the account mapped to
    // the cash mode.
    const auto txn = db->one(QStringLiteral("SELECT account_id, amount, kind FROM account_txns WHERE ref_id = ?"), {p.id});
    ASSERT_TRUE(txn.has_value());
    EXPECT_EQ(models::d(txn->value(u"amount")), 500);
    EXPECT_EQ(txn->value(u"kind").toString(), QStringLiteral("payment_in"));
    EXPECT_EQ(txn->value(u"account_id").toString(), repo.accountForMode(bizId, QStringLiteral("cash")));
    EXPECT_EQ(p.accountId, repo.accountForMode(bizId, QStringLiteral("cash")));
    EXPECT_EQ(sale.paid, 500);
    EXPECT_EQ(paid(sale.id), 500);
    // The save and its payment together fire one notification.
    EXPECT_EQ(changes, 1);

    // Saving again keeps the payment and its allocation; new splits add to them up to what is left: a
    // bill is never paid beyond its total, and a refused save leaves the bill as it was.
    try {
        // The total is 1000 and 500 is paid, so 900 exceeds the 500 left. A ValidationError is
        // thrown and no payment is stored.
        repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 900}});
        ADD_FAILURE() << "paid beyond the total";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.message(), sale.number + " was paid meanwhile: ₹500.00 left");
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 1);
    EXPECT_EQ(paid(sale.id), 500);
    // Exactly the remaining 500 is accepted, so paid reaches the 1000 total.
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 500}});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 2);
    EXPECT_EQ(sale.paid, 1000);
}

// The payment direction depends only on the document type; the party is the supplier in every
// case.
TEST_F(PostingTest, DirectionOfPaymentsTakenWithEachType)
{
    const std::vector<std::pair<DocType, QString>> cases = {
        {DocType::sale, QStringLiteral("in")},
        {DocType::saleReturn, QStringLiteral("out")},
        {DocType::quotation, QStringLiteral("in")},
        {DocType::challan, QStringLiteral("in")},
        {DocType::purchase, QStringLiteral("out")},
        {DocType::purchaseReturn, QStringLiteral("in")},
        {DocType::purchaseOrder, QStringLiteral("out")},
    };
    for (const auto& [type, direction] : cases) {
        SCOPED_TRACE(type.code().toStdString());
        Doc d = doc(type, supplierId, {line(soapId, 1, 40)});
        repo.saveDoc(d, {PaySplit{.mode = QStringLiteral("cash"), .amount = 10}});
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT direction FROM payments WHERE doc_id = ?"), {d.id}).toString(), direction);
        const double signedAmount = models::d(db->scalar(
            QStringLiteral("SELECT t.amount FROM account_txns t JOIN payments p ON p.id = t.ref_id WHERE p.doc_id = ?"),
            {d.id}));
        // The account transaction is +10 for in and -10 for out.
        EXPECT_EQ(signedAmount, direction == u"in" ? 10 : -10);
    }
}

TEST_F(PostingTest, AFailedSaveLeavesTheDatabaseAndTheDocumentAsTheyWere)
{
    Doc sale = doc(DocType::sale, customerId, {line(soapId, 3, 40), line(riceId, 1, 300)});
    const Doc given = sale;
    const std::vector<qint64> before = tableCounts();
    // Every insert into stock_moves aborts, so the save fails partway through. All earlier writes
    // must roll back.
    failInserts(QStringLiteral("stock_moves"));
    changes = 0;
    EXPECT_THROW(repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 100}}), DbError);
    // The caller's document gets back its empty id, number and line ids, so a retry inserts it
    // afresh.
    EXPECT_EQ(sale.id, QString());
    EXPECT_EQ(sale.number, QString());
    EXPECT_EQ(sale.lines[0].id, QString());
    EXPECT_EQ(sale.total, given.total);
    EXPECT_EQ(sale.fy, given.fy);
    EXPECT_EQ(tableCounts(), before);
    // A failed save fires no notification.
    EXPECT_EQ(changes, 0);

    // The retry stores it as a new document.
    allowInserts();
    repo.saveDoc(sale);
    // INV-1 shows that the failed attempt used up no number.
    EXPECT_EQ(sale.number, QStringLiteral("INV-1"));
    EXPECT_EQ(stock(soapId), -3);

    // A failing edit keeps the stored version's lines and moves.
    const QString storedLineId = sale.lines[0].id;
    sale.lines[0].qty = 5;
    // The trigger is set again, so the edit fails while writing its new moves.
    failInserts(QStringLiteral("stock_moves"));
    EXPECT_THROW(repo.saveDoc(sale), DbError);
    // The failed edit restores the caller's line ids, and the stored qty 3 and stock -3 stay in
    // place.
    EXPECT_EQ(sale.lines[0].id, storedLineId);
    EXPECT_EQ(stock(soapId), -3);
    EXPECT_EQ(repo.doc(sale.id)->lines[0].id, storedLineId);
    EXPECT_EQ(repo.doc(sale.id)->lines[0].qty, 3);
}

TEST_F(PostingTest, SaveForAnUnknownBusinessOrDocumentFailsBeforeWriting)
{
    // The string given to the constructor names a business that does not exist, so saving is
    // refused.
    Doc d(QStringLiteral("nope"), DocType::sale);
    EXPECT_THROW(repo.saveDoc(d), ValidationError);
    Doc gone = doc(DocType::sale, customerId, {line(soapId, 1, 40)});
    // An id that was never stored is refused rather than inserted as a new document.
    gone.id = QStringLiteral("never stored");
    EXPECT_THROW(repo.saveDoc(gone), ValidationError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines")), 0);
}

} // namespace
