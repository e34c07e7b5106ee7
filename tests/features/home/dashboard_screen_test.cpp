#include "features/appfixture.h"
#include "features/home/dashboard_parts.h"
#include "features/home/dashboard_screen.h"
#include "features/home/refused_bill.h"

#include "core/calc.h"
#include "state/backgroundreader.h"
#include "support/statementcounter.h"
#include "ui/controls/segmentedbutton.h"

#include <QApplication>
#include <QChartView>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QCategoryAxis>
#include <QLabel>
#include <QLineEdit>
#include <QValueAxis>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using home::DashboardScreen;
using home::TapCard;
using home::TileGrid;

// Waits until the dashboard has filled in what it was reading.
void waitFilled(DashboardScreen* screen)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 5000));
    AppFixture::settle();
}

struct DashApp : AppFixture {
    explicit DashApp(const Options& options = {}) : AppFixture(options)
    {
        biz = addBusiness(QStringLiteral("Sharma General Store"));
    }
    DashboardScreen* open(int width)
    {
        AppFixture::open(width, QStringLiteral("/"));
        auto* screen = find<DashboardScreen>(QStringLiteral("dashboard_screen"));
        if (screen)
            waitFilled(screen);
        return screen;
    }
    void sale(double taxable, double total, double cost)
    {
        db->insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), biz}, {QStringLiteral("type"), QStringLiteral("sale")},
                                                 {QStringLiteral("number"), QStringLiteral("INV-1")},
                                                 {QStringLiteral("date"), calc::ymd(QDate::currentDate())},
                                                 {QStringLiteral("taxable"), taxable}, {QStringLiteral("total"), total},
                                                 {QStringLiteral("cost_total"), cost}, {QStringLiteral("status"), QStringLiteral("open")}});
    }
    [[nodiscard]] QStringList cardKeys() const
    {
        QStringList out;
        for (QWidget* w : find<TileGrid>(QStringLiteral("dash_cards"))->tiles())
            out << static_cast<TapCard*>(w)->tile().key;
        return out;
    }
    QString biz;
};

TEST(DashboardScreen, ShowsTheCardsBeforeTheFiguresAndReadsThemBesideTheWindow)
{
    DashApp app;
    app.sale(1000, 1180, 800);
    StatementCounter ui(*app.db);
    const int before = BackgroundReader::jobsStarted();
    app.window->resize(1200, 800);
    app.router->go(QStringLiteral("/"));
    auto* screen = app.find<DashboardScreen>(QStringLiteral("dashboard_screen"));
    ASSERT_NE(screen, nullptr);
    // Built, with every card in place, before any figure is there.
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->value(), QStringLiteral("—"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("dash_business"))->toolTip(), QStringLiteral("Sharma General Store"));
    waitFilled(screen);
    EXPECT_EQ(BackgroundReader::jobsStarted(), before + 1);
    for (const QString& sql : ui.statements())
        EXPECT_FALSE(sql.contains(QStringLiteral("FROM documents"))) << "read on the window's connection: " << sql.toStdString();
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->value(), QStringLiteral("₹1,180.00"));
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_gross_profit"))->value(), QStringLiteral("₹200.00"));
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->findChild<QLabel*>(QStringLiteral("kpi_caption"))->text(),
              QStringLiteral("1 bill · Today"));
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_gross_profit"))->findChild<QLabel*>(QStringLiteral("kpi_caption"))->text(),
              QStringLiteral("Margin 20.0% · Today"));
    // Never painted, the page has not built what lies below the cards; asked to, it shows the figures
    // it kept.
    EXPECT_FALSE(screen->isBuilt());
    screen->ensureBuilt();
    EXPECT_NE(app.find<QWidget>(QStringLiteral("recent_row")), nullptr);
}

