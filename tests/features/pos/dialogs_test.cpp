/*
 * Tests the sale screen's small dialogs and the draft objects behind them: SerialChoice with typed
 * and ticked serials and the serial picker overlay, LineDraft with applyLine for a cart line's
 * rate, discount, quantity, batch and serials, BillDiscountDraft with its dialog, and
 * CustomerDraft with the quick-customer dialog. Draft tests build a draft from the controller's
 * cart and apply it back directly. Dialog tests open an overlay, find its widgets by object name,
 * type or click, then settle the event loop before reading the cart or the callback's answer.
 */
#include "posfixture.h"

#include "core/calc.h"
#include "features/pos/pos_dialogs.h"
#include "ui/controls/appfield.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using pos::SerialChoice;

namespace {

// Runs pending events twice, letting work posted during the first round also finish before a test
// reads widgets.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// ---- serial choice -------------------------------------------------------------------------------

TEST(SerialChoice, SubmittingTypedSerials)
{
    // Matching is exact after trimming: " A1 " adds A1 and clears the note, while "a1" does not
    // match A1 and is added as off the stock list; an already chosen serial is unchanged and a
    // blank entry is ignored, and both leave the note as it was.
    struct Case {
        const char* typed;
        SerialChoice::Submit result;
        QStringList chosen;
        const char* note;
    };
    // The stock holds A1, A2, B7; another line holds B7; "A2" is chosen already with a note standing.
    const Case cases[] = {
        {" A1 ", SerialChoice::Submit::added, {"A2", "A1"}, ""},
        {"B7", SerialChoice::Submit::refused, {"A2"}, "Already in this bill"},
        {"Z9", SerialChoice::Submit::added, {"A2", "Z9"}, "Not in stock list, added anyway"},
        {"A2", SerialChoice::Submit::unchanged, {"A2"}, "earlier"},
        {"   ", SerialChoice::Submit::ignored, {"A2"}, "earlier"},
        {"a1", SerialChoice::Submit::added, {"A2", "a1"}, "Not in stock list, added anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SerialChoice choice({"A1", "A2", "B7"}, {"B7"}, {"A2"});
        // Submitting X-earlier and then unticking it leaves a note standing while the chosen list
        // goes back to A2 alone.
        choice.submit(QStringLiteral("X-earlier"));
        choice.toggle(QStringLiteral("X-earlier"), false);
        const QString before = choice.note();
        EXPECT_EQ(choice.submit(QString::fromLatin1(c.typed)), c.result);
        EXPECT_EQ(choice.chosen(), c.chosen);
        // A case note of "earlier" means the note must still be the one set before this submit.
        EXPECT_EQ(choice.note(), QString::fromLatin1(c.note) == u"earlier" ? before : QString::fromLatin1(c.note));
    }
}

TEST(SerialChoice, RowsKeepChosenFirstAndStockInOrder)
{
    // B7 is on another line, so stock() leaves it out; A3 starts chosen.
    SerialChoice choice({"A1", "A2", "A3", "B7"}, {"B7"}, {"A3"});
    EXPECT_EQ(choice.stock(), (QStringList{"A1", "A2", "A3"}));
    // Rows list the chosen serials first, then the rest in stock order.
    EXPECT_EQ(choice.rows(), (QStringList{"A3", "A1", "A2"}));
    EXPECT_TRUE(choice.canFinish());
    choice.toggle(QStringLiteral("A2"), true);
    // A newly ticked serial goes after the ones chosen before it.
    EXPECT_EQ(choice.rows(), (QStringList{"A3", "A2", "A1"}));
    choice.toggle(QStringLiteral("A3"), false);
    // Unticked A3 goes back to its stock place after A1.
    EXPECT_EQ(choice.rows(), (QStringList{"A2", "A1", "A3"}));
    choice.submit(QStringLiteral("Q1"));
    choice.toggle(QStringLiteral("Q1"), false);
    // A typed serial that is not in stock leaves the rows once unticked.
    EXPECT_FALSE(choice.rows().contains(QStringLiteral("Q1")));
    choice.toggle(QStringLiteral("A2"), false);
    // With nothing chosen the choice cannot finish.
    EXPECT_FALSE(choice.canFinish());
}

class SerialPicker : public PosUiTest {};

TEST_F(SerialPicker, TypedSerialsAndTheDoneButton)
{
    Item phone = plainItem(QStringLiteral("Phone"), 9000);
    addSerials(phone.id, {"A1", "A2", "B7"});
    // The outer optional tells whether the callback ran; an empty inner one means the picker was
    // cancelled.
    std::optional<std::optional<QStringList>> answer;
    pos::pickSerials(window.get(), repo, phone, {"B7"}, [&](std::optional<QStringList> a) { answer = a; });
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    auto* done = child<QPushButton>(o, "serial_done");
    auto* field = child<AppField>(o, "serial_field");
    EXPECT_FALSE(done->isEnabled());
    // Only A1 and A2 get rows, since B7 is used by another line.
    EXPECT_EQ(o->findChildren<QCheckBox*>(QStringLiteral("serial_row")).size(), 2);

    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("B7"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(child<QLabel>(o, "serial_note")->text(), QStringLiteral("Already in this bill"));
    // The field is emptied even after a refused serial.
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(done->isEnabled());

    QTest::keyClicks(field->lineEdit(), QStringLiteral(" A2 "));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settle();
    // The note hides once a serial is accepted.
    EXPECT_TRUE(child<QLabel>(o, "serial_note")->isHidden());
    EXPECT_TRUE(done->isEnabled());
    const QList<QCheckBox*> rows = o->findChildren<QCheckBox*>(QStringLiteral("serial_row"));
    ASSERT_EQ(rows.size(), 2);
    QCheckBox* first = nullptr;
    for (QCheckBox* b : rows)
        if (b->text() == u"A2")
            first = b;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    // Focus stays in the typing field, ready for the next serial.
    EXPECT_EQ(field->lineEdit()->window()->focusWidget(), field->lineEdit());

    done->click();
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional<QStringList>(QStringList{"A2"}));
}

TEST_F(SerialPicker, EmptyStockAndCancel)
{
    Item phone = plainItem(QStringLiteral("Phone"), 9000);
    std::optional<std::optional<QStringList>> answer;
    pos::pickSerials(window.get(), repo, phone, {}, [&](std::optional<QStringList> a) { answer = a; });
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    // With no serials in stock an empty-state label is shown and Done stays off.
    EXPECT_NE(o->findChild<QLabel*>(QStringLiteral("serial_empty")), nullptr);
    EXPECT_FALSE(child<QPushButton>(o, "serial_done")->isEnabled());
    child<QPushButton>(o, "dialog_cancel")->click();
    settle();
    ASSERT_TRUE(answer.has_value());
    // Cancel calls back with an empty optional.
    EXPECT_FALSE(answer->has_value());
}

TEST_F(SerialPicker, InitialSerialsAreTickedAndDoneIsEnabled)
{
    Item phone = plainItem(QStringLiteral("Phone"), 9000);
    addSerials(phone.id, {"A1", "A2", "A3"});
    // Initial serials A3 and A1 start ticked, so the count reads 2 and Done is enabled at once.
    pos::pickSerials(window.get(), repo, phone, {}, {}, {"A3", "A1"});
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(child<QPushButton>(o, "serial_done")->isEnabled());
    EXPECT_TRUE(child<QLabel>(o, "serial_count")->text().contains(QStringLiteral("<b>2</b>")));
}

// Ticking a serial by Space redraws the list with the chosen ones first; the keyboard stays on that serial.
TEST_F(SerialPicker, TickingBySpaceKeepsTheKeyboardOnTheSerial)
{
    Item phone = plainItem(QStringLiteral("Phone"), 9000);
    addSerials(phone.id, {"A1", "A2", "A3"});
    pos::pickSerials(window.get(), repo, phone, {}, {});
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    // Rows are looked up afresh each time, because ticking redraws the list.
    const auto rowOf = [&](const QString& serial) -> QCheckBox* {
        for (QCheckBox* b : o->findChildren<QCheckBox*>(QStringLiteral("serial_row")))
            if (b->text() == serial)
                return b;
        return nullptr;
    };
    QCheckBox* a2 = rowOf(QStringLiteral("A2"));
    ASSERT_NE(a2, nullptr);
    a2->setFocus();
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        QWidget* before = o->window()->focusWidget();
        ASSERT_NE(before, nullptr);
        QTest::keyClick(before, Qt::Key_Space);
        settle();
        auto* box = qobject_cast<QCheckBox*>(o->window()->focusWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("A2"));
        EXPECT_EQ(box->isChecked(), ticked);
        // The focused box must be the current A2 row, not one left over from before the redraw.
        EXPECT_EQ(box, rowOf(QStringLiteral("A2")));
    }
}

// ---- line editor ---------------------------------------------------------------------------------

class LineEditor : public PosUiTest {};

TEST_F(LineEditor, StartValuesOfTheDiscount)
{
    struct Case {
        double pct, amt;
        bool percent;
        const char* text;
    };
    // An amount alone opens in amount mode; a percent alone, or no discount, opens in percent
    // mode, with no text for zero.
    const Case cases[] = {{0, 25, false, "25"}, {10, 0, true, "10"}, {0, 0, true, ""}};
    ctl->add(plainItem(QStringLiteral("Tea"), 100));
    for (const Case& c : cases) {
        pos::CartLine& line = ctl->cart().lines[0];
        line.discPct = c.pct;
        line.discAmt = c.amt;
        const pos::LineDraft d = pos::LineDraft::of(*ctl, line);
        EXPECT_EQ(d.percent, c.percent);
        EXPECT_EQ(d.disc, QString::fromLatin1(c.text));
        EXPECT_EQ(d.qty, QStringLiteral("1"));
        EXPECT_EQ(d.rate, QStringLiteral("100"));
    }
}

TEST_F(LineEditor, ApplyingRateDiscountAndQuantity)
{
    struct Case {
        const char* rate;
        const char* disc;
        bool percent;
        const char* qty;
        bool edited;
        double wantRate, wantPct, wantAmt, wantQty; // wantQty 0: the line is gone
    };
    // A rate within a tiny margin of the old one counts as untouched; a percent above 100 is
    // capped at 100; "1,000" reads as 1000 and quantity keeps three decimals, so 1.2346 becomes
    // 1.235; an empty or zero quantity removes the line; an unreadable rate becomes 0 and counts
    // as edited.
    const Case cases[] = {
        {"100.00005", "", true, "2", false, 100, 0, 0, 2},
        {"100.5", "", true, "2", true, 100.5, 0, 0, 2},
        {"100", "120", true, "1", false, 100, 100, 0, 1},
        {"100", "30", false, "1", false, 100, 0, 30, 1},
        {"1,000", "", true, "1.2346", true, 1000, 0, 0, 1.235},
        {"100", "", true, "", false, 0, 0, 0, 0},
        {"100", "", true, "0", false, 0, 0, 0, 0},
        {"abc", "", true, "1", true, 0, 0, 0, 1},
    };
    const Item tea = plainItem(QStringLiteral("Tea"), 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " / " + c.qty);
        // Each case starts on a fresh cart with one Tea line at 100.
        ctl->closeCart(0);
        ctl->add(tea);
        pos::LineDraft d = pos::LineDraft::of(*ctl, ctl->cart().lines[0]);
        d.rate = QString::fromLatin1(c.rate);
        d.disc = QString::fromLatin1(c.disc);
        d.percent = c.percent;
        d.qty = QString::fromLatin1(c.qty);
        pos::applyLine(*ctl, 0, d);
        if (c.wantQty == 0) {
            EXPECT_TRUE(ctl->cart().lines.isEmpty());
            continue;
        }
        ASSERT_EQ(ctl->cart().lines.size(), 1);
        const pos::CartLine& l = ctl->cart().lines[0];
        EXPECT_EQ(l.rateEdited, c.edited);
        EXPECT_DOUBLE_EQ(l.rate, c.wantRate);
        EXPECT_DOUBLE_EQ(l.discPct, c.wantPct);
        EXPECT_DOUBLE_EQ(l.discAmt, c.wantAmt);
        EXPECT_DOUBLE_EQ(l.qty, c.wantQty);
    }
}

