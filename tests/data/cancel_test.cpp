// Cancelling, deleting and restoring documents, and what editing, cancelling, deleting and
// restoring do to stock, serial numbers, loyalty, allocations and average cost.
#include "doc_fixture.h"

#include "core/errors.h"
#include "core/i18n.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class CancelTest : public ::testing::Test, public docfix::DocShop {
protected:
    CancelTest()
    {
        // "Tea": 10 in stock at 50 a unit.
        teaId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Tea"), .purchasePrice = 50},
                              OpeningStock{.openingStock = 10, .openingDate = QDate(2024, 4, 1)});
        changes = 0;
    }

    [[nodiscard]] qint64 moves(const QString& docId) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id = ?"), {docId});
    }

    // A purchase of 4 units and 1 free unit of tea for 300 in all: a receipt of 5 at 60.
    QString buyTea(double qty = 4, double rate = 75, const QDate& date = QDate(2024, 6, 1))
    {
        DocLine l = line(teaId, qty, rate);
        l.freeQty = 1;
        return save(DocType::purchase, supplierId, {l}, date);
    }

    QString teaId;
};

// One action on a document, applied by name in the tables below.
enum class Action { cancel, remove, removeAndRestore, resave };

void apply(Repo& repo, Action action, const QString& id)
{
    switch (action) {
    case Action::cancel: repo.cancelDoc(id); break;
    case Action::remove: repo.deleteDoc(id); break;
    case Action::removeAndRestore:
        repo.deleteDoc(id);
        repo.restoreDoc(id);
        break;
    case Action::resave: {
        Doc d = *repo.doc(id);
        repo.saveDoc(d);
        break;
    }
    }
}

TEST_F(CancelTest, CancellingASaleTakesAwayItsEffectsAndKeepsItsLinesNumberAndTotals)
{
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    DocLine phones = line(phoneId, 2, 8000);
    phones.serials = QStringLiteral("S1,S2");
    const QString purchase = save(DocType::purchase, supplierId, {phones});
    DocLine phone = line(phoneId, 1, 10000);
    phone.serials = QStringLiteral("S1");
    Doc sale = doc(DocType::sale, customerId, {line(soapId, 3, 40), phone});
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 500}});
    ASSERT_EQ(stock(soapId), -3);
    ASSERT_EQ(serial(phoneId, QStringLiteral("S1")), (QStringList{QStringLiteral("sold"), sale.id}));
    ASSERT_GT(points(customerId), 0);
    const QString lineId = sale.lines[0].id;

    changes = 0;
    repo.cancelDoc(sale.id);
    EXPECT_EQ(changes, 1);
    const Doc cancelled = *repo.doc(sale.id);
    EXPECT_EQ(cancelled.status, QStringLiteral("cancelled"));
    EXPECT_EQ(cancelled.number, sale.number);
    EXPECT_EQ(cancelled.total, sale.total);
    EXPECT_EQ(cancelled.paid, 0);
    ASSERT_EQ(cancelled.lines.size(), 2);
    EXPECT_EQ(cancelled.lines[0].qty, 3);
    EXPECT_EQ(cancelled.lines[1].serials, QStringLiteral("S1"));
    EXPECT_NE(cancelled.lines[0].id, lineId);
    EXPECT_EQ(stock(soapId), 0);
    EXPECT_EQ(moves(sale.id), 0);
    EXPECT_EQ(points(customerId), 0);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), (QStringList{QStringLiteral("in_stock"), QString()}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT summary FROM audit_log WHERE action = 'cancel'")).toString(),
              u"Invoice " + sale.number);
    EXPECT_FALSE(purchase.isEmpty());
}

