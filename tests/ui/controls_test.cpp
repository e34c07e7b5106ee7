/*
 * Exercises the shared controls and overlay helpers through what a user sees: number parsing, the
 * Updating state of file actions, width classes, money and status formatting, field rows and
 * fields, tables, confirm and prompt questions, toasts, panels and date pickers. Table-driven
 * tests build a fresh widget for each case under SCOPED_TRACE, so a failure names its case.
 * DialogsTest keeps one shown 800×600 window as the overlays' parent and runs deferred deletions
 * between steps, so overlays closed earlier are gone before ui::openOverlays is checked.
 */
#include "core/i18n.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/datefield.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/helpers.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/simpletable.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"
#include "ui/freshness.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ParseNum, ReadsWhatPeopleType)
{
    struct Case {
        const char* text;
        double value;
    };
    // Commas are dropped whatever their grouping (Western "1,234.50" or Indian "12,34,567") and
    // surrounding spaces are ignored. Any text that is not wholly a finite number reads as 0
    // rather than a partial value: "12abc" gives 0, not 12, and so do "inf", "nan", a lone sign or
    // dot, and two dots.
    const std::vector<Case> cases{
        {"1,234.50", 1234.5}, {"", 0}, {"abc", 0}, {" -20 ", -20}, {"12,34,567", 1234567},
        {"0.5", 0.5}, {"12abc", 0}, {"inf", 0}, {"nan", 0}, {"-", 0}, {".", 0}, {"1.2.3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::parseNum(QString::fromLatin1(c.text)), c.value);
    }
}

// A file action says "Updating…" while its figures are read again, and afterwards shows what its screen
// last gave it, even when that was given meanwhile (a count in its label).
TEST(ShowUpdating, SaysUpdatingAndThenWhatTheScreenGaveIt)
{
    QPushButton save(QStringLiteral("Create JSON (2)"));
    save.setToolTip(QStringLiteral("Bulk file"));
    // With the second argument true the button is disabled and both its text and tooltip read
    // "Updating…"; the label and tooltip it had are what come back later.
    ui::showUpdating(&save, true, true);
    EXPECT_FALSE(save.isEnabled());
    EXPECT_EQ(save.text(), QStringLiteral("Updating…"));
    EXPECT_EQ(save.toolTip(), QStringLiteral("Updating…"));
    // A repeat call must not take "Updating…" as the label to restore. The text the screen sets
    // next, while the button still waits, is the one shown afterwards, so the screen's latest
    // label wins over the one held at the start.
    ui::showUpdating(&save, true, true); // asked again while it waits
    save.setText(QStringLiteral("Create JSON (3)"));
    ui::showUpdating(&save, true, true);
    EXPECT_EQ(save.text(), QStringLiteral("Updating…"));
    // Ending the update restores text and tooltip in both cases; the third argument alone decides
    // whether the button is enabled again, false here and true in the next call.
    ui::showUpdating(&save, false, false); // in, but nothing chosen
    EXPECT_FALSE(save.isEnabled());
    EXPECT_EQ(save.text(), QStringLiteral("Create JSON (3)"));
    EXPECT_EQ(save.toolTip(), QStringLiteral("Bulk file"));
    ui::showUpdating(&save, false, true);
    EXPECT_TRUE(save.isEnabled());
    EXPECT_EQ(save.text(), QStringLiteral("Create JSON (3)"));
}

TEST(SizeClasses, Thresholds)
{
    // Wide starts at 900 pixels and tablet at 600, both inclusive: 899 is tablet but not wide, and
    // 599 is neither.
    EXPECT_TRUE(ui::isWideWidth(900) && ui::isTabletWidth(900));
    EXPECT_TRUE(!ui::isWideWidth(899) && ui::isTabletWidth(899));
    EXPECT_TRUE(!ui::isWideWidth(599) && !ui::isTabletWidth(599));
    EXPECT_TRUE(ui::isTabletWidth(600));
}

TEST(MoneyTextTest, NeverANegativeZeroAndSignColours)
{
    struct Case {
        double amount;
        bool signColor;
        const char* text;
        QRgb color; // 0: the theme's text colour
    };
    const QRgb green = theme::fixed::green, red = theme::fixed::red;
    // -0.004 rounds to zero and must print without a minus sign. With signColor, a zero counts as
    // positive and is green, and so does -0.0. 0.005 rounds up to 0.01, and 1234567.5 shows the
    // Indian grouping 12,34,567.50.
    const std::vector<Case> cases{
        {-0.004, false, "\u20B90.00", 0},
        {-0.004, true, "\u20B90.00", green},
        {-0.0, true, "\u20B90.00", green},
        {0, true, "\u20B90.00", green},
        {-12, true, "-\u20B912.00", red},
        {-12, false, "-\u20B912.00", 0},
        {1234567.5, true, "\u20B912,34,567.50", green},
        {0.005, false, "\u20B90.01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        MoneyText money(c.amount, {.signColor = c.signColor});
        EXPECT_EQ(money.text(), QString::fromUtf8(c.text));
        // A case colour of 0 means the current theme's text colour, which is what the amount shows
        // when signColor is off, even for -12.
        EXPECT_EQ(money.shownColor().rgba(), c.color ? c.color : theme::current().text.rgba());
    }
    // A given positive colour replaces the green for an amount above zero.
    MoneyText custom(5, {.signColor = true, .positive = QColor(0x11, 0x22, 0x33)});
    EXPECT_EQ(custom.shownColor(), QColor(0x11, 0x22, 0x33));
}

TEST(StatusChipTest, LabelsAndColours)
{
    struct Case {
        const char* code;
        const char* label;
        QRgb color;
    };
    using namespace theme::fixed;
    // Each status code maps to a fixed label and colour. The empty code gives an empty label and
    // falls back to the brand colour.
    const std::vector<Case> cases{
        {"paid", "Paid", green},          {"unpaid", "Unpaid", red},      {"partial", "Partial", amber},
        {"overdue", "Overdue", red},      {"cancelled", "Cancelled", grey}, {"converted", "Converted", green},
        {"open", "Open", brand},          {"sold", "Sold", brand},        {"in_stock", "In stock", green},
        {"cleared", "Cleared", green},    {"pending", "Pending", amber},  {"deposited", "Deposited", amber},
        {"bounced", "Bounced", red},      {"", "", brand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(StatusChip::labelFor(QString::fromLatin1(c.code)), QString::fromLatin1(c.label));
        EXPECT_EQ(StatusChip::colorFor(QString::fromLatin1(c.code)).rgba(), c.color);
    }
    StatusChip chip("paid");
    EXPECT_EQ(chip.text(), QStringLiteral("Paid"));
    // The chip's size hint must leave room for its label, not just its padding.
    EXPECT_GT(chip.sizeHint().width(), 16);
}

TEST(FieldRowTest, StacksBelowSixHundredPixels)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new FieldRow({new AppField("A"), new AppField("B"), new AppField("C")});
    layout->addWidget(row);
    // 599 is one pixel under the 600 threshold, so the row stacks. At 600 the three fields share
    // one line, with equal widths and one top edge.
    window.resize(599, 400);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->isStacked());
    window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->isStacked());
    const auto fields = row->findChildren<AppField*>();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->width(), fields[2]->width());
    EXPECT_EQ(fields[0]->y(), fields[1]->y());
    // Narrowing again must restack the row, so the switch works in both directions and the fields
    // move onto separate lines.
    window.resize(599, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->isStacked());
    EXPECT_LT(fields[0]->y(), fields[1]->y());
}

