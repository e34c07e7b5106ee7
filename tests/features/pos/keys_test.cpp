/*
 * Drives the counter's keyboard handler through real Qt key events and records which hooks fire.
 * The fixture builds a screen with the search field and one other line edit, wires every hook
 * either to a call log or, for bump, to the real controller, and fills the cart with three lines.
 * Each test then sends presses, held repeats or modified keys to whichever widget has focus and
 * checks the cart, the field text and the call log together, so both what the handler takes and
 * what it leaves to the fields are covered.
 */
#include "posfixture.h"

#include "features/pos/pos_shortcuts.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A screen with the counter's search field and another text field, whose keys reach the
// handler as the counter hands them on: the search field's before the field sees them, then what the
// focused control leaves.
class KeyScreen : public QWidget {
public:
    // Only the search field is filtered; keys typed into the other field reach the handler only if
    // that field leaves them and they propagate up to this widget.
    explicit KeyScreen(QWidget* parent) : QWidget(parent)
    {
        auto* col = new QVBoxLayout(this);
        search = new QLineEdit;
        other = new QLineEdit;
        col->addWidget(search);
        col->addWidget(other);
        search->installEventFilter(this);
    }
    std::unique_ptr<pos::PosKeys> keys;
    QLineEdit* search;
    QLineEdit* other;

protected:
    // Handled presses are consumed before the search field sees them; unhandled ones fall through
    // so the field still types and submits. keys must be set before any key event arrives.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && keys->handle(static_cast<QKeyEvent*>(event)))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    // Ignoring an unhandled key lets Qt pass it on to this widget's parent.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!keys->handle(event))
            event->ignore();
    }
};

class KeysTest : public PosUiTest {
protected:
    // Every hook but bump only appends a tag to calls, so a test can assert exactly which actions
    // one key produced and in what order.
    KeysTest()
    {
        screen = new KeyScreen(window.get());
        screen->setGeometry(0, 0, 600, 300);
        screen->show();
        pos::KeyHooks h;
        h.screen = screen;
        h.search = screen->search;
        h.focusSearch = [this] {
            screen->search->setFocus();
            screen->search->selectAll();
            calls << QStringLiteral("focus");
        };
        h.clearSearch = [this] {
            screen->search->clear();
            calls << QStringLiteral("clear");
        };
        h.pickParty = [this] { calls << QStringLiteral("party"); };
        h.discount = [this] { calls << QStringLiteral("discount"); };
        h.hold = [this] { calls << QStringLiteral("hold"); };
        h.complete = [this](bool cashFull) { calls << (cashFull ? QStringLiteral("cash-full") : QStringLiteral("complete")); };
        h.requestLeave = [this] { calls << QStringLiteral("leave"); };
        // bump goes to the real controller so quantity keys change the cart and tests can read the
        // new quantity.
        h.bump = [this](int line, double step) { ctl->bump(line, step); };
        h.edit = [this](int line) { calls << QStringLiteral("edit %1").arg(line); };
        h.scrollToSelected = [this] { calls << QStringLiteral("scroll"); };
        screen->keys = std::make_unique<pos::PosKeys>(*ctl, h);
        // After three adds the last line, index 2, is selected, as the first test asserts.
        for (const char* name : {"Tea", "Milk", "Sugar"})
            ctl->add(plainItem(QString::fromLatin1(name), 10));
        screen->search->setFocus();
        // Lets the focus change take effect before the first key is sent to focusWidget().
        QApplication::processEvents();
    }