TEST(DashboardScreen, FirstFrameHoldsTheHeaderAndTheCardsTheRestFollowsFilled)
{
    DashApp app;
    app.sale(1000, 1180, 800);
    // As at start-up: the first page is built before the window takes its size.
    app.router->go(QStringLiteral("/"));
    auto* screen = app.find<DashboardScreen>(QStringLiteral("dashboard_screen"));
    ASSERT_NE(screen, nullptr);
    QSignalSpy built(screen, &DashboardScreen::built);
    app.window->resize(1200, 800);
    app.window->show();
    QApplication::setActiveWindow(app.window.get());
    // The first frame: the header and every card, the cards still without figures, nothing below them.
    const QImage first = app.window->grab().toImage();
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(screen->isBuilt());
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->value(), QStringLiteral("—"));
    EXPECT_EQ(app.cardKeys().size(), 8);
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("dash_range"))->isVisible());
    for (const char* below : {"dash_actions", "sales_chart", "alerts_card", "recent_card", "top_items_card"})
        EXPECT_EQ(app.find<QWidget>(QString::fromLatin1(below)), nullptr) << below;

    // Right after it, the rest of the page, once, and then the figures everywhere.
    ASSERT_TRUE(built.wait(5000));
    waitFilled(screen);
    EXPECT_EQ(built.count(), 1);
    for (const char* below : {"dash_actions", "sales_chart", "alerts_card", "recent_card", "top_items_card"})
        EXPECT_TRUE(app.find<QWidget>(QString::fromLatin1(below))->isVisible()) << below;
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->value(), QStringLiteral("₹1,180.00"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("recent_title"))->text(), QStringLiteral("Invoice INV-1"));
    // Laid out as the width wants it, below the cards.
    EXPECT_TRUE(screen->arrangement().twoColumns);
    auto* chart = app.find<QWidget>(QStringLiteral("sales_chart"));
    auto* alerts = app.find<QWidget>(QStringLiteral("alerts_card"));
    const auto top = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)); };
    EXPECT_EQ(top(alerts).y(), top(chart).y());
    auto* cards = app.find<TileGrid>(QStringLiteral("dash_cards"));
    EXPECT_GT(top(app.find<QWidget>(QStringLiteral("dash_actions"))).y(), top(cards).y() + cards->height() - 1);

    // Tab goes from the last card on to the shortcuts, in their order, and then below them.
    cards->tiles().last()->setFocus();
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order.mid(0, 6), (QStringList{"action_quick_bill", "action_new_invoice", "action_purchase", "action_payment_in",
                                            "action_expense", "action_add_item"}));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("dash_actions"))->parentWidget()->isAncestorOf(QApplication::focusWidget()));
}

TEST(DashboardScreen, ProfitHiddenLeavesSevenCardsAndTheSalesCardOpensTheRangesRegister)
{
    DashApp app({.prefs = {{QStringLiteral("hide_profit"), true}}});
    DashboardScreen* screen = app.open(1200);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(app.cardKeys(), (QStringList{"sales", "received", "to_collect", "to_pay", "cash_bank", "expenses", "purchases"}));
    // Four columns: the second row holds three.
    auto* grid = app.find<TileGrid>(QStringLiteral("dash_cards"));
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(grid->tiles()[4]->y(), grid->tiles()[6]->y());
    EXPECT_GT(grid->tiles()[4]->y(), grid->tiles()[3]->y());

    app.find<SegmentedButton>(QStringLiteral("dash_range"))->segment(QStringLiteral("week"))->click();
    waitFilled(screen);
    EXPECT_EQ(screen->rangeKey(), QStringLiteral("week"));
    QTest::mouseClick(app.find<TapCard>(QStringLiteral("kpi_sales")), Qt::LeftButton);
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/reports/sales_register?range=week"));
}

