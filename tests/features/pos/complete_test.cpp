/*
 * Drives SaleCompleter::complete against a recording CompletionHost and checks each way a sale
 * stops or goes through: an empty cart, credit with no customer, a walk-in to save, stock summed
 * across lines, change, an overpaid split, a credit limit, serial counts, tab handling, a failed
 * save and loyalty points spent meanwhile. FakeCounter::host wires every host callback to a field
 * or list, so a test reads what was toasted, asked or shown. A question keeps its answer callback,
 * and calling it lets the paused completion continue. Sales are counted from the documents table,
 * so a refused completion leaves that count unchanged.
 */
#include "posfixture.h"

#include "features/pos/pos_complete.h"

#include <QStringList>

#include <functional>

using pos::AddResult;
using pos::SaleCompleter;

namespace {

// A counter screen stand-in that records what the completion asks of it and answers questions when told.
struct FakeCounter {
    // Tests compare the whole list, so any extra toast fails them as well as a wrong one.
    QStringList toasts;                // "!" in front of error toasts
    // A confirm request held until the test calls answer; until then the completion does not save,
    // as the credit-limit test shows by finding done still empty.
    struct Question {
        QString title, message, button;
        std::function<void(bool)> answer;
    };
    QList<Question> questions;
    // Line indexes the completion asked the host to open in the line editor, such as 1 for the
    // phone line in the serial test.
    QList<int> edited;
    // How many times the customer picker was asked for.
    int picks = 0;
    // Each savingChanged value in order; a finished save and a failed one both record true then
    // false.
    QList<bool> savingSteps;
    int cleared = 0;
    int popupsClosed = 0;
    int focused = 0;
    // Set by showDone; empty means the sale never reached the done screen.
    std::optional<Doc> done;
    // Starts at -1 so a reported change of 0 is told apart from showDone never being called.
    double change = -1;
    // Handed over with showDone; calling it acts as closing the done screen, after which the
    // completion asks for search focus.
    std::function<void()> closeDone;
    // Returned by the host's shown callback; no test here changes it.
    bool shown = true;

    // Each lambda captures this, so the host must not outlive this object; CompleteTest declares
    // counter before completer, so counter is built first and destroyed last.
    pos::CompletionHost host()
    {
        pos::CompletionHost h;
        h.shown = [this] { return shown; };
        h.toast = [this](const QString& m, bool error) { toasts << (error ? QStringLiteral("!") : QString()) + m; };
        h.confirm = [this](const QString& t, const QString& m, const QString& b, std::function<void(bool)> a) {
            questions.append({t, m, b, std::move(a)});
        };
        h.editLine = [this](int line) { edited << line; };
        h.pickParty = [this] { ++picks; };
        h.savingChanged = [this](bool on) { savingSteps << on; };
        h.clearSearch = [this] { ++cleared; };
        h.closePopups = [this] { ++popupsClosed; };
        h.showDone = [this](const Doc& d, double c, std::function<void()> closed) {
            done = d;
            change = c;
            closeDone = std::move(closed);
        };
        h.focusSearch = [this] { ++focused; };
        return h;
    }
};

class CompleteTest : public PosTest {
protected:
    // Round-off is off, so a bill total equals the item prices used in the checks, such as 432.10
    // giving exactly 67.90 change from 500.
    CompleteTest() : completer(*ctl, counter.host()) { setSettings(settingsOf({{"round_off", false}})); }

    // A product without tax at the price, with the stock.
    Item product(const QString& name, double price, double stock = 100)
    {
        // Zero tax keeps each bill total equal to price times quantity.
        return stocked(Item{.name = name, .salePrice = price, .taxRate = 0}, stock);
    }
    // Soft-deleted documents are not counted.
    int sales() { return countOf(QStringLiteral("SELECT COUNT(*) FROM documents WHERE deleted_at IS NULL")); }

    FakeCounter counter;
    SaleCompleter completer;
};

TEST_F(CompleteTest, AnEmptyCartAsksForItems)
{
    // With no lines the completion stops at a plain, non-error toast and saves nothing.
    completer.complete();
    EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("Add items first")});
    EXPECT_EQ(sales(), 0);
}

