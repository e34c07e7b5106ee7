/*
 * Decides, without any widget, what the dashboard shows: the period of each range key, the
 * greeting, counted phrases, the figure cards and their links, the shortcuts, the attention and
 * refused-copy rows, the 30-day chart's shape and the layout for a window width. Each function is
 * pure over its inputs, apart from the current language and theme colours read through tx and
 * fixed, so the screen can call them again on every refill or resize. The screen pairs dashRange
 * with kpiCards and chartShape with the chart; alertRows and refusalRows feed the cards that list
 * rows.
 */
#include "features/home/dashboard_rules.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "ui/controls/helpers.h"
#include "ui/date_range.h"
#include "ui/theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace home {

namespace {

// Looks the English text up in the current language; callers pass UTF-8 literals.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A theme colour from a fixed ARGB value, used for the card and row tints that do not follow the
// primary colour.
QColor fixed(QRgb value)
{
    return theme::argb(value);
}

} // namespace

DashRange dashRange(const QString& key, const QDate& today)
{
    // Only these three keys keep their own key and label; the short segment labels live in
    // rangeSegments.
    static const std::array<std::pair<const char*, const char*>, 3> labels{{
        {"today", "Today"}, {"week", "This week"}, {"month", "This month"}}};
    for (const auto& [k, label] : labels) {
        if (key == QLatin1StringView(k)) {
            const DateRange r = DateRange::presets(key, today);
            return {key, tx(label), r.from, r.to};
        }
    }
    // Any other key, including "fy" itself, an empty key or an unknown one such as "quarter",
    // falls to the financial year, and the returned key is always "fy".
    const DateRange fy = DateRange::presets(QStringLiteral("fy"), today);
    return {QStringLiteral("fy"), tx("This FY"), fy.from, fy.to};
}

QList<std::pair<QString, QString>> rangeSegments()
{
    return {{QStringLiteral("today"), tx("Today")},
            {QStringLiteral("week"), tx("Week")},
            {QStringLiteral("month"), tx("Month")},
            {QStringLiteral("fy"), tx("FY")}};
}

QString greeting(int hour)
{
    // Hours below 12 (and any negative hour) are morning, 12 to 16 afternoon, and 17 onward
    // evening: 16 gives "Good afternoon", 17 "Good evening".
    if (hour < 12)
        return tx("Good morning");
    return hour <= 16 ? tx("Good afternoon") : tx("Good evening");
}

QString counted(int count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "0 bills". The number is not
    // localised; only the phrase is translated.
    return QString::number(count) + QLatin1Char(' ') + tx(count == 1 ? one : many);
}

QString profitCaption(const SalesProfit& profit, const QString& rangeLabel)
{
    // Near-zero sales in either direction would make the margin meaningless, so only the period is
    // shown.
    if (std::abs(profit.sales) < 0.01)
        return rangeLabel;
    // Adding 0.0 turns a negative zero into positive zero, so a tiny negative margin prints "0.0"
    // rather than "-0.0".
    return tx("Margin") + QLatin1Char(' ') + QString::number(calc::round2(profit.margin(), 1) + 0.0, 'f', 1)
           + QStringLiteral("% · ") + rangeLabel;
}