TEST_F(LineEditor, SerialsSetTheQuantityAndNoneRemovesTheLine)
{
    setSettings(settingsOf({{"enable_serial", true}}));
    Item phone = stocked(Item{.name = QStringLiteral("Phone"), .salePrice = 9000, .trackStock = false, .trackSerial = true});
    ctl->add(phone, {QStringLiteral("A1")});
    pos::LineDraft d = pos::LineDraft::of(*ctl, ctl->cart().lines[0]);
    ASSERT_TRUE(d.serialTracking);
    // On a serial-tracked line the quantity follows the serial count, so the typed 7 becomes 3.
    d.qty = QStringLiteral("7");
    d.serials = {"A1", "A2", "A3"};
    pos::applyLine(*ctl, 0, d);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 3);
    EXPECT_EQ(ctl->cart().lines[0].serials, d.serials);
    d.serials.clear();
    // An empty serial list removes the line.
    pos::applyLine(*ctl, 0, d);
    EXPECT_TRUE(ctl->cart().lines.isEmpty());
}

TEST_F(LineEditor, BatchChangeRepricesUnlessTheRateWasTyped)
{
    setSettings(settingsOf({{"enable_batch", true}}));
    Item med = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 80, .taxRate = 0, .trackBatch = true});
    const QString b1 = addBatch(med.id, QStringLiteral("B1"), QStringLiteral("2030-01-01"), 5, 80);
    // Two batches of the same syrup, priced 80 and 95.
    const QString b2 = addBatch(med.id, QStringLiteral("B2"), QStringLiteral("2031-01-01"), 5, 95);
    ctl->add(itemOf(med.id));
    ASSERT_EQ(ctl->cart().lines[0].batch->id, b1);
    // Untyped, moving to B2 takes its price of 95; typed, the 70 entered is kept.
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        // Each round starts again from B1 at 80 with the rate not edited.
        for (const Batch& b : repo.batches(med.id))
            if (b.id == b1)
                ctl->cart().lines[0].batch = b;
        ctl->cart().lines[0].rate = 80;
        ctl->cart().lines[0].rateEdited = false;
        pos::LineDraft d = pos::LineDraft::of(*ctl, ctl->cart().lines[0]);
        ASSERT_EQ(d.batches.size(), 2);
        d.batch = d.batches[1];
        if (typed)
            d.rate = QStringLiteral("70");
        pos::applyLine(*ctl, 0, d);
        EXPECT_EQ(ctl->cart().lines[0].batch->id, b2);
        EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, typed ? 70 : 95);
    }
}