TEST_F(CompleteTest, CreditWithoutAnyCustomerOpensThePicker)
{
    ctl->add(product(QStringLiteral("Tea"), 0.01));
    ctl->setMode(QStringLiteral("credit"));
    completer.complete();
    // Even a credit part of one paisa needs a customer.
    EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("!Pick a customer for a credit sale")});
    EXPECT_EQ(counter.picks, 1);
    EXPECT_TRUE(counter.questions.isEmpty());
    EXPECT_EQ(sales(), 0);
    // No savingChanged call means the customer check stops the completion before any save begins.
    EXPECT_TRUE(counter.savingSteps.isEmpty());
}

TEST_F(CompleteTest, AWalkInPhoneBecomesTheCreditCustomer)
{
    ctl->add(product(QStringLiteral("Tea"), 250));
    // A blank name and a padded phone; the question, the party name and the party phone all use
    // the trimmed phone.
    ctl->setParty(std::nullopt, QStringLiteral("  "), QStringLiteral(" 9845012345 "));
    ctl->setMode(QStringLiteral("upi"));
    // The split starts at the bill total of 250, so the first split at 100 leaves 150 unpaid.
    ctl->startSplit(250);
    ctl->cart().splits[0].amount = 100;   // 150 stays on credit
    completer.complete();

    ASSERT_EQ(counter.questions.size(), 1);
    EXPECT_EQ(counter.questions[0].title, QStringLiteral("Save as customer?"));
    EXPECT_EQ(counter.questions[0].message, QStringLiteral("Credit needs a customer account. 9845012345"));
    EXPECT_EQ(counter.questions[0].button, QStringLiteral("Save"));
    // Answering yes stores the party and goes on to the save in the same call, so done is set
    // right after.
    counter.questions[0].answer(true);

    ASSERT_TRUE(counter.done.has_value());
    ASSERT_TRUE(counter.done->partyId.has_value());
    const Party made = partyOf(*counter.done->partyId);
    // With a blank walk-in name the phone also becomes the new party's name.
    EXPECT_EQ(made.name, QStringLiteral("9845012345"));
    EXPECT_EQ(made.phone, QStringLiteral("9845012345"));
    EXPECT_EQ(made.type, QStringLiteral("customer"));
    EXPECT_EQ(made.stateCode, biz.stateCode);
    EXPECT_NEAR(counter.done->paid, 100, 0.001);
    // Only the unpaid 150 lands on the party balance, while paid records the 100 split.
    EXPECT_NEAR(made.balance, 150, 0.001);
}

TEST_F(CompleteTest, RefusingToSaveTheWalkInStopsWithNothingStored)
{
    ctl->add(product(QStringLiteral("Tea"), 250));
    // A walk-in name with no phone, so the question shows the name.
    ctl->setParty(std::nullopt, QStringLiteral("Ravi"), std::nullopt);
    ctl->cart().mode = QStringLiteral("credit");
    completer.complete();
    ASSERT_EQ(counter.questions.size(), 1);
    EXPECT_EQ(counter.questions[0].message, QStringLiteral("Credit needs a customer account. Ravi"));
    counter.questions[0].answer(false);
    EXPECT_EQ(sales(), 0);
    // No party named Ravi proves the walk-in is stored only on a yes.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM parties WHERE name = 'Ravi'")), 0);
    EXPECT_FALSE(counter.done.has_value());
}

