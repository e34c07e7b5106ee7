#include "platform/fakes.h"
#include "state/appprefs.h"
#include "state/pinthrottle.h"

#include <gtest/gtest.h>

namespace {

using providers::PinKind;
using providers::PinThrottle;

struct Clock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    std::function<QDateTime()> fn() { return [this] { return now; }; }
};

TEST(PinThrottle, WaitGrowsFromThirtySecondsAndStopsAtFifteenMinutes)
{
    const struct {
        int tries;
        int wait;
    } cases[] = {{0, 0}, {4, 0}, {5, 30}, {6, 60}, {7, 120}, {9, 480}, {10, 900}, {11, 900}, {40, 900}};
    for (const auto& c : cases)
        EXPECT_EQ(PinThrottle::waitFor(c.tries), c.wait) << c.tries;
}

TEST(PinThrottle, FiveWrongTriesStartTheWaitWhichEndsOnTime)
{
    platform::fakes::FakePreferenceStore store;
    Clock clock;
    PinThrottle t(store, PinKind::app, clock.fn());
    for (int i = 0; i < 4; ++i)
        t.recordWrong();
    EXPECT_EQ(t.waitSeconds(), 0);
    t.recordWrong();
    EXPECT_EQ(t.waitSeconds(), 30);
    clock.now = clock.now.addMSecs(29'500);
    EXPECT_EQ(t.waitSeconds(), 1); // rounded up: never "0 s" while still waiting
    clock.now = clock.now.addMSecs(500);
    EXPECT_EQ(t.waitSeconds(), 0);
    t.recordWrong();
    EXPECT_EQ(t.waitSeconds(), 60);
}

TEST(PinThrottle, TheCountLivesInThePreferencesAndARightPinClearsIt)
{
    platform::fakes::FakePreferenceStore store;
    Clock clock;
    {
        PinThrottle before(store, PinKind::app, clock.fn());
        for (int i = 0; i < 6; ++i)
            before.recordWrong();
    }
    PinThrottle afterRestart(store, PinKind::app, clock.fn());
    EXPECT_EQ(afterRestart.wrongTries(), 6);
    EXPECT_EQ(afterRestart.waitSeconds(), 60);
    // The owner PIN keeps its own count.
    EXPECT_EQ(PinThrottle(store, PinKind::owner, clock.fn()).wrongTries(), 0);
    // Writing the preferences back (any settings change) keeps the count.
    AppPrefs::read(store).write(store);
    EXPECT_EQ(afterRestart.wrongTries(), 6);

    afterRestart.recordRight();
    EXPECT_EQ(afterRestart.wrongTries(), 0);
    EXPECT_EQ(afterRestart.waitSeconds(), 0);
}

TEST(PinThrottle, AClockSetBackNeverMakesTheWaitLongerThanFifteenMinutes)
{
    platform::fakes::FakePreferenceStore store;
    Clock clock;
    PinThrottle t(store, PinKind::owner, clock.fn());
    for (int i = 0; i < 5; ++i)
        t.recordWrong();
    clock.now = clock.now.addDays(-2);
    EXPECT_EQ(t.waitSeconds(), PinThrottle::longestWaitSeconds);
}

// The system clock moved a day either way while the app runs, and across a restart: the wait still
// lasts what it earned (here 60 s), never up to the day, and never ends at once.
TEST(PinThrottle, AClockMovedADayNeitherStretchesNorEndsTheWait)
{
    for (const int days : {-1, 1}) {
        SCOPED_TRACE(days);
        platform::fakes::FakePreferenceStore store;
        Clock clock;
        qint64 monotonic = 5000;
        providers::PinWaitClock waits([&] { return monotonic; });
        PinThrottle t(store, PinKind::app, clock.fn(), &waits);
        for (int i = 0; i < 6; ++i)
            t.recordWrong();
        ASSERT_EQ(t.waitSeconds(), 60);

        clock.now = clock.now.addDays(days);
        monotonic += 20'000;
        clock.now = clock.now.addSecs(20);
        EXPECT_EQ(t.waitSeconds(), 40);
        monotonic += 40'000;
        clock.now = clock.now.addSecs(40);
        EXPECT_EQ(t.waitSeconds(), 0);
        t.recordWrong();
        EXPECT_EQ(t.waitSeconds(), 120);
    }

    // Restarted after the clock went back a day: the stored wait is cut to the longest wait, so the
    // stored value can never again hold more than that.
    platform::fakes::FakePreferenceStore store;
    Clock clock;
    {
        PinThrottle before(store, PinKind::owner, clock.fn());
        for (int i = 0; i < 10; ++i)
            before.recordWrong();
    }
    clock.now = clock.now.addDays(-1);
    qint64 monotonic = 0;
    providers::PinWaitClock waits([&] { return monotonic; });
    PinThrottle afterRestart(store, PinKind::owner, clock.fn(), &waits);
    EXPECT_EQ(afterRestart.waitSeconds(), PinThrottle::longestWaitSeconds);
    EXPECT_LE(store.value(QStringLiteral("owner_pin_wait_until")).toLongLong(),
              clock.now.toMSecsSinceEpoch() + PinThrottle::longestWaitSeconds * 1000LL);
    monotonic += PinThrottle::longestWaitSeconds * 1000LL;
    EXPECT_EQ(afterRestart.waitSeconds(), 0);
    // Taken over from the store, the wait then runs on the app's own clock: setting it forward a day
    // right after the restart does not end it.
    PinThrottle again(store, PinKind::app, clock.fn(), &waits);
    for (int i = 0; i < 5; ++i)
        again.recordWrong();
    clock.now = clock.now.addDays(1);
    EXPECT_EQ(again.waitSeconds(), 30);
}

TEST(PinThrottle, WaitMessageSaysMinutesAndSeconds)
{
    EXPECT_EQ(providers::waitMessage(30), QStringLiteral("Too many wrong PINs. Try again in 30 s."));
    EXPECT_EQ(providers::waitMessage(120), QStringLiteral("Too many wrong PINs. Try again in 2 min."));
    EXPECT_EQ(providers::waitMessage(95), QStringLiteral("Too many wrong PINs. Try again in 1 min 35 s."));
}

} // namespace
