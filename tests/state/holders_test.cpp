/*
 * Checks the small notifier and holder objects that AppState is built from. RevNotifier is a
 * counter that announces each new value. BusinessIdNotifier picks the current business from the
 * remembered preference and the live ids, and keeps that choice until it is selected or
 * invalidated. BusinessHolder reads the current business from the source only when the revision or
 * the id has changed. UnlockedNotifier starts from the lock preferences and announces only real
 * changes.
 */
#include "core/errors.h"
#include "platform/fakes.h"
#include "state/appstate.h"
#include "state/fakebusinesses.h"
#include "state/holders.h"
#include "state/pin.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using platform::fakes::FakePreferenceStore;

TEST(RevNotifier, BumpReturnsThePreviousValueAndAnnouncesTheNewOne)
{
    RevNotifier rev;
    QSignalSpy spy(&rev, &RevNotifier::changed);
    // bump returns the value from before the call, while the signal carries the new one: the
    // second bump returns 1 and announces 2.
    EXPECT_EQ(rev.bump(), 0);
    EXPECT_EQ(rev.bump(), 1);
    EXPECT_EQ(rev.value(), 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
}

TEST(BusinessIdNotifier, ChoosesTheRememberedLiveBusinessElseTheOldest)
{
    struct Case {
        const char* name;
        QStringList live;
        QVariant remembered;
        std::optional<QString> expected;
    };
    // A remembered id is used only while it is still live; otherwise the first live id is used.
    // With no live id the result is nullopt, even if something is remembered.
    const std::vector<Case> cases{
        {"remembered and live", {"A", "B"}, "B", "B"},
        {"remembered but deleted", {"A", "B"}, "Z", "A"},
        {"nothing remembered", {"A", "B"}, {}, "A"},
        {"no business", {}, "A", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePreferenceStore store;
        // A null remembered value means the key is never written, which is the case where nothing
        // is remembered.
        if (!c.remembered.isNull())
            store.values.insert("business_id", c.remembered);
        FakeBusinessSource source;
        source.ids = c.live;
        BusinessIdNotifier id(store, source);
        EXPECT_EQ(id.value(), c.expected);
        // The fallback is not written back.
        EXPECT_EQ(store.values.value("business_id"), c.remembered);
    }
}

TEST(BusinessIdNotifier, SelectRemembersTheBusinessAndAnnouncesIt)
{
    FakePreferenceStore store;
    FakeBusinessSource source;
    source.ids = {"A", "B"};
    BusinessIdNotifier id(store, source);
    QSignalSpy spy(&id, &BusinessIdNotifier::changed);
    id.select("B");
    EXPECT_EQ(id.value(), QStringLiteral("B"));
    // select writes the id to the store as well as changing the value.
    EXPECT_EQ(store.values.value("business_id"), QVariant("B"));
    EXPECT_EQ(spy.count(), 1);
}

TEST(BusinessIdNotifier, InvalidateComputesTheIdAgainFromTheData)
{
    FakePreferenceStore store;
    FakeBusinessSource source;
    BusinessIdNotifier id(store, source);
    EXPECT_EQ(id.value(), std::nullopt);
    source.ids = {"R"}; // a restore brought a business
    // The id is cached, so a business added to the source stays unseen until invalidate.
    EXPECT_EQ(id.value(), std::nullopt);
    QSignalSpy spy(&id, &BusinessIdNotifier::changed);
    id.invalidate();
    // invalidate announces once and then computes the id again from the current data, which now
    // yields R.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(id.value(), QStringLiteral("R"));
}

TEST(BusinessHolder, ReadsTheCurrentBusinessAgainAfterChanges)
{
    FakePreferenceStore store;
    FakeBusinessSource source;
    source.ids = {"A", "B"};
    RevNotifier rev;
    BusinessIdNotifier id(store, source);
    BusinessHolder biz(rev, id, source);
    QSignalSpy spy(&biz, &BusinessHolder::changed);

    (void)biz.value();
    (void)biz.value();
    // Two reads of value() with nothing changed in between reach the source only once.
    EXPECT_EQ(source.businessReads, QStringList({"A"}));
    // The bump drops the cached business, so A is read a second time; switching to B drops it
    // again and reads B. The two changes give the two announcements.
    rev.bump();
    (void)biz.value();
    id.select("B");
    (void)biz.value();
    EXPECT_EQ(source.businessReads, QStringList({"A", "A", "B"}));
    EXPECT_EQ(spy.count(), 2);
}

TEST(BusinessHolder, NoBusinessReadsNothing)
{
    FakePreferenceStore store;
    FakeBusinessSource source;
    RevNotifier rev;
    BusinessIdNotifier id(store, source);
    BusinessHolder biz(rev, id, source);
    // With no current id, value() is null and the source is never asked for a business.
    EXPECT_EQ(biz.value(), nullptr);
    EXPECT_TRUE(source.businessReads.isEmpty());
}

TEST(UnlockedNotifier, StartsLockedOnlyWithTheLockOnAndAPinSet)
{
    struct Case {
        const char* name;
        bool lockEnabled;
        std::optional<QString> pin;
        bool unlocked;
    };
    const QString pin = providers::hashPin(QStringLiteral("1234"));
    // The app starts locked only when the lock is on and the PIN is non-empty; an empty QString
    // counts the same as no PIN.
    const std::vector<Case> cases{
        {"lock on, PIN set", true, pin, false},
        {"lock on, empty PIN", true, QString(), true},
        {"lock on, no PIN", true, std::nullopt, true},
        {"lock off, PIN set", false, pin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppPrefs prefs;
        prefs.lockEnabled = c.lockEnabled;
        prefs.pin = c.pin;
        EXPECT_EQ(UnlockedNotifier(prefs).value(), c.unlocked);
    }
}

TEST(UnlockedNotifier, AnnouncesOnlyRealChanges)
{
    // Default preferences start unlocked, so set(true) changes nothing and announces nothing.
    UnlockedNotifier unlocked{AppPrefs{}};
    QSignalSpy spy(&unlocked, &UnlockedNotifier::changed);
    unlocked.set(true);
    EXPECT_EQ(spy.count(), 0);
    unlocked.set(false);
    unlocked.set(true);
    // false and then true are two real changes, so there are two announcements.
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
