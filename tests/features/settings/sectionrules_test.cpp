/*
 * Checks the pure helpers behind the settings sections with fixed input, so no database or widget
 * is needed. It covers the recycle-bin countdown, audit timestamps, backup size text, audit action
 * marks and entity labels, audit filtering with its chips and row limit, and the shortcut and
 * about data.
 */
#include "features/settings/sectionrules.h"

#include <gtest/gtest.h>

namespace {

using namespace settings;

TEST(SectionRules, DaysLeftCountDownFromThirty)
{
    // now is passed in rather than read from the clock, so every countdown below is exact.
    const QDateTime now(QDate(2024, 6, 30), QTime(12, 0));
    const auto iso = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); };
    struct Case {
        const char* name;
        QString deletedAt;
        QString text;
    };
    // Elapsed time counts in whole days rounded down: 29.5 days ago is 29 days, leaving 1. At 30
    // or more days the text turns to due for removal. A time with extra fraction digits still
    // reads, while an unreadable or absent time counts as just deleted and shows 30 days left.
    const Case cases[] = {
        {"just now", iso(now), QStringLiteral("30 days left")},
        {"one day ago", iso(now.addDays(-1)), QStringLiteral("29 days left")},
        {"29.5 days ago", iso(now.addSecs(-qint64(29.5 * 86400))), QStringLiteral("1 days left")},
        {"exactly 30 days ago", iso(now.addDays(-30)), QStringLiteral("due for removal")},
        {"a year ago", iso(now.addDays(-365)), QStringLiteral("due for removal")},
        {"microseconds", iso(now.addDays(-2)) + QStringLiteral("123"), QStringLiteral("28 days left")},
        {"unreadable", QStringLiteral("yesterday"), QStringLiteral("30 days left")},
        {"absent", QString(), QStringLiteral("30 days left")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysLeftText(c.deletedAt, now), c.text) << c.name;
}

TEST(SectionRules, WhenShowsDateAndTimeOrNothing)
{
    // The expected time is built with the same locale's short format, so the test does not depend
    // on how that locale writes times.
    const QLocale c(QLocale::English, QLocale::India);
    EXPECT_EQ(whenText(QStringLiteral("2024-06-05T14:30:00.000"), c),
              QStringLiteral("05 Jun 2024, ") + c.toString(QTime(14, 30), QLocale::ShortFormat));
    // Text that does not read as a time gives an empty string, not a made-up date.
    EXPECT_EQ(whenText(QStringLiteral("not a time"), c), QString());
    EXPECT_EQ(whenText(QString(), c), QString());
}

