/*
 * Runs the counter screen inside the whole application and checks sale completion, held bills,
 * leaving the screen and keyboard handling. PosFlowTest builds on PosScreenTest: it opens the
 * screen at a width, sends keys to whichever widget has focus, and reads held bills and saved
 * documents straight from the repository and database to see what the screen wrote. Each case
 * drives the screen through its methods or simulated keys, then calls settle so queued work and
 * overlays take effect before it checks top() and the controller's cart. The screenshot case loops
 * over languages, themes and widths, and it must close its bills and route home after each pass.
 */
#include "screenfixture.h"

#include "core/i18n.h"
#include "features/pos/pos_held.h"
#include "support/testenv.h"
#include "ui/theme.h"
#include "platform/fakes.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/router.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

// The counter screen's completion, held bills, leaving and keys, inside the whole application.
namespace {

// Helpers shared by the flow cases: opening the screen, key presses, the fake printer and counts
// of held bills and sales.
class PosFlowTest : public PosScreenTest {
protected:
    // Opens the counter above the home screen, so that leaving it shows where it went.
    pos::PosScreen* openOver(int width)
    {
        open(width);
        // The router goes home first and then pushes "/pos", so leaving the counter has a previous
        // location to return to.
        app.router->go(QStringLiteral("/"));
        settle(20);
        app.router->push(QStringLiteral("/pos"));
        settle();
        return screen();
    }
    Item plain(const QString& name, double price)
    {
        return stocked(Item{.name = name, .salePrice = price, .taxRate = 0, .trackStock = false});
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to the focused widget, as a real keyboard's would. The screen takes them only
        // when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen();
        QTest::keyClick(target, k, mods);
        settle(20);
    }
    void repeat(Qt::Key k)
    {
        // The final true marks the event as auto-repeat, the way a held key arrives. It is sent
        // without settle, so repeats come as one burst.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : screen(), &e);
    }
    platform::fakes::FakePrintService& printer() const
    {
        // The cast expects the application to run with the fake print service, which keeps each
        // job in jobs instead of printing.
        return static_cast<platform::fakes::FakePrintService&>(*app.services.printer);
    }
    int heldRows() { return int(app.repo->heldBills(bizId).size()); }
    // Every row in documents counts as one sale, and the cases expect none before their first
    // completion.
    int sales() { return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt(); }
};

TEST_F(PosFlowTest, KeysWorkTheBill)
{
    pos::PosScreen* s = open(1200);
    ASSERT_NE(s, nullptr);
    pos::PosController& c = s->controller();
    for (const char* name : {"Tea", "Milk", "Sugar"})
        s->addItem(plain(QString::fromLatin1(name), 10));
    settle(20);
    // Adding selects the newest line, so Sugar, the third item, sits at index 2.
    ASSERT_EQ(c.cart().selected, 2);
    ASSERT_TRUE(s->searchEdit()->hasFocus());

    // With text in the search "+" is typed; with the search empty it raises the selected line.
    type(QStringLiteral("su+"));
    EXPECT_EQ(s->searchText(), QStringLiteral("su+"));
    // The "+" went into the text, so Sugar's quantity stays at 1.
    EXPECT_EQ(c.cart().lines[2].qty, 1);
    key(Qt::Key_Escape);   // clears the search
    EXPECT_EQ(s->searchText(), QString());
    // With the field empty, the "+" goes straight to the search field and raises the selected line
    // from 1 to 2.
    QTest::keyClick(s->searchEdit(), '+');
    EXPECT_EQ(c.cart().lines[2].qty, 2);
    EXPECT_EQ(s->searchText(), QString());

    // A held arrow walks the lines and stops at the last; a held Delete removes one line only.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(c.cart().selected, 0);
    for (int i = 0; i < 5; ++i)
        repeat(Qt::Key_Down);
    EXPECT_EQ(c.cart().selected, 2);
    key(Qt::Key_Delete);
    // The Delete and its repeat together remove a single line, leaving two of three.
    repeat(Qt::Key_Delete);
    EXPECT_EQ(c.cart().lines.size(), 2);

    // Space edits the selected line.
    key(Qt::Key_Space);
    ASSERT_NE(top(), nullptr);
    EXPECT_NE(top()->findChild<QWidget*>(QStringLiteral("line_qty")), nullptr);
    top()->dismiss();
    settle(20);
    // The offscreen platform drops the window's activation when the first dialog field of the run takes the focus.
    QApplication::setActiveWindow(app.window.get());

    // F4 opens the bill discount, F3 the customer picker, F6 the hold prompt.
    const std::pair<Qt::Key, QString> dialogs[] = {
        {Qt::Key_F4, QStringLiteral("bill_discount")}, {Qt::Key_F3, QStringLiteral("panel")}, {Qt::Key_F6, QStringLiteral("prompt")}};
    // Each key is pressed with the search focused and must open an overlay with the expected
    // object name. Dismissing it must leave both lines in the bill.
    for (const auto& [k, name] : dialogs) {
        SCOPED_TRACE(name.toStdString());
        s->searchEdit()->setFocus();
        key(k);
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->objectName(), name);
        top()->dismiss();
        settle(20);
    }
    EXPECT_EQ(c.cart().lines.size(), 2);