// Side by side, the boxes of a row line up whatever script their labels are written in: a label in
// Devanagari stands taller than one in Latin letters ("MRP" beside "सेस %" on the item form in Hindi).
TEST(FieldRowTest, SideBySideBoxesLineUpWhateverScriptTheirLabelsAreIn)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new FieldRow({new AppField(QStringLiteral("MRP")), new AppField(QString::fromUtf8("सेस %")),
                              new AppField(QString::fromUtf8("थोक दाम कितनी मात्रा से (PCS)"))});
    layout->addWidget(row);
    window.resize(900, 400);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(row->isStacked());
    // Each AppField holds one QLineEdit, so three boxes. Their top edges, mapped into the row,
    // must match even though the Devanagari labels are taller than "MRP".
    const auto boxes = row->findChildren<QLineEdit*>();
    ASSERT_EQ(boxes.size(), 3);
    for (const QLineEdit* box : boxes)
        EXPECT_EQ(box->mapTo(row, QPoint(0, 0)).y(), boxes[0]->mapTo(row, QPoint(0, 0)).y());
    // Stacked, each label keeps its own height.
    window.resize(599, 400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(row->isStacked());
    const auto labels = row->findChildren<QLabel*>(QStringLiteral("field_label"));
    ASSERT_EQ(labels.size(), 3);
    // Once stacked, no label named field_label may keep a forced minimum height.
    for (const QLabel* label : labels)
        EXPECT_EQ(label->minimumHeight(), 0);
}