TEST_F(LineEditor, ABatchThatRanOutIsListedFirst)
{
    setSettings(settingsOf({{"enable_batch", true}}));
    Item med = stocked(Item{.name = QStringLiteral("Syrup"), .salePrice = 80, .trackBatch = true});
    addBatch(med.id, QStringLiteral("B1"), QStringLiteral("2030-01-01"), 5);
    // B0 has no stock left and an expiry in the past.
    const QString gone = addBatch(med.id, QStringLiteral("B0"), QStringLiteral("2020-01-01"), 0);
    ctl->add(itemOf(med.id));
    pos::CartLine& line = ctl->cart().lines[0];
    for (const Batch& b : repo.batches(med.id))
        if (b.id == gone)
            line.batch = b;
    const pos::LineDraft d = pos::LineDraft::of(*ctl, line);
    ASSERT_EQ(d.batches.size(), 2);
    // The line's own batch is still offered, first, though it ran out, and is marked expired.
    EXPECT_EQ(d.batches[0].id, gone);
    EXPECT_TRUE(pos::LineDraft::batchText(d.batches[0]).endsWith(QStringLiteral(" · Expired")));
    EXPECT_EQ(pos::LineDraft::batchText(d.batches[1]), QStringLiteral("B1 · Stock 5 · Exp 01/01/2030"));
}