TEST_F(CancelTest, DeletingKeepsTheLinesAndRestoringPostsThemAgain)
{
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    Doc sale = doc(DocType::sale, customerId, {line(soapId, 3, 40), line(riceId, 1, 300)});
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 100}});
    const double pointsBefore = points(customerId);

    repo.deleteDoc(sale.id);
    EXPECT_EQ(stock(soapId), 0);
    EXPECT_EQ(points(customerId), 0);
    EXPECT_EQ(paid(sale.id), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {sale.id}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE deleted_at IS NOT NULL")), 1);
    EXPECT_TRUE(repo.docs(bizId).isEmpty());

    repo.restoreDoc(sale.id);
    const Doc back = *repo.doc(sale.id);
    EXPECT_EQ(back.number, sale.number);
    EXPECT_EQ(back.lines.size(), 2);
    EXPECT_EQ(back.paid, 0);
    EXPECT_EQ(stock(soapId), -3);
    EXPECT_EQ(points(customerId), pointsBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE deleted_at IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL")), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE entity = 'document' ORDER BY created_at DESC")).toString(),
              QStringLiteral("edit"));
}

TEST_F(CancelTest, RestoringACancelledDocumentBringsItBackCancelled)
{
    const QString id = save(DocType::sale, customerId, {line(soapId, 3, 40)});
    repo.cancelDoc(id);
    repo.deleteDoc(id);
    repo.restoreDoc(id);
    EXPECT_EQ(repo.doc(id)->status, QStringLiteral("cancelled"));
    EXPECT_EQ(moves(id), 0);
    EXPECT_EQ(stock(soapId), 0);
}