TEST_F(CompleteTest, StockCountsEveryLineOfTheSameItemAndBatch)
{
    // Negative stock is refused and batches are on, so the check compares the summed quantity with
    // the stock of the item or batch.
    setSettings(settingsOf({{"allow_negative_stock", false}, {"enable_batch", true}}));
    const Item loose = product(QStringLiteral("Sugar"), 40, 5);
    const Item syrup = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 90, .taxRate = 0, .trackBatch = true});
    // Batch B1 holds 5 units of the batch-tracked syrup.
    addBatch(syrup.id, QStringLiteral("B1"), QStringLiteral("2099-01-01"), 5);

    struct Case {
        const char* name;
        Item item;
        double first, second;
        bool refused;
    };
    // 3 + 3 exceeds the 5 in stock for both kinds of item, while 3 + 2 uses it exactly, so a sum
    // equal to stock passes.
    for (const Case& c : {Case{"no batch, 3 + 3 of 5", loose, 3, 3, true}, Case{"batch, 3 + 3 of 5", syrup, 3, 3, true},
                          Case{"batch, 3 + 2 of 5", syrup, 3, 2, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts on a fresh cart with cleared records, so an earlier toast or done
        // screen cannot leak into its checks.
        ctl->closeCart(0);
        counter.toasts.clear();
        counter.done.reset();
        ASSERT_EQ(ctl->add(itemOf(c.item.id)), AddResult::added);
        ASSERT_EQ(ctl->setQty(0, c.first), AddResult::added);
        // A second line of the same item and batch, as a resumed bill may hold; each line alone fits.
        pos::CartLine again = ctl->cart().lines[0];
        again.qty = c.second;
        ctl->cart().lines.append(again);
        completer.complete();
        if (c.refused) {
            // The refusal names the item and stops before the done screen.
            EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("!") + c.item.name + QStringLiteral(": not enough stock")});
            EXPECT_FALSE(counter.done.has_value());
        } else {
            EXPECT_TRUE(counter.toasts.isEmpty());
            EXPECT_TRUE(counter.done.has_value());
        }
    }
}

TEST_F(CompleteTest, ChangeIsWhatWasReceivedBeyondTheCashPart)
{
    // 500 received against 432.10 gives 67.90 change, while paid records the 432.10 bill, not the
    // 500.
    ctl->add(product(QStringLiteral("Groceries"), 432.10));
    ctl->cart().cashReceived = 500;
    completer.complete();
    ASSERT_TRUE(counter.done.has_value());
    EXPECT_NEAR(counter.change, 67.90, 0.0001);
    EXPECT_NEAR(counter.done->paid, 432.10, 0.0001);

    // Cash, fully paid clears what was typed as received: no change.
    ctl->add(product(QStringLiteral("Rice"), 432.10));
    ctl->cart().cashReceived = 500;
    completer.complete(true);
    EXPECT_NEAR(counter.change, 0, 0.0001);

    // changeToGive takes the cash due and the amount received: equal amounts give 0, and 500
    // received against 0 due also gives 0.
    EXPECT_EQ(pos::changeToGive(432.10, 432.10), 0);
    EXPECT_EQ(pos::changeToGive(0, 500), 0);
}

TEST_F(CompleteTest, CashFullPaidIgnoresAnOverpaidSplit)
{
    ctl->add(product(QStringLiteral("Tea"), 300));
    ctl->startSplit(300);
    // The first split already holds the full 300, so this second one makes the payments overshoot.
    ctl->cart().splits[1].amount = 200;   // 500 against 300
    // A plain complete refuses the overpaid split with an error toast and saves nothing.
    completer.complete();
    EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("!Payments are more than the bill. Fix the split amounts.")});
    EXPECT_FALSE(counter.done.has_value());

    // complete(true) disregards the splits and records exactly the bill total as paid.
    completer.complete(true);
    ASSERT_TRUE(counter.done.has_value());
    EXPECT_NEAR(counter.done->paid, 300, 0.001);
}