QList<KpiTile> kpiCards(const home_queries::DashFigures& f, const DashRange& range, bool hideProfit)
{
    // Appended only to the routes of period-bound figures; the balances (to collect, to pay, cash
    // and bank) carry no range and name no period.
    const QString withRange = QStringLiteral("?range=") + range.key;
    // Sales uses an invalid colour, which means the theme's primary colour; the trailing true on
    // cash and bank switches the shell to the money screen instead of opening above the dashboard.
    QList<KpiTile> cards{
        {QStringLiteral("sales"), tx("Sales"), f.sales, Icon::rupee, QColor(),
         counted(f.bills, "bill", "bills") + QStringLiteral(" · ") + range.label,
         QStringLiteral("/reports/sales_register") + withRange},
        {QStringLiteral("received"), tx("Received"), f.collected, Icon::paymentIn, fixed(theme::fixed::green), range.label,
         QStringLiteral("/reports/payment_modes") + withRange},
        {QStringLiteral("to_collect"), tx("To collect"), f.receivable, Icon::history, fixed(theme::fixed::amber),
         tx("From customers"), QStringLiteral("/reports/party_outstanding")},
        {QStringLiteral("to_pay"), tx("To pay"), f.payable, Icon::paymentOut, fixed(theme::fixed::red), tx("To suppliers"),
         QStringLiteral("/reports/party_outstanding?opt=payable")},
        {QStringLiteral("cash_bank"), tx("Cash + bank"), f.cashAndBank, Icon::wallet, fixed(theme::fixed::teal),
         tx("Cash") + QLatin1Char(' ') + calc::inr(f.cash, false), QStringLiteral("/money?tab=accounts"), true},
        {QStringLiteral("expenses"), tx("Expenses"), f.expenses, Icon::banknotes, fixed(theme::fixed::red), range.label,
         QStringLiteral("/reports/expense_category") + withRange},
    };
    if (!hideProfit) {
        // Missing profit figures read as a default SalesProfit, and the tint is green at zero or
        // above, red below.
        const SalesProfit profit = f.profit.value_or(SalesProfit{});
        cards.append({QStringLiteral("gross_profit"), tx("Gross profit"), profit.profit(), Icon::piggyBank,
                      fixed(profit.profit() >= 0 ? theme::fixed::green : theme::fixed::red),
                      profitCaption(profit, range.label), QStringLiteral("/reports/profit_loss") + withRange});
    }
    // Purchases comes last either way, so the list holds eight cards with profit and seven
    // without; the screen compares these keys to decide whether to rebuild its cards.
    cards.append({QStringLiteral("purchases"), tx("Purchases"), f.purchases, Icon::bag, fixed(theme::fixed::amber),
                  range.label, QStringLiteral("/reports/purchase_register") + withRange});
    return cards;
}

QList<QuickAction> quickActions()
{
    // The two selling shortcuts share the brand colour.
    const QColor indigo = fixed(theme::fixed::brand);
    return {
        {QStringLiteral("quick_bill"), tx("Quick bill"), Icon::pointOfSale, indigo, QStringLiteral("/pos")},
        {QStringLiteral("new_invoice"), tx("New invoice"), Icon::receipt, indigo, QStringLiteral("/doc/new?type=sale")},
        {QStringLiteral("purchase"), tx("Purchase"), Icon::bag, fixed(theme::fixed::amber), QStringLiteral("/doc/new?type=purchase")},
        {QStringLiteral("payment_in"), tx("Payment in"), Icon::paymentIn, fixed(theme::fixed::green),
         QStringLiteral("/money/payment/new?dir=in")},
        {QStringLiteral("expense"), tx("Expense"), Icon::banknotes, fixed(theme::fixed::red), QStringLiteral("/money/expense/new")},
        {QStringLiteral("add_item"), tx("Add item"), Icon::addBox, fixed(theme::fixed::teal), QStringLiteral("/items/new")},
    };
}

QList<AlertRow> alertRows(const home_queries::DashAlerts& a)
{
    const QColor red = fixed(theme::fixed::red);
    const QColor amber = fixed(theme::fixed::amber);
    QList<AlertRow> rows;
    // The rows follow this fixed order, and each appears only for a count above 0. For example,
    // overdueCount 2 gives the title "2 overdue bills".
    if (a.overdueCount > 0)
        rows.append({QStringLiteral("overdue"), Icon::bell, red, counted(a.overdueCount, "overdue bill", "overdue bills"),
                     calc::inr(a.overdueAmount) + QLatin1Char(' ') + tx("to collect"), QStringLiteral("/reports/party_outstanding")});
    if (a.payableCount > 0)
        rows.append({QStringLiteral("payable"), Icon::calendar, red,
                     counted(a.payableCount, "purchase bill overdue", "purchase bills overdue"),
                     calc::inr(a.payableAmount) + QLatin1Char(' ') + tx("to pay"),
                     QStringLiteral("/reports/party_outstanding?opt=payable")});
    if (a.lowStockCount > 0)
        rows.append({QStringLiteral("low_stock"), Icon::warning, amber,
                     counted(a.lowStockCount, "item low on stock", "items low on stock"), tx("Reorder before they run out"),
                     QStringLiteral("/reports/low_stock")});
    if (a.expiringCount > 0)
        rows.append({QStringLiteral("expiring"), Icon::history, amber, counted(a.expiringCount, "batch expiring", "batches expiring"),
                     tx("Expired or expiring in 30 days"), QStringLiteral("/reports/batch_expiry")});
    // Only the cheque row switches the shell (go = true), to the money screen's cheques tab.
    if (a.chequeCount > 0)
        rows.append({QStringLiteral("cheques"), Icon::banknotes, fixed(theme::fixed::teal),
                     counted(a.chequeCount, "cheque pending", "cheques pending"), calc::inr(a.chequeAmount),
                     QStringLiteral("/money?tab=cheques"), true});
    if (a.heldCount > 0)
        rows.append({QStringLiteral("held"), Icon::pointOfSale, fixed(theme::fixed::brand), counted(a.heldCount, "bill on hold", "bills on hold"),
                     tx("Finish them in Quick bill"), QStringLiteral("/pos")});
    return rows;
}

