// Page Up and Page Down on every page of the application, from the keyboard, on a sample shop.
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/gst/gst_period.h"
#include "ui/controls/apppage.h"
#include "ui/focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

// The vertical bars of the page's shown scroll areas, with where they stand.
QHash<QScrollBar*, int> bars(QWidget* page)
{
    QHash<QScrollBar*, int> out;
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>())
        if (area->isVisible())
            out.insert(area->verticalScrollBar(), area->verticalScrollBar()->value());
    return out;
}

QString areaName(const QScrollBar* bar)
{
    // A bar stands in its area's container for bars.
    for (const QWidget* w = bar; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return w->objectName();
    return {};
}

// The keyboard on `had` while that stands whole in view, else on a control whole in view.
void keyboardInView(const QWidget* had)
{
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    if (had && wholeInView(had)) {
        EXPECT_EQ(now, had) << focusPath();
    }
    EXPECT_TRUE(wholeInView(now)) << focusPath();
}

// From the first control of every page (the back arrow of most), at a window 500 px high where nearly
// every page is taller than the window and at a phone's width: Page Down moves the page down and Page
// Up brings it back, the keyboard staying where it is while that is in view and following into view
// when the page moves it away. Pages whose content fits even there (an empty list) have nothing to move
// and are listed.
TEST(PageKeys, EveryPageScrollsDownAndBackFromItsFirstControl)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    const QStringList pages = everyPage(app);
    EXPECT_EQ(routesWithoutPage(pages), QStringList());

    for (int width : {1200, 500}) {
        QStringList fitting;
        for (const QString& location : pages) {
            SCOPED_TRACE(std::to_string(width) + " " + location.toStdString());
            app.open(width, location, 500);
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            QApplication::setActiveWindow(app.window.get());
            ASSERT_TRUE(ui::focusFirstField(page)) << "no control";
            QWidget* first = QApplication::focusWidget();
            ASSERT_NE(first, nullptr);
            const QHash<QScrollBar*, int> before = bars(page);
            if (std::none_of(before.keyBegin(), before.keyEnd(), [](const QScrollBar* bar) { return bar->maximum() > bar->minimum(); })) {
                fitting << location;
                continue;
            }
            press(app, Qt::Key_PageDown);
            keyboardInView(first);
            QStringList down, wrong;
            for (auto it = before.begin(); it != before.end(); ++it) {
                if (it.key()->value() > it.value())
                    down << areaName(it.key());
                else if (it.key()->value() < it.value())
                    wrong << areaName(it.key());
            }
            EXPECT_FALSE(down.isEmpty()) << "Page Down moved nothing; the focus on " << focusPath();
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u' ').toStdString();
            const bool followed = QApplication::focusWidget() != first;
            press(app, Qt::Key_PageUp);
            if (followed)
                keyboardInView(nullptr);
            else
                keyboardInView(first);
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_EQ(it.key()->value(), it.value()) << "Page Up left " << areaName(it.key()).toStdString();
        }
        std::cout << "Fit a window " << width << " x 500, nothing to scroll: " << fitting.join(u' ').toStdString() << std::endl;
    }
}

// The item and party pages scroll a column of their own under the page's bar. From the back arrow, the
// first control, Page Down moves that column a page at a time to its end (on the party page the header
// goes first, then the ledger under the pinned tabs, as the wheel moves them), the keyboard staying on
// the arrow; Page Up brings everything back.
TEST(PageKeys, TheItemAndPartyPagesScrollTheirOwnColumnFromTheBackArrow)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    const QStringList pages = everyPage(app);
    struct Case {
        const char* prefix;
        QStringList columns; // in the order Page Down moves them
    };
    const Case cases[] = {{"/items/", {"item_detail_scroll"}}, {"/parties/", {"party_scroll", "ledger_list"}}};
    for (int height : {900, 500}) {
        for (const Case& c : cases) {
            const auto it = std::find_if(pages.begin(), pages.end(), [prefix = QString::fromLatin1(c.prefix)](const QString& p) {
                return p.startsWith(prefix) && p.count(u'/') == 2 && !p.contains(u'?') && !p.endsWith(u"new") && !p.endsWith(u"categories");
            });
            ASSERT_NE(it, pages.end());
            SCOPED_TRACE(std::to_string(height) + " " + it->toStdString());
            app.open(1200, *it, height);
            QApplication::setActiveWindow(app.window.get());
            ASSERT_TRUE(ui::focusFirstField(app.page()));
            QWidget* back = app.find(QStringLiteral("app_bar_back"));
            ASSERT_EQ(QApplication::focusWidget(), back) << focusPath();
            QList<QScrollBar*> columns;
            for (const QString& name : c.columns) {
                auto* area = app.find<QAbstractScrollArea>(name);
                ASSERT_NE(area, nullptr) << name.toStdString();
                columns << area->verticalScrollBar();
                ASSERT_EQ(columns.back()->value(), 0);
            }
            ASSERT_GT(columns.front()->maximum(), 0) << "the page fits the window";
            const QHash<QScrollBar*, int> start = bars(app.page());
            for (qsizetype n = 0; n < columns.size(); ++n) {
                QScrollBar* bar = columns[n];
                for (int i = 0; i < 30 && bar->value() < bar->maximum(); ++i) {
                    const int last = bar->value();
                    press(app, Qt::Key_PageDown);
                    if (bar->value() <= last) {
                        ADD_FAILURE() << "Page Down moved " << c.columns[n].toStdString() << " nothing at " << last << " of "
                                      << bar->maximum();
                        break;
                    }
                    EXPECT_LE(bar->value() - last, bar->pageStep());
                    // What comes later waits until this one is at its end.
                    for (qsizetype later = n + 1; later < columns.size(); ++later)
                        EXPECT_EQ(columns[later]->value(), 0);
                }
                EXPECT_EQ(bar->value(), bar->maximum()) << c.columns[n].toStdString();
            }
            EXPECT_EQ(QApplication::focusWidget(), back) << focusPath();
            for (int i = 0; i < 60 && std::any_of(columns.begin(), columns.end(), [](QScrollBar* b) { return b->value() > 0; }); ++i)
                press(app, Qt::Key_PageUp);
            for (auto bar = start.begin(); bar != start.end(); ++bar)
                EXPECT_EQ(bar.key()->value(), bar.value()) << areaName(bar.key()).toStdString();
            EXPECT_EQ(QApplication::focusWidget(), back) << focusPath();
        }
    }
}