    // F2 from another field: the search field with its text selected.
    s->searchEdit()->setText(QStringLiteral("rice"));
    s->searchEdit()->deselect();
    // The selection is cleared and focus moved away first, so a selected "rice" proves F2 selected
    // it.
    s->setFocus();
    key(Qt::Key_F2);
    EXPECT_TRUE(s->searchEdit()->hasFocus());
    EXPECT_EQ(s->searchEdit()->selectedText(), QStringLiteral("rice"));
}

TEST_F(PosFlowTest, F2FocusesTheSearchOnANarrowWindowToo)
{
    pos::PosScreen* s = open(500);
    ASSERT_NE(s, nullptr);
    // On a narrow window the search does not take focus when the screen opens.
    EXPECT_FALSE(s->searchEdit()->hasFocus());
    key(Qt::Key_F2);
    EXPECT_TRUE(s->searchEdit()->hasFocus());
}

TEST_F(PosFlowTest, SaveKeysCompleteTheSale)
{
    // Round-off is off so the change stays exact.
    setSettings({{"round_off", false}});
    pos::PosScreen* s = open(1200);
    ASSERT_NE(s, nullptr);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    int saved = 0;
    // Each pass stores a new item under its own name and pays 500 against 432.10.
    for (const Case c : {Case{Qt::Key_F9, Qt::NoModifier}, Case{Qt::Key_F8, Qt::NoModifier}, Case{Qt::Key_Return, Qt::ControlModifier}}) {
        SCOPED_TRACE(int(c.key));
        s->addItem(plain(QStringLiteral("Tea %1").arg(saved), 432.10));
        s->controller().cart().cashReceived = 500;
        settle(20);
        key(c.key, c.mods);
        ++saved;
        EXPECT_EQ(sales(), saved);
        ASSERT_NE(top(), nullptr);
        ASSERT_NE(top()->findChild<QWidget*>(QStringLiteral("sale_done")), nullptr);
        // Change from the cash received, except with "cash, fully paid".
        auto* change = top()->findChild<QLabel*>(QStringLiteral("done_change_amount"));
        // Without round-off the change is 500 − 432.10 = 67.90. With F8 the change label is absent
        // or empty.
        EXPECT_EQ(change ? change->text() : QString(), c.key == Qt::Key_F8 ? QString() : QStringLiteral("₹67.90"));
        EXPECT_TRUE(s->controller().cart().isEmpty());
        // Return on the done overlay starts the next bill: the overlay closes and focus goes back
        // to the search.
        key(Qt::Key_Return);   // "New bill"
        EXPECT_EQ(top(), nullptr);
        EXPECT_TRUE(s->searchEdit()->hasFocus());
    }
    // With nothing in the bill F9 only says so.
    key(Qt::Key_F9);
    EXPECT_EQ(toastText(), QStringLiteral("Add items first"));
    EXPECT_EQ(sales(), saved);
}

TEST_F(PosFlowTest, ANarrowWindowShowsTheSaleInPlaceOfTheCartSheet)
{
    pos::PosScreen* s = open(500);
    ASSERT_NE(s, nullptr);
    s->addItem(plain(QStringLiteral("Tea"), 120));
    s->openCartSheet();
    settle(20);
    ASSERT_NE(s->cartSheet(), nullptr);
    // Completing on a narrow window closes the cart sheet and leaves only the done overlay.
    s->complete();
    settle(20);
    EXPECT_EQ(s->cartSheet(), nullptr);
    ASSERT_EQ(ui::openOverlays(app.window.get()).size(), 1);
    EXPECT_EQ(top()->objectName(), QStringLiteral("sale_done_overlay"));
    // The narrow done overlay carries no hint label.
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("done_hint")), nullptr);
    EXPECT_EQ(sales(), 1);
}