TEST_F(CancelTest, UnknownIdsAndRepeatedDeletes)
{
    repo.cancelDoc(QStringLiteral("nope"));
    repo.deleteDoc(QStringLiteral("nope"));
    EXPECT_EQ(changes, 0);
    EXPECT_THROW(repo.restoreDoc(QStringLiteral("nope")), ValidationError);
    EXPECT_EQ(changes, 0);

    const QString id = save(DocType::sale, customerId, {line(soapId, 3, 40)});
    repo.deleteDoc(id);
    repo.deleteDoc(id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = 'delete' AND entity_id = ?"), {id}), 2);
    EXPECT_EQ(stock(soapId), 0);
}

TEST_F(CancelTest, AverageCostOfAPurchaseComesBackOutExactly)
{
    ASSERT_EQ(avgCost(teaId), 50);
    ASSERT_EQ(stock(teaId), 10);
    struct Case {
        const char* name;
        Action action;
        double avg;    // after the action
        double price;
    };
    // Before each action: 10 at 50, a purchase of 5 at 60 (average 53.3333), then a sale of 3. The
    // purchase price stays what the latest purchase set: only a purchase's save sets it.
    const std::vector<Case> cases = {
        {"saved again unchanged", Action::resave, 53.3333, 60},
        {"cancelled", Action::cancel, 50, 60},
        {"deleted", Action::remove, 50, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec(QStringLiteral("UPDATE items SET avg_cost = 50, purchase_price = 50 WHERE id = ?"), {teaId});
        const QString purchase = buyTea();
        EXPECT_EQ(avgCost(teaId), 53.3333);
        EXPECT_EQ(purchasePrice(teaId), 60);
        const QString sale = save(DocType::sale, customerId, {line(teaId, 3, 80)});
        apply(repo, c.action, purchase);
        apply(repo, c.action, purchase); // twice: a second cancel, delete or save changes nothing more
        EXPECT_EQ(avgCost(teaId), c.avg);
        EXPECT_EQ(purchasePrice(teaId), c.price);
        repo.deleteDoc(sale);
        repo.deleteDoc(purchase);
    }
}

TEST_F(CancelTest, EditingAPurchaseReplacesItsWeighting)
{
    Doc purchase = doc(DocType::purchase, supplierId, {line(teaId, 5, 60)});
    repo.saveDoc(purchase);
    EXPECT_EQ(avgCost(teaId), 53.3333);
    purchase.lines[0].qty = 10;
    repo.saveDoc(purchase);
    // 10 at 50 and 10 at 60, not 15 at 53.3333 and 10 at 60.
    EXPECT_EQ(avgCost(teaId), 55);
    purchase.lines.append(line(soapId, 10, 30));
    repo.saveDoc(purchase);
    EXPECT_EQ(avgCost(teaId), 55);
    repo.cancelDoc(purchase.id);
    EXPECT_EQ(avgCost(teaId), 50);
    EXPECT_EQ(avgCost(soapId), 30);
}

TEST_F(CancelTest, AnItemOnTwoLinesIsWeighedLineByLineAndAgainFromItsOldCostOnEdit)
{
    Doc purchase = doc(DocType::purchase, supplierId, {line(teaId, 5, 60), line(teaId, 10, 80)});
    repo.saveDoc(purchase);
    // 10 at 50 with 5 at 60 (53.3333 on 15), then 10 at 80 on that: 64 on 25.
    EXPECT_EQ(avgCost(teaId), 64);
    EXPECT_EQ(stock(teaId), 25);
    purchase.lines[1].qty = 5;
    repo.saveDoc(purchase);
    // From 50 again, not from the 64 the item held when the edit began: 53.3333 on 15, then 60 on 20.
    EXPECT_EQ(avgCost(teaId), 60);
    EXPECT_EQ(stock(teaId), 20);
    repo.cancelDoc(purchase.id);
    EXPECT_EQ(avgCost(teaId), 50);
}

TEST_F(CancelTest, ALaterReceiptKeepsItsShareWhenAnEarlierPurchaseGoes)
{
    const QString first = buyTea();                                       // 5 at 60: 53.3333 on 15
    const QString second = save(DocType::purchase, supplierId, {line(teaId, 5, 80)});  // 60 on 20
    EXPECT_EQ(avgCost(teaId), 60);
    repo.cancelDoc(first);
    // What stays: 10 at 50 and 5 at 80, averaged through the stored figures: (60 * 20 - 300) / 15.
    EXPECT_EQ(avgCost(teaId), 60);
    EXPECT_EQ(stock(teaId), 15);
    repo.cancelDoc(second);
    EXPECT_EQ(avgCost(teaId), 50);
}

TEST_F(CancelTest, RestoringAPurchaseWeighsItAgain)
{
    const QString purchase = buyTea();
    repo.deleteDoc(purchase);
    EXPECT_EQ(avgCost(teaId), 50);
    repo.restoreDoc(purchase);
    EXPECT_EQ(avgCost(teaId), 53.3333);
    EXPECT_EQ(stock(teaId), 15);
    repo.cancelDoc(purchase);
    EXPECT_EQ(avgCost(teaId), 50);
}

// 10 bags at 100, then 10 at 200 (average 150), then 8 sold: 2 bags left. Taking the first purchase out
// of the 150 as if all its 10 bags were still there made 400, above anything paid. Whatever goes or
// changes, the average is what the purchases left would have made had they been entered so from the
// start, and a restore puts the bags back where they were entered.
TEST_F(CancelTest, AnAverageIsWeighedAgainWhenAPartlySoldPurchaseGoesOrChanges)
{
    struct Case {
        const char* name;
        std::function<void(Repo&, const QString& first, const QString& second)> action;
        double avg;
        double price;
        double stock;
    };
    // The purchase price stays the 200 of the latest purchase throughout: an older purchase corrected or
    // restored, or a purchase taken away, leaves it as it is.
    // Saves the first purchase again with its line changed.
    const auto editFirst = [](std::function<void(DocLine&)> change) {
        return [change](Repo& r, const QString& first, const QString&) {
            Doc d = *r.doc(first);
            change(d.lines[0]);
            r.saveDoc(d);
        };
    };
    const std::vector<Case> cases = {
        {"first purchase deleted", [](Repo& r, const QString& first, const QString&) { r.deleteDoc(first); }, 200, 200, 2},
        {"first purchase cancelled", [](Repo& r, const QString& first, const QString&) { r.cancelDoc(first); }, 200, 200,
         2},
        // Nothing came after it, so the average before it comes back: 10 at 100 with 8 sold.
        {"latest purchase deleted", [](Repo& r, const QString&, const QString& second) { r.deleteDoc(second); }, 100,
         200, 2},
        // 10 at 110 and 10 at 200, as if entered so.
        {"first purchase edited to 110 a bag", editFirst([](DocLine& l) { l.rate = 110; }), 155, 200, 12},
        // 1 at 100 and 10 at 200: 2100 / 11. Taking 9 bags' value out of the 3 left made 300, above
        // both rates.
        {"first purchase edited to 1 bag", editFirst([](DocLine& l) { l.qty = 1; }), 190.9091, 200, 3},
        // Back where it was entered, before the 200s: the 150 of before the delete.
        {"first purchase deleted and restored",
         [](Repo& r, const QString& first, const QString&) {
             r.deleteDoc(first);
             r.restoreDoc(first);
         },
         150, 200, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bags =
            repo.saveItem(Item{.businessId = bizId, .name = u"Cement, " + QString::fromUtf8(c.name), .purchasePrice = 100});
        const QString first = save(DocType::purchase, supplierId, {line(bags, 10, 100)}, QDate(2024, 6, 1));
        const QString second = save(DocType::purchase, supplierId, {line(bags, 10, 200)}, QDate(2024, 6, 2));
        ASSERT_EQ(avgCost(bags), 150);
        save(DocType::sale, customerId, {line(bags, 8, 300)}, QDate(2024, 6, 3));
        c.action(repo, first, second);
        EXPECT_EQ(avgCost(bags), c.avg);
        EXPECT_EQ(purchasePrice(bags), c.price);
        EXPECT_EQ(stock(bags), c.stock);
    }
}

// While every unit of a purchase is still on the shelf, taking it out is exact however many came after
// it: 10 at 100, 10 at 200 and 10 at 300 (average 200) lose the first 10 and leave 250, the average of
// what is left. A sale deleted since changes nothing of that.
TEST_F(CancelTest, APurchaseWhoseUnitsAreAllOnTheShelfComesOutExactly)
{
    const QString bags = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Cement"), .purchasePrice = 100});
    const QString first = save(DocType::purchase, supplierId, {line(bags, 10, 100)}, QDate(2024, 6, 1));
    save(DocType::purchase, supplierId, {line(bags, 10, 200)}, QDate(2024, 6, 2));
    const QString sale = save(DocType::sale, customerId, {line(bags, 8, 300)}, QDate(2024, 6, 3));
    repo.deleteDoc(sale);
    save(DocType::purchase, supplierId, {line(bags, 10, 300)}, QDate(2024, 6, 4));
    ASSERT_EQ(avgCost(bags), 200);
    repo.deleteDoc(first);
    EXPECT_EQ(avgCost(bags), 250);
    EXPECT_EQ(stock(bags), 20);
}

TEST_F(CancelTest, SerialSoldByALaterDocumentStaysSoldThroughItsPurchase)
{
    DocLine in = line(phoneId, 2, 8000);
    in.serials = QStringLiteral("S1, S2");
    const QString purchase = save(DocType::purchase, supplierId, {in});
    DocLine out = line(phoneId, 1, 10000);
    out.serials = QStringLiteral("S1");
    const QString sale = save(DocType::sale, customerId, {out});
    const QStringList sold{QStringLiteral("sold"), sale};
    const QStringList inStock{QStringLiteral("in_stock"), QString()};

    const std::vector<std::pair<const char*, Action>> cases = {
        {"saved again", Action::resave},
        {"deleted and restored", Action::removeAndRestore},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        apply(repo, action, purchase);
        EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), sold);
        EXPECT_EQ(serial(phoneId, QStringLiteral("S2")), inStock);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM serials WHERE deleted_at IS NULL")), 2);
        EXPECT_EQ(stock(phoneId), 1);
    }

    repo.deleteDoc(purchase);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), sold);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S2")), QStringList());
    repo.restoreDoc(purchase);
    repo.cancelDoc(sale);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), inStock);

    // A sale return brings a sold serial back in stock.
    const QString sale2 = save(DocType::sale, customerId, {out});
    EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), (QStringList{QStringLiteral("sold"), sale2}));
    save(DocType::saleReturn, customerId, {out});
    EXPECT_EQ(serial(phoneId, QStringLiteral("S1")), inStock);
}

