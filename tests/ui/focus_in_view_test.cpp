// A scroll area the keyboard moves in shows the control Tab reaches whole, a field with its label, not
// only the text cursor of its box; a click scrolls nothing; a view made shorter shows the focused
// control again. Page Up and Page Down scroll the area that can, around the focused control, and the
// keyboard follows into view.
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// `content` scrolling in `window`, shown 400 × 300 and active.
QScrollArea* showScrolling(QWidget& window, QWidget* content)
{
    QScrollArea* scroll = ui::plainScroll(content);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    return scroll;
}

// A page of fields, every third one four lines high, in a scrolling area 300 high.
struct Page {
    QWidget window;
    QScrollArea* scroll = nullptr;
    QScrollArea* chipRow = nullptr;
    QList<QPushButton*> chips;
    QList<AppField*> fields;

    // With `chips`, a row of chips scrolling sideways stands above the fields, as a filter row does.
    explicit Page(bool chips = false)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        if (chips) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            for (int i = 0; i < 12; ++i) {
                auto* chip = new QPushButton(QStringLiteral("Filter %1").arg(i));
                chip->setFocusPolicy(Qt::StrongFocus);
                this->chips << chip;
                line->addWidget(chip);
            }
            chipRow = ui::plainScroll(row);
            chipRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            chipRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            chipRow->setWidgetResizable(true);
            chipRow->setFixedHeight(row->sizeHint().height() + chipRow->horizontalScrollBar()->sizeHint().height());
            column->addWidget(chipRow);
        }
        for (int i = 0; i < 12; ++i) {
            auto* field = new AppField(QStringLiteral("Field %1").arg(i), {.lines = i % 3 == 2 ? 4 : 1});
            fields << field;
            column->addWidget(field);
        }
        scroll = showScrolling(window, content);
    }

    [[nodiscard]] QRect shown(QWidget* w) const
    {
        return {w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()};
    }
    [[nodiscard]] bool whole(QWidget* w) const { return scroll->viewport()->rect().contains(shown(w)); }
};

void press(Qt::Key key)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key);
    QApplication::processEvents();
}

TEST(FocusInView, TabAndBacktabShowTheWholeFieldWithItsLabel)
{
    Page page;
    page.fields.first()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (qsizetype i = 1; i < page.fields.size(); ++i) {
        press(Qt::Key_Tab);
        ASSERT_TRUE(page.fields[i]->isAncestorOf(QApplication::focusWidget())) << i;
        EXPECT_TRUE(page.whole(page.fields[i])) << i << ": y " << page.shown(page.fields[i]).top() << ".."
                                                << page.shown(page.fields[i]).bottom();
    }
    EXPECT_GT(page.scroll->verticalScrollBar()->value(), 0);
    for (qsizetype i = page.fields.size() - 2; i >= 0; --i) {
        press(Qt::Key_Backtab);
        ASSERT_TRUE(page.fields[i]->isAncestorOf(QApplication::focusWidget())) << i;
        EXPECT_TRUE(page.whole(page.fields[i])) << i;
    }
}

TEST(FocusInView, AClickScrollsNothingAndAShorterViewShowsTheFocusAgain)
{
    Page page;
    // A four-line box scrolled to stand cut by the bottom edge of the view, clicked where it shows.
    AppField* cut = page.fields[5];
    QWidget* box = cut->focusProxy();
    const int height = page.scroll->viewport()->height();
    QScrollBar* bar = page.scroll->verticalScrollBar();
    bar->setValue(bar->value() + page.shown(box).top() - (height - 20));
    const int scrolled = bar->value();
    ASSERT_FALSE(page.whole(box));
    const QPoint inside = box->mapFrom(page.scroll->viewport(), QPoint(20, height - 8));
    ASSERT_TRUE(box->rect().contains(inside));
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, inside);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(bar->value(), scrolled);

    // A field in view, then the window made lower than where it stands.
    bar->setValue(0);
    page.fields[1]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(page.whole(page.fields[1]));
    ASSERT_GT(page.shown(page.fields[1]).top(), 30);
    page.window.resize(400, page.shown(page.fields[1]).top() + 20);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(page.whole(page.fields[1])) << page.shown(page.fields[1]).top() << " in " << page.scroll->viewport()->height();
}