TEST_F(PosFlowTest, PrintOnRollPaperGivesAnEightyMillimetreReceipt)
{
    setSettings({{"paper_size", QStringLiteral("80mm")}, {"invoice_theme", QStringLiteral("classic")}});
    pos::PosScreen* s = open(1200);
    ASSERT_NE(s, nullptr);
    s->addItem(plain(QStringLiteral("Tea"), 120));
    settle(20);
    key(Qt::Key_F9);
    ASSERT_NE(top(), nullptr);
    key(Qt::Key_P);
    // The fake printer recorded one job. Its PDF is written to a file so pdfinfo can read the page
    // size.
    ASSERT_EQ(printer().jobs.size(), 1);
    const QString path = app.dir.file(QStringLiteral("receipt.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(printer().jobs[0].pdf);
    f.close();
    QProcess info;
    // The check needs pdfinfo on the path and waits up to 20 seconds for it.
    info.start(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 80 mm at 72 points per inch is 80 / 25.4 × 72 ≈ 226.77 points. Only the width is matched.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+226\\.77 x")))) << out.toStdString();
    EXPECT_FALSE(printer().jobs[0].offerA4);
}

TEST_F(PosFlowTest, HoldAndLeaveKeepsTwoBillsAndClosesTheCounter)
{
    const Item tea = plain(QStringLiteral("Tea"), 10);
    const Item milk = plain(QStringLiteral("Milk"), 30);
    pos::PosScreen* s = openOver(1200);
    ASSERT_NE(s, nullptr);
    // A bill held earlier, resumed from its chip.
    s->addItem(tea);
    // hold opens a prompt, and OK confirms it without typing a label.
    s->hold();
    ASSERT_NE(top(), nullptr);
    top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    settle(20);
    ASSERT_EQ(heldRows(), 1);
    // The held row is kept so the end of the case can show it was resumed rather than held again.
    const Row old = app.repo->heldBills(bizId).at(0);
    ASSERT_EQ(s->heldShown().size(), 1);
    s->resume(old);
    settle(20);
    EXPECT_TRUE(s->heldShown().isEmpty());
    // Then a new bill with lines and an empty one.
    s->newCart();
    s->addItem(milk);
    s->newCart();
    settle(20);
    // Three bills are open: the resumed Tea bill, the Milk bill and an empty one.
    ASSERT_EQ(s->controller().count(), 3);

    // Esc with an empty search asks to leave; "Stay" keeps everything.
    s->searchEdit()->setFocus();
    key(Qt::Key_Escape);
    ASSERT_NE(top(), nullptr);
    ASSERT_EQ(top()->objectName(), QStringLiteral("leave_dialog"));
    top()->findChild<QPushButton*>(QStringLiteral("leave_stay"))->click();
    settle(20);
    // "Stay" keeps the route and all three bills.
    EXPECT_EQ(app.router->location(), QStringLiteral("/pos"));
    EXPECT_EQ(s->controller().count(), 3);

    s->searchEdit()->setFocus();
    key(Qt::Key_Escape);
    ASSERT_NE(top(), nullptr);
    // "leave_hold" holds the open work and leaves. Two rows come out, Tea and Milk, because the
    // empty bill is not held.
    top()->findChild<QPushButton*>(QStringLiteral("leave_hold"))->click();
    settle();
    EXPECT_EQ(heldRows(), 2);
    EXPECT_NE(app.router->location(), QStringLiteral("/pos"));
    EXPECT_EQ(screen(), nullptr);
    // The resumed bill was stored again under a new id, so no row keeps the old id.
    for (const Row& r : app.repo->heldBills(bizId))
        EXPECT_NE(r.value(u"id").toString(), old.value(u"id").toString());
}

TEST_F(PosFlowTest, LeavingWithoutOpenWorkAsksNothing)
{
    pos::PosScreen* s = openOver(1200);
    ASSERT_NE(s, nullptr);
    // Only empty bills are open, so Escape leaves at once with no dialog.
    s->newCart();
    settle(20);
    s->searchEdit()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(PosFlowTest, HeldChipsResumeAndDelete)
{
    pos::PosScreen* s = open(1200);
    ASSERT_NE(s, nullptr);
    s->addItem(plain(QStringLiteral("Tea"), 10));
    s->hold();
    // The label is typed into the prompt before OK, and the chip shows it.
    top()->findChild<AppField*>(QStringLiteral("prompt_field"))->setText(QStringLiteral("Table 4"));
    top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    settle();
    EXPECT_EQ(toastText(), QStringLiteral("Bill held. Resume it from the top bar."));
    ASSERT_EQ(s->heldShown().size(), 1);
    EXPECT_EQ(s->heldShown().at(0).value(u"label").toString(), QStringLiteral("Table 4"));
    // Dropping a held bill asks first. Its OK deletes the row.
    s->dropHeld(s->heldShown().at(0));
    top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    settle();
    EXPECT_TRUE(s->heldShown().isEmpty());
    EXPECT_EQ(heldRows(), 0);
}

TEST_F(PosFlowTest, GoneHeldBillsLeaveTheStripAtOnce)
{
    pos::PosScreen* s = open(1200);
    ASSERT_NE(s, nullptr);
    // Each pass adds a line, holds the bill and confirms the prompt, with no settle in between.
    for (const char* label : {"Table 4", "Table 5", "Table 6"}) {
        s->addItem(plain(QString::fromLatin1(label), 10));
        s->hold();
        top()->findChild<AppField*>(QStringLiteral("prompt_field"))->setText(QString::fromLatin1(label));
        top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    }
    settle();
    ASSERT_EQ(s->heldShown().size(), 3);
    const Row sold = s->heldShown().at(0);
    const Row discarded = s->heldShown().at(1);
    const Row reheld = s->heldShown().at(2);

    // No refresh runs between these steps: the strip follows each write by itself.
    s->resume(sold);
    s->complete();
    ASSERT_EQ(sales(), 1);
    // Completing the resumed bill removes its chip at once, three chips becoming two.
    EXPECT_EQ(s->heldShown().size(), 2);
    // Every overlay is dismissed, including the done overlay.
    while (top())
        top()->dismiss();

    s->resume(discarded);
    // Discarding asks first, and its OK removes the second chip.
    s->discardCart(s->controller().current());
    top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    EXPECT_EQ(s->heldShown().size(), 1);

    s->resume(reheld);
    // Holding a resumed bill again under a new label replaces its chip: one chip remains, with the
    // new label.
    s->hold();
    top()->findChild<AppField*>(QStringLiteral("prompt_field"))->setText(QStringLiteral("Table 6b"));
    top()->findChild<QPushButton*>(QStringLiteral("dialog_ok"))->click();
    ASSERT_EQ(s->heldShown().size(), 1);
    EXPECT_EQ(s->heldShown().at(0).value(u"label").toString(), QStringLiteral("Table 6b"));

    // The sold bill's row, pressed from a strip read before the sale.
    const int carts = s->controller().count();
    // The row was read before the sale, so it still points to the bill that was completed.
    s->resume(sold);
    EXPECT_EQ(toastText(), QStringLiteral("This bill was already completed"));
    EXPECT_EQ(s->controller().count(), carts);
    EXPECT_EQ(sales(), 1);
}

} // namespace

namespace {

// Pictures of the held bills on the counter's tab strip and of the completed sale over the counter.
// With KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files; otherwise only drawn.
TEST_F(PosFlowTest, ScreenshotsOfHeldBillsAndTheCompletedSale)
{
    // Round-off is off, so the totals in the pictures show 432.10 unrounded.
    setSettings({{"round_off", false}});
    const Item rice = stocked(Item{.name = QStringLiteral("Basmati rice 5 kg"), .unit = QStringLiteral("BAG"), .salePrice = 432.10,
                                   .taxRate = 0, .trackStock = false});
    const Item oil = stocked(Item{.name = QStringLiteral("Mustard oil 1 L"), .salePrice = 165, .taxRate = 0, .trackStock = false});
    for (const char* lang : {"en", "hi"}) {
        i18n::setCurrentLang(QString::fromLatin1(lang));
        for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
            theme::applyMode(mode);
            const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 1200}) {
                SCOPED_TRACE(width);
                // Held bills are cleared each pass, so the strip shows only those this pass holds.
                app.db->exec(QStringLiteral("DELETE FROM held_bills"));
                pos::PosScreen* s = open(width, 820);
                ASSERT_NE(s, nullptr);
                pos::PosController& c = s->controller();
                c.add(rice);
                // Two bills are held, one labelled and one with an empty label. A two-line bill
                // and a one-line bill then stay open.
                c.hold(QStringLiteral("Table 4 · Sharma ji"));
                c.add(oil);
                c.hold(QString());
                c.add(rice);
                c.add(oil);
                c.newCart();
                c.add(oil);
                c.switchTo(0);
                settle(50);
                const QString tag = QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(lang)).arg(width).arg(look);
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-held-") + tag));

                // Cash of 1000 is entered before completing, so the done overlay has change to
                // show.
                c.cart().cashReceived = 1000;
                s->complete();
                settle(50);
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-done-") + tag));
                if (top())
                    top()->dismiss();
                // Bills close from the last index down, so each remaining index stays valid.
                for (int i = c.count() - 1; i >= 0; --i)
                    c.closeCart(i);
                settle(20);
                // Going home leaves the counter before the next width opens it again.
                app.router->go(QStringLiteral("/"));
                settle(20);
            }
        }
    }
    // Language and theme go back to English and light for the tests that follow.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
