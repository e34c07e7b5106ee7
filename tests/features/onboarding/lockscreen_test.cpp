/*
 * Tests the app lock screen by driving its widgets. LockedApp builds an AppFixture whose prefs
 * turn the lock on and hold a hashed PIN, and gives it a clock that reads the test's own now
 * field. It also offers helpers to press keypad buttons and to read the message label and the PIN
 * dots. Each test opens a route, presses keys, then checks the router location, the unlock state
 * or the stored prefs. The lockout test copies the pref store into a second run to show that the
 * wait survives a restart.
 */
#include "features/appfixture.h"
#include "features/onboarding/lockscreen.h"
#include "state/pin.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QDateTime startTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// A run that starts with the app lock on and a 6-digit PIN, a business in the database and a clock the
// test moves.
struct LockedApp {
    explicit LockedApp(QHash<QString, QVariant> extra = {})
        : app({.prefs = [&] {
              // insert replaces existing keys, so lock_enabled and pin always win over any same
              // keys passed in extra.
              extra.insert(QStringLiteral("lock_enabled"), true);
              extra.insert(QStringLiteral("pin"), storedPin());
              return extra;
          }()})
    {
        // The lambda captures this, so moving now later changes what the app sees. now is declared
        // before app, so it is already set when the fixture is built.
        app.state->setClock([this] { return now; });
        app.repo->createBusiness(Business{.name = QStringLiteral("Sharma Stores")});
    }
    static const QString& storedPin()
    {
        // Hashed once and shared by every run, so a restarted run compares against the same stored
        // value.
        static const QString stored = providers::hashPin(QStringLiteral("246810"));
        return stored;
    }
    onboarding::LockScreen* screen() const { return app.find<onboarding::LockScreen>(QStringLiteral("lock_screen")); }
    void press(const QString& keys) const
    {
        // Each character clicks the button named lock_key_ plus that character. settle runs after
        // all clicks so the PIN check and any navigation finish before assertions.
        for (const QChar k : keys)
            QTest::mouseClick(app.find<QPushButton>(QStringLiteral("lock_key_") + k), Qt::LeftButton);
        AppFixture::settle();
    }
    QString message() const { return app.find<QLabel>(QStringLiteral("lock_message"))->text(); }
    onboarding::PinDots* dots() const { return app.find<onboarding::PinDots>(QStringLiteral("lock_dots")); }

    QDateTime now = startTime;
    AppFixture app;
};

TEST(LockScreen, EveryAddressShowsTheLockWithOneDotPerDigit)
{
    LockedApp run;
    // Every route, including settings and onboarding, is expected to be redirected to /lock.
    for (const char* location : {"/", "/settings", "/settings/security", "/parties", "/onboarding"}) {
        run.app.open(500, QString::fromLatin1(location));
        EXPECT_EQ(run.app.router->location(), QStringLiteral("/lock")) << location;
        ASSERT_NE(run.screen(), nullptr) << location;
        EXPECT_EQ(run.dots()->count(), 6);
    }
}

TEST(LockScreen, AWrongPinSaysSoAndClearsTheRightOneOpensHome)
{
    LockedApp run;
    run.app.open(500, QStringLiteral("/settings"));
    run.press(QStringLiteral("24681"));
    EXPECT_EQ(run.dots()->filled(), 5);
    EXPECT_EQ(run.app.router->location(), QStringLiteral("/lock")); // not checked before the sixth digit
    run.press(QStringLiteral("1"));
    EXPECT_EQ(run.message(), QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(run.dots()->isError());
    // A wrong PIN also empties what was typed, so the next attempt starts fresh.
    EXPECT_EQ(run.screen()->pad().typed(), QString());
    // The next key clears the error; backspace with nothing typed does nothing.
    QTest::mouseClick(run.app.find<QAbstractButton>(QStringLiteral("lock_key_back")), Qt::LeftButton);
    EXPECT_EQ(run.message(), QString());
    EXPECT_FALSE(run.dots()->isError());

    // The keyboard works as well as the keypad; a seventh digit is never taken.
    QTest::keyClicks(run.screen(), QStringLiteral("24681x"));
    EXPECT_EQ(run.screen()->pad().typed(), QStringLiteral("24681"));
    // The sixth digit completes the PIN and triggers the check.
    QTest::keyClick(run.screen(), Qt::Key_0);
    AppFixture::settle();
    EXPECT_TRUE(run.app.state->unlocked().value());
    EXPECT_EQ(run.app.router->location(), QStringLiteral("/"));
}

TEST(LockScreen, FiveWrongPinsMakeItWaitEvenAfterARestart)
{
    QHash<QString, QVariant> kept;
    {
        LockedApp run;
        run.app.open(500, QStringLiteral("/"));
        // Four wrong PINs only say Wrong PIN; the fifth starts the 30 s wait.
        for (int i = 0; i < 4; ++i)
            run.press(QStringLiteral("111111"));
        EXPECT_EQ(run.message(), QStringLiteral("Wrong PIN"));
        run.press(QStringLiteral("111111"));
        EXPECT_EQ(run.message(), QStringLiteral("Too many wrong PINs. Try again in 30 s."));
        // While it waits even the right PIN is not taken.
        run.press(QStringLiteral("246810"));
        EXPECT_FALSE(run.app.state->unlocked().value());
        // Copies the prefs so the restarted run inherits the failure count and the wait.
        kept = run.app.store().values;
    }
    LockedApp restarted(kept);
    // The wait began at startTime because the first run never moved its clock: 30 s minus 10 s
    // leaves 20 s.
    restarted.now = startTime.addSecs(10);
    restarted.app.open(500, QStringLiteral("/"));
    EXPECT_EQ(restarted.message(), QStringLiteral("Too many wrong PINs. Try again in 20 s."));
    restarted.press(QStringLiteral("246810"));
    EXPECT_FALSE(restarted.app.state->unlocked().value());

    // Once the wait is over one more wrong PIN doubles it; the right PIN then opens and clears the count.
    restarted.now = startTime.addSecs(31);
    // At 31 s the 30 s wait is over; this sixth wrong PIN doubles it to 60 s, shown as 1 min.
    restarted.press(QStringLiteral("999999"));
    EXPECT_EQ(restarted.message(), QStringLiteral("Too many wrong PINs. Try again in 1 min."));
    // 31 s plus 60 s is when the doubled wait ends, so the PIN is taken again.
    restarted.now = startTime.addSecs(31 + 60);
    restarted.press(QStringLiteral("246810"));
    EXPECT_TRUE(restarted.app.state->unlocked().value());
    // A successful unlock removes the stored wrong-try count.
    EXPECT_FALSE(restarted.app.store().values.contains(QStringLiteral("pin_wrong_tries")));
}

TEST(LockScreen, TheFingerprintKeyShowsWhenAllowedButCannotUnlockWithoutTheDevice)
{
    // The biometric pref makes the lock_bio button appear.
    LockedApp run({{QStringLiteral("biometric"), true}});
    run.app.open(500, QStringLiteral("/"));
    auto* bio = run.app.find<QAbstractButton>(QStringLiteral("lock_bio"));
    ASSERT_NE(bio, nullptr);
    QTest::mouseClick(bio, Qt::LeftButton);
    AppFixture::settle();
    // Tapping it leaves the app locked, and the PIN below still unlocks.
    EXPECT_FALSE(run.app.state->unlocked().value());
    run.press(QStringLiteral("246810"));
    EXPECT_TRUE(run.app.state->unlocked().value());
}

} // namespace