TEST_F(CancelTest, ConvertedChallanPostsNoStockAgain)
{
    DocLine phone = line(phoneId, 1, 10000);
    phone.serials = QStringLiteral("S9");
    DocLine bought = line(phoneId, 1, 8000);
    bought.serials = QStringLiteral("S9");
    save(DocType::purchase, supplierId, {bought});
    const QString challan = save(DocType::challan, customerId, {line(oilId, 2, 150), phone});
    EXPECT_EQ(stock(oilId), -2);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S9")), (QStringList{QStringLiteral("sold"), challan}));
    Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(sale);
    EXPECT_EQ(stock(oilId), -2);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S9")), (QStringList{QStringLiteral("sold"), sale.id}));

    for (const Action action : {Action::resave, Action::removeAndRestore}) {
        apply(repo, action, challan);
        EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
        EXPECT_EQ(moves(challan), 0);
        EXPECT_EQ(stock(oilId), -2);
        EXPECT_EQ(serial(phoneId, QStringLiteral("S9")), (QStringList{QStringLiteral("sold"), sale.id}));
    }

    // Cancelling the sale gives the goods back to the challan, open again; deleting the cancelled sale
    // changes nothing more.
    repo.cancelDoc(sale.id);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    EXPECT_EQ(moves(challan), 2);
    EXPECT_EQ(stock(oilId), -2);
    EXPECT_EQ(serial(phoneId, QStringLiteral("S9")), (QStringList{QStringLiteral("sold"), challan}));
    repo.deleteDoc(sale.id);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    EXPECT_EQ(moves(challan), 2);
    EXPECT_EQ(stock(oilId), -2);
    // Restoring the cancelled sale from the bin leaves the goods with the challan.
    repo.restoreDoc(sale.id);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    EXPECT_EQ(stock(oilId), -2);
}