TEST(AppFieldTest, NumberAndIntegerFieldsFilterWhatIsTyped)
{
    struct Case {
        const char* name;
        AppField::Options options;
        const char* typed;
        const char* kept;
    };
    // A number field drops letters and commas and keeps digits, dot and minus ("1a2,3.5-x" keeps
    // "123.5-"). An integer field also drops the dot and minus ("12.5-3" keeps "1253"). Both flags
    // together behave as a number field, and a text field keeps everything.
    const std::vector<Case> cases{
        {"number", {.number = true}, "1a2,3.5-x", "123.5-"},
        {"integer", {.integer = true}, "12.5-3", "1253"},
        {"number and integer", {.number = true, .integer = true}, "-1.5", "-1.5"},
        {"text", {}, "Abc, 1", "Abc, 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppField field("Amount", c.options);
        QTest::keyClicks(field.lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.kept));
    }
}

// A number field that holds a value selects it when it takes the focus (a dialog giving it the focus
// as it opens, or a click), so that typing replaces it ("150" then 2 gives 2, not 1502). A text field
// keeps its text and cursor.
TEST(AppFieldTest, NumberFieldsSelectTheirValueOnFocus)
{
    struct Case {
        const char* name;
        AppField::Options options;
        bool byMouse;
        const char* after;
    };
    const std::vector<Case> cases{
        {"number given the focus", {.text = "150", .number = true}, false, "2"},
        {"integer given the focus", {.text = "150", .integer = true}, false, "2"},
        {"number by a click", {.text = "150", .number = true}, true, "2"},
        {"text given the focus", {.text = "150"}, false, "1502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        auto* field = new AppField("Amount", c.options);
        column->addWidget(before);
        column->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The focus starts on another box, so that the field's gaining focus is a real focus-in.
        before->setFocus();
        QLineEdit* edit = field->lineEdit();
        // With the cursor at the end and nothing selected, typing 2 appends and gives "1502",
        // which is what the text case expects.
        edit->setCursorPosition(edit->text().size());
        if (c.byMouse)
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        else
            edit->setFocus(Qt::OtherFocusReason);
        // Focus from a click may arrive only after events are processed, so the test waits up to a
        // second.
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
        // The short wait processes events posted after the focus-in, such as a queued selection,
        // before the key is typed.
        QTest::qWait(10);
        QTest::keyClicks(edit, QStringLiteral("2"));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.after));
    }
}

TEST(AppFieldTest, ValidatorMessageShowsUnderTheField)
{
    // The validator returns an empty string for acceptable text; here 15 characters, or none, are
    // acceptable.
    AppField field("GSTIN", {.validator = [](const QString& t) {
                                 return t.size() == 15 || t.isEmpty() ? QString() : QStringLiteral("Enter 15 characters");
                             }});
    field.setText("27AAA");
    // validate() returns false and keeps the validator's message as the field's error. A valid
    // text clears the error back to an empty string.
    EXPECT_FALSE(field.validate());
    EXPECT_EQ(field.error(), QStringLiteral("Enter 15 characters"));
    field.setText("27AAPFU0939F1ZV");
    EXPECT_TRUE(field.validate());
    EXPECT_EQ(field.error(), QString());
}

