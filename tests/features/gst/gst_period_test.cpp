// The GST return period: its arithmetic, labels and return-period codes, and the one holder the GST
// screens share.
#include "features/gst/gst_period.h"

#include "core/db.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "platform/fakes.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Joins both ends of a period as ISO dates around "..", so each case checks the start and the end
// in one comparison, for example "2024-12-01..2024-12-31".
QString days(const GstPeriod& p)
{
    return p.from.toString(Qt::ISODate) + QStringLiteral("..") + p.to.toString(Qt::ISODate);
}

// Up to and including the 20th, the initial period is the previous month; from the 21st it is the
// current month. The cases also cross a year boundary (5 January 2025 gives December 2024) and a
// leap February (20 March 2024 ends on the 29th).
TEST(GstPeriod, InitialPeriodIsLastMonthUpToThe20th)
{
    struct Case {
        QDate today;
        const char* days;
        const char* fp;
    };
    const Case cases[] = {
        {QDate(2025, 1, 5), "2024-12-01..2024-12-31", "122024"},
        {QDate(2025, 3, 20), "2025-02-01..2025-02-28", "022025"},
        {QDate(2025, 3, 21), "2025-03-01..2025-03-31", "032025"},
        {QDate(2024, 3, 20), "2024-02-01..2024-02-29", "022024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        const GstPeriod p = GstPeriod::initial(c.today);
        EXPECT_EQ(p.kind, PeriodKind::month);
        EXPECT_EQ(days(p), QString::fromLatin1(c.days));
        // The return-period code is the month as two digits followed by the four-digit year, so
        // December 2024 is "122024".
        EXPECT_EQ(p.fp(), QString::fromLatin1(c.fp));
    }
}

TEST(GstPeriod, MonthsQuartersAndRanges)
{
    // Labels are compared as English text, so the language is set before any label is built.
    i18n::setCurrentLang(QStringLiteral("en"));
    struct Case {
        const char* name;
        GstPeriod period;
        const char* days;
        const char* label;
        const char* fp;
    };
    // A quarter's code names its last month ("032025" for Jan–Mar 2025). A shifted month or
    // quarter crosses year ends. A quarter seen as a month becomes its last month (May 2024 gives
    // June). A custom range seen as a month or quarter takes the period holding its end date, so
    // 20 March to 5 April gives April and Apr–Jun. A custom period ignores shift and is labelled
    // with dd/MM/yyyy dates.
    const Case cases[] = {
        {"quarter of mid February", GstPeriod::quarter(QDate(2025, 2, 15)), "2025-01-01..2025-03-31",
         "Jan–Mar 2025 (FY 2024-25)", "032025"},
        {"April to June quarter", GstPeriod::quarter(QDate(2024, 4, 1)), "2024-04-01..2024-06-30",
         "Apr–Jun 2024 (FY 2024-25)", "062024"},
        {"December +1", GstPeriod::month(QDate(2024, 12, 9)).shift(1), "2025-01-01..2025-01-31", "January 2025",
         "012025"},
        {"January -1", GstPeriod::month(QDate(2025, 1, 31)).shift(-1), "2024-12-01..2024-12-31", "December 2024",
         "122024"},
        {"Jan-Mar quarter -1", GstPeriod::quarter(QDate(2025, 1, 1)).shift(-1), "2024-10-01..2024-12-31",
         "Oct–Dec 2024 (FY 2024-25)", "122024"},
        {"Oct-Dec quarter +1", GstPeriod::quarter(QDate(2024, 11, 1)).shift(1), "2025-01-01..2025-03-31",
         "Jan–Mar 2025 (FY 2024-25)", "032025"},
        {"quarter seen as a month", GstPeriod::quarter(QDate(2024, 5, 1)).as(PeriodKind::month),
         "2024-06-01..2024-06-30", "June 2024", "062024"},
        {"range across April seen as a quarter",
         GstPeriod::custom(QDate(2025, 3, 20), QDate(2025, 4, 5)).as(PeriodKind::quarter), "2025-04-01..2025-06-30",
         "Apr–Jun 2025 (FY 2025-26)", "062025"},
        {"range seen as a month", GstPeriod::custom(QDate(2025, 3, 20), QDate(2025, 4, 5)).as(PeriodKind::month),
         "2025-04-01..2025-04-30", "April 2025", "042025"},
        {"month seen as custom", GstPeriod::month(QDate(2024, 2, 10)).as(PeriodKind::custom), "2024-02-01..2024-02-29",
         "01/02/2024 – 29/02/2024", "022024"},
        {"custom does not shift", GstPeriod::custom(QDate(2024, 4, 1), QDate(2024, 4, 15)).shift(1),
         "2024-04-01..2024-04-15", "01/04/2024 – 15/04/2024", "042024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(days(c.period), QString::fromLatin1(c.days));
        EXPECT_EQ(c.period.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.period.fp(), QString::fromLatin1(c.fp));
    }
    // Turning a quarter into a custom period keeps its days, and the kind also changes to custom.
    EXPECT_EQ(GstPeriod::quarter(QDate(2025, 2, 15)).as(PeriodKind::custom).kind, PeriodKind::custom);
}

TEST(GstPeriod, QuarterLabelNamesTheFinancialYearInHindi)
{
    i18n::setCurrentLang(QStringLiteral("hi"));
    const QString label = GstPeriod::quarter(QDate(2025, 2, 15)).label();
    // English is restored before the check, so a failing comparison does not leave Hindi set for
    // the tests that follow.
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(label, QString::fromUtf8("Jan–Mar 2025 (वित्त वर्ष 2024-25)"));
}

TEST(GstPeriod, NextPeriodOnlyUpToTheOneHoldingToday)
{
    const QDate today(2025, 3, 10);
    // With today on 10 March 2025, moving forward is allowed only while the period ends before the
    // one holding today. March and Jan–Mar hold today and stay put, while February and Oct–Dec may
    // move on. A custom range never moves forward.
    EXPECT_FALSE(GstPeriod::month(QDate(2025, 3, 1)).canShiftForward(today));
    EXPECT_TRUE(GstPeriod::month(QDate(2025, 2, 1)).canShiftForward(today));
    EXPECT_FALSE(GstPeriod::quarter(QDate(2025, 2, 1)).canShiftForward(today));
    EXPECT_TRUE(GstPeriod::quarter(QDate(2024, 12, 1)).canShiftForward(today));
    EXPECT_FALSE(GstPeriod::custom(QDate(2024, 1, 1), QDate(2024, 1, 5)).canShiftForward(today));

    // A quarter-only selector shows a held month as its quarter; quarters and ranges stay.
    const GstPeriod may = GstPeriod::month(QDate(2024, 5, 14));
    // May 2024 becomes the Apr–Jun quarter holding it, while a custom range keeps its own days.
    EXPECT_EQ(may.forQuarterOnly().kind, PeriodKind::quarter);
    EXPECT_EQ(days(may.forQuarterOnly()), QStringLiteral("2024-04-01..2024-06-30"));
    const GstPeriod range = GstPeriod::custom(QDate(2024, 1, 1), QDate(2024, 1, 5));
    EXPECT_EQ(days(range.forQuarterOnly()), days(range));
}

TEST(GstPeriodHolder, OneHolderPerRunStartingFromTheStateClock)
{
    // A real database in a temporary folder, with a fake preference store, builds the whole
    // application state the provider reads.
    testenv::TempDir dir;
    std::unique_ptr<Db> db = Db::open(dir.file(QStringLiteral("kestrune.db")));
    Repo repo(*db);
    RepoBusinessSource source(repo);
    platform::fakes::FakePreferenceStore store;
    AppState state(*db, store, source, &repo);
    // The clock is fixed at 5 January 2025, so the first holder must start from December 2024, as
    // in the first case of the initial-period test.
    state.setClock([] { return QDate(2025, 1, 5).startOfDay(); });

    GstPeriodNotifier& holder = gst_period::gstPeriodProvider(state);
    EXPECT_EQ(days(holder.value()), QStringLiteral("2024-12-01..2024-12-31"));

    QSignalSpy changed(&holder, &GstPeriodNotifier::changed);
    holder.set(GstPeriod::quarter(QDate(2024, 8, 1)));
    // One set emits exactly one changed signal.
    EXPECT_EQ(changed.count(), 1);
    // A screen opened later in the run finds the same holder with the period chosen before.
    state.setClock([] { return QDate(2025, 6, 30).startOfDay(); });
    GstPeriodNotifier& again = gst_period::gstPeriodProvider(state);
    EXPECT_EQ(&again, &holder);
    EXPECT_EQ(days(again.value()), QStringLiteral("2024-07-01..2024-09-30"));
}

} // namespace