TEST_F(CompleteTest, CreditLimitAsksOnlyWhenCrossed)
{
    Party p = partyOf(customerId);
    p.creditLimit = 1000;
    // A limit of 1000 with 900 already due leaves 100 of room.
    p.openingBalance = 900;
    repo.saveParty(p);
    struct Case {
        double price;
        bool asks;
    };
    // 100.00 brings the due to exactly 1000 and passes; 100.01 makes 1000.01 and asks, so only a
    // due above the limit asks.
    for (const Case c : {Case{100.00, false}, Case{100.01, true}}) {
        SCOPED_TRACE(c.price);
        counter.questions.clear();
        counter.done.reset();
        ctl->add(product(QStringLiteral("Item %1").arg(c.price), c.price));
        ctl->setParty(partyOf(customerId));
        ctl->setMode(QStringLiteral("credit"));
        completer.complete();
        if (c.asks) {
            ASSERT_EQ(counter.questions.size(), 1);
            EXPECT_EQ(counter.questions[0].title, QStringLiteral("Credit limit crossed"));
            EXPECT_EQ(counter.questions[0].message,
                      QStringLiteral("Asha Stores: limit ₹1,000.00, due after this bill ₹1,000.01"));
            EXPECT_EQ(counter.questions[0].button, QStringLiteral("Continue"));
            EXPECT_FALSE(counter.done.has_value());
            // Continue resumes the save, so both cases end at the done screen.
            counter.questions[0].answer(true);
        } else {
            EXPECT_TRUE(counter.questions.isEmpty());
        }
        EXPECT_TRUE(counter.done.has_value());
        // Back to where the limit is not reached for the next case.
        db->exec(QStringLiteral("DELETE FROM documents"));
        db->exec(QStringLiteral("DELETE FROM document_lines"));
    }
}

TEST_F(CompleteTest, SerialNumbersMustMatchTheRoundedQuantity)
{
    setSettings(settingsOf({{"enable_serial", true}}));
    // The phone does not track stock, so only its serial count can stop the sale.
    const Item phone = stocked(Item{.name = QStringLiteral("Phone"), .salePrice = 9000, .taxRate = 0, .trackStock = false,
                                    .trackSerial = true});
    ctl->add(product(QStringLiteral("Cover"), 100));
    ctl->add(phone, {QStringLiteral("A1"), QStringLiteral("A2")});
    // Two serials were chosen for it, against a quantity of 2.5.
    ctl->cart().lines[1].qty = 2.5;   // needs three serial numbers
    completer.complete();
    EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("!Phone: choose serial numbers")});
    EXPECT_EQ(counter.edited, QList<int>{1});
    EXPECT_EQ(sales(), 0);
}

TEST_F(CompleteTest, ASavedSaleFreesItsTabOnly)
{
    ctl->add(product(QStringLiteral("Tea"), 50));
    ctl->newCart();
    ctl->add(product(QStringLiteral("Coffee"), 80));
    ctl->newCart();
    ctl->add(product(QStringLiteral("Milk"), 30));
    // Three tabs with one item each; switchTo(1) makes the Coffee tab current, and that one is
    // completed.
    ctl->switchTo(1);
    completer.complete();

    ASSERT_TRUE(counter.done.has_value());
    EXPECT_EQ(counter.done->extra.value(QStringLiteral("source")).toString(), QStringLiteral("pos"));
    EXPECT_EQ(counter.savingSteps, (QList<bool>{true, false}));
    EXPECT_EQ(counter.cleared, 1);
    EXPECT_EQ(counter.popupsClosed, 1);
    // The saved tab is replaced in place by a new empty one labelled Bill 4, so the count stays 3
    // and the other tabs keep their lines.
    ASSERT_EQ(ctl->count(), 3);
    EXPECT_EQ(ctl->current(), 1);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 4"));
    EXPECT_TRUE(ctl->cart().isEmpty());
    EXPECT_EQ(ctl->cartAt(0).lines.size(), 1);
    EXPECT_EQ(ctl->cartAt(2).lines.size(), 1);

    // Closing the done screen puts the keyboard back on search.
    counter.closeDone();
    EXPECT_EQ(counter.focused, 1);
}