// Page Down on a chip of a row that scrolls only sideways moves the page, which the row cannot; Page Up
// brings it back; the keyboard follows into view. A text box keeps the keys for its own lines.
TEST(FocusInView, PageKeysScrollTheAreaAroundTheFocusThatCan)
{
    Page page(true);
    QScrollBar* bar = page.scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_GT(page.chipRow->horizontalScrollBar()->maximum(), 0);
    page.chips[1]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(page.whole(QApplication::focusWidget()));
    press(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(page.whole(QApplication::focusWidget()));

    // A four-line box with more lines than it shows scrolls its own text, not the page.
    QWidget* box = page.fields[2]->focusProxy();
    page.fields[2]->setText(QStringList(20, QStringLiteral("line")).join(u'\n'));
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const int at = bar->value();
    press(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), at);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

// The one-line field whole in view with its label that comes first from the top (or last), the
// keyboard's place after Page Down (or Page Up) moved the field it was on out of view.
QWidget* firstWholeLine(const Page& page, bool fromTop)
{
    QList<AppField*> fields = page.fields;
    if (!fromTop)
        std::reverse(fields.begin(), fields.end());
    for (AppField* field : fields)
        if (QWidget* box = field->focusProxy(); qobject_cast<QLineEdit*>(box) && page.whole(field))
            return box;
    return nullptr;
}

// Page Down that moves the field with the keyboard out of view takes the keyboard along, as a text
// editor's cursor follows its page: to the first field whole in view from the top (a one-line one, for a
// four-line box would keep the next Page Down), where a key typed next goes; Page Up to the last. A
// field the page leaves in view keeps the keyboard.
TEST(FocusInView, PageKeysTakeTheKeyboardAlongWhenTheyScrollItsFieldAway)
{
    Page page;
    QScrollBar* bar = page.scroll->verticalScrollBar();
    auto* first = qobject_cast<QLineEdit*>(page.fields[0]->focusProxy());
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    press(Qt::Key_PageDown);
    ASSERT_GT(bar->value(), 0);
    ASSERT_FALSE(page.whole(first));
    QWidget* top = firstWholeLine(page, true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), top);
    press(Qt::Key_7);
    EXPECT_EQ(first->text(), QString());
    EXPECT_EQ(qobject_cast<QLineEdit*>(top)->text(), QStringLiteral("7"));

    // Page Up from the top of the view moves that field out at the bottom.
    bar->setValue(bar->maximum());
    top = firstWholeLine(page, true);
    ASSERT_NE(top, nullptr);
    top->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_PageUp);
    ASSERT_FALSE(page.whole(top));
    EXPECT_EQ(QApplication::focusWidget(), firstWholeLine(page, false));

    // Page Down that leaves the field in view (the view's last field, at the page's end) leaves the
    // keyboard on it.
    bar->setValue(bar->maximum() - 10);
    QWidget* last = firstWholeLine(page, false);
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_PageDown);
    ASSERT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(QApplication::focusWidget(), last);
}

// A field that the wheel or the bar moved out of sight keeps the keyboard; what is typed into it brings
// it back into view first, so that nothing is typed unseen.
TEST(FocusInView, TypingIntoAFieldScrolledOutOfSightShowsItAgain)
{
    Page page;
    auto* first = qobject_cast<QLineEdit*>(page.fields[0]->focusProxy());
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    page.scroll->verticalScrollBar()->setValue(page.scroll->verticalScrollBar()->maximum());
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_FALSE(page.shown(first).intersects(page.scroll->viewport()->rect()));
    QTest::keyClicks(first, QStringLiteral("Ram"));
    QApplication::processEvents();
    EXPECT_EQ(first->text(), QStringLiteral("Ram"));
    EXPECT_TRUE(page.whole(page.fields[0]));
}