// Delivered goods are counted once, by the challan or by the invoice made from it, through every
// delete, cancel, restore and new conversion.
TEST_F(CancelTest, AChallanTakesItsGoodsBackWhenItsInvoiceStopsCounting)
{
    const QString challan = save(DocType::challan, customerId, {line(teaId, 5, 80)});
    EXPECT_EQ(stock(teaId), 5);
    Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(sale);
    EXPECT_EQ(stock(teaId), 5);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));

    repo.deleteDoc(sale.id);
    EXPECT_EQ(stock(teaId), 5);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    EXPECT_EQ(moves(challan), 1);

    repo.restoreDoc(sale.id);
    EXPECT_EQ(stock(teaId), 5);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
    EXPECT_EQ(moves(challan), 0);
    EXPECT_EQ(moves(sale.id), 1);

    // Cancelled instead: open again, and it converts again into a second invoice.
    repo.cancelDoc(sale.id);
    EXPECT_EQ(stock(teaId), 5);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    Doc again = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(again);
    EXPECT_EQ(stock(teaId), 5);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));

    // Deleted, its challan converted anew, the first invoice cannot come back to count the goods twice.
    repo.deleteDoc(again.id);
    Doc third = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(third);
    changes = 0;
    try {
        repo.restoreDoc(again.id);
        ADD_FAILURE() << "the invoice came back";
    } catch (const ValidationError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Challan DC-1 was converted again, into Invoice INV-3. Cancel or delete "
                                              "that one, then restore this one."));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(repo.docInBin(again.id));
    EXPECT_EQ(stock(teaId), 5);

}

