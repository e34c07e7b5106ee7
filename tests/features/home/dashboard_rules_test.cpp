/*
 * Checks the pure rules behind the home dashboard with fixed inputs and literal expectations:
 * range keys and their labels, the greeting by hour, the KPI cards built from figures, profit
 * captions, alert rows, chart shape and grid spacing, layout breakpoints, and Hindi texts. The
 * helpers keys and card read tiles out of a card list, and days builds a 30-day series that ends
 * on the fixed Thursday. No expectation depends on the clock. The Hindi test switches the language
 * and sets it back before it asserts anything.
 */
#include "features/home/dashboard_rules.h"

#include "core/i18n.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

using namespace home;

const QDate thursday(2025, 5, 15);

// Keeps the cards' order, so a single comparison checks both which cards are present and their
// sequence.
QStringList keys(const QList<KpiTile>& cards)
{
    QStringList out;
    for (const KpiTile& c : cards)
        out << c.key;
    return out;
}

// Returns the first tile with the key. A missing key throws with the key as its message, so the
// test fails by name and never returns a reference to nothing.
const KpiTile& card(const QList<KpiTile>& cards, const char* key)
{
    for (const KpiTile& c : cards)
        if (c.key == QLatin1StringView(key))
            return c;
    throw std::logic_error(key);
}

TEST(DashboardRules, RangesAndTheirLabels)
{
    struct Case {
        const char* key;
        const char* label;
        QDate from;
    };
    // Every range ends on the given day. Week starts on Monday, month on the 1st, FY on 1 April,
    // and an unknown key such as "someday" falls back to the FY range.
    for (const Case& c : {Case{"today", "Today", thursday}, Case{"week", "This week", QDate(2025, 5, 12)},
                          Case{"month", "This month", QDate(2025, 5, 1)}, Case{"fy", "This FY", QDate(2025, 4, 1)},
                          Case{"someday", "This FY", QDate(2025, 4, 1)}}) {
        SCOPED_TRACE(c.key);
        const DashRange r = dashRange(QString::fromLatin1(c.key), thursday);
        EXPECT_EQ(r.label, QString::fromLatin1(c.label));
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, thursday);
    }
    // Any date from January to March still belongs to the FY that began the April before, so 3 Feb
    // 2026 gives 1 April 2025.
    EXPECT_EQ(dashRange(QStringLiteral("fy"), QDate(2026, 2, 3)).from, QDate(2025, 4, 1));
}

TEST(DashboardRules, GreetingByTheHour)
{
    // The pairs sit on both sides of each boundary: hours 0–11 are morning, 12–16 afternoon, and
    // 17 onwards evening.
    for (const auto& [hour, text] : {std::pair{0, "Good morning"}, std::pair{11, "Good morning"}, std::pair{12, "Good afternoon"},
                                     std::pair{16, "Good afternoon"}, std::pair{17, "Good evening"}, std::pair{23, "Good evening"}})
        EXPECT_EQ(greeting(hour), QString::fromLatin1(text)) << hour;
}

TEST(DashboardRules, CardsFollowTheProfitPreferenceAndTheRange)
{
    home_queries::DashFigures f;
    f.sales = 1180;
    f.bills = 1;
    f.cash = 1234.56;
    f.profit = SalesProfit{1000, 800};
    const DashRange week = dashRange(QStringLiteral("week"), thursday);

    // The third argument hides profit. With false, all eight cards appear in this fixed order.
    const QList<KpiTile> all = kpiCards(f, week, false);
    EXPECT_EQ(keys(all), (QStringList{"sales", "received", "to_collect", "to_pay", "cash_bank", "expenses", "gross_profit", "purchases"}));
    const QList<KpiTile> hidden = kpiCards(f, week, true);
    EXPECT_EQ(hidden.size(), 7);
    EXPECT_FALSE(keys(hidden).contains(QStringLiteral("gross_profit")));

    EXPECT_EQ(card(all, "sales").route, QStringLiteral("/reports/sales_register?range=week"));
    EXPECT_EQ(card(all, "sales").caption, QStringLiteral("1 bill · This week"));
    EXPECT_EQ(card(all, "gross_profit").caption, QStringLiteral("Margin 20.0% · This week"));
    EXPECT_EQ(card(all, "gross_profit").color, theme::argb(theme::fixed::green));
    // 1234.56 is rounded to whole rupees in the caption.
    EXPECT_EQ(card(all, "cash_bank").caption, QStringLiteral("Cash ₹1,235"));
    EXPECT_TRUE(card(all, "cash_bank").go);
    EXPECT_EQ(card(all, "to_pay").route, QStringLiteral("/reports/party_outstanding?opt=payable"));
    EXPECT_EQ(card(all, "expenses").route, QStringLiteral("/reports/expense_category?range=week"));

    f.bills = 0;
    // Cost 150 above sales of 100 is a loss, so the profit card turns red instead of green.
    f.profit = SalesProfit{100, 150};
    const QList<KpiTile> loss = kpiCards(f, dashRange(QStringLiteral("fy"), thursday), false);
    EXPECT_EQ(card(loss, "sales").caption, QStringLiteral("0 bills · This FY"));
    EXPECT_EQ(card(loss, "gross_profit").color, theme::argb(theme::fixed::red));
    EXPECT_EQ(card(loss, "gross_profit").route, QStringLiteral("/reports/profit_loss?range=fy"));
}