TEST_F(LineEditor, DialogAppliesRemovesAndRefusesMinusSigns)
{
    ctl->add(plainItem(QStringLiteral("Tea"), 100));
    pos::editLine(window.get(), *ctl, 0);
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    auto* rate = child<AppField>(o, "line_rate");
    auto* disc = child<AppField>(o, "line_disc");
    rate->lineEdit()->clear();
    // The fields drop a typed minus sign, keeping only the number.
    QTest::keyClicks(rate->lineEdit(), QStringLiteral("-100.5"));
    EXPECT_EQ(rate->text(), QStringLiteral("100.5"));
    QTest::keyClicks(disc->lineEdit(), QStringLiteral("-5"));
    EXPECT_EQ(disc->text(), QStringLiteral("5"));
    child<QPushButton>(o, "line_apply")->click();
    settle();
    ASSERT_EQ(ctl->cart().lines.size(), 1);
    EXPECT_TRUE(ctl->cart().lines[0].rateEdited);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 100.5);
    // The discount field opened in percent mode, so the 5 is a percent.
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].discPct, 5);

    pos::editLine(window.get(), *ctl, 0);
    settle();
    o = top();
    child<AppField>(o, "line_qty")->lineEdit()->clear();
    // Return in an emptied quantity field applies the draft and so removes the line.
    QTest::keyClick(child<AppField>(o, "line_qty")->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(ctl->cart().lines.isEmpty());
}