// What an earlier version stored, or a restore brought, that the checks of an entered document now
// refuse, written to one document as such a version wrote it.
struct StoredValue {
    const char* name;
    const char* write; // the document's id bound
    const char* read;  // gives `kept` before and after
    const char* kept;
};
const StoredValue storedValues[] = {
    {"charge code 9",
     R"(UPDATE documents SET charges = '[{"name":"Freight","amount":40.0,"tax_rate":0.0,"hsn":"9"}]' WHERE id = ?)",
     "SELECT json_extract(charges, '$[0].hsn') FROM documents WHERE id = ?", "9"},
    {"dated 1999-12-30", "UPDATE documents SET date = '1999-12-30', fy = '1999-00' WHERE id = ?",
     "SELECT date FROM documents WHERE id = ?", "1999-12-30"},
    {"rate that totals past the largest figure", "UPDATE document_lines SET rate = 1e13 WHERE document_id = ?",
     "SELECT rate FROM document_lines WHERE document_id = ?", "1e+13"},
};

// Cancelling or deleting an invoice saves its challan again, open; restoring a bill saves it again.
// These writes change only a status, so they check only that, and what the document stores besides
// stays as it is.
TEST_F(CancelTest, AStatusChangeTakesStoredValuesTheChecksOfAnEntryRefuse)
{
    for (const StoredValue& stored : storedValues) {
        for (const Action action : {Action::cancel, Action::remove}) {
            SCOPED_TRACE(std::string(stored.name) + (action == Action::cancel ? ", cancel" : ", delete"));
            const QString challan = save(DocType::challan, customerId, {line(teaId, 5, 80)});
            Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
            repo.saveDoc(sale);
            db->exec(QString::fromUtf8(stored.write), {challan});
            const double before = stock(teaId);

            apply(repo, action, sale.id);
            EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
            EXPECT_EQ(moves(challan), 1);
            EXPECT_EQ(moves(sale.id), 0);
            EXPECT_EQ(stock(teaId), before);
            EXPECT_EQ(db->scalar(QString::fromUtf8(stored.read), {challan}).toString(), QString::fromUtf8(stored.kept));
        }

        SCOPED_TRACE(std::string(stored.name) + ", restore");
        const QString bill = save(DocType::sale, customerId, {line(teaId, 2, 100)});
        const double before = stock(teaId);
        repo.deleteDoc(bill);
        db->exec(QString::fromUtf8(stored.write), {bill});
        repo.restoreFromBin(QStringLiteral("documents"), bill);
        EXPECT_FALSE(repo.docInBin(bill));
        EXPECT_EQ(moves(bill), 1);
        EXPECT_EQ(stock(teaId), before);
        EXPECT_EQ(db->scalar(QString::fromUtf8(stored.read), {bill}).toString(), QString::fromUtf8(stored.kept));
    }
}