// Keys that move about a page change no value. With the keyboard on a closed drop-down list, a slider, a
// number stepper or a date above the fields, Page Down scrolls the page as from any control and Page Up
// brings it back; Home and End pick no first or last entry of a list or a slider. Where Home and End move
// a text cursor (a stepper's text, a list one can type in, a line of text) they keep doing so. An open
// list still pages through its entries.
TEST(FocusInView, MoveKeysOnAChoiceSliderStepperOrDateChangeNoValue)
{
    Page page;
    auto* combo = new QComboBox;
    for (int rate : {0, 5, 12, 18, 28})
        combo->addItem(QString::number(rate) + u'%');
    combo->setCurrentIndex(3);
    auto* typed = new QComboBox;
    typed->setEditable(true);
    typed->addItems({QStringLiteral("PCS"), QStringLiteral("KG"), QStringLiteral("BOX")});
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 11);
    slider->setValue(3);
    slider->setPageStep(1);
    auto* spin = new QSpinBox;
    spin->setRange(0, 1000);
    spin->setValue(42);
    auto* money = new QDoubleSpinBox;
    money->setValue(9.5);
    auto* date = new QDateEdit(QDate(2026, 4, 1));
    auto* content = page.scroll->widget();
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    int at = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{combo, typed, slider, spin, money, date}) {
        w->setFocusPolicy(Qt::StrongFocus);
        column->insertWidget(at++, w);
    }
    QApplication::processEvents();
    QScrollBar* bar = page.scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto values = [&] {
        return QStringList{combo->currentText(), typed->currentText(), QString::number(slider->value()), spin->text(),
                           money->text(), date->text()};
    };
    const QStringList before = values();
    for (QWidget* w : std::initializer_list<QWidget*>{combo, typed, slider, spin, money, date}) {
        SCOPED_TRACE(w->metaObject()->className());
        bar->setValue(0);
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const int start = bar->value(); // the control shown whole
        press(Qt::Key_End);
        EXPECT_EQ(values(), before);
        press(Qt::Key_Home);
        EXPECT_EQ(values(), before);
        EXPECT_EQ(QApplication::focusWidget(), w);
        press(Qt::Key_PageDown);
        EXPECT_GT(bar->value(), start) << "Page Down moved nothing";
        EXPECT_EQ(values(), before);
        EXPECT_TRUE(page.whole(QApplication::focusWidget()));
        press(Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), start);
        EXPECT_EQ(values(), before);
        EXPECT_TRUE(page.whole(QApplication::focusWidget()));
    }

    // Home and End still move the cursor in the text of a stepper and of a list one can type in.
    for (QLineEdit* line : {typed->lineEdit(), spin->findChild<QLineEdit*>()}) {
        line->parentWidget()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        line->setCursorPosition(1);
        press(Qt::Key_End);
        EXPECT_EQ(line->cursorPosition(), line->text().size());
        press(Qt::Key_Home);
        EXPECT_EQ(line->cursorPosition(), 0);
    }

    // The open list of a drop-down pages through its entries, and Enter takes the one it lands on.
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_PageUp);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(combo->currentIndex(), 0);
}

// A form of one-line fields in a scrolling area 300 high, each named by its label, with a closed choice
// "GST %" after the fifth and a stretch without a control (a picture, a tall note) where asked.
struct Form {
    QWidget window;
    QScrollArea* scroll = nullptr;
    QList<AppField*> fields;
    ChoiceField* gst = nullptr;
    QWidget* stretch = nullptr;

