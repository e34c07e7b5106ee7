/*
 * Works out GST return periods as calendar months, calendar quarters or free ranges of days, and
 * moves, converts and labels them. The one chosen period of the run lives in a notifier owned by
 * the app state; screens read it through value and follow its changed signal.
 */
#include "features/gst/gst_period.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "services/gst_export/gstbook.h"
#include "state/appstate.h"

#include <QLocale>

namespace {

// Month names are English whatever the language, as on the returns themselves.
QString english(const QDate& date, const QString& pattern)
{
    return QLocale(QLocale::English).toString(date, pattern);
}

} // namespace

GstPeriod GstPeriod::month(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    // The last day is the first of the next month minus one day, so QDate settles month lengths
    // and leap years; February 2024 ends on the 29th.
    return {PeriodKind::month, first, first.addMonths(1).addDays(-1)};
}

GstPeriod GstPeriod::quarter(const QDate& date)
{
    // Integer steps map any month to the first month of its quarter; for example, May is 5, then
    // 4/3 = 1, then 1*3+1 = 4, which is April.
    const QDate first(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
    return {PeriodKind::quarter, first, first.addMonths(3).addDays(-1)};
}

GstPeriod GstPeriod::custom(const QDate& from, const QDate& to)
{
    return {PeriodKind::custom, from, to};
}

GstPeriod GstPeriod::initial(const QDate& today)
{
    // Examples: 15 March 2024 gives February 2024, while 21 March 2024 gives March 2024.
    return month(today.day() <= 20 ? QDate(today.year(), today.month(), 1).addMonths(-1) : today);
}

GstPeriod GstPeriod::as(PeriodKind other) const
{
    switch (other) {
    case PeriodKind::month: return month(to);
    case PeriodKind::quarter: return quarter(to);
    case PeriodKind::custom: break;
    }
    return custom(from, to);
}

GstPeriod GstPeriod::shift(int n) const
{
    // Counts from the first of the start month; a quarter starting 1 April shifted by 1 starts 1
    // July.
    const QDate first(from.year(), from.month(), 1);
    switch (kind) {
    case PeriodKind::month: return month(first.addMonths(n));
    case PeriodKind::quarter: return quarter(first.addMonths(3 * n));
    case PeriodKind::custom: break;
    }
    return *this;
}

QString GstPeriod::label() const
{
    switch (kind) {
    case PeriodKind::month: return english(from, QStringLiteral("MMMM yyyy"));
    case PeriodKind::quarter:
        return english(from, QStringLiteral("MMM")) + QStringLiteral("–") + english(to, QStringLiteral("MMM yyyy"))
               + QStringLiteral(" (") + i18n::tr(QStringLiteral("FY")) + QLatin1Char(' ') + calc::finYear(from)
               + QLatin1Char(')');
    case PeriodKind::custom: break;
    }
    return calc::dateShort(from) + QStringLiteral(" – ") + calc::dateShort(to);
}

QString GstPeriod::fp() const
{
    return gst_export::returnPeriod(to);
}

GstPeriod GstPeriod::forQuarterOnly() const
{
    return kind == PeriodKind::month ? quarter(to) : *this;
}

bool GstPeriod::canShiftForward(const QDate& today) const
{
    // A custom range never moves forward. With today on 10 June 2024, May 2024 can move on because
    // June starts on the 1st, but June cannot.
    return kind != PeriodKind::custom && shift(1).from <= today;
}

GstPeriodNotifier::GstPeriodNotifier(const QDate& today, QObject* parent)
    : QObject(parent), value_(GstPeriod::initial(today))
{
}

void GstPeriodNotifier::set(const GstPeriod& period)
{
    value_ = period;
    Q_EMIT changed();
}

namespace gst_period {

// Looks for a notifier among the state's direct children; only the first call makes one, parented
// to the state so it lasts as long as the state.
GstPeriodNotifier& gstPeriodProvider(AppState& state)
{
    if (auto* held = state.findChild<GstPeriodNotifier*>(QString(), Qt::FindDirectChildrenOnly))
        return *held;
    return *new GstPeriodNotifier(state.now().date(), &state);
}

} // namespace gst_period