TEST(SimpleTableTest, EmptyRowsWithTotalsAndRowTaps)
{
    // With no rows but a totals list, the model still has one row, the totals row, and its headers
    // come from the first list.
    SimpleTable empty({"Item", "Qty"}, {}, {.numeric = {1}, .totals = QStringList{"Total", "0"}});
    EXPECT_EQ(empty.model()->rowCount(), 1);
    EXPECT_TRUE(empty.model()->isTotalsRow(0));
    EXPECT_EQ(empty.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Qty"));

    QList<int> taps;
    SimpleTable table({"Item", "Qty"}, {{"Rice", "2"}, {"Dal", "1"}},
                      {.numeric = {1}, .onRowTap = [&](int row) { taps << row; }, .totals = QStringList{"Total", "3"}});
    table.resize(400, 300);
    table.show();
    QCoreApplication::processEvents();
    // Column 1 is listed as numeric, so its cells align right.
    const auto alignment = table.model()->data(table.model()->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(alignment & Qt::AlignRight);
    // After two data rows, row 2 is the totals row, and it is drawn bold.
    EXPECT_TRUE(table.model()->data(table.model()->index(2, 0), Qt::FontRole).value<QFont>().bold());
    QTableView* view = table.view();
    // The clicks land on rows 1 and 0 and then on the totals row. Only the data rows reach
    // onRowTap, in the order clicked.
    for (int row : {1, 0, 2}) {
        const QRect cell = view->visualRect(table.model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(taps, QList<int>({1, 0})); // the totals row does not react
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        QCoreApplication::processEvents();
    }
    // Runs pending deleteLater calls before the fixture's window goes.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Finds an overlay's part by object name; the result is null when no child has that name.
    template <typename T>
    T* in(ui::Overlay* o, const char* name)
    {
        return o->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget window;
};

TEST_F(DialogsTest, ConfirmAnswersOnceForEachWayOfClosing)
{
    struct Case {
        const char* name;
        std::function<void(ui::Overlay*)> close;
        bool answer;
    };
    // Four ways of closing; only the confirming button answers true.
    const std::vector<Case> cases{
        {"confirming button", [this](ui::Overlay* o) { in<QPushButton>(o, "dialog_ok")->click(); }, true},
        {"cancel", [this](ui::Overlay* o) { in<QPushButton>(o, "dialog_cancel")->click(); }, false},
        {"tap outside", [](ui::Overlay* o) { QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3)); }, false},
        {"escape", [](ui::Overlay* o) { QTest::keyClick(o, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> answers;
        ui::Overlay* o = ui::confirm(&window, "Delete bill?", "Delete", [&](bool yes) { answers << yes; },
                                     {.danger = true, .message = "It goes to the recycle bin."});
        EXPECT_EQ(in<QLabel>(o, "dialog_message")->text(), QStringLiteral("It goes to the recycle bin."));
        EXPECT_EQ(in<QPushButton>(o, "dialog_ok")->property("kind").toString(), QStringLiteral("danger"));
        EXPECT_EQ(in<QPushButton>(o, "dialog_cancel")->text(), i18n::tr("Cancel"));
        c.close(o);
        // answers is compared with a one-element list, so any call of the callback made by this
        // late dismiss fails the case.
        o->dismiss(); // a second answer is never given
        EXPECT_EQ(answers, QList<bool>{c.answer});
        // Closed overlays are counted only after deferred deletions run, and the window must then
        // have none left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ui::openOverlays(&window).isEmpty());
    }
}

// A danger question opens on "Cancel", so that Enter or Space pressed out of habit keeps the work; the
// keyboard reaches the confirming answer only by moving to it. A plain question opens on its answer.
TEST_F(DialogsTest, ConfirmOpensOnTheSafeAnswerOfADangerQuestion)
{
    struct Case {
        const char* name;
        bool danger;
        QList<int> keys; // pressed in turn where the keyboard is
        bool answer;
    };
    const std::vector<Case> cases{
        {"danger, Enter", true, {Qt::Key_Return}, false},
        {"danger, keypad Enter", true, {Qt::Key_Enter}, false},
        {"danger, Space", true, {Qt::Key_Space}, false},
        {"danger, Escape", true, {Qt::Key_Escape}, false},
        {"danger, Tab to the answer, Enter", true, {Qt::Key_Tab, Qt::Key_Return}, true},
        {"danger, Tab to the answer, Escape", true, {Qt::Key_Tab, Qt::Key_Escape}, false},
        {"plain, Enter", false, {Qt::Key_Return}, true},
        {"plain, Space", false, {Qt::Key_Space}, true},
        {"plain, Escape", false, {Qt::Key_Escape}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<bool> answers;
        ui::Overlay* o = ui::confirm(&window, "Replace all data with this backup?", "Restore",
                                     [&](bool yes) { answers << yes; }, {.danger = c.danger});
        // The window is made active so that the focus confirm gives is what focusWidget reports.
        QApplication::setActiveWindow(&window);
        auto* cancel = in<QPushButton>(o, "dialog_cancel");
        auto* ok = in<QPushButton>(o, "dialog_ok");
        // The safe button is Cancel for a danger question and the confirming button otherwise. It
        // must hold the focus and be the default, and the other button must not be the default.
        QPushButton* safe = c.danger ? cancel : ok;
        EXPECT_EQ(QApplication::focusWidget(), safe);
        EXPECT_TRUE(safe->isDefault());
        EXPECT_FALSE((c.danger ? ok : cancel)->isDefault());
        for (int key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        EXPECT_EQ(answers, QList<bool>{c.answer});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ui::openOverlays(&window).isEmpty());
    }
}

// Escape on a page with a way back leaves at once while the page holds no work, and asks first when it
// does: a form that says what counts is asked; on any other page text typed into a field counts, also
// text an input method commits without a key press.
TEST_F(DialogsTest, EscapeAsksBeforeAPageWithWorkIsLeft)
{
    struct Case {
        const char* name;
        std::function<bool()> unsaved; // none: the page does not say
        std::function<void(QLineEdit*)> input;
        bool asks;
    };
    const auto nothing = [](QLineEdit*) {};
    const auto typed = [](QLineEdit* line) { QTest::keyClicks(line, QStringLiteral("12")); };
    const auto composed = [](QLineEdit* line) {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("राम"));
        QApplication::sendEvent(line, &event);
    };
    const std::vector<Case> cases{
        {"untouched", {}, nothing, false},
        {"typed", {}, typed, true},
        {"input method", {}, composed, true},
        {"the form has changes", [] { return true; }, nothing, true},
        {"the form is as it opened, after typing", [] { return false; }, typed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int left = 0;
        auto* body = new QLineEdit;
        auto* page = new AppPage(QStringLiteral("Add party"), body, {.onBack = [&left] { ++left; }}, &window);
        page->resize(window.size());
        page->show();
        // An empty std::function leaves the page to judge for itself, from what was typed into its
        // fields.
        if (c.unsaved)
            page->setUnsaved(c.unsaved);
        QApplication::setActiveWindow(&window);
        body->setFocus();
        c.input(body);
        // Escape is sent to the line edit and must reach the page's back handling.
        QTest::keyClick(body, Qt::Key_Escape);
        const QList<ui::Overlay*> open = ui::openOverlays(&window);
        EXPECT_EQ(left, c.asks ? 0 : 1);
        ASSERT_EQ(open.size(), c.asks ? 1 : 0);
        // Dismissing the question must not leave the page either, so left stays 0.
        if (c.asks)
            open.first()->dismiss();
        EXPECT_EQ(left, c.asks ? 0 : 1);
        // The page is a child of the fixture's window, so each case deletes it and the next case
        // starts without it.
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DialogsTest, PromptTextAnswersTheTypedTextOrNothing)
{
    // std::nullopt means the prompt was closed without an answer; an empty QString is a real
    // answer.
    std::vector<std::optional<QString>> answers;
    auto record = [&](std::optional<QString> t) { answers.push_back(t); };

    ui::Overlay* o = ui::promptText(&window, "Rename", "Name", record, {.initial = "Old"});
    auto* field = in<AppField>(o, "prompt_field");
    EXPECT_EQ(field->text(), QStringLiteral("Old"));
    EXPECT_EQ(in<QPushButton>(o, "dialog_ok")->text(), i18n::tr("Save"));
    // The spaces are kept: the answer is the text exactly as typed, not trimmed.
    field->setText("  New name ");
    // Return in the field confirms as the OK button does.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);

    o = ui::promptText(&window, "Rename", "Name", record, {.ok = "Rename"});
    EXPECT_EQ(in<QPushButton>(o, "dialog_ok")->text(), QStringLiteral("Rename"));
    in<QPushButton>(o, "dialog_ok")->click(); // an empty text is an answer

    o = ui::promptText(&window, "Rename", "Name", record);
    // A click at (3, 3) lands on the overlay outside its frame and closes it without an answer.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3));

    o = ui::promptText(&window, "Quantity", "Qty", record, {.number = true});
    // The x is filtered out by the number field, and Cancel still answers nullopt whatever was
    // typed.
    QTest::keyClicks(in<AppField>(o, "prompt_field")->lineEdit(), "x12");
    in<QPushButton>(o, "dialog_cancel")->click();

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], QStringLiteral("  New name "));
    EXPECT_EQ(answers[1], QString());
    EXPECT_EQ(answers[2], std::nullopt);
    EXPECT_EQ(answers[3], std::nullopt);
}

TEST_F(DialogsTest, ToastReplacesTheOneShowing)
{
    // The second toast replaces the first, so one frame named toast remains. It shows the later
    // text and carries the error flag.
    ui::toast(&window, "Saved");
    ui::toast(&window, "Could not save: disk full", true);
    const auto toasts = window.findChildren<QFrame*>("toast");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0]->findChild<QLabel*>("toast_text")->text(), QStringLiteral("Could not save: disk full"));
    EXPECT_TRUE(toasts[0]->property("error").toBool());
    // The toast's bottom edge stays at least 16 pixels above the window's foot.
    EXPECT_LE(toasts[0]->geometry().bottom(), window.height() - 16);
}

// A full-screen page's own bar of actions at the window's foot stays free, as the shell's does; a bar
// that does not reach the foot, or is hidden, leaves the message where it was.
TEST_F(DialogsTest, ToastStandsAboveTheBarAtTheWindowsFoot)
{
    struct Case {
        const char* name;
        int barTop;  // where the bar starts; it runs to the window's foot unless short
        bool shortBar;
        bool hidden;
        int bottomAtMost;
    };
    // A bar reaching the foot pushes the toast 12 pixels above the bar's top (a top at 520 gives a
    // bottom at most 508). A short or hidden bar leaves the usual 16-pixel margin above the
    // 600-pixel foot. The lower bound, 40 pixels under each limit, keeps the toast from being
    // placed far off.
    const Case cases[] = {
        {"a page's bar of actions", 520, false, false, 520 - 12},
        {"a bar that stops short of the foot", 300, true, false, 600 - 16},
        {"a hidden bar", 520, false, true, 600 - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = new QFrame(&window);
        bar->setObjectName("doc_bottom_bar");
        // The bar runs from barTop to the window's foot unless it is short, in which case it is 40
        // pixels tall (300 to 340).
        bar->setGeometry(0, c.barTop, window.width(), c.shortBar ? 40 : window.height() - c.barTop);
        bar->setVisible(!c.hidden);
        ui::toast(&window, "Could not delete: Credit Note CN-1 was made against this sale.", true);
        const auto* toast = window.findChild<QFrame*>("toast");
        ASSERT_NE(toast, nullptr);
        EXPECT_LE(toast->geometry().bottom(), c.bottomAtMost);
        EXPECT_GT(toast->geometry().bottom(), c.bottomAtMost - 40);
        // Each case deletes its bar, so the next toast does not see it.
        delete bar;
    }
}

// The message stands clear of the control the keyboard is on and of the page's main buttons, wherever
// they are, and moves when the keyboard comes to lie under it.
TEST_F(DialogsTest, ToastLeavesTheKeyboardsControlAndThePagesActionsFree)
{
    struct Case {
        const char* name;
        QRect field;   // the control with the keyboard
        QRect action;  // a main button of the page
    };
    const Case cases[] = {
        {"the keyboard at the foot", QRect(150, 540, 200, 30), QRect(600, 20, 150, 40)},
        {"a main button at the foot, the keyboard at the top", QRect(150, 30, 200, 30), QRect(400, 530, 300, 48)},
        {"both at the foot", QRect(150, 540, 200, 30), QRect(400, 530, 300, 48)},
        {"both at the head", QRect(150, 30, 200, 30), QRect(400, 20, 300, 48)},
    };
    QApplication::setActiveWindow(&window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = new QLineEdit(&window);
        field->setGeometry(c.field);
        auto* action = new QPushButton(QStringLiteral("Save"), &window);
        action->setGeometry(c.action);
        // Marks the button as one of the page's main actions, which the toast must stay clear of.
        ui::markPageActions(action);
        field->show();
        action->show();
        field->setFocus(Qt::TabFocusReason);
        ui::toast(&window, QStringLiteral("Could not save: Credit Note CN-2 was made against this sale."), true);
        QCoreApplication::processEvents();
        auto* toast = window.findChild<QFrame*>("toast");
        ASSERT_NE(toast, nullptr);
        // The toast must stay wholly inside the window while it avoids both rectangles.
        EXPECT_TRUE(window.rect().contains(toast->geometry()));
        EXPECT_FALSE(toast->geometry().intersects(field->geometry()));
        EXPECT_FALSE(toast->geometry().intersects(action->geometry()));

        // Another control under the message takes the keyboard: the message moves off it.
        auto* under = new QPushButton(QStringLiteral("Open Credit Note CN-2"), &window);
        // The new button fills the toast's middle, inset 40 pixels at each side and 4 at top and
        // bottom, so it lies under the toast until the toast moves.
        under->setGeometry(toast->geometry().adjusted(40, 4, -40, -4));
        under->show();
        under->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_FALSE(toast->geometry().intersects(under->geometry()));
        EXPECT_FALSE(toast->geometry().intersects(action->geometry()));
        // The toast is deleted directly, so the next case finds only the one it raises.
        delete toast;
        delete under;
        delete field;
        delete action;
    }
}

// A message goes with its page: when another page shows, it goes. An action that leaves its page (a save
// that opens what it saved) leaves the message with the page it opened, until that one goes too.
TEST_F(DialogsTest, ToastGoesWithItsPage)
{
    auto* stack = new QStackedWidget(&window);
    stack->setGeometry(window.rect());
    QList<QWidget*> pages;
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget;
        ui::markPage(page);
        stack->addWidget(page);
        pages << page;
    }
    stack->show();
    QCoreApplication::processEvents();
    // Runs pending events and deletions, so a toast removed with deleteLater no longer counts as
    // shown.
    const auto shown = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<QFrame*>("toast") != nullptr;
    };

    // A toast raised on the visible page goes once another page becomes current.
    ui::toast(pages[0], QStringLiteral("Saved"));
    EXPECT_TRUE(shown());
    stack->setCurrentWidget(pages[1]);
    EXPECT_FALSE(shown());

    // Raised, then the page left in the same action.
    stack->setCurrentWidget(pages[0]);
    ui::toast(pages[0], QStringLiteral("Item saved"));
    stack->setCurrentWidget(pages[1]);
    // The switch made right after raising keeps the toast, which now goes with pages[1]; leaving
    // that page for pages[2] removes it.
    EXPECT_TRUE(shown());
    stack->setCurrentWidget(pages[2]);
    EXPECT_FALSE(shown());

    // A page that goes takes its message with it.
    ui::toast(pages[2], QStringLiteral("Saved"));
    EXPECT_TRUE(shown());
    // Deleting the page that holds the toast removes the toast with it.
    delete pages[2];
    EXPECT_FALSE(shown());
}

TEST_F(DialogsTest, ShowPanelIsADialogOnWideWindowsAndASheetBelow)
{
    // result starts as a string, so an invalid QVariant later shows that the sheet's outside tap
    // reported one.
    QVariant result = QStringLiteral("unset");
    auto build = [](ui::Overlay* panel) {
        auto* content = new QPushButton("Pick");
        content->setObjectName("pick");
        QObject::connect(content, &QPushButton::clicked, panel, [panel] { panel->finish(42); });
        return content;
    };
    // At 800 pixels wide the panel is a dialog, no wider than the 400 given and at most 85% of the
    // 600-pixel height (510).
    ui::Overlay* o = ui::showPanel(&window, build, [&](const QVariant& v) { result = v; }, 400);
    EXPECT_EQ(o->frame()->property("kind").toString(), QStringLiteral("dialog"));
    EXPECT_LE(o->frame()->width(), 400);
    EXPECT_LE(o->frame()->height(), static_cast<int>(600 * 0.85));
    // The content's click calls finish(42), which hands 42 to the callback.
    in<QPushButton>(o, "pick")->click();
    EXPECT_EQ(result, QVariant(42));

    // 500 pixels is under the 600-pixel tablet width, so the panel becomes a sheet 88% of the
    // height tall (528), whose bottom row is 599, the window's last pixel.
    window.resize(500, 600);
    QCoreApplication::processEvents();
    o = ui::showPanel(&window, build, [&](const QVariant& v) { result = v; });
    EXPECT_EQ(o->frame()->property("kind").toString(), QStringLiteral("sheet"));
    EXPECT_EQ(o->frame()->height(), static_cast<int>(600 * 0.88));
    EXPECT_EQ(o->frame()->geometry().bottom(), 599);
    // Tapping outside closes the sheet with an invalid QVariant.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(result.isValid());
}

TEST_F(DialogsTest, DateRangeButtonOffersPresetsAndACustomPeriod)
{
    // setToday pins today to 12 June 2024, so that the presets' dates are reproducible.
    auto* button = new DateRangeButton(DateRange::presets("all"), &window);
    button->setToday([] { return QDate(2024, 6, 12); });
    QList<DateRange> chosen;
    QObject::connect(button, &DateRangeButton::rangeChosen, [&](const DateRange& r) { chosen << r; });
    EXPECT_EQ(button->text(), QStringLiteral("All time"));
    EXPECT_EQ(button->toolTip(), i18n::tr("Date range"));
    const auto actions = button->menu()->actions();
    // Nine menu actions: index 3 is This month, and the last, index 8, opens the custom picker.
    ASSERT_EQ(actions.size(), 9);
    EXPECT_EQ(actions[3]->text(), QStringLiteral("This month"));
    EXPECT_EQ(actions[8]->text(), QStringLiteral("Custom\u2026"));
    actions[3]->trigger();
    ASSERT_EQ(chosen.size(), 1);
    // The chosen range equals the month preset worked out for the pinned today.
    EXPECT_EQ(chosen[0], DateRange::presets("month", QDate(2024, 6, 12)));
    EXPECT_EQ(button->text(), QStringLiteral("This month"));

    actions[8]->trigger();
    auto overlays = ui::openOverlays(&window);
    ASSERT_EQ(overlays.size(), 1);
    auto* cal = overlays[0]->findChild<QCalendarWidget*>("calendar");
    // The calendar allows dates from 1 January 2015 up to one year after today.
    EXPECT_EQ(cal->maximumDate(), QDate(2024, 6, 12).addDays(365));
    EXPECT_EQ(cal->minimumDate(), QDate(2015, 1, 1));
    Q_EMIT cal->clicked(QDate(2024, 4, 30));
    Q_EMIT cal->clicked(QDate(2024, 4, 1)); // earlier second tap: the days swap
    overlays[0]->findChild<QPushButton*>("dialog_ok")->click();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1], DateRange::custom({2024, 4, 1}, {2024, 4, 30}));
    // A custom range is labelled with both dates as dd/MM/yyyy, joined by an en dash.
    EXPECT_EQ(button->text(), QStringLiteral("01/04/2024 \u2013 30/04/2024"));

    actions[8]->trigger();
    // Escape closes the picker without emitting rangeChosen.
    QTest::keyClick(ui::openOverlays(&window)[0], Qt::Key_Escape);
    EXPECT_EQ(chosen.size(), 2); // a closed picker reports nothing
}