TEST(DashboardScreen, ResizingRearrangesWithoutReading)
{
    DashApp app;
    DashboardScreen* screen = app.open(1200);
    ASSERT_NE(screen, nullptr);
    const int jobs = BackgroundReader::jobsStarted();
    auto* cards = app.find<TileGrid>(QStringLiteral("dash_cards"));
    auto* actions = app.find<TileGrid>(QStringLiteral("dash_actions"));
    auto* range = app.find<QWidget>(QStringLiteral("dash_range"));
    auto* greeting = app.find<QWidget>(QStringLiteral("dash_greeting"));
    auto* chart = app.find<QWidget>(QStringLiteral("sales_chart"));
    auto* alerts = app.find<QWidget>(QStringLiteral("alerts_card"));
    const auto top = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)); };

    EXPECT_TRUE(screen->arrangement().twoColumns);
    EXPECT_GT(top(alerts).x(), top(chart).x() + chart->width() / 2);
    EXPECT_EQ(top(alerts).y(), top(chart).y());

    app.resize(900);
    EXPECT_TRUE(screen->arrangement().twoColumns);
    EXPECT_GT(top(alerts).x(), top(chart).x());

    app.resize(720);
    EXPECT_EQ(cards->columns(), 4);
    EXPECT_EQ(actions->columns(), 6);
    EXPECT_GT(top(alerts).y(), top(chart).y());
    EXPECT_EQ(top(alerts).x(), top(chart).x());

    app.resize(650);
    EXPECT_EQ(cards->columns(), 2);
    EXPECT_EQ(actions->columns(), 3);
    EXPECT_GT(top(range).x(), top(greeting).x() + greeting->width() / 2); // beside the texts
    EXPECT_LT(top(range).y(), cards->mapTo(cards->window(), QPoint(0, 0)).y());

    app.resize(560);
    EXPECT_GT(top(range).y(), top(greeting).y() + greeting->height()); // under the texts
    EXPECT_LE(top(range).x(), top(greeting).x() + 1);
    EXPECT_LE(range->width() + 1, app.page()->width());

    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);
    EXPECT_FALSE(screen->loading());
}

TEST(DashboardScreen, CardsGrowWithACaptionThatRunsOntoASecondLine)
{
    DashApp app;
    app.sale(1000, 1180, 800); // "Margin 20.0% · Today" takes two lines in a card a quarter of 900 wide
    DashboardScreen* screen = app.open(900);
    ASSERT_NE(screen, nullptr);
    auto* grid = app.find<TileGrid>(QStringLiteral("dash_cards"));
    auto* profit = app.find<TapCard>(QStringLiteral("kpi_gross_profit"));
    ASSERT_GT(profit->heightForWidth(profit->width()), app.find<TapCard>(QStringLiteral("kpi_sales"))->heightForWidth(profit->width()));
    for (QWidget* tile : grid->tiles()) {
        SCOPED_TRACE(tile->objectName().toStdString());
        EXPECT_GE(tile->height(), tile->heightForWidth(tile->width())); // nothing cut inside the card
        EXPECT_LE(tile->geometry().bottom(), grid->rect().bottom());  // nor the card by the grid
    }
}

TEST(DashboardScreen, ReadsAgainOnlyWhenShownAndSomethingChanged)
{
    DashApp app;
    DashboardScreen* screen = app.open(1200);
    ASSERT_NE(screen, nullptr);
    const int fills = screen->fills();
    const int jobs = BackgroundReader::jobsStarted();

    // A change of preference the figures do not depend on reads nothing.
    AppPrefs prefs = app.state->prefs().value();
    prefs.textScale = prefs.textScale; // the same values, announced again
    app.state->prefs().update(prefs);
    AppFixture::settle();
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);

    // Covered by another page, a write only marks it stale; shown again, it reads once.
    app.router->push(QStringLiteral("/settings"));
    AppFixture::settle();
    app.sale(100, 118, 60);
    app.sale(100, 118, 60);
    AppFixture::settle();
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs);
    app.router->pop();
    AppFixture::settle();
    waitFilled(screen);
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs + 1);
    EXPECT_EQ(screen->fills(), fills + 1);
    EXPECT_EQ(app.find<TapCard>(QStringLiteral("kpi_sales"))->value(), QStringLiteral("₹236.00"));

    // Hiding profit reads again, and the card goes.
    prefs.hideProfit = true;
    app.state->prefs().update(prefs);
    AppFixture::settle();
    waitFilled(screen);
    EXPECT_EQ(BackgroundReader::jobsStarted(), jobs + 2);
    EXPECT_FALSE(app.cardKeys().contains(QStringLiteral("gross_profit")));
}

TEST(DashboardScreen, EmptyShopShowsThePlaceholders)
{
    DashApp app;
    DashboardScreen* screen = app.open(500);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("chart_empty"))->isVisible());
    auto* view = app.find<QWidget>(QStringLiteral("chart_view"));
    EXPECT_TRUE(view == nullptr || !view->isVisible());
    EXPECT_NE(app.find<QWidget>(QStringLiteral("alerts_clear")), nullptr);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("recent_empty")), nullptr);
    EXPECT_NE(app.find<QWidget>(QStringLiteral("top_items_none")), nullptr);
    // The quick actions open their entries.
    auto* newInvoice = app.find<home::ActionTile>(QStringLiteral("action_new_invoice"));
    newInvoice->setFocus();
    QTest::keyClick(newInvoice, Qt::Key_Return);
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/new?type=sale"));
}