TEST(DashboardRules, ProfitCaptionNeedsSalesOfAPaisa)
{
    struct Case {
        SalesProfit profit;
        const char* caption;
    };
    // A margin is shown only when the sales amount is at least a paisa either way, so 0.009 and
    // -0.009 give the bare label. For 3 and 2, one third gives 33.3%, always to one decimal.
    for (const Case& c : {Case{{0, 0}, "Today"}, Case{{0.009, 0}, "Today"}, Case{{-0.009, 5}, "Today"},
                          Case{{-0.01, 0}, "Margin 100.0% · Today"}, Case{{1000, 800}, "Margin 20.0% · Today"},
                          Case{{3, 2}, "Margin 33.3% · Today"}, Case{{1000, 1000}, "Margin 0.0% · Today"}})
        EXPECT_EQ(profitCaption(c.profit, QStringLiteral("Today")), QString::fromUtf8(c.caption)) << c.profit.sales;
}

TEST(DashboardRules, AlertRowsInOrderWithSingularAndPlural)
{
    EXPECT_TRUE(alertRows({}).isEmpty());
    // The rows come out in a fixed order that differs from the field order: overdue, payable, low
    // stock, expiring, cheques, held.
    const QList<AlertRow> rows = alertRows({.lowStockCount = 3, .expiringCount = 1, .overdueCount = 1, .overdueAmount = 500,
                                            .payableCount = 2, .payableAmount = 1200, .chequeCount = 1, .chequeAmount = 900,
                                            .heldCount = 2});
    QStringList titles, routes;
    for (const AlertRow& r : rows) {
        titles << r.title;
        routes << r.route;
    }
    EXPECT_EQ(titles, (QStringList{"1 overdue bill", "2 purchase bills overdue", "3 items low on stock", "1 batch expiring",
                                   "1 cheque pending", "2 bills on hold"}));
    EXPECT_EQ(routes, (QStringList{"/reports/party_outstanding", "/reports/party_outstanding?opt=payable", "/reports/low_stock",
                                   "/reports/batch_expiry", "/money?tab=cheques", "/pos"}));
    // Amounts are shown with two decimals. Only the cheque row carries the go flag here.
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("₹500.00 to collect"));
    EXPECT_EQ(rows[4].subtitle, QStringLiteral("₹900.00"));
    EXPECT_TRUE(rows[4].go);
    EXPECT_FALSE(rows[0].go);
    // Two overdue bills take the plural.
    EXPECT_EQ(alertRows({.overdueCount = 2, .overdueAmount = 1}).front().title, QStringLiteral("2 overdue bills"));
}

// Index 0 is 29 days before the Thursday and index 29 is the Thursday itself. The amount callback
// receives the index.
QList<DaySales> days(std::function<double(int)> amount)
{
    QList<DaySales> out;
    for (int i = 0; i < 30; ++i)
        out.append({thursday.addDays(i - 29), amount(i)});
    return out;
}

