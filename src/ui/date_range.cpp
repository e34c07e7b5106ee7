/*
 * Turns preset keys into labelled periods and formats any period for display. Presets are worked
 * out from a given day, with weeks starting on Monday and financial years taken from
 * calc::fyStart. Custom periods carry the "Custom" label, which text() replaces with their dates.
 */
#include "ui/date_range.h"

#include "core/calc.h"
#include "core/i18n.h"

DateRange DateRange::presets(const QString& key, QDate today)
{
    // A null day falls back to the current date, so callers and tests can fix "today".
    if (!today.isValid())
        today = QDate::currentDate();
    if (key == u"today")
        return {i18n::tr(QStringLiteral("Today")), today, today};
    if (key == u"yesterday") {
        const QDate day = today.addDays(-1);
        return {i18n::tr(QStringLiteral("Yesterday")), day, day};
    }
    if (key == u"week")
        return {i18n::tr(QStringLiteral("This week")), today.addDays(-(today.dayOfWeek() - 1)), today};
    if (key == u"month")
        return {i18n::tr(QStringLiteral("This month")), QDate(today.year(), today.month(), 1), today};
    if (key == u"last_month") {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        // The end is the day before the first of the current month, so February ends on the 28th
        // or 29th as the year requires.
        return {i18n::tr(QStringLiteral("Last month")), first, first.addMonths(1).addDays(-1)};
    }
    const QDate fyStart = calc::fyStart(today).date();
    if (key == u"fy")
        return {i18n::tr(QStringLiteral("This year")), fyStart, today};
    if (key == u"last_fy")
        return {i18n::tr(QStringLiteral("Last FY")), QDate(fyStart.year() - 1, 4, 1), QDate(fyStart.year(), 3, 31)};
    // The "all" key and any unknown key both reach this line and get no bounds.
    return {i18n::tr(QStringLiteral("All time")), {}, {}};
}

QStringList DateRange::presetKeys()
{
    return {QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("week"), QStringLiteral("month"),
            QStringLiteral("last_month"), QStringLiteral("fy"), QStringLiteral("last_fy"), QStringLiteral("all")};
}

DateRange DateRange::custom(const QDate& from, const QDate& to)
{
    return {i18n::tr(QStringLiteral("Custom")), from, to};
}

QString DateRange::text() const
{
    if (!from.isValid() && !to.isValid())
        return label;
    // A preset keeps its own label; only "Custom" periods and unlabelled periods show their dates.
    if (!label.isEmpty() && label != i18n::tr(QStringLiteral("Custom")))
        return label;
    // A period open on one side shows an ellipsis for the missing day.
    const QString first = from.isValid() ? calc::dateShort(from) : QStringLiteral("\u2026");
    const QString last = to.isValid() ? calc::dateShort(to) : QStringLiteral("\u2026");
    return first + QStringLiteral(" \u2013 ") + last;
}