    // `stretchAfter`: the number of fields above a stretch 1,200 high; none when negative.
    explicit Form(int stretchAfter = -1)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 14; ++i) {
            if (i == stretchAfter) {
                stretch = new QWidget;
                stretch->setFixedHeight(1200);
                column->addWidget(stretch);
            }
            const QString text = i == 6 ? QStringLiteral("120") : QStringLiteral("Rice %1").arg(i);
            auto* field = new AppField(QStringLiteral("Field %1").arg(i), {.text = text, .number = i == 6});
            fields << field;
            column->addWidget(field);
            if (i == 5 && stretchAfter < 0) {
                gst = new ChoiceField(QStringLiteral("GST %"), {{"0", "0%"}, {"5", "5%"}, {"7.5", "7.5%"}, {"18", "18%"}}, QStringLiteral("18"));
                column->addWidget(gst);
            }
        }
        scroll = showScrolling(window, content);
    }

    [[nodiscard]] QScrollBar* bar() const { return scroll->verticalScrollBar(); }
    // Where `w` begins and ends in the scrolling content.
    [[nodiscard]] int top(const QWidget* w) const { return w->mapTo(scroll->widget(), QPoint(0, 0)).y(); }
    [[nodiscard]] int bottom(const QWidget* w) const { return top(w) + w->height(); }
    [[nodiscard]] bool whole(const QWidget* w) const
    {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    }
    [[nodiscard]] static QLineEdit* box(const AppField* field) { return field->lineEdit(); }
    [[nodiscard]] static QLabel* label(const AppField* field) { return field->findChild<QLabel*>(QStringLiteral("field_label")); }
    // The keyboard placed on a field by the page: the cursor at the end of its text, nothing selected.
    [[nodiscard]] static bool cursorAtEnd(const QLineEdit* line)
    {
        return !line->hasSelectedText() && line->cursorPosition() == line->text().size();
    }
};

// Page Up that leaves the closed choice "GST %" the last control in view (the price under it cut off by
// the view's edge) gives the keyboard to the last field in view above it, its cursor at the end of its
// text; a 7 typed then goes on the end of that text, and the choice stays at 18 %. Page Down that leaves
// a field whole in view but its label cut off at the top passes it over for the next one.
TEST(FocusInView, APageKeyLandsOnAFieldWithItsLabelNotOnAChoice)
{
    Form form;
    QScrollBar* bar = form.bar();
    const int view = form.scroll->viewport()->height();
    ASSERT_EQ(bar->pageStep(), view);
    // The view after Page Up ends just under "GST %", in the price's label; the page starts a page lower,
    // its last field there holding the keyboard.
    const int after = form.top(form.fields[6]) + 5 - view;
    ASSERT_GT(after, 0);
    bar->setValue(after + view);
    ASSERT_EQ(bar->value(), after + view);
    AppField* held = nullptr;
    for (AppField* field : form.fields)
        if (form.whole(field))
            held = field;
    ASSERT_NE(held, nullptr);
    form.box(held)->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_PageUp);
    ASSERT_EQ(bar->value(), after);
    ASSERT_TRUE(form.whole(form.gst));
    ASSERT_FALSE(form.whole(form.fields[6]));
    QLineEdit* name = form.box(form.fields[5]);
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_TRUE(Form::cursorAtEnd(name)) << name->selectedText().toStdString() << " at " << name->cursorPosition();
    press(Qt::Key_7);
    EXPECT_EQ(name->text(), QStringLiteral("Rice 57"));
    EXPECT_EQ(form.gst->value(), QStringLiteral("18"));

    // A number field selects its text when the owner's Tab reaches it, but not when the page puts the
    // keyboard there. Page Down leaves field 8's label cut off at the top, its box whole: field 9 takes
    // the keyboard.
    AppField* cut = form.fields[8];
    const int down = form.top(cut) + form.label(cut)->height() / 2;
    bar->setValue(down - view);
    ASSERT_EQ(bar->value(), down - view);
    QLineEdit* price = form.box(form.fields[6]);
    ASSERT_TRUE(form.whole(form.fields[6]));
    price->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(price->hasSelectedText());
    press(Qt::Key_PageDown);
    ASSERT_EQ(bar->value(), down);
    ASSERT_TRUE(form.whole(form.box(cut)));
    ASSERT_FALSE(form.whole(form.label(cut)));
    EXPECT_EQ(QApplication::focusWidget(), form.box(form.fields[9]));
    EXPECT_TRUE(form.whole(form.label(form.fields[9])));
    EXPECT_TRUE(Form::cursorAtEnd(form.box(form.fields[9])));

    // The choice takes the keyboard when nothing else is in view: a window about as high as it alone.
    form.window.resize(400, form.gst->height() + 4);
    QApplication::processEvents();
    ASSERT_GE(bar->pageStep(), form.gst->height() + 4);
    form.box(form.fields[6])->setFocus(Qt::OtherFocusReason);
    bar->setValue(form.top(form.gst) - 2 + bar->pageStep());
    press(Qt::Key_PageUp);
    ASSERT_EQ(bar->value(), form.top(form.gst) - 2);
    ASSERT_TRUE(form.whole(form.gst));
    ASSERT_FALSE(form.whole(form.fields[5]));
    ASSERT_FALSE(form.whole(form.fields[6]));
    EXPECT_EQ(QApplication::focusWidget(), form.gst->combo());
}

