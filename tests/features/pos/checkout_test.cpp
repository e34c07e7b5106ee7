/*
 * Tests the counter's checkout: how a cart's payment mode and splits become payments, what preview
 * builds, how a cart line becomes a document line, and what save writes to the database.
 * CheckoutTest extends PosTest with three items made in its constructor: a stocked plain item, a
 * batch-tracked item with one batch, and a service. ringUp700 puts them into the current cart for
 * a 700 total. The save tests count rows through rows() and read the fixture's changes counter.
 * Later tests cover loyalty points that change between picking a customer and saving, the
 * credit-limit check, a second connection writing at the same time, and a tax-inclusive price.
 */
#include "posfixture.h"

#include "core/errors.h"

#include <QDate>
#include <QThread>

#include <atomic>

using pos::PayEntry;

namespace {

// Reduces entries to (mode, amount) pairs so whole lists compare in one EXPECT_EQ, ignoring the
// other fields.
QList<std::pair<QString, double>> pairs(const QList<PayEntry>& entries)
{
    QList<std::pair<QString, double>> out;
    for (const PayEntry& e : entries)
        out.append({e.mode, e.amount});
    return out;
}

class CheckoutTest : public PosTest {
protected:
    CheckoutTest()
    {
        // Whole rupees without tax, so that totals are plain sums.
        setSettings(settingsOf({{"enable_batch", true}}));
        // plain sells at 300 with 10 in stock. batched gets no item stock of its own, only the 10
        // units of batch T-1. fitting is a service at 100.
        plain = stocked(Item{.name = QStringLiteral("Kettle"), .salePrice = 300, .purchasePrice = 200}, 10);
        batched = stocked(Item{.name = QStringLiteral("Tonic"), .salePrice = 200, .purchasePrice = 150,
                               .trackBatch = true});
        batchId = addBatch(batched.id, QStringLiteral("T-1"), QStringLiteral("2099-01-01"), 10);
        fitting = stocked(Item{.name = QStringLiteral("Fitting"), .type = QStringLiteral("service"), .salePrice = 100});
    }

    // Counts the rows of table that match where, with args bound to its placeholders; the default
    // "1" counts the whole table. table is pasted into the SQL text, and every caller here passes
    // a literal name.
    [[nodiscard]] int rows(const char* table, const QString& where = QStringLiteral("1"), const QVariantList& args = {})
    {
        return countOf(u"SELECT COUNT(*) FROM " + QString::fromLatin1(table) + u" WHERE " + where, args);
    }

    // Kettle, Tonic (batch) and two fittings: 700.
    void ringUp700()
    {
        ctl->add(plain);
        ctl->add(itemOf(batched.id));
        ctl->add(fitting);
        // Index 2 is the fitting line: 300 + 200 + 2 × 100 = 700.
        ctl->setQty(2, 2);
    }

