/*
 * Checks how DateRange turns a preset key and a fixed "today" into from/to dates and a label, and
 * how text() picks between that label and the dates. Every case passes today explicitly, so the
 * results do not depend on the real clock. Months, weeks, leap years and a financial year starting
 * on 1 April are each covered at their boundaries. The Hindi case switches the global language and
 * restores English at its end, so later tests still compare against English strings.
 */
#include "core/i18n.h"
#include "ui/date_range.h"

#include <gtest/gtest.h>

namespace {

TEST(DateRangePresets, FromAFixedToday)
{
    // One row per preset call: the key and today go in, and the expected range and label come out.
    struct Case {
        const char* key;
        QDate today;
        QDate from;
        QDate to;
        const char* label;
    };
    // 12 June 2024 is a Wednesday, so "week" runs back to Monday 10 June.
    const QDate wed(2024, 6, 12);
    // The January rows cross a year boundary: the financial year still began on 1 April 2024. An
    // unknown key falls back to "All time" with null dates, like "all".
    const std::vector<Case> cases{
        {"today", wed, wed, wed, "Today"},
        {"yesterday", wed, {2024, 6, 11}, {2024, 6, 11}, "Yesterday"},
        {"week", wed, {2024, 6, 10}, wed, "This week"},
        {"month", wed, {2024, 6, 1}, wed, "This month"},
        {"last_month", wed, {2024, 5, 1}, {2024, 5, 31}, "Last month"},
        {"fy", wed, {2024, 4, 1}, wed, "This year"},
        {"last_fy", wed, {2023, 4, 1}, {2024, 3, 31}, "Last FY"},
        {"last_month", {2025, 1, 15}, {2024, 12, 1}, {2024, 12, 31}, "Last month"},
        {"fy", {2025, 1, 15}, {2024, 4, 1}, {2025, 1, 15}, "This year"},
        {"last_fy", {2025, 1, 15}, {2023, 4, 1}, {2024, 3, 31}, "Last FY"},
        {"last_month", {2025, 3, 1}, {2025, 2, 1}, {2025, 2, 28}, "Last month"},
        {"last_month", {2024, 3, 31}, {2024, 2, 1}, {2024, 2, 29}, "Last month"},
        {"week", {2024, 6, 10}, {2024, 6, 10}, {2024, 6, 10}, "This week"}, // a Monday
        {"week", {2024, 6, 16}, {2024, 6, 10}, {2024, 6, 16}, "This week"}, // a Sunday
        {"fy", {2024, 3, 31}, {2023, 4, 1}, {2024, 3, 31}, "This year"},
        {"fy", {2024, 4, 1}, {2024, 4, 1}, {2024, 4, 1}, "This year"},
        {"all", wed, {}, {}, "All time"},
        {"something_else", wed, {}, {}, "All time"},
    };
    for (const Case& c : cases) {
        // Names the key and ISO date in any failure, since every row shares one loop.
        SCOPED_TRACE(std::string(c.key) + " on " + c.today.toString(Qt::ISODate).toStdString());
        const DateRange r = DateRange::presets(QString::fromLatin1(c.key), c.today);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        EXPECT_EQ(r.label, QString::fromLatin1(c.label));
    }
}

TEST(DateRangePresets, KeysInMenuOrder)
{
    // The order here is the order the menu lists the presets.
    EXPECT_EQ(DateRange::presetKeys(),
              QStringList({"today", "yesterday", "week", "month", "last_month", "fy", "last_fy", "all"}));
}

TEST(DateRangeText, LabelOrDays)
{
    struct Case {
        const char* name;
        DateRange range;
        const char* text;
    };
    // text() shows days when the label is empty or the custom label. A preset label such as "This
    // month" is shown instead of its dates. With no dates, any label is shown as is. A null end
    // date prints as an ellipsis after the dash.
    const std::vector<Case> cases{
        {"custom", DateRange::custom({2024, 4, 1}, {2024, 4, 30}), "01/04/2024 \u2013 30/04/2024"},
        {"preset", DateRange::presets("month", {2024, 6, 12}), "This month"},
        {"all time", DateRange::presets("all"), "All time"},
        {"no label", DateRange{"", {2024, 4, 1}, {2024, 4, 2}}, "01/04/2024 \u2013 02/04/2024"},
        {"no dates, custom label", DateRange{"Custom", {}, {}}, "Custom"},
        {"open end", DateRange{"", {2024, 4, 1}, {}}, "01/04/2024 \u2013 \u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range.text(), QString::fromUtf8(c.text));
    }
}

TEST(DateRangeText, InHindiTheTranslatedCustomStillShowsDays)
{
    // Uses the translated "Custom" label, so text() must recognise it in any language rather than
    // by its English spelling.
    i18n::setCurrentLang("hi");
    const DateRange custom = DateRange::custom({2024, 4, 1}, {2024, 4, 30});
    EXPECT_EQ(custom.label, i18n::tr("Custom"));
    EXPECT_EQ(custom.text(), QStringLiteral("01/04/2024 \u2013 30/04/2024"));
    EXPECT_EQ(DateRange::presets("month", {2024, 6, 12}).text(), i18n::tr("This month"));
    // Restores English for the tests that follow.
    i18n::setCurrentLang("en");
}

} // namespace
