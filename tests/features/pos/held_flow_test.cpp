#include "posfixture.h"

#include "core/i18n.h"
#include "features/pos/pos_held.h"
#include "features/pos/pos_panes.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

class HeldFlowTest : public PosUiTest {
protected:
    HeldFlowTest() : tea(plainItem(QStringLiteral("Tea"), 50)), milk(plainItem(QStringLiteral("Milk"), 30)) {}

    Rows held() { return repo.heldBills(bizId); }
    // The held rows not open in a cart, as the tab strip offers them.
    Rows offered()
    {
        Rows out;
        for (const Row& r : held()) {
            bool open = false;
            for (int i = 0; i < ctl->count(); ++i)
                open = open || ctl->cartAt(i).heldId == r.value(u"id").toString();
            if (!open)
                out << r;
        }
        return out;
    }
    QString lastToast()
    {
        const QList<QLabel*> toasts = window->findChildren<QLabel*>(QStringLiteral("toast_text"));
        return toasts.isEmpty() ? QString() : toasts.last()->text();
    }
    QStringList heldLabels()
    {
        QStringList out;
        for (const Row& r : held())
            out << r.value(u"label").toString();
        return out;
    }
    void press(const char* name)
    {
        ASSERT_NE(top(), nullptr) << name;
        child<QPushButton>(top(), name)->click();
        QCoreApplication::processEvents();
    }
    // Holds the current cart under the typed label through the prompt.
    void holdAs(const QString& typed)
    {
        pos::holdFlow(window.get(), *ctl, [this] { ++afters; });
        ASSERT_NE(top(), nullptr);
        child<AppField>(top(), "prompt_field")->setText(typed);
        press("dialog_ok");
    }

    Item tea;
    Item milk;
    int afters = 0;
    int leaves = 0;
};

TEST_F(HeldFlowTest, HoldAsksForALabelAndFallsBackToTheBillsOwn)
{
    pos::holdFlow(window.get(), *ctl, {});
    EXPECT_EQ(top(), nullptr);   // nothing to hold: a toast, no prompt
    EXPECT_EQ(lastToast(), QStringLiteral("Nothing to hold"));

    ctl->add(tea);
    ctl->setParty(partyOf(customerId));
    pos::holdFlow(window.get(), *ctl, {});
    // The customer's name is offered; clearing it holds under the bill's own label.
    EXPECT_EQ(child<AppField>(top(), "prompt_field")->text(), QStringLiteral("Asha Stores"));
    child<AppField>(top(), "prompt_field")->setText(QStringLiteral("   "));
    press("dialog_ok");
    EXPECT_EQ(heldLabels(), QStringList{QStringLiteral("Bill 1")});
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 2"));
    EXPECT_TRUE(ctl->cart().isEmpty());
    EXPECT_EQ(lastToast(), QStringLiteral("Bill held. Resume it from the top bar."));

    // Cancelling the prompt holds nothing.
    ctl->add(milk);
    pos::holdFlow(window.get(), *ctl, {});
    press("dialog_cancel");
    EXPECT_EQ(held().size(), 1);
    EXPECT_EQ(ctl->cart().lines.size(), 1);
}

// The automatic "Bill n" reads in the counter's language, but what is stored stays English so a held bill
// reads the same whichever language opens it later; labels the cashier typed show as typed.
TEST_F(HeldFlowTest, AutomaticBillLabelsShowTranslatedButAreStoredInEnglish)
{
    struct Case {
        QString stored;
        QString hindi;
    };
    i18n::setCurrentLang(QStringLiteral("hi"));
    for (const Case& c : {Case{QStringLiteral("Bill 3"), QStringLiteral("\u092c\u093f\u0932 3")},
                          Case{QStringLiteral("Bill 12"), QStringLiteral("\u092c\u093f\u0932 12")},
                          Case{QStringLiteral("Bill"), QStringLiteral("Bill")},
                          Case{QStringLiteral("Bill 3a"), QStringLiteral("Bill 3a")},
                          Case{QStringLiteral("Bill  3"), QStringLiteral("Bill  3")},
                          Case{QStringLiteral("Table 4"), QStringLiteral("Table 4")}}) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(pos::display::shownLabel(c.stored), c.hindi);
        EXPECT_EQ(pos::display::heldChipLabel(Row{{QStringLiteral("label"), c.stored}}), c.hindi);
    }

    ctl->add(tea);
    EXPECT_EQ(pos::display::cartTabLabel(ctl->cart()), QStringLiteral("\u092c\u093f\u0932 1 \u00b7 1"));
    // The offered title, left as it is, is stored as the bill's own English label.
    pos::holdFlow(window.get(), *ctl, {});
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(child<AppField>(top(), "prompt_field")->text(), QStringLiteral("\u092c\u093f\u0932 1"));
    press("dialog_ok");
    EXPECT_EQ(heldLabels(), QStringList{QStringLiteral("Bill 1")});
    // A party's name is neither translated nor mistaken for the automatic label.
    ctl->add(milk);
    ctl->setParty(partyOf(customerId));
    EXPECT_EQ(pos::display::shownTitle(ctl->cart()), QStringLiteral("Asha Stores"));
    holdAs(QStringLiteral("Asha Stores"));
    QStringList labels = heldLabels();
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Asha Stores"), QStringLiteral("Bill 1")}));

    // Resumed, the English label comes back and shows in Hindi again.
    const Rows rows = held();
    const auto bill = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.value(u"label").toString() == u"Bill 1"; });
    ASSERT_NE(bill, rows.end());
    ASSERT_EQ(pos::resumeHeld(*ctl, *bill), pos::Resumed::opened);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 1"));
    EXPECT_EQ(pos::display::shownTitle(ctl->cart()), QStringLiteral("\u092c\u093f\u0932 1"));
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(pos::display::cartTabLabel(ctl->cart()), QStringLiteral("Bill 1 \u00b7 1"));
}

