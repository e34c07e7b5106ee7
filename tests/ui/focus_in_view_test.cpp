// A scroll area the keyboard moves in shows the control Tab reaches whole, a field with its label, not
// only the text cursor of its box; a click scrolls nothing; a view made shorter shows the focused
// control again.
#include "ui/controls/appfield.h"
#include "ui/controls/helpers.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A page of fields, every third one four lines high, in a scrolling area 300 high.
struct Page {
    QWidget window;
    QScrollArea* scroll = nullptr;
    QList<AppField*> fields;

    Page()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 12; ++i) {
            auto* field = new AppField(QStringLiteral("Field %1").arg(i), {.lines = i % 3 == 2 ? 4 : 1});
            fields << field;
            column->addWidget(field);
        }
        scroll = ui::plainScroll(content);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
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

} // namespace