    // A key event as a held key repeats it.
    void repeat(Qt::Key key, const QString& text = {})
    {
        // The final true marks the event as auto-repeat, which is how a held key looks to the
        // handler.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text, true);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
    // Sends both press and release to whichever widget has focus at the time of the call.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, mods); }
    void type(char c) { QTest::keyClick(QApplication::focusWidget(), c); }

    KeyScreen* screen;
    QStringList calls;
};

TEST_F(KeysTest, PlusTypesIntoTheSearchUntilItIsEmpty)
{
    ASSERT_EQ(ctl->cart().selected, 2);
    QTest::keyClicks(screen->search, QStringLiteral("ab"));
    // With text in the search, '+' is ordinary text and the selected line's quantity stays 1.
    type('+');
    EXPECT_EQ(screen->search->text(), QStringLiteral("ab+"));
    EXPECT_EQ(ctl->cart().lines[2].qty, 1);

    screen->search->clear();
    type('+');
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(screen->search->text(), QString());
    EXPECT_EQ(ctl->cart().lines[2].qty, 3);
    type('-');
    EXPECT_EQ(ctl->cart().lines[2].qty, 2);
}

TEST_F(KeysTest, HeldArrowsStopAtTheEnds)
{
    ctl->select(-1);
    key(Qt::Key_Down);   // nothing selected: the first line
    EXPECT_EQ(ctl->cart().selected, 0);
    for (int i = 0; i < 6; ++i)
        repeat(Qt::Key_Down);
    EXPECT_EQ(ctl->cart().selected, 2);
    for (int i = 0; i < 6; ++i)
        repeat(Qt::Key_Up);
    EXPECT_EQ(ctl->cart().selected, 0);
    ctl->select(-1);
    key(Qt::Key_Up);     // nothing selected: the last line
    EXPECT_EQ(ctl->cart().selected, 2);
    // Every arrow press asks to scroll, even one that cannot move past an end: 1 + 6 + 6 + 1 = 14.
    EXPECT_EQ(calls.count(QStringLiteral("scroll")), 14);
}

TEST_F(KeysTest, HeldDeleteRemovesOneLineAndSpaceEdits)
{
    ctl->select(1);
    key(Qt::Key_Delete);
    // Repeats of a held Delete remove nothing more, so only Milk goes.
    repeat(Qt::Key_Delete);
    repeat(Qt::Key_Delete);
    ASSERT_EQ(ctl->cart().lines.size(), 2);
    EXPECT_EQ(ctl->cart().lines[0].item.name, QStringLiteral("Tea"));
    EXPECT_EQ(ctl->cart().lines[1].item.name, QStringLiteral("Sugar"));
    key(Qt::Key_Space);
    // Space edits the still selected index 1, now Sugar, and is not typed into the search.
    EXPECT_EQ(calls, QStringList{QStringLiteral("edit 1")});
    EXPECT_EQ(screen->search->text(), QString());

    // Without a selected line the line keys do nothing; the search field takes Space.
    ctl->select(-1);
    calls.clear();
    key(Qt::Key_Delete);
    // With no selection, '+' and Space both land in the empty search as text.
    type('+');
    key(Qt::Key_Space);
    EXPECT_EQ(ctl->cart().lines.size(), 2);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(screen->search->text(), QStringLiteral("+ "));
}

TEST_F(KeysTest, FunctionKeysWorkFromAnyField)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString call;
    };
    const Case cases[] = {
        {Qt::Key_F3, Qt::NoModifier, QStringLiteral("party")},      {Qt::Key_F4, Qt::NoModifier, QStringLiteral("discount")},
        {Qt::Key_F6, Qt::NoModifier, QStringLiteral("hold")},       {Qt::Key_F8, Qt::NoModifier, QStringLiteral("cash-full")},
        {Qt::Key_F9, Qt::NoModifier, QStringLiteral("complete")},   {Qt::Key_Return, Qt::ControlModifier, QStringLiteral("complete")},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::MetaModifier, QStringLiteral("complete")},
    };
    // Each function key must produce exactly its one call whether the filtered search or the other
    // field has focus.
    for (QWidget* focus : {static_cast<QWidget*>(screen->search), static_cast<QWidget*>(screen->other)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call.toStdString() + " " + focus->metaObject()->className());
            focus->setFocus();
            calls.clear();
            key(c.key, c.mods);
            EXPECT_EQ(calls, QStringList{c.call});
        }
    }
    // Enter alone is the search field's own (it submits the code).
    calls.clear();
    screen->search->setFocus();
    // Plain Return with the search focused produces no call.
    key(Qt::Key_Return);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(KeysTest, F2FocusesTheSearchWithItsTextSelected)
{
    screen->search->setText(QStringLiteral("rice"));
    screen->other->setFocus();
    key(Qt::Key_F2);
    EXPECT_TRUE(screen->search->hasFocus());
    EXPECT_EQ(screen->search->selectedText(), QStringLiteral("rice"));
}

TEST_F(KeysTest, AnotherTextFieldKeepsItsKeysAndEscWalksBack)
{
    screen->other->setFocus();
    ctl->select(1);
    // While the other field has focus, arrows, '+' and Space leave the selection and quantity
    // alone and the field keeps its text.
    key(Qt::Key_Down);
    type('+');
    key(Qt::Key_Space);
    EXPECT_EQ(ctl->cart().selected, 1);
    EXPECT_EQ(ctl->cart().lines[1].qty, 1);
    EXPECT_EQ(screen->other->text(), QStringLiteral("+ "));
    EXPECT_TRUE(calls.isEmpty());

    // Esc: back to the search; with text there, clear it; then ask to leave.
    screen->search->setText(QStringLiteral("ri"));
    // With text waiting in the search, Esc only clears it; then Esc from the other field moves
    // focus to the search without the focus hook, and Esc on an empty search asks to leave.
    key(Qt::Key_Escape);
    EXPECT_EQ(calls, QStringList{QStringLiteral("clear")});
    screen->other->setFocus();
    key(Qt::Key_Escape);
    EXPECT_TRUE(screen->search->hasFocus());
    key(Qt::Key_Escape);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("clear"), QStringLiteral("leave")}));
}

TEST_F(KeysTest, ShortcutListAndHint)
{
    ui::Overlay* dialog = pos::showShortcuts(window.get());
    QApplication::processEvents();
    ASSERT_EQ(top(), dialog);

    EXPECT_EQ(child<QLabel>(dialog, "dialog_title")->text(), QStringLiteral("Keyboard shortcuts"));
    // Twelve entries; the seventh lists both keys that complete the sale.
    EXPECT_EQ(pos::shortcutTable().size(), 12);
    EXPECT_EQ(pos::shortcutTable().at(6).keys, QStringLiteral("F9 / Ctrl+Enter"));
    child<QPushButton>(dialog, "shortcuts_close")->click();
    QApplication::processEvents();
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(pos::shortcutHint(), QStringLiteral("F2 Search · F3 Customer · F4 Discount · F6 Hold · F8 Cash & save · F9 Save · "
                                                  "↑↓ Line · +/− Qty · Space Edit · Del Remove · Esc Clear"));
}

} // namespace