// Bringing a bill back from the bin, or a challan back open when its invoice is cancelled, changes
// only its status: the document keeps the totals, round-off and taxes it was saved, printed and
// filed with, whatever the round-off and GST settings say today, and the party's balance follows.
TEST_F(CancelTest, AStatusChangeKeepsTheFiguresTheDocumentWasSavedWith)
{
    // 299.99 at 5 % GST: 15.00 of tax, 314.99 in all, 315.00 rounded off.
    DocLine rice = line(riceId, 1, 299.99);
    rice.taxRate = 5;
    {
        Doc probe = doc(DocType::sale, customerId, {rice});
        probe.recalc(false);
        ASSERT_EQ(probe.total, 314.99);
        probe.recalc(true, false);
        ASSERT_EQ(probe.total, 300);
    }
    const auto setGstType = [&](const char* type) {
        db->exec(QStringLiteral("UPDATE businesses SET gst_type = ? WHERE id = ?"), {QString::fromLatin1(type), bizId});
    };
    struct Change {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Change settingChanges[] = {
        {"round-off turned off", [&] { setting(QStringLiteral("round_off"), false); },
         [&] { setting(QStringLiteral("round_off"), true); }},
        {"moved to composition", [&] { setGstType("composition"); }, [&] { setGstType("regular"); }},
        {"GST registration given up", [&] { setGstType("none"); }, [&] { setGstType("regular"); }},
    };
    const auto expectAsSaved = [&](const QString& id) {
        const Doc d = *repo.doc(id);
        EXPECT_EQ(d.total, 315);
        EXPECT_EQ(d.roundOff, 0.01);
        EXPECT_EQ(d.taxable, 299.99);
        EXPECT_EQ(d.taxTotal, 15);
        EXPECT_EQ(d.cgst, 7.5);
        EXPECT_EQ(d.sgst, 7.5);
        ASSERT_EQ(d.lines.size(), 1);
        EXPECT_EQ(d.lines[0].cgst, 7.5);
        EXPECT_EQ(d.lines[0].sgst, 7.5);
        EXPECT_EQ(d.lines[0].total, 314.99);
    };
    for (const Change& change : settingChanges) {
        SCOPED_TRACE(change.name);
        {
            SCOPED_TRACE("restored from the bin");
            const QString sale = save(DocType::sale, customerId, {rice});
            expectAsSaved(sale);
            repo.deleteDoc(sale);
            EXPECT_EQ(repo.party(customerId)->balance, 0);
            change.make();
            repo.restoreFromBin(QStringLiteral("documents"), sale);
            expectAsSaved(sale);
            EXPECT_EQ(repo.party(customerId)->balance, 315);
            change.undo();
            repo.cancelDoc(sale);
        }
        {
            SCOPED_TRACE("challan reopened by cancelling its invoice");
            const QString challan = save(DocType::challan, customerId, {rice});
            Doc invoice = repo.deriveDoc(challan, QStringLiteral("convert"));
            repo.saveDoc(invoice);
            EXPECT_EQ(repo.party(customerId)->balance, 315);
            change.make();
            repo.cancelDoc(invoice.id);
            EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
            expectAsSaved(challan);
            expectAsSaved(invoice.id);
            EXPECT_EQ(repo.party(customerId)->balance, 0);
            change.undo();
        }
    }
}

// A refusal that remains names the document it concerns, in the language on screen: the owner
// cancelled the invoice, and it is its challan that cannot be saved again.
TEST_F(CancelTest, ARefusalOfTheChallanNamesIt)
{
    DocLine bought = line(phoneId, 2, 8000);
    bought.serials = QStringLiteral("S8,S9");
    save(DocType::purchase, supplierId, {bought});
    save(DocType::challan, customerId, {line(teaId, 1, 80)});
    save(DocType::challan, customerId, {line(teaId, 1, 80)});
    DocLine delivered = line(phoneId, 1, 10000);
    delivered.serials = QStringLiteral("S9");
    const QString challan = save(DocType::challan, customerId, {delivered});
    ASSERT_EQ(repo.doc(challan)->number, QStringLiteral("DC-3"));
    // The invoice made from it hands over S8 instead, and S9 is sold on a bill of its own.
    Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
    sale.lines[0].serials = QStringLiteral("S8");
    repo.saveDoc(sale);
    DocLine again = line(phoneId, 1, 10000);
    again.serials = QStringLiteral("S9");
    const QString other = save(DocType::sale, customerId, {again}, sale.date.date());
    ASSERT_EQ(repo.doc(other)->number, QStringLiteral("INV-2"));

    struct Case {
        const char* lang;
        const char* message;
    };
    for (const Case& c : {Case{"en", "Challan DC-3: Serial S9 was sold again on Invoice INV-2. Take it off that bill first."},
                          Case{"hi", "चालान DC-3: सीरियल S9 इनवॉइस INV-2 पर दोबारा बेचा जा चुका है। पहले उसे उस बिल से हटाएँ।"}}) {
        SCOPED_TRACE(c.lang);
        i18n::setCurrentLang(QString::fromLatin1(c.lang));
        changes = 0;
        try {
            repo.cancelDoc(sale.id);
            ADD_FAILURE() << "the invoice was cancelled";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        i18n::setCurrentLang(QStringLiteral("en"));
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(repo.doc(sale.id)->status, QStringLiteral("open"));
        EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
        EXPECT_EQ(moves(sale.id), 1);
        EXPECT_EQ(moves(challan), 0);
        EXPECT_EQ(serial(phoneId, QStringLiteral("S9")), (QStringList{QStringLiteral("sold"), other}));
        EXPECT_EQ(stock(phoneId), 0);
    }
}

// A document in the recycle bin takes no write until it is restored, and deleting it for good leaves
// nothing of it counting.
TEST_F(CancelTest, ADocumentInTheBinRefusesEveryWrite)
{
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    const QString id = save(DocType::sale, customerId, {line(teaId, 3, 100)});
    repo.deleteDoc(id);
    ASSERT_TRUE(repo.docInBin(id));
    EXPECT_EQ(stock(teaId), 10);
    const auto refuses = [&](const char* what, const std::function<void()>& write) {
        SCOPED_TRACE(what);
        changes = 0;
        try {
            write();
            ADD_FAILURE() << "the write was taken";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("This document is in the recycle bin"));
        }
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(stock(teaId), 10);
        EXPECT_EQ(moves(id), 0);
        EXPECT_EQ(points(customerId), 0);
        EXPECT_TRUE(repo.docInBin(id));
    };
    refuses("save", [&] {
        Doc d = *repo.doc(id);
        repo.saveDoc(d);
    });
    refuses("cancel", [&] { repo.cancelDoc(id); });
    for (const char* mode : {"convert", "return", "duplicate"})
        refuses(mode, [&] { (void)repo.deriveDoc(id, QString::fromLatin1(mode)); });
    refuses("payment", [&] {
        Payment p{.businessId = bizId, .direction = QStringLiteral("in"), .date = QDateTime(QDate(2024, 6, 12), QTime(9, 0)),
                  .partyId = customerId, .amount = 100, .mode = QStringLiteral("cash")};
        repo.recordPayment(p, Allocations{{id, 100.0}});
    });
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);

    // Restored, it takes writes again.
    repo.restoreDoc(id);
    EXPECT_FALSE(repo.docInBin(id));
    EXPECT_EQ(stock(teaId), 7);
    repo.cancelDoc(id);
    EXPECT_EQ(stock(teaId), 10);
}

// A file written before the refusal may hold a deleted document that was saved again; deleting it
// for good, one at a time or by emptying the bin, takes its moves, points and allocations with it.
TEST_F(CancelTest, DeletingForeverLeavesNothingOfTheDocumentCounting)
{
    setting(QStringLiteral("loyalty_earn_pct"), 1.0);
    for (const bool emptyBin : {false, true}) {
        SCOPED_TRACE(emptyBin);
        Doc sale = doc(DocType::sale, customerId, {line(teaId, 2, 100)});
        repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 50}});
        // The row marked deleted with its effects still in place, as such a save left it.
        db->exec(QStringLiteral("UPDATE documents SET deleted_at = ? WHERE id = ?"), {db::nowIso(), sale.id});
        ASSERT_EQ(moves(sale.id), 1);
        if (emptyBin)
            repo.purgeBin(bizId);
        else
            repo.deleteFromBin(QStringLiteral("documents"), sale.id);
        EXPECT_EQ(moves(sale.id), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loyalty_txns WHERE doc_id = ?"), {sale.id}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE document_id = ?"), {sale.id}), 0);
        EXPECT_EQ(stock(teaId), 10);
        EXPECT_EQ(points(customerId), 0);
    }
}

} // namespace