TEST(DashboardScreen, ChartDrawsNegativeDaysBelowZero)
{
    DashApp app;
    app.sale(500, 500, 0);
    app.db->insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), app.biz}, {QStringLiteral("type"), QStringLiteral("sale_return")},
                                                 {QStringLiteral("number"), QStringLiteral("CN-1")},
                                                 {QStringLiteral("date"), calc::ymd(QDate::currentDate().addDays(-3))},
                                                 {QStringLiteral("total"), 200.0}, {QStringLiteral("status"), QStringLiteral("open")}});
    DashboardScreen* screen = app.open(1200);
    ASSERT_NE(screen, nullptr);
    auto* chart = app.find<home::SalesChart>(QStringLiteral("sales_chart"));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("chart_view"))->isVisible());
    EXPECT_DOUBLE_EQ(chart->valueAxis()->min(), -200);
    EXPECT_DOUBLE_EQ(chart->valueAxis()->max(), 575);
    const QStringList labels = chart->dayAxis()->categoriesLabels();
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels.last(), QStringLiteral("Today"));
    EXPECT_DOUBLE_EQ(chart->dayAxis()->endValue(labels.last()), 29);
    EXPECT_DOUBLE_EQ(chart->dayAxis()->endValue(labels.first()), 1);
}

// The ticks a value axis lays out as it stands: every multiple of its interval from its anchor that
// lies in its range.
double ticksOf(const QValueAxis& axis)
{
    const double step = axis.tickInterval();
    if (step <= 0)
        return 0;
    const double first = axis.tickAnchor() + std::ceil((axis.min() - axis.tickAnchor()) / step - 1e-9) * step;
    return std::max(0.0, std::floor((axis.max() - first) / step + 1e-9) + 1);
}

// The grid lines the chart's scene draws.
int gridLinesDrawn(const QChartView& view)
{
    int n = 0;
    for (const QGraphicsItem* item : view.scene()->items())
        if (item->type() == QGraphicsLineItem::Type && item->isVisible())
            ++n;
    return n;
}

// A shop's first bill of ₹10, then days of ₹1,000, ₹1,00,000 and ₹10,00,000 and back down, each the
// last of the 30 days: at every step the value axis lays out a handful of ticks, never the new range at
// the old spacing (a wider range at a finer spacing held the window for seconds, then minutes), and
// the chart draws them in a frame. A day of returns far deeper than the top keeps them few as well.
TEST(DashboardScreen, ChartLaysOutAHandfulOfTicksWhateverTheJump)
{
    DashApp app;
    app.sale(10, 10, 0);
    DashboardScreen* screen = app.open(900);
    ASSERT_NE(screen, nullptr);
    auto* chart = app.find<home::SalesChart>(QStringLiteral("sales_chart"));
    ASSERT_NE(chart->valueAxis(), nullptr);
    QValueAxis& axis = *chart->valueAxis();
    auto* view = app.find<QChartView>(QStringLiteral("chart_view"));
    ASSERT_NE(view, nullptr);

    // Every state the axis passes through on its way, as its layout meets it.
    double most = 0;
    const auto watch = [&] { most = std::max(most, ticksOf(axis)); };
    QObject::connect(&axis, &QValueAxis::rangeChanged, watch);
    QObject::connect(&axis, &QValueAxis::tickIntervalChanged, watch);
    QObject::connect(&axis, &QValueAxis::tickAnchorChanged, watch);

    const auto month = [](double today, double returned = 0) {
        QList<DaySales> days;
        for (int i = 0; i < 30; ++i)
            days.append({QDate::currentDate().addDays(i - 29), i == 29 ? today : i == 3 ? returned : 0.0});
        return days;
    };
    struct Step {
        const char* name;
        double today;
        double returned;
        double top;
    };
    const Step steps[] = {
        {"₹10", 10, 0, 11.5},
        {"₹1,000", 1000, 0, 1150},
        {"₹1,00,000", 100000, 0, 115000},
        {"₹10,00,000", 1000000, 0, 1150000},
        {"back to ₹1,00,000", 100000, 0, 115000},
        {"back to ₹1,000", 1000, 0, 1150},
        {"back to ₹10", 10, 0, 11.5},
        {"₹10 beside a day of ₹1,00,000 returned", 10, -100000, 11.5},
        {"₹10,00,000 beside it", 1000000, -100000, 1150000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        most = 0;
        chart->setDays(month(step.today, step.returned));
        // Today's code laid out hundreds of ticks here on the smallest jump, and thousands on the next:
        // stop at the first.
        ASSERT_LE(most, 9) << "ticks laid out on the way";
        EXPECT_DOUBLE_EQ(axis.max(), step.top);
        EXPECT_DOUBLE_EQ(axis.min(), step.returned);
        EXPECT_GE(ticksOf(axis), 5);
        EXPECT_LE(ticksOf(axis), 9);
        view->viewport()->repaint();
        AppFixture::settle();
        EXPECT_LE(gridLinesDrawn(*view), 9);
        EXPECT_GE(gridLinesDrawn(*view), 5);
    }
}

} // namespace