// A stretch of 1,200 without a control between the third and the fourth field. Page Down from the first
// field leaves nothing in view: the area holds the keyboard, and a digit typed then changes nothing.
// Tab from there goes on to the fourth field, after the view, and Backtab to the third, before it,
// never back to the top. Page Downs on: as soon as a field after the stretch is in view with its label
// it takes the keyboard, its cursor at the end, and Tab goes forward to the next; the wheel or the bar
// hand it on as well.
TEST(FocusInView, AnAreaHoldingTheKeyboardHandsItToTheFirstControlInView)
{
    Form form(3);
    QScrollBar* bar = form.bar();
    const QList<QLineEdit*> boxes = [&] {
        QList<QLineEdit*> out;
        for (AppField* field : form.fields)
            out << Form::box(field);
        return out;
    }();
    const auto texts = [&] {
        QStringList out;
        for (QLineEdit* box : boxes)
            out << box->text();
        return out;
    };
    const QStringList before = texts();
    boxes[0]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    press(Qt::Key_PageDown);
    EXPECT_EQ(QApplication::focusWidget(), form.scroll);
    press(Qt::Key_7);
    EXPECT_EQ(texts(), before);

    const int held = bar->value();
    ASSERT_GT(held, 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), boxes[3]);
    EXPECT_GE(bar->value(), held) << "Tab threw the page back";
    bar->setValue(held);
    form.scroll->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), boxes[2]);
    EXPECT_TRUE(form.whole(form.fields[2]));

    bar->setValue(0);
    boxes[0]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    int pages = 0;
    do {
        press(Qt::Key_PageDown);
        ++pages;
    } while (QApplication::focusWidget() == form.scroll && bar->value() < bar->maximum() && pages < 10);
    EXPECT_GE(pages, 3);
    const qsizetype landed = boxes.indexOf(QApplication::focusWidget());
    ASSERT_GE(landed, 3) << "after " << pages;
    // The first field from the top whole in view with its label.
    EXPECT_TRUE(form.whole(form.fields[landed]));
    for (qsizetype i = 0; i < landed; ++i)
        EXPECT_FALSE(form.whole(form.fields[i])) << i;
    EXPECT_TRUE(Form::cursorAtEnd(boxes[landed]));
    const int at = bar->value();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), boxes[landed + 1]);
    EXPECT_GE(bar->value(), at);

    // The bar moved by other means while the area holds the keyboard.
    bar->setValue(held);
    form.scroll->setFocus(Qt::OtherFocusReason);
    bar->setValue(form.top(form.fields[3]) - 20);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), boxes[3]);
}

} // namespace