TEST(DashboardRules, ChartLabelsAxisAndEmptiness)
{
    // Today is 300, day 3 is -60, and every other day is 10. The top of 345 is 300 × 1.15, the
    // floor is the deepest day, and the sum is 300 − 60 + 280 = 520.
    const ChartShape s = chartShape(days([](int i) { return i == 29 ? 300.0 : i == 3 ? -60.0 : 10.0; }));
    ASSERT_EQ(s.labels.size(), 30);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        if (i == 29)
            EXPECT_EQ(s.labels[i], QStringLiteral("Today"));
        else if (i == 1 || i == 8 || i == 15 || i == 22)
            EXPECT_EQ(s.labels[i], QStringLiteral("%1/%2").arg(thursday.addDays(i - 29).day()).arg(thursday.addDays(i - 29).month()));
        else
            EXPECT_TRUE(s.labels[i].isEmpty());
    }
    // Index 1 is 28 days before 15 May, which is 17 April. Labels then fall every seven days after
    // it.
    EXPECT_EQ(s.labels[1], QStringLiteral("17/4"));
    EXPECT_EQ(s.labels[22], QStringLiteral("8/5"));
    EXPECT_TRUE(s.hasBars());
    EXPECT_DOUBLE_EQ(s.axisMin, -60);
    EXPECT_DOUBLE_EQ(s.axisMax, 345);
    EXPECT_DOUBLE_EQ(s.sum, 300 - 60 + 28 * 10);
    EXPECT_DOUBLE_EQ(s.average, s.sum / 30);

    // A series with no positive day has no bars, though the smallest value is still tracked.
    const ChartShape none = chartShape(days([](int i) { return i == 5 ? -40.0 : 0.0; }));
    EXPECT_FALSE(none.hasBars());
    EXPECT_DOUBLE_EQ(none.smallest, -40);
    // With no negative day the axis starts at 0.
    EXPECT_DOUBLE_EQ(chartShape(days([](int) { return 5.0; })).axisMin, 0);
}

// The grid lines stand every quarter of the top value, from 0; a day of returns deeper than the top
// spaces them by a quarter of its depth instead, so that the axis keeps a handful of lines.
TEST(DashboardRules, ChartGridLinesStayFew)
{
    struct Case {
        const char* name;
        double today;
        double returned; // the amount of a day of returns
        double interval;
    };
    // 287.5 is a quarter of the 1150 top (1000 × 1.15). Returns of 100000 outrun a top of 11.5, so
    // the interval becomes 100000 / 4.
    const Case cases[] = {
        {"sales only", 1000, 0, 287.5},
        {"returns above the top", 1000, -500, 287.5},
        {"returns deeper than the top", 10, -100000, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartShape s = chartShape(days([&](int i) { return i == 29 ? c.today : i == 3 ? c.returned : 0.0; }));
        EXPECT_DOUBLE_EQ(s.tickInterval, c.interval);
        // For the deep case, (11.5 + 100000) / 25000 gives about 4 intervals, well under 8.
        EXPECT_LE((s.axisMax - s.axisMin) / s.tickInterval, 8.0 + 1e-9);
    }
}

TEST(DashboardRules, LayoutAtEachBreakpoint)
{
    struct Case {
        int width;
        int kpi;
        int actions;
        bool beside;
        bool two;
    };
    // Below 600 the range control moves under the texts. From 720 there are four KPI and six
    // action columns, and from 900 two columns.
    for (const Case& c : {Case{500, 2, 3, false, false}, Case{599, 2, 3, false, false}, Case{600, 2, 3, true, false},
                          Case{650, 2, 3, true, false}, Case{719, 2, 3, true, false}, Case{720, 4, 6, true, false},
                          Case{899, 4, 6, true, false}, Case{900, 4, 6, true, true}, Case{1200, 4, 6, true, true}}) {
        SCOPED_TRACE(c.width);
        const DashLayout l = layoutFor(c.width);
        EXPECT_EQ(l.kpiColumns, c.kpi);
        EXPECT_EQ(l.actionColumns, c.actions);
        EXPECT_EQ(l.controlBeside, c.beside);
        EXPECT_EQ(l.twoColumns, c.two);
    }
}

TEST(DashboardRules, HindiTexts)
{
    // The texts are read first and English is restored before any expectation, so a failure cannot
    // leave later tests in Hindi.
    i18n::setCurrentLang(QStringLiteral("hi"));
    // The last range segment is the FY one; its second element is the shown label.
    const QString seg = rangeSegments().last().second;
    const QString fy = dashRange(QStringLiteral("fy"), thursday).label;
    const QString alert = alertRows({.overdueCount = 1}).front().title;
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(seg, QStringLiteral("वित्त वर्ष"));
    EXPECT_EQ(fy, QStringLiteral("यह वित्त वर्ष"));
    EXPECT_EQ(alert, QStringLiteral("1 बिल समय पार"));
}

} // namespace