// A bill whose stored code of its charge "Freight" an earlier version let through ("9") repeats monthly
// from 15 December 2026: its copy is refused at that day's start, and the home screen says which bill,
// which charge and why, in the owner's language and with its dates written as the rest of home writes
// them; Enter opens the bill in its editor with the keyboard on that charge's code, and the notice goes
// once the schedule is stopped.
TEST(DashboardScreen, ARefusedRepeatingBillIsShownUntilItsScheduleStops)
{
    struct Case {
        const char* lang;
        QString title;
        QString subtitle;
    };
    const std::vector<Case> cases = {
        {"en", QStringLiteral("Invoice INV-1"),
         QStringLiteral("Copy of 15 Dec 2026 not made: HSN/SAC of charge \"Freight\" must be 2 to 8 digits")},
        {"hi", QStringLiteral("इनवॉइस INV-1"),
         QStringLiteral("15 Dec 2026 की कॉपी नहीं बनी: शुल्क \"Freight\" का HSN/SAC कोड में 2 से 8 अंक होने चाहिए")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        DashApp app({.lang = QString::fromLatin1(c.lang)});
        const QString billId = addRefusedRepeatingBill(*app.repo, *app.db, app.biz);

        DashboardScreen* screen = app.open(500);
        ASSERT_NE(screen, nullptr);
        auto* card = app.find<QWidget>(QStringLiteral("refused_copies_card"));
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisible());
        auto* row = card->findChild<QWidget*>(QStringLiteral("alert_refused_copy"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("alert_title"))->text(), c.title);
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("alert_subtitle"))->text(), c.subtitle);
        // The date as the header writes today's.
        EXPECT_TRUE(c.subtitle.contains(calc::dateStr(refusedCopyDue)));
        // Above the figures, and next after the range control for Tab.
        auto* cards = app.find<QWidget>(QStringLiteral("dash_cards"));
        EXPECT_LT(card->mapTo(app.window.get(), QPoint()).y(), cards->mapTo(app.window.get(), QPoint()).y());
        app.find<QWidget>(QStringLiteral("dash_range"))->setFocus();
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; i < 8 && focus != row; ++i) {
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        EXPECT_EQ(focus, row);

        // The bill opens in its editor, not its view, with the keyboard on the code of "Freight" (the
        // second charge; "Packing" has a valid code), ready to be typed over.
        QTest::keyClick(row, Qt::Key_Return);
        AppFixture::settle();
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + billId + QStringLiteral("/edit?focus=charge_hsn&charge=Freight"));
        QWidget* editor = app.page();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), QStringLiteral("doc_editor"));
        const QList<QWidget*> charges = editor->findChildren<QWidget*>(QStringLiteral("charge_row"));
        ASSERT_EQ(charges.size(), 2);
        auto* code = charges[1]->findChild<QLineEdit*>(QStringLiteral("charge_hsn"));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->window()->focusWidget(), code);
        EXPECT_EQ(code->text(), QStringLiteral("9"));

        app.router->pop();
        app.repo->stopRecurring(billId);
        AppFixture::settle();
        waitFilled(screen);
        EXPECT_FALSE(card->isVisible());
    }
}
