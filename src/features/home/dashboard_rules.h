#pragma once

#include "features/home/home_queries.h"
#include "ui/controls/icons.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the dashboard shows, decided without a window: its periods, texts, cards, alert rows, the shape
// of the 30-day chart and the layout of each window width.
namespace home {

// The period of the dashboard's range control.
struct DashRange {
    QString key;   // "today", "week", "month" or "fy"
    QString label; // "Today", "This week", "This month", "This FY" (translated)
    QDate from;
    QDate to;
};

// The period of a key on the given day; a key other than the first three is the financial year.
[[nodiscard]] DashRange dashRange(const QString& key, const QDate& today);
// The range control's segments in order: key and translated label.
[[nodiscard]] QList<std::pair<QString, QString>> rangeSegments();
// "Good morning" before 12, "Good afternoon" up to 16, "Good evening" from 17 (translated).
[[nodiscard]] QString greeting(int hour);
// The count before a phrase whose singular is used exactly for 1: "1 overdue bill", "2 overdue bills".
[[nodiscard]] QString counted(int count, const char* one, const char* many);

// One figure card and where tapping it leads.
struct KpiTile {
    QString key; // names the card: "sales", "received", ...
    QString label;
    double value = 0;
    Icon icon = Icon::rupee;
    QColor color; // invalid: the theme's primary colour
    QString caption;
    QString route;
    bool go = false; // switch the shell to the route instead of opening it above the dashboard
};

// The seven or eight figure cards: gross profit is left out while profit is hidden.
[[nodiscard]] QList<KpiTile> kpiCards(const home_queries::DashFigures& figures, const DashRange& range, bool hideProfit);
// The gross-profit caption: "Margin 20.0% · Today" with taxable sales of at least 0.01 either way,
// else the range label alone. The margin is over the sales before tax, as in the profit reports.
[[nodiscard]] QString profitCaption(const SalesProfit& profit, const QString& rangeLabel);

// The six shortcuts.
struct QuickAction {
    QString key;
    QString label;
    Icon icon;
    QColor color;
    QString route;
};
[[nodiscard]] QList<QuickAction> quickActions();

// One row of "Needs attention".
struct AlertRow {
    QString key; // "overdue", "payable", "low_stock", "expiring", "cheques", "held"
    Icon icon;
    QColor color;
    QString title;
    QString subtitle;
    QString route;
    bool go = false;
};
// A row for each figure above 0, in the card's order; empty when all is clear.
[[nodiscard]] QList<AlertRow> alertRows(const home_queries::DashAlerts& alerts);

// A row for each repeating bill whose copy was refused, leading to where the bill is mended: its type
// and number over the date of the copy not made and the reason, in the current language.
[[nodiscard]] QList<AlertRow> refusalRows(const QList<home_queries::RefusedCopy>& refusals);

// What the 30-day chart draws.
struct ChartShape {
    double sum = 0;
    double average = 0;  // sum over the days
    double largest = 0;  // at least 0
    double smallest = 0; // at most 0
    double axisMin = 0;  // the smallest amount
    double axisMax = 0;  // 1.15 × the largest amount
    // The spacing of the grid lines, up from 0: a quarter of the top value, or of the depth below 0
    // where a day of returns reaches deeper, so that the axis never holds more than nine lines.
    double tickInterval = 0;
    QStringList labels;  // one per bar: "Today" under the last, "d/M" every 7 days back, else empty
    [[nodiscard]] bool hasBars() const { return largest > 0; }
};
[[nodiscard]] ChartShape chartShape(const QList<DaySales>& days);

// The page's arrangement at a window width.
struct DashLayout {
    int kpiColumns = 2;     // 4 from 720
    int actionColumns = 3;  // 6 from 720
    bool controlBeside = false; // the range control beside the greeting from 600, else under it
    bool twoColumns = false;    // chart and recent activity beside alerts and top items from 900
};
[[nodiscard]] DashLayout layoutFor(int windowWidth);

} // namespace home