QList<AlertRow> refusalRows(const QList<home_queries::RefusedCopy>& refusals)
{
    QList<AlertRow> rows;
    for (const home_queries::RefusedCopy& copy : refusals) {
        const RecurringRefusal& r = copy.refusal;
        QString title = r.number;
        // DocType::of throws TypeError for an unknown type; the title then stays the bare number.
        try {
            title = i18n::tr(DocType::of(QStringView(r.docType)).shortLabel()) + QLatin1Char(' ') + r.number;
        } catch (const TypeError&) {
            // A type this version does not know: the number alone still finds the bill.
        }
        // The placeholders are replaced after translation, so each translation must keep {date}
        // and {reason} verbatim.
        const QString subtitle = tx("Copy of {date} not made: {reason}")
                                     .replace(QStringLiteral("{date}"), calc::dateStr(r.due))
                                     .replace(QStringLiteral("{reason}"), i18n::trMessage(r.reason));
        // Trimmed so that an empty number leaves no trailing space after the type label.
        rows.append({QStringLiteral("refused_copy"), Icon::warning, fixed(theme::fixed::red), title.trimmed(), subtitle,
                     copy.fixRoute});
    }
    return rows;
}

ChartShape chartShape(const QList<DaySales>& days)
{
    // largest and smallest start at 0, so a day of returns can only pull smallest below 0, and
    // largest never goes below 0.
    ChartShape s;
    for (const DaySales& d : days) {
        s.sum += d.amount;
        s.largest = std::max(s.largest, d.amount);
        s.smallest = std::min(s.smallest, d.amount);
    }
    // An empty list gives an average of 0, not a division by zero.
    s.average = days.isEmpty() ? 0 : s.sum / double(days.size());
    s.axisMin = s.smallest;
    // The 15% headroom keeps the tallest bar below the top of the axis.
    s.axisMax = 1.15 * s.largest;
    // Example: largest 1000 and smallest -200 give axisMax 1150 and ticks of 287.5; with no days
    // every value stays 0.
    s.tickInterval = std::max(s.axisMax, -s.axisMin) / 4;
    const qsizetype last = days.size() - 1;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // back counts days before the last one. With 30 days the last index (29) is "Today", and
        // indices 23, 16, 9 and 2 (7, 14, 21 and 28 days back) get "d/M", such as "3/5".
        const qsizetype back = last - i;
        if (back == 0)
            s.labels << tx("Today");
        else if (back % 7 == 0)
            s.labels << QStringLiteral("%1/%2").arg(days[i].day.day()).arg(days[i].day.month());
        else
            s.labels << QString();
    }
    return s;
}

DashLayout layoutFor(int windowWidth)
{
    // Cards and shortcuts double their columns together at 720; the other two flags come from the
    // shared tablet and wide width rules.
    const bool four = windowWidth >= 720;
    return {.kpiColumns = four ? 4 : 2,
            .actionColumns = four ? 6 : 3,
            .controlBeside = ui::isTabletWidth(windowWidth),
            .twoColumns = ui::isWideWidth(windowWidth)};
}

} // namespace home