TEST(SectionRules, BackupSizes)
{
    // Below 1024 bytes sizes show in bytes, and below 1 MiB in whole KB rounded, so 1536 gives 2
    // KB and 1048575 gives 1024 KB. From 1048576 on they show in MB with one decimal, so 5.5 MiB
    // gives 5.5 MB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1536, "2 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"},
        {5 * 1048576 + 524288, "5.5 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(backupSizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(SectionRules, AuditMarksAndLabels)
{
    // Both edit and update give the edit mark, delete gives remove, and any other or empty action
    // falls back to other.
    const std::pair<const char*, AuditMark> marks[] = {
        {"create", AuditMark::create}, {"edit", AuditMark::edit},       {"update", AuditMark::edit},
        {"delete", AuditMark::remove}, {"cancel", AuditMark::cancel},   {"restore", AuditMark::restore},
        {"transfer", AuditMark::other}, {"stock", AuditMark::other},    {"", AuditMark::other},
    };
    for (const auto& [action, mark] : marks)
        EXPECT_EQ(auditMark(QString::fromLatin1(action)), mark) << action;
    // Known entities, singular or plural, map to plural labels. Others, such as day_close, only
    // get their first letter capitalised, and an empty entity stays empty.
    const std::pair<const char*, const char*> labels[] = {
        {"document", "Bills"},    {"documents", "Bills"},     {"party", "Parties"},   {"items", "Items"},
        {"payment", "Payments"},  {"expenses", "Expenses"},   {"business", "Business"}, {"", ""},
        {"account", "Account"},   {"day_close", "Day_close"}, {"cheque", "Cheque"},
    };
    for (const auto& [entity, label] : labels)
        EXPECT_EQ(auditEntityLabel(QString::fromLatin1(entity)), QString::fromLatin1(label)) << entity;
}

// Builds n rows by calling make with each index in order.
Rows auditRows(int n, const std::function<Row(int)>& make)
{
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.append(make(i));
    return rows;
}

TEST(SectionRules, AuditChipsFilterSearchAndLimit)
{
    const Rows rows = {
        {{"entity", "document"}, {"summary", "Invoice INV-1 saved"}},
        {{"entity", "cheque"}, {"summary", "Cheque 12 cleared"}},
        {{"entity", "account"}, {"summary", "Cash adjusted"}},
        {{"entity", QVariant()}, {"summary", QVariant()}},
        {{"entity", "day_close"}, {"summary", "Day closed"}},
        {{"entity", "business"}, {"summary", "Business profile updated"}},
        {{"entity", "category"}, {"summary", "Category renamed"}},
        {{"entity", "document"}, {"summary", "Invoice INV-2 cancelled"}},
    };
    const AuditSelection all = selectAudit(rows, std::nullopt, QString());
    // Chips are the distinct non-null entities, sorted. Eight rows with two documents and one null
    // entity give six chips.
    EXPECT_EQ(all.chips, (QStringList{"account", "business", "category", "cheque", "day_close", "document"}));
    EXPECT_EQ(all.shown.size(), rows.size());

    struct Case {
        const char* name;
        std::optional<QString> entity;
        QString search;
        int shown;
    };
    // Search ignores case and surrounding blanks, and an all-blank search filters nothing. A
    // filter naming an entity with no rows shows nothing instead of everything.
    const Case cases[] = {
        {"filter", QStringLiteral("document"), QString(), 2},
        {"case and blanks ignored", std::nullopt, QStringLiteral("  INVOICE "), 2},
        {"filter and search", QStringLiteral("document"), QStringLiteral("inv-2"), 1},
        {"blank search", std::nullopt, QStringLiteral("   "), 8},
        {"nothing matches", std::nullopt, QStringLiteral("zzz"), 0},
        {"filter with no rows", QStringLiteral("payment"), QString(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectAudit(rows, c.entity, c.search).shown.size(), c.shown) << c.name;

    const Rows many = auditRows(1000, [](int i) {
        return Row{{"entity", i < 500 ? "item" : "party"}, {"summary", QStringLiteral("Row %1").arg(i)}};
    });
    // At most 300 rows are shown, whether or not an entity filter is applied.
    EXPECT_EQ(selectAudit(many, std::nullopt, QString()).shown.size(), 300);
    const AuditSelection parties = selectAudit(many, QStringLiteral("party"), QString());
    ASSERT_EQ(parties.shown.size(), 300);
    // The limit keeps the first matching rows in input order, so the party filter starts at row
    // 500.
    EXPECT_EQ(parties.shown.front().value(u"summary").toString(), QStringLiteral("Row 500")); // in the order read
    EXPECT_TRUE(selectAudit({}, std::nullopt, QString()).chips.isEmpty());
}

TEST(SectionRules, ShortcutsAndAbout)
{
    // Fixes the shortcut counts, the key list of the third anywhere shortcut and the last
    // point-of-sale shortcut. The support link carries the app version, URL-encoded in its
    // subject.
    EXPECT_EQ(anywhereShortcuts().size(), 5);
    EXPECT_EQ(posShortcuts().size(), 6);
    EXPECT_EQ(anywhereShortcuts()[2].keys, (QStringList{QStringLiteral("⌘"), QStringLiteral("Shift"), QStringLiteral("P")}));
    EXPECT_EQ(posShortcuts().back().keys, QStringList{QStringLiteral("Enter")});
    EXPECT_EQ(appVersion(), QStringLiteral("1.0.0"));
    EXPECT_EQ(supportMailLink(), QStringLiteral("mailto:support@ombrevale.example?subject=Kestrune%201.0.0"));
}

} // namespace