TEST_F(DialogsTest, DateFieldPicksAndClears)
{
    auto* field = new DateField("Due date", QDate(2024, 6, 12), true, &window);
    field->resize(300, 80);
    field->show();
    QList<QDate> changes;
    QObject::connect(field, &DateField::changed, [&](const QDate& d) { changes << d; });
    EXPECT_EQ(field->shownText(), QStringLiteral("12 Jun 2024"));
    auto* clear = field->findChild<QToolButton*>("date_clear");
    ASSERT_TRUE(clear->isVisible());
    // Clearing emits changed with a null QDate, shows an em dash and hides the clear button.
    clear->click();
    EXPECT_EQ(changes, QList<QDate>{QDate()});
    EXPECT_EQ(field->shownText(), QStringLiteral("\u2014"));
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(ui::openOverlays(&window).isEmpty()); // clearing opens no picker

    QTest::mouseClick(field, Qt::LeftButton);
    auto overlays = ui::openOverlays(&window);
    ASSERT_EQ(overlays.size(), 1);
    auto* cal = overlays[0]->findChild<QCalendarWidget*>("calendar");
    // With no date set, the picker opens on the real current date, not on the cleared value or the
    // earlier one.
    EXPECT_EQ(cal->selectedDate(), QDate::currentDate());
    cal->setSelectedDate(QDate(2024, 7, 1));
    overlays[0]->findChild<QPushButton*>("dialog_ok")->click();
    EXPECT_EQ(changes, QList<QDate>({QDate(), QDate(2024, 7, 1)}));

    QTest::mouseClick(field, Qt::LeftButton);
    overlays = ui::openOverlays(&window);
    overlays.last()->findChild<QPushButton*>("dialog_cancel")->click();
    // Cancel reports no date, so the list stays at two changes.
    EXPECT_EQ(changes.size(), 2);
}

TEST(KpiCardTest, ValueShrinksToFitAndTapsReport)
{
    int taps = 0;
    // The long Indian-grouped amount cannot fit 140 pixels at the label's normal size.
    KpiCard card("Sales", "\u20B912,34,56,789.00", {.onTap = [&] { ++taps; }});
    card.resize(140, 120);
    card.show();
    QCoreApplication::processEvents();
    auto* value = card.findChild<FitLabel*>("kpi_value");
    // The fitted font is smaller than the label's own, and the text in it fits the label's width
    // with at most 2 pixels to spare.
    EXPECT_LT(value->fittedFont().pixelSize(), value->font().pixelSize());
    EXPECT_LE(QFontMetrics(value->fittedFont()).horizontalAdvance(value->text()), value->width() + 2);
    // A click anywhere on the card calls onTap once.
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

} // namespace