TEST_F(CompleteTest, AFailedSaveKeepsTheCartAndSaysWhy)
{
    ctl->add(product(QStringLiteral("Tea"), 50));
    // The trigger aborts each insert into documents with the given message, so the save fails
    // partway.
    db->exec(QStringLiteral("CREATE TRIGGER no_sales BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    completer.complete();
    ASSERT_EQ(counter.toasts.size(), 1);
    EXPECT_TRUE(counter.toasts[0].startsWith(QStringLiteral("!Could not save: "))) << counter.toasts[0].toStdString();
    EXPECT_TRUE(counter.toasts[0].contains(QStringLiteral("disk is full")));
    // Saving is switched back off after the failure, and the cart keeps its line for another try.
    EXPECT_EQ(counter.savingSteps, (QList<bool>{true, false}));
    EXPECT_FALSE(completer.saving());
    EXPECT_EQ(ctl->cart().lines.size(), 1);
    EXPECT_FALSE(counter.done.has_value());
}

// The customer holds 420 points; a first bill of 320 uses them while a second bill of 520 stands at
// 100 on the counter. Completing the second one must not book 420 against the 100 taken.
TEST_F(CompleteTest, PointsUsedMeanwhileShowTheNewTotalInsteadOfSaving)
{
    const QString customer = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Kiran")});
    givePoints(customer, 420);
    struct Case {
        const char* name;
        std::function<void()> pay;   // how the cashier took the 100 shown
        double change;               // shown with the new total
        double paid;                 // once completed again
    };
    // Cash: 500 received against the new 420 gives 80 change and paid 420; split: the single 100
    // cash split stays as paid 100 with no change.
    const std::vector<Case> cases = {
        {"cash with 500 received", [this] { ctl->cart().cashReceived = 500; }, 80, 420},
        {"split, cash 100", [this] {
             ctl->startSplit(100);
             ctl->cart().splits[0].amount = 100;
         }, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tops the points back up to 420, so each case starts from the same balance.
        givePoints(customer, 420 - partyOf(customer).loyaltyPoints);
        ctl->setParty(partyOf(customer));
        ctl->add(product(QStringLiteral("Lamp"), 320));
        ctl->cart().redeem = true;
        ctl->newCart();
        ctl->setParty(partyOf(customer));
        // Both carts redeem the same 420 points, so the second shows 520 - 420 = 100.
        ctl->add(product(QStringLiteral("Fan"), 520));
        ctl->cart().redeem = true;
        ASSERT_DOUBLE_EQ(ctl->preview().total, 100);
        c.pay();
        // The Lamp cart is completed first; its 320 is wholly covered by points, leaving a total
        // of 0 and 100 points.
        ctl->switchTo(ctl->count() - 2);
        completer.complete();
        ASSERT_TRUE(counter.done.has_value());
        EXPECT_DOUBLE_EQ(counter.done->total, 0);

        ctl->switchTo(ctl->count() - 1);
        const int before = sales();
        counter.done.reset();
        counter.toasts.clear();
        completer.complete();
        // The completion works the points out again, finds the total has moved from 100 to 420,
        // tells the cashier and saves nothing.
        EXPECT_EQ(counter.toasts, QStringList{QStringLiteral("!Points changed: the bill is now ₹420.00")});
        EXPECT_FALSE(counter.done.has_value());
        EXPECT_EQ(sales(), before);
        EXPECT_FALSE(completer.saving());
        // The bill now shows what completing it will save, and the change on it.
        const Doc preview = ctl->preview();
        // Only 100 points remain, so the bill is 520 - 100 = 420.
        EXPECT_DOUBLE_EQ(preview.total, 420);
        EXPECT_DOUBLE_EQ(preview.loyaltyRedeemed, 100);
        EXPECT_DOUBLE_EQ(pos::changeToGive(ctl->cashDue(ctl->cart(), preview.total), ctl->cart().cashReceived), c.change);

        counter.toasts.clear();
        // Completing again accepts the new total and saves the sale.
        completer.complete();
        ASSERT_TRUE(counter.done.has_value());
        EXPECT_DOUBLE_EQ(counter.done->total, 420);
        EXPECT_DOUBLE_EQ(counter.done->paid, c.paid);
        EXPECT_EQ(sales(), before + 1);
        counter.done.reset();
    }
}

} // namespace