TEST_F(LineEditor, RefusedQuantityKeepsOtherChangesAndSaysWhy)
{
    setSettings(settingsOf({{"allow_negative_stock", false}}));
    // Negative stock is off and only 4 bags are held.
    Item rice = stocked(Item{.name = QStringLiteral("Rice"), .unit = QStringLiteral("BAG"), .salePrice = 300, .taxRate = 0}, 4);
    ctl->add(rice);
    pos::editLine(window.get(), *ctl, 0);
    settle();
    ui::Overlay* o = top();
    child<AppField>(o, "line_qty")->setText(QStringLiteral("9"));
    child<AppField>(o, "line_rate")->setText(QStringLiteral("280"));
    child<QPushButton>(o, "line_apply")->click();
    settle();
    // The 9 is refused while the new rate of 280 still applies, and the toast names the stock on
    // hand with its unit.
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].qty, 1);
    EXPECT_DOUBLE_EQ(ctl->cart().lines[0].rate, 280);
    auto* toast = window->findChild<QLabel*>(QStringLiteral("toast_text"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Not enough stock: 4 BAG"));
}

TEST_F(LineEditor, Hints)
{
    setSettings(settingsOf({{"enable_wholesale", true}}));
    Item item = stocked(Item{.name = QStringLiteral("Oil"), .unit = QStringLiteral("LTR"), .salePrice = 150, .mrp = 160,
                             .wholesalePrice = 140, .wholesaleMinQty = 10, .taxRate = 5}, 12);
    ctl->add(item);
    // Hints list MRP, wholesale price with its minimum quantity, GST rate and stock with unit, in
    // that order.
    EXPECT_EQ(pos::LineDraft::hints(biz, ctl->cart().lines[0]),
              (QStringList{QStringLiteral("MRP ₹160.00"), QStringLiteral("Wholesale ₹140.00 @ 10+"), QStringLiteral("GST 5%"),
                           QStringLiteral("Stock 12 LTR")}));
}

// ---- bill discount -------------------------------------------------------------------------------

class BillDiscount : public PosUiTest {};

TEST_F(BillDiscount, ApplyingThePercentOrTheAmount)
{
    struct Case {
        bool percent;
        const char* text;
        double pct, amt;
    };
    // 120% is capped at 100, while an empty or unreadable text and a negative amount all leave
    // both values at 0.
    const Case cases[] = {{true, "10", 10, 0}, {true, "120", 100, 0}, {true, "", 0, 0}, {false, "75.5", 0, 75.5},
                          {false, "-20", 0, 0}, {true, "x", 0, 0}};
    ctl->add(plainItem(QStringLiteral("Tea"), 100));
    for (const Case& c : cases) {
        // Both values are set before each apply, showing that apply clears the one not chosen.
        ctl->cart().billDiscPct = 3;
        ctl->cart().billDiscAmt = 4;
        spy->clear();
        pos::BillDiscountDraft{c.percent, QString::fromLatin1(c.text)}.apply(*ctl);
        EXPECT_DOUBLE_EQ(ctl->cart().billDiscPct, c.pct) << c.text;
        EXPECT_DOUBLE_EQ(ctl->cart().billDiscAmt, c.amt) << c.text;
        // Each apply raises exactly one signal caught by spy, even when it leaves no discount.
        EXPECT_EQ(spy->count(), 1);
    }
}

TEST_F(BillDiscount, DialogOpensInAmountModeAndAChipFillsTheField)
{
    ctl->add(plainItem(QStringLiteral("Tea"), 500));
    ctl->cart().billDiscAmt = 50;
    pos::editBillDiscount(window.get(), *ctl);
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    // An amount already set opens the dialog in amount mode with that amount filled in.
    EXPECT_EQ(child<SegmentedButton>(o, "bill_disc_mode")->value(), QStringLiteral("amt"));
    EXPECT_EQ(child<AppField>(o, "bill_disc_field")->text(), QStringLiteral("50"));
    EXPECT_EQ(child<AppField>(o, "bill_disc_field")->labelText(), QStringLiteral("Discount ₹"));
    child<QPushButton>(o, "bill_disc_chip_100")->click();
    child<QPushButton>(o, "bill_disc_apply")->click();
    settle();
    EXPECT_DOUBLE_EQ(ctl->cart().billDiscAmt, 100);
    EXPECT_DOUBLE_EQ(ctl->cart().billDiscPct, 0);

    pos::editBillDiscount(window.get(), *ctl);
    settle();
    o = top();
    // Switching to percent only relabels the field; the 100 typed by the chip stays.
    child<SegmentedButton>(o, "bill_disc_mode")->segment(QStringLiteral("pct"))->click();
    settle();
    EXPECT_EQ(child<AppField>(o, "bill_disc_field")->labelText(), QStringLiteral("Discount %"));
    EXPECT_EQ(child<AppField>(o, "bill_disc_field")->text(), QStringLiteral("100"));
    // Remove clears both discounts.
    child<QPushButton>(o, "bill_disc_remove")->click();
    settle();
    EXPECT_DOUBLE_EQ(ctl->cart().billDiscAmt, 0);
    EXPECT_DOUBLE_EQ(ctl->cart().billDiscPct, 0);
}

// ---- customer ------------------------------------------------------------------------------------

class QuickCustomer : public PosUiTest {
protected:
    // Gives Asha Stores a phone, so typing that number finds the party.
    QuickCustomer()
    {
        Party p = partyOf(customerId);
        p.phone = QStringLiteral("9876543210");
        repo.saveParty(p);
    }
};

TEST_F(QuickCustomer, DoneWithPhoneAndName)
{
    struct Case {
        const char* phone;
        const char* name;
        bool save;
        const char* party;   // the name of the cart's party; empty for none
        const char* walkName;
        const char* walkPhone;
        int newParties;
    };
    // Empty input picks no party and drops the walk-in; a known phone selects that party whatever
    // name is typed; save off keeps name and phone as walk-in fields; save on stores a new
    // customer, named by the phone when no name is typed; a name alone without saving leaves the
    // walk-in phone empty.
    const Case cases[] = {
        {"", "", true, "", nullptr, nullptr, 0},
        {" 9876543210 ", "Someone", true, "Asha Stores", nullptr, nullptr, 0},
        {"9000011111", "Ravi", false, "", "Ravi", "9000011111", 0},
        {"9000011111", "Ravi", true, "Ravi", nullptr, nullptr, 1},
        {"9000022222", "", true, "9000022222", nullptr, nullptr, 1},
        {"", "Meena", false, "", "Meena", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + "/" + c.name);
        // Each case starts from an old walk-in, so the checks show it is replaced.
        ctl->setParty(std::nullopt, QStringLiteral("old"), QStringLiteral("123"));
        const int before = countOf(QStringLiteral("SELECT COUNT(*) FROM parties"));
        pos::CustomerDraft{QString::fromLatin1(c.phone), QString::fromLatin1(c.name), c.save}.apply(*ctl);
        const pos::Cart& cart = ctl->cart();
        EXPECT_EQ(cart.party ? cart.party->name : QString(), QString::fromLatin1(c.party));
        EXPECT_EQ(cart.walkName, c.walkName ? std::optional<QString>(QString::fromLatin1(c.walkName)) : std::nullopt);
        EXPECT_EQ(cart.walkPhone, c.walkPhone ? std::optional<QString>(QString::fromLatin1(c.walkPhone)) : std::nullopt);
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM parties")) - before, c.newParties);
        if (c.newParties) {
            const Party stored = partyOf(cart.party->id);
            EXPECT_EQ(stored.type, QStringLiteral("customer"));
            EXPECT_EQ(stored.stateCode, biz.stateCode);
            EXPECT_EQ(stored.phone, QString::fromLatin1(c.phone));
            // New parties get the customer type, the business's state code, the typed phone and
            // the sale price tier.
            EXPECT_EQ(stored.priceTier, QStringLiteral("sale"));
        }
    }
}

TEST_F(QuickCustomer, TypedPhoneFillsOnlyAnEmptyName)
{
    pos::quickCustomer(window.get(), *ctl);
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    auto* phone = child<AppField>(o, "customer_phone");
    auto* name = child<AppField>(o, "customer_name");
    QTest::keyClicks(phone->lineEdit(), QStringLiteral("987654321"));
    EXPECT_TRUE(name->text().isEmpty());
    // Only the full matching phone fills the empty name with the party's name; nine digits do not.
    QTest::keyClicks(phone->lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(name->text(), QStringLiteral("Asha Stores"));
    child<QCheckBox>(o, "customer_save")->setChecked(true);
    child<QPushButton>(o, "customer_done")->click();
    settle();
    ASSERT_TRUE(ctl->cart().party.has_value());
    EXPECT_EQ(ctl->cart().party->id, customerId);

    pos::quickCustomer(window.get(), *ctl);
    settle();
    o = top();
    phone = child<AppField>(o, "customer_phone");
    name = child<AppField>(o, "customer_name");
    // Reopening shows the phone of the cart's current party.
    EXPECT_EQ(phone->text(), QStringLiteral("9876543210"));
    phone->lineEdit()->clear();
    name->setText(QStringLiteral("Typed"));
    QTest::keyClicks(phone->lineEdit(), QStringLiteral("9876543210"));
    // A name typed by the cashier is not overwritten by a phone match.
    EXPECT_EQ(name->text(), QStringLiteral("Typed"));
    child<QPushButton>(o, "dialog_cancel")->click();
    settle();
    // Cancel leaves the cart's party as it was.
    EXPECT_EQ(ctl->cart().party->id, customerId);
}

TEST_F(QuickCustomer, NewPhoneSavedAsCustomerThroughTheDialog)
{
    pos::quickCustomer(window.get(), *ctl);
    settle();
    ui::Overlay* o = top();
    ASSERT_NE(o, nullptr);
    QTest::keyClicks(child<AppField>(o, "customer_phone")->lineEdit(), QStringLiteral("9111122222"));
    child<AppField>(o, "customer_name")->setText(QStringLiteral("Kiran"));
    child<QCheckBox>(o, "customer_save")->setChecked(true);
    const int before = countOf(QStringLiteral("SELECT COUNT(*) FROM parties"));
    // Return in the name field submits like Done, storing one new party with the business's state
    // code.
    QTest::keyClick(child<AppField>(o, "customer_name")->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM parties")), before + 1);
    ASSERT_TRUE(ctl->cart().party.has_value());
    EXPECT_EQ(ctl->cart().party->name, QStringLiteral("Kiran"));
    EXPECT_EQ(partyOf(ctl->cart().party->id).stateCode, biz.stateCode);
}