TEST_F(HeldFlowTest, ResumedBillsLeaveTheListAndComeBackOnceWhenHeldAgain)
{
    ctl->add(tea);
    holdAs(QStringLiteral("Table 4"));
    ctl->add(milk);
    holdAs(QStringLiteral("Table 7"));
    EXPECT_EQ(afters, 2);
    ASSERT_EQ(offered().size(), 2);

    // The current cart is empty: the bill opens in its place.
    const Row first = offered().at(0);
    pos::resumeFlow(window.get(), *ctl, first, [this] { ++afters; });
    EXPECT_EQ(ctl->count(), 1);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Table 4"));
    ASSERT_EQ(offered().size(), 1);
    EXPECT_EQ(offered().at(0).value(u"label").toString(), QStringLiteral("Table 7"));

    // The current cart has lines: the next one opens in a new tab.
    pos::resumeFlow(window.get(), *ctl, offered().at(0), {});
    EXPECT_EQ(ctl->count(), 2);
    EXPECT_EQ(ctl->current(), 1);
    EXPECT_TRUE(offered().isEmpty());
    EXPECT_EQ(held().size(), 2);   // still stored while open

    holdAs(QStringLiteral("Table 7b"));
    EXPECT_EQ(heldLabels(), (QStringList{QStringLiteral("Table 4"), QStringLiteral("Table 7b")}));
}