// The GST reports fill their page after a background read. On the sample shop every one of them is
// taller than a window 500 px high, at a desktop's and at a phone's width: once the figures arrive the
// page's body takes its whole height (nothing squeezed into the window), the page's scroll area can
// move, the wheel moves it, and Page Down from the first control goes on to the end, where the last
// table's last row is in sight; Page Up brings the top back.
TEST(PageKeys, TheGstReportsScrollToTheirLastRowOnceTheFiguresArrive)
{
    AppFixture app;
    // A fixed day and a month holding two of the sample's purchases, so the pages are as tall on any date.
    const QDateTime now(QDate(2025, 5, 10), QTime(11, 0));
    app.state->businessId().select(demo::createDemoBusiness(*app.repo, now));
    gst_period::gstPeriodProvider(*app.state).set(GstPeriod::month(QDate(2025, 4, 1)));
    AppFixture::settle();
    for (int width : {1200, 500}) {
        for (const char* key : {"gstr1", "gstr2", "gstr3b", "hsn_summary", "tax_rate_summary"}) {
            SCOPED_TRACE(std::to_string(width) + " " + key);
            app.open(width, QStringLiteral("/gst/") + QString::fromLatin1(key), 500);
            auto* page = app.page()->findChild<AppPage*>();
            ASSERT_NE(page, nullptr);
            QScrollArea* area = page->scrollArea();
            QWidget* content = area->widget();
            QScrollBar* bar = area->verticalScrollBar();
            const QList<QWidget*> tables = page->findChildren<QWidget*>(QStringLiteral("gst_table"));
            ASSERT_FALSE(tables.isEmpty());
            EXPECT_GE(content->height(), content->minimumSizeHint().height()) << "squeezed into the window";
            EXPECT_GT(page->body()->height(), area->viewport()->height());
            ASSERT_GT(bar->maximum(), 0) << "nothing to scroll";

            QPoint centre = area->viewport()->rect().center();
            QWheelEvent wheel(centre, area->viewport()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
            EXPECT_GT(bar->value(), 0) << "the wheel moved nothing";
            bar->setValue(0);

            QApplication::setActiveWindow(app.window.get());
            ASSERT_TRUE(ui::focusFirstField(page));
            QWidget* first = QApplication::focusWidget();
            for (int i = 0; i < 30 && bar->value() < bar->maximum(); ++i) {
                const int last = bar->value();
                press(app, Qt::Key_PageDown);
                if (bar->value() <= last) {
                    ADD_FAILURE() << "Page Down moved nothing at " << last << " of " << bar->maximum();
                    break;
                }
            }
            EXPECT_EQ(bar->value(), bar->maximum());
            const QWidget* lastTable = tables.back();
            const int bottom = lastTable->mapTo(area->viewport(), QPoint(0, lastTable->height())).y();
            EXPECT_GT(bottom, 0);
            EXPECT_LE(bottom, area->viewport()->height()) << "the last row is out of reach";
            for (int i = 0; i < 30 && bar->value() > 0; ++i)
                press(app, Qt::Key_PageUp);
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(QApplication::focusWidget(), first) << focusPath();
        }
    }
}

} // namespace