    Item plain;
    Item batched;
    Item fitting;
    QString batchId;
};

TEST_F(CheckoutTest, WhatIsPaidNow)
{
    // Without splits, the whole total goes to the mode, except credit, which pays nothing now.
    // With splits, each entry is paid as given, but zero and credit entries are dropped. Worked
    // case: 100.004 + 0.01 is 100.014, which paidNow and cashDue report as 100.01 while the
    // entries keep their own amounts.
    struct Case {
        const char* name;
        QString mode;
        QList<PayEntry> splits;  // split on when not empty
        QList<std::pair<QString, double>> paid;
        double paidNow;
        double cash;
        double upi;
    };
    const Case cases[] = {
        {"credit", "credit", {}, {}, 0, 0, 0},
        {"cash", "cash", {}, {{"cash", 700}}, 700, 700, 0},
        {"upi", "upi", {}, {{"upi", 700}}, 700, 0, 700},
        {"split cash and upi", "cash", {{"cash", 300}, {"upi", 200}}, {{"cash", 300}, {"upi", 200}}, 500, 300, 200},
        {"zero and credit entries", "cash", {{"card", 0}, {"credit", 50}, {"cash", 100.004}, {"cash", 0.01}},
         {{"cash", 100.004}, {"cash", 0.01}}, 100.01, 100.01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly rather than through the controller, since payments and the due figures
        // take the cart and the total as arguments.
        pos::Cart cart{.mode = c.mode, .split = !c.splits.isEmpty(), .splits = c.splits};
        EXPECT_EQ(pairs(ctl->payments(cart, 700)), c.paid);
        EXPECT_DOUBLE_EQ(ctl->paidNow(cart, 700), c.paidNow);
        EXPECT_DOUBLE_EQ(ctl->cashDue(cart, 700), c.cash);
        EXPECT_DOUBLE_EQ(ctl->upiDue(cart, 700), c.upi);
    }
}

// startSplit puts the whole total on the cart's mode and adds a zero second entry, upi unless the
// mode is upi (then cash); credit starts with cash 0 and upi 0.
TEST_F(CheckoutTest, SplitsStartFromTheModeAndAddTheRest)
{
    struct Case {
        const char* mode;
        QList<std::pair<QString, double>> start;
    };
    const Case cases[] = {
        {"cash", {{"cash", 700}, {"upi", 0}}},
        {"upi", {{"upi", 700}, {"cash", 0}}},
        {"card", {{"card", 700}, {"upi", 0}}},
        {"credit", {{"cash", 0}, {"upi", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ctl->setMode(QString::fromLatin1(c.mode));
        ctl->startSplit(700);
        EXPECT_TRUE(ctl->cart().split);
        EXPECT_EQ(pairs(ctl->cart().splits), c.start);
    }

    ctl->setMode(QStringLiteral("cash"));
    ctl->startSplit(700);
    ctl->cart().splits[0].amount = 300;
    ctl->cart().splits[1].amount = 200;
    // The first addSplit adds the remaining 700 − 300 − 200 = 200 as card; with nothing left, the
    // next two add cash entries of 0.
    ctl->addSplit(700);
    ctl->addSplit(700);
    ctl->addSplit(700);
    EXPECT_EQ(pairs(ctl->cart().splits),
              (QList<std::pair<QString, double>>{{"cash", 300}, {"upi", 200}, {"card", 200}, {"cash", 0}, {"cash", 0}}));

    // Changing the mode ends the split, discards its entries and resets cashReceived to 0.
    ctl->cart().cashReceived = 500;
    ctl->setMode(QStringLiteral("upi"));
    EXPECT_FALSE(ctl->cart().split);
    EXPECT_TRUE(ctl->cart().splits.isEmpty());
    EXPECT_DOUBLE_EQ(ctl->cart().cashReceived, 0);
}

TEST_F(CheckoutTest, PreviewCarriesTheCustomer)
{
    ctl->add(plain);

    // With only a walk-in name, the document has no partyId or GSTIN, its place of supply falls
    // back to 27 with no IGST, and id and number stay empty because preview writes nothing.
    ctl->setParty(std::nullopt, QStringLiteral("Ravi"), std::nullopt);
    Doc doc = ctl->preview();
    EXPECT_FALSE(doc.partyId.has_value());
    EXPECT_EQ(doc.partyName, QStringLiteral("Ravi"));
    EXPECT_FALSE(doc.partyGstin.has_value());
    EXPECT_EQ(doc.placeOfSupply, QStringLiteral("27"));
    EXPECT_FALSE(doc.isIgst);
    EXPECT_TRUE(doc.id.isEmpty());
    EXPECT_TRUE(doc.number.isEmpty());
    EXPECT_DOUBLE_EQ(doc.total, 300);

    // An empty name ends up as no name, while the phone is kept.
    ctl->setParty(std::nullopt, QStringLiteral(""), QStringLiteral("9845012345"));
    doc = ctl->preview();
    EXPECT_FALSE(doc.partyName.has_value());
    EXPECT_EQ(doc.partyPhone, QStringLiteral("9845012345"));

    // A party in state 29 moves the place of supply there and makes the sale IGST with the party's
    // GSTIN. Without a state code it falls back to 27.
    Party away = partyOf(customerId);
    away.stateCode = QStringLiteral("29");
    away.gstin = QStringLiteral("29ABCDE1234F1Z5");
    ctl->setParty(away);
    doc = ctl->preview();
    EXPECT_EQ(doc.partyId, customerId);
    EXPECT_EQ(doc.placeOfSupply, QStringLiteral("29"));
    EXPECT_TRUE(doc.isIgst);
    EXPECT_EQ(doc.partyGstin, away.gstin);

    away.stateCode = std::nullopt;
    ctl->setParty(away);
    doc = ctl->preview();
    EXPECT_EQ(doc.placeOfSupply, QStringLiteral("27"));
    EXPECT_FALSE(doc.isIgst);
}

TEST_F(CheckoutTest, DocumentLinesCarryBatchSerialsAndCost)
{
    pos::CartLine line{.item = plain, .qty = 2, .rate = 300, .serials = {QStringLiteral("A1"), QStringLiteral("A2")}};
    line.item.avgCost = 190;
    DocLine doc = line.toDocLine(QStringLiteral("g1"));
    EXPECT_EQ(doc.serials, QStringLiteral("A1,A2"));
    EXPECT_DOUBLE_EQ(doc.cost, 190);
    EXPECT_EQ(doc.godownId, QStringLiteral("g1"));
    EXPECT_TRUE(doc.id.isEmpty());

    line.item.avgCost = 0;
    line.serials.clear();
    doc = line.toDocLine(std::nullopt);
    EXPECT_DOUBLE_EQ(doc.cost, 200);
    EXPECT_FALSE(doc.serials.has_value());

    line.batch = Batch{.id = QStringLiteral("b"), .batchNo = QStringLiteral("T-9"),
                       .expiryDate = QStringLiteral("2099-01-01"), .mrp = 350, .purchasePrice = 180};
    // With a batch set and avgCost still 0, cost, mrp, batch number and expiry all come from the
    // batch.
    doc = line.toDocLine(std::nullopt);
    EXPECT_DOUBLE_EQ(doc.cost, 180);
    EXPECT_DOUBLE_EQ(doc.mrp, 350);
    EXPECT_EQ(doc.batchNo, QStringLiteral("T-9"));
    EXPECT_EQ(doc.expiry, QStringLiteral("2099-01-01"));
}

// The cart is held and then resumed from its held row through Cart::fromJson, so the save must
// also delete that row. Only 500 of 700 is paid, so the party's 15 credit days give a due date 15
// days after the sale date.
TEST_F(CheckoutTest, SaleIsPostedWithItsPaymentsAndTheHeldRowGoes)
{
    Party party = partyOf(customerId);
    party.creditDays = 15;
    repo.saveParty(party);
    ctl->setParty(partyOf(customerId));
    ringUp700();
    ctl->hold(QStringLiteral("Asha"));
    ctl->resume(pos::Cart::fromJson(repo, repo.heldBills(bizId)[0].value(u"id").toString(), QStringLiteral("Asha"),
                                    *JsonMap::parse(repo.heldBills(bizId)[0].value(u"data").toString())));
    ASSERT_EQ(ctl->preview().total, 700);
    ctl->startSplit(700);
    ctl->cart().splits[0].amount = 300;
    ctl->cart().splits[1].amount = 200;

    // Reset so that only save's notification is counted.
    changes = 0;
    const Doc doc = ctl->save(ctl->cart());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rows("documents"), 1);
    EXPECT_FALSE(doc.id.isEmpty());
    EXPECT_EQ(doc.type, DocType::sale);
    EXPECT_EQ(doc.extra.value(u"source").toString(), QStringLiteral("pos"));
    EXPECT_EQ(doc.lines.size(), 3);
    EXPECT_DOUBLE_EQ(doc.total, 700);
    EXPECT_DOUBLE_EQ(doc.paid, 500);
    ASSERT_TRUE(doc.dueDate.has_value());
    EXPECT_EQ(doc.dueDate->date(), doc.date.date().addDays(15));
    EXPECT_EQ(doc.lines[1].batchId, batchId);

    // Stock leaves for the two stock-tracked lines only, the batch line from its batch.
    const Rows moves = db->query(QStringLiteral("SELECT item_id, batch_id, qty FROM stock_moves WHERE doc_id = ? "
                                                "ORDER BY qty"),
                                 {doc.id});
    // Two moves, because the service lines write none; each of the two stock lines moves -1.
    ASSERT_EQ(moves.size(), 2);
    EXPECT_DOUBLE_EQ(moves[0].value(u"qty").toDouble(), -1);
    EXPECT_DOUBLE_EQ(moves[1].value(u"qty").toDouble(), -1);
    EXPECT_EQ(rows("stock_moves", QStringLiteral("doc_id = ? AND batch_id = ?"), {doc.id, batchId}), 1);

    // Each split entry becomes one incoming payment noted with the invoice number. The fetch order
    // is not relied on, hence the sort.
    const QList<Payment> payments = repo.payments(bizId, PaymentQuery{.docId = doc.id});
    ASSERT_EQ(payments.size(), 2);
    QStringList modes;
    for (const Payment& p : payments) {
        modes << p.mode;
        EXPECT_EQ(p.note, u"Against Invoice " + doc.number);
        EXPECT_EQ(p.direction, QStringLiteral("in"));
    }
    modes.sort();
    EXPECT_EQ(modes, (QStringList{"cash", "upi"}));
    EXPECT_TRUE(repo.heldBills(bizId).isEmpty());
    // 700 − 500 = 200 is left owing on the customer's account.
    EXPECT_DOUBLE_EQ(partyOf(customerId).balance, 200);
    // The carts are the counter's business.
    EXPECT_EQ(ctl->cart().lines.size(), 3);
}

// A temporary trigger makes deleting the held row fail after everything else was written. The test
// expects the whole save to be undone, leaving the held bill in place.
TEST_F(CheckoutTest, AFailedSaveLeavesNothingAndKeepsTheHeldBill)
{
    ringUp700();
    ctl->hold(QStringLiteral("Walk-in"));
    const Row held = repo.heldBills(bizId)[0];
    ctl->resume(pos::Cart::fromJson(repo, held.value(u"id").toString(), QStringLiteral("Walk-in"),
                                    *JsonMap::parse(held.value(u"data").toString())));
    ctl->startSplit(700);
    ctl->cart().splits[0].amount = 300;
    ctl->cart().splits[1].amount = 200;
    // These tables are compared against counts taken before the save, since earlier steps may
    // already have written rows to them.
    const int movesBefore = rows("stock_moves");
    const int accountLinesBefore = rows("account_txns");
    // The test later expects the sale to carry this same number, so asking newDoc for it must not
    // use it up.
    const QString number = repo.newDoc(bizId, DocType::sale).number;

    // The document, its lines, moves and payments are written before the held row goes.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_drop BEFORE DELETE ON held_bills "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    changes = 0;
    EXPECT_THROW((void)ctl->save(ctl->cart()), DbError);
    // A failed save sends no notification.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rows("documents"), 0);
    EXPECT_EQ(rows("document_lines"), 0);
    EXPECT_EQ(rows("stock_moves"), movesBefore);
    EXPECT_EQ(rows("payments"), 0);
    EXPECT_EQ(rows("payment_allocations"), 0);
    EXPECT_EQ(rows("account_txns"), accountLinesBefore);
    ASSERT_EQ(repo.heldBills(bizId).size(), 1);
    EXPECT_EQ(repo.heldBills(bizId)[0].value(u"id"), held.value(u"id"));

    // Once the fault is gone the same cart sells, under the number the failed attempt would have had.
    db->exec(QStringLiteral("DROP TRIGGER fail_drop"));
    const Doc doc = ctl->save(ctl->cart());
    EXPECT_EQ(doc.number, number);
    EXPECT_TRUE(repo.heldBills(bizId).isEmpty());
}

TEST_F(CheckoutTest, PaidInFullHasNoDueDate)
{
    Party party = partyOf(customerId);
    party.creditDays = 15;
    repo.saveParty(party);
    ctl->setParty(partyOf(customerId));
    ctl->add(plain);
    const Doc doc = ctl->save(ctl->cart());
    EXPECT_FALSE(doc.dueDate.has_value());
    EXPECT_DOUBLE_EQ(doc.paid, 300);
}

// A point is worth 1 here: the lamp bill redeems 320 of 420 and leaves 100, while the fan bill
// still shows 520 − 420 = 100 from the points it saw when picked.
TEST_F(CheckoutTest, PointsUsedByAnotherBillStopTheSaveAtItsNewTotal)
{
    const Item lamp = stocked(Item{.name = QStringLiteral("Lamp"), .salePrice = 320}, 10);
    const Item fan = stocked(Item{.name = QStringLiteral("Fan"), .salePrice = 520}, 10);
    givePoints(customerId, 420);

    // Two open bills for the same customer, both picked while the customer held 420 points.
    ctl->setParty(partyOf(customerId));
    ctl->add(lamp);
    ctl->cart().redeem = true;
    ctl->newCart();
    ctl->setParty(partyOf(customerId));
    ctl->add(fan);
    ctl->cart().redeem = true;
    ASSERT_DOUBLE_EQ(ctl->preview().total, 100);
    ctl->switchTo(0);

    const Doc first = ctl->save(ctl->cart());
    EXPECT_DOUBLE_EQ(first.loyaltyRedeemed, 320);
    EXPECT_DOUBLE_EQ(first.total, 0);
    EXPECT_EQ(rows("payments"), 0);   // nothing left to pay
    EXPECT_DOUBLE_EQ(partyOf(customerId).loyaltyPoints, 100);

    // closeCart with its default replaces the sold cart in place, so the fan bill stays at index
    // 1.
    ctl->closeCart(0);
    ctl->switchTo(1);
    ASSERT_DOUBLE_EQ(ctl->pointsValue(), 420);   // the second bill's snapshot is stale
    const int sales = rows("documents");
    // Saving at a total the screen never showed must throw PointsChanged carrying the recomputed
    // 520 − 100 = 420, and it must write nothing and leave the 100 points.
    try {
        (void)ctl->save(ctl->cart());
        ADD_FAILURE() << "saved at a total the counter never showed";
    } catch (const pos::PointsChanged& changed) {
        EXPECT_DOUBLE_EQ(changed.total(), 420);
    }
    EXPECT_EQ(rows("documents"), sales);
    EXPECT_EQ(rows("payments"), 0);
    EXPECT_DOUBLE_EQ(partyOf(customerId).loyaltyPoints, 100);

    // Brought up to date, the bill shows 420 and saves at it.
    ctl->refreshParty(ctl->cart());
    // refreshParty reloads the customer into the cart, so the preview and the save agree at 420.
    EXPECT_DOUBLE_EQ(ctl->preview().total, 420);
    const Doc second = ctl->save(ctl->cart());
    EXPECT_DOUBLE_EQ(second.loyaltyRedeemed, 100);
    EXPECT_DOUBLE_EQ(second.total, 420);
    EXPECT_DOUBLE_EQ(second.paid, 420);
    EXPECT_DOUBLE_EQ(partyOf(customerId).loyaltyPoints, 0);
}

TEST_F(CheckoutTest, FewerPointsThatStillCoverTheBillSaveAsShown)
{
    const Item lamp = stocked(Item{.name = QStringLiteral("Lamp"), .salePrice = 320}, 10);
    givePoints(customerId, 500);
    ctl->setParty(partyOf(customerId));
    ctl->add(lamp);
    ctl->cart().redeem = true;
    givePoints(customerId, -150);   // 350 left: still more than the bill

    // The 350 points left still cover 320, so the save goes through at the shown total of 0
    // without throwing.
    const Doc doc = ctl->save(ctl->cart());
    EXPECT_DOUBLE_EQ(doc.loyaltyRedeemed, 320);
    EXPECT_DOUBLE_EQ(doc.total, 0);
}

TEST_F(CheckoutTest, PointsEarnedMeanwhileAreNotRedeemedUnseen)
{
    const Item item = stocked(Item{.name = QStringLiteral("Lamp"), .salePrice = 320}, 10);
    givePoints(customerId, 100);
    ctl->setParty(partyOf(customerId));
    ctl->add(item);
    ctl->cart().redeem = true;
    ASSERT_DOUBLE_EQ(ctl->preview().total, 220);
    givePoints(customerId, 400);

    const Doc doc = ctl->save(ctl->cart());
    EXPECT_DOUBLE_EQ(doc.loyaltyRedeemed, 100);
    EXPECT_DOUBLE_EQ(doc.total, 220);
    EXPECT_DOUBLE_EQ(doc.paid, 220);
    EXPECT_DOUBLE_EQ(partyOf(customerId).loyaltyPoints, 400);
}

TEST_F(CheckoutTest, PointsWorthLessThanTheBill)
{
    const Item item = stocked(Item{.name = QStringLiteral("Lamp"), .salePrice = 320}, 10);
    givePoints(customerId, 100);
    // With loyalty_point_value 0.5, 100 points redeem 50, so the total is 320 − 50 = 270.
    setSettings(settingsOf({{"enable_batch", true}, {"loyalty_point_value", 0.5}}));
    ctl->setParty(partyOf(customerId));
    ctl->add(item);
    ctl->cart().redeem = true;
    EXPECT_DOUBLE_EQ(ctl->preview().loyaltyRedeemed, 50);
    EXPECT_DOUBLE_EQ(ctl->preview().total, 270);
    // Turning redeem off removes the redemption from the next preview.
    ctl->cart().redeem = false;
    EXPECT_DOUBLE_EQ(ctl->preview().loyaltyRedeemed, 0);
}

// creditCheck uses the balance stored now rather than the 0 in the party picked earlier. 900 +
// 100.01 = 1000.01 crosses the 1000 limit, but 900 + 100 = 1000 does not, so reaching the limit
// exactly is allowed.
TEST_F(CheckoutTest, CreditLimitUsesTheBalanceAsItIsNow)
{
    Party party = partyOf(customerId);
    party.creditLimit = 1000;
    repo.saveParty(party);
    ctl->setParty(partyOf(customerId));   // balance 0 when picked
    ASSERT_DOUBLE_EQ(ctl->cart().party->balance, 0);

    // A credit sale of 900 elsewhere after the customer was picked.
    Doc elsewhere = repo.newDoc(bizId, DocType::sale);
    elsewhere.partyId = customerId;
    elsewhere.partyName = party.name;
    elsewhere.lines = {DocLine{.itemId = plain.id, .name = plain.name, .qty = 3, .unit = plain.unit, .rate = 300,
                               .priceInclTax = true}};
    repo.saveDoc(elsewhere);
    ASSERT_DOUBLE_EQ(partyOf(customerId).balance, 900);

    ctl->setMode(QStringLiteral("credit"));
    pos::CreditCheck check = ctl->creditCheck(ctl->cart(), 100.01);
    EXPECT_TRUE(check.crossed);
    EXPECT_DOUBLE_EQ(check.dueAfter, 1000.01);
    EXPECT_DOUBLE_EQ(check.limit, 1000);
    EXPECT_EQ(check.name, QStringLiteral("Asha Stores"));
    EXPECT_FALSE(ctl->creditCheck(ctl->cart(), 100).crossed);

    // Paid in full, or no customer: nothing to check.
    ctl->setMode(QStringLiteral("cash"));
    // In cash mode, or with no party, creditCheck reports no crossing even for 5000.
    EXPECT_FALSE(ctl->creditCheck(ctl->cart(), 5000).crossed);
    ctl->setParty(std::nullopt);
    EXPECT_FALSE(ctl->creditCheck(ctl->cart(), 5000).crossed);
}

} // namespace

namespace {

// A second copy of the program saving bills and payments on its own connection while the counter
// sells: every counter sale waits its turn instead of failing with "database is locked".
TEST_F(CheckoutTest, CounterSalesWaitForAnotherCopySavingAtOnce)
{
    // Both connections open the same database file. The number of counter sales can be set through
    // an environment variable and is 150 otherwise.
    const QString path = dir.file(QStringLiteral("test.db"));
    const int sales = qEnvironmentVariableIsSet("KESTRUNE_COUNTER_SALES") ? qEnvironmentVariableIntValue("KESTRUNE_COUNTER_SALES")
                                                                          : 150;
    std::atomic<bool> selling = true;
    std::atomic<int> otherSaves = 0;
    QStringList otherErrors;
    // The other thread opens its own connection and, until selling is cleared, saves one sale and
    // one payment each round. It collects errors in a list instead of throwing, so they can be
    // checked after the join.
    QThread* other = QThread::create([&] {
        try {
            auto db2 = Db::open(path);
            Repo repo2(*db2);
            while (selling) {
                Doc bill = repo2.newDoc(bizId, DocType::sale);
                bill.number.clear();
                bill.partyId = customerId;
                bill.lines.append(DocLine{.itemId = fitting.id, .name = QStringLiteral("Fitting"), .qty = 1, .rate = 100});
                repo2.saveDoc(bill);
                Payment p{.businessId = bizId, .direction = QStringLiteral("in"), .partyId = customerId, .amount = 1};
                repo2.recordPayment(p);
                ++otherSaves;
            }
        } catch (const DbError& e) {
            otherErrors << e.message() + QStringLiteral(" (%1)").arg(e.code());
        } catch (const std::exception& e) {
            otherErrors << QString::fromUtf8(e.what());
        }
    });
    other->start();
    QStringList errors;
    for (int i = 0; i < sales; ++i) {
        ctl->add(fitting);
        try {
            (void)ctl->save(ctl->cart());
        } catch (const DbError& e) {
            errors << e.message() + QStringLiteral(" (%1)").arg(e.code());
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        // Replacing the sold cart in place starts every round with an empty current cart at index
        // 0.
        ctl->closeCart(0, true);
    }
    // The other thread is stopped only after every counter sale, and it is waited for before
    // otherErrors and otherSaves, which it writes, are read.
    selling = false;
    other->wait();
    delete other;

    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(otherErrors, QStringList());
    // Shows that the other copy did save at least once during the run.
    EXPECT_GT(otherSaves.load(), 0);
    // Only counter sales carry source pos, so the other copy's documents are not counted here.
    EXPECT_EQ(rows("documents", QStringLiteral("json_extract(extra, '$.source') = 'pos'")), sales);
}

} // namespace

// A price with tax included is what the counter charges: 2 × ₹100 including 18 % less ₹25 is ₹175.00
// on the line and the bill, with no round-off to bring it there, whether the business rounds off or not.
TEST_F(PosTest, ATaxInclusivePriceIsWhatTheCounterCharges)
{
    const Item lamp = stocked(Item{.name = QStringLiteral("Lamp"), .unit = QStringLiteral("PCS"), .salePrice = 100,
                                   .taxRate = 18, .priceInclTax = true},
                              10);
    for (const bool roundOff : {true, false}) {
        SCOPED_TRACE(roundOff ? "round-off on" : "round-off off");
        setSettings(settingsOf({{"round_off", roundOff}}));
        ctl->add(lamp);
        // The second add merges into one line of 2.
        ctl->add(lamp);
        ctl->cart().lines[0].discAmt = 25;
        const Doc preview = ctl->preview();
        ASSERT_EQ(preview.lines.size(), 1);
        EXPECT_EQ(preview.lines[0].total, 175);
        // The test expects the line's tax to split evenly between CGST and SGST.
        EXPECT_EQ(preview.lines[0].cgst, preview.lines[0].sgst);
        EXPECT_EQ(preview.roundOff, 0);
        EXPECT_EQ(preview.total, 175);
        const Doc saved = ctl->save(ctl->cart());
        EXPECT_EQ(saved.lines[0].total, 175);
        EXPECT_EQ(saved.total, 175);
        // Empties the counter so the second pass starts again from a new line.
        ctl->clearCarts();
    }
}