// The strip's rows were read before the bill was sold, held again or discarded: pressing such a row
// opens nothing and says so, and a row whose bill is already open goes to that bill's tab.
TEST_F(HeldFlowTest, ResumingReadsTheRowAsItIsNow)
{
    struct Case {
        const char* name;
        std::function<void()> end;   // what becomes of the resumed bill
    };
    const std::vector<Case> cases = {
        {"sold", [this] {
             (void)ctl->save(ctl->cart());
             ctl->closeCart(ctl->current());
         }},
        {"held again", [this] { holdAs(QStringLiteral("Table 4b")); }},
        {"discarded", [this] { pos::discardCart(*ctl, ctl->current()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctl->clearCarts();
        for (const Row& r : held())
            repo.dropHeldBill(r.value(u"id").toString());
        ctl->add(tea);
        holdAs(QStringLiteral("Table 4"));
        const Row stale = held().at(0);

        EXPECT_EQ(pos::resumeHeld(*ctl, stale), pos::Resumed::opened);
        ctl->newCart();
        // Pressed again while open: back to its tab, not a second copy.
        EXPECT_EQ(pos::resumeHeld(*ctl, stale), pos::Resumed::switched);
        EXPECT_EQ(ctl->count(), 2);
        EXPECT_EQ(ctl->current(), 0);

        c.end();
        const int carts = ctl->count();
        const int current = ctl->current();
        const bool wasEmpty = ctl->cart().isEmpty();
        const int before = afters;
        pos::resumeFlow(window.get(), *ctl, stale, [this] { ++afters; });
        EXPECT_EQ(lastToast(), QStringLiteral("This bill was already completed"));
        EXPECT_EQ(afters, before + 1);
        EXPECT_EQ(ctl->count(), carts);
        EXPECT_EQ(ctl->current(), current);
        EXPECT_EQ(ctl->cart().isEmpty(), wasEmpty);
        closeTop();
    }
}

TEST_F(HeldFlowTest, UnreadableHeldBillsStayAndSaySo)
{
    struct Case {
        const char* name;
        QString data;
    };
    for (const Case& c : {Case{"not JSON", QStringLiteral("{broken")}, Case{"an array", QStringLiteral("[1,2]")},
                          Case{"party id of the wrong type", QStringLiteral("{\"party_id\": 5}")}}) {
        SCOPED_TRACE(c.name);
        db->exec(QStringLiteral("DELETE FROM held_bills"));
        db->insert(QStringLiteral("held_bills"), {{QStringLiteral("business_id"), bizId}, {QStringLiteral("label"), QString()},
                                                   {QStringLiteral("data"), c.data}});
        const Row row = held().at(0);
        EXPECT_EQ(pos::display::heldLabel(row), QStringLiteral("Held bill"));
        pos::resumeFlow(window.get(), *ctl, row, [this] { ++afters; });
        EXPECT_EQ(lastToast(), QStringLiteral("Could not open this held bill"));
        EXPECT_EQ(held().size(), 1);
        EXPECT_EQ(ctl->count(), 1);
        EXPECT_TRUE(ctl->cart().isEmpty());
    }
    EXPECT_EQ(afters, 3);
}

TEST_F(HeldFlowTest, DeletingAHeldBillAsksFirst)
{
    ctl->add(tea);
    holdAs(QStringLiteral("Table 4"));
    const Row row = held().at(0);
    pos::dropHeldFlow(window.get(), *ctl, row);
    EXPECT_EQ(child<QLabel>(top(), "dialog_title")->text(), QStringLiteral("Delete held bill?"));
    EXPECT_EQ(child<QLabel>(top(), "dialog_message")->text(), QStringLiteral("Table 4"));
    press("dialog_cancel");
    EXPECT_EQ(held().size(), 1);
    pos::dropHeldFlow(window.get(), *ctl, row);
    press("dialog_ok");
    EXPECT_TRUE(held().isEmpty());
}

TEST_F(HeldFlowTest, DiscardingAResumedBillDropsItsRow)
{
    ctl->add(tea);
    holdAs(QStringLiteral("Table 4"));
    ctl->newCart();
    pos::resumeFlow(window.get(), *ctl, held().at(0), {});
    ASSERT_EQ(ctl->count(), 2);

    // An empty cart closes without a question.
    pos::discardFlow(window.get(), *ctl, 0, [this] { ++afters; });
    EXPECT_EQ(top(), nullptr);
    ASSERT_EQ(ctl->count(), 1);
    EXPECT_EQ(afters, 2);

    pos::discardFlow(window.get(), *ctl, 0, [this] { ++afters; });
    EXPECT_EQ(child<QLabel>(top(), "dialog_message")->text(), QStringLiteral("Items in this bill will be removed."));
    press("dialog_ok");
    EXPECT_TRUE(held().isEmpty());
    // The only cart gives way to a fresh one with the next number.
    ASSERT_EQ(ctl->count(), 1);
    EXPECT_TRUE(ctl->cart().isEmpty());
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 4"));
}

TEST_F(HeldFlowTest, HoldAndLeaveHoldsEveryCartWithLines)
{
    // A held bill to resume later, then three carts: one resumed with lines, one new with lines, one empty.
    ctl->add(tea);
    holdAs(QStringLiteral("Old label"));
    const QString oldId = held().at(0).value(u"id").toString();
    pos::resumeFlow(window.get(), *ctl, held().at(0), {});
    ctl->setParty(partyOf(customerId));
    ctl->newCart();
    ctl->add(milk);
    ctl->bump(0, 1);
    ctl->newCart();
    ASSERT_EQ(ctl->count(), 3);
    ASSERT_TRUE(pos::hasOpenWork(*ctl));

    // "Stay" and dismissing change nothing.
    pos::confirmLeaveFlow(window.get(), *ctl, [this] { ++leaves; });
    press("leave_stay");
    pos::confirmLeaveFlow(window.get(), *ctl, [this] { ++leaves; });
    top()->dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(leaves, 0);
    EXPECT_EQ(ctl->count(), 3);
    EXPECT_EQ(held().size(), 1);

    pos::confirmLeaveFlow(window.get(), *ctl, [this] { ++leaves; });
    // The ampersand shows as itself, not as a keyboard mnemonic.
    EXPECT_EQ(child<QPushButton>(top(), "leave_hold")->text(), QStringLiteral("Hold && leave"));
    press("leave_hold");
    EXPECT_EQ(leaves, 1);
    const Rows rows = held();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].value(u"id").toString(), oldId);
    EXPECT_NE(rows[1].value(u"id").toString(), oldId);
    EXPECT_EQ(heldLabels(), (QStringList{QStringLiteral("Asha Stores"), QStringLiteral("Bill 3")}));
    const std::optional<JsonMap> data = JsonMap::parse(rows[1].value(u"data").toString());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->value(QStringLiteral("label")).toString(), QStringLiteral("Bill 3"));
    EXPECT_EQ(ctl->count(), 1);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 1"));
    EXPECT_TRUE(ctl->cart().isEmpty());
}

TEST_F(HeldFlowTest, DiscardOnLeavingKeepsHeldRowsAsStored)
{
    ctl->add(tea);
    holdAs(QStringLiteral("Table 4"));
    pos::resumeFlow(window.get(), *ctl, held().at(0), {});
    ctl->bump(0, 1);
    EXPECT_FALSE(pos::hasOpenWork(pos::PosController(repo, biz)));
    pos::confirmLeaveFlow(window.get(), *ctl, [this] { ++leaves; });
    press("leave_discard");
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(heldLabels(), QStringList{QStringLiteral("Table 4")});
    EXPECT_EQ(ctl->count(), 1);
    EXPECT_EQ(ctl->cart().label, QStringLiteral("Bill 1"));
}

} // namespace
