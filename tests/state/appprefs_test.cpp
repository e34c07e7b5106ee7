/*
 * Tests the app's preferences record against an in-memory fake store: defaults from an empty
 * store, values kept either in their own types or as text, and a per-key fallback when a value
 * cannot be read. AppPrefs::read and write must round-trip to an equal record. AppPrefsNotifier
 * holds the current value, writes each update to the store and emits changed once. Null optional
 * texts remove their keys, while keys outside this set stay. copyWith replaces only the fields it
 * is given, and a clear flag beats a given owner PIN.
 */
#include "platform/fakes.h"
#include "state/appprefs.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using platform::fakes::FakePreferenceStore;

TEST(AppPrefs, EmptyStoreGivesDefaults)
{
    FakePreferenceStore store;
    const AppPrefs p = AppPrefs::read(store);
    EXPECT_EQ(p.themeMode, ThemeMode::system);
    EXPECT_EQ(p.lang, QStringLiteral("en"));
    EXPECT_EQ(p.textScale, 1.0);
    EXPECT_FALSE(p.lockEnabled);
    EXPECT_EQ(p.pin, std::nullopt);
    EXPECT_FALSE(p.biometric);
    EXPECT_EQ(p.ownerPin, std::nullopt);
    EXPECT_TRUE(p.autoBackup);
    EXPECT_EQ(p.backupDir, std::nullopt);
    EXPECT_FALSE(p.hideProfit);
}

// Stores give values back in their own types; an INI file turns every one into text.
TEST(AppPrefs, ReadsTypedAndTextValues)
{
    // Each case holds the same preferences, once in their own types and once as text, and both
    // must read to one record.
    struct Case {
        const char* name;
        QHash<QString, QVariant> values;
    };
    const std::vector<Case> cases{
        {"typed",
         {{"theme_mode", 2}, {"lang", "hi"}, {"text_scale", 1.4}, {"lock_enabled", true}, {"pin", "4$x"},
          {"biometric", true}, {"owner_pin", "6$y"}, {"auto_backup", false}, {"backup_dir", "/b"}, {"hide_profit", true}}},
        {"text",
         {{"theme_mode", "2"}, {"lang", "hi"}, {"text_scale", "1.4"}, {"lock_enabled", "true"}, {"pin", "4$x"},
          {"biometric", "true"}, {"owner_pin", "6$y"}, {"auto_backup", "false"}, {"backup_dir", "/b"},
          {"hide_profit", "true"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePreferenceStore store;
        store.values = c.values;
        const AppPrefs p = AppPrefs::read(store);
        // The stored 2 reads as dark; light is written as 1 further down.
        EXPECT_EQ(p.themeMode, ThemeMode::dark);
        EXPECT_EQ(p.lang, QStringLiteral("hi"));
        EXPECT_EQ(p.textScale, 1.4);
        EXPECT_TRUE(p.lockEnabled);
        EXPECT_EQ(p.pin, QStringLiteral("4$x"));
        EXPECT_TRUE(p.biometric);
        EXPECT_EQ(p.ownerPin, QStringLiteral("6$y"));
        EXPECT_FALSE(p.autoBackup);
        EXPECT_EQ(p.backupDir, QStringLiteral("/b"));
        EXPECT_TRUE(p.hideProfit);
    }
}

TEST(AppPrefs, UnreadableValuesFallBackToDefaults)
{
    FakePreferenceStore store;
    // A theme number out of range, a scale that is not a number and unknown flag words each fall
    // back to that field's own default; "yes" is not read as true.
    store.values = {{"theme_mode", 7}, {"text_scale", "big"}, {"auto_backup", "maybe"}, {"lock_enabled", "yes"}};
    const AppPrefs p = AppPrefs::read(store);
    EXPECT_EQ(p.themeMode, ThemeMode::system);
    EXPECT_EQ(p.textScale, 1.0);
    EXPECT_TRUE(p.autoBackup);
    EXPECT_FALSE(p.lockEnabled);
}

TEST(AppPrefs, WriteThenReadGivesTheSameValue)
{
    AppPrefs p;
    p.themeMode = ThemeMode::light;
    p.lang = QStringLiteral("hi");
    p.textScale = 0.85;
    p.lockEnabled = true;
    p.pin = QStringLiteral("4$abc");
    p.ownerPin = QStringLiteral("5$def");
    p.autoBackup = false;
    p.backupDir = QStringLiteral("/media/usb");
    p.hideProfit = true;
    FakePreferenceStore store;
    p.write(store);
    // The theme is written as the integer 1, not as text.
    EXPECT_EQ(store.values.value("theme_mode"), QVariant(1));
    EXPECT_EQ(AppPrefs::read(store), p);
}

TEST(AppPrefs, NullTextsRemoveTheirKeys)
{
    FakePreferenceStore store;
    store.values = {{"pin", "4$abc"}, {"owner_pin", "4$def"}, {"backup_dir", "/b"}, {"business_id", "B1"}};
    AppPrefsNotifier notifier(store);
    AppPrefs p = notifier.value();
    p.pin.reset();
    p.ownerPin.reset();
    p.backupDir.reset();
    notifier.update(p);
    EXPECT_FALSE(store.values.contains("pin"));
    EXPECT_FALSE(store.values.contains("owner_pin"));
    EXPECT_FALSE(store.values.contains("backup_dir"));
    // Keys that are not preferences of this set stay.
    EXPECT_EQ(store.values.value("business_id"), QVariant("B1"));
}

TEST(AppPrefs, BackupDirIsCarriedThroughEveryUpdate)
{
    FakePreferenceStore store;
    store.values = {{"backup_dir", "/media/usb"}};
    AppPrefsNotifier notifier(store);
    // Only lang is given, but the whole record is written back, so backup_dir keeps the value the
    // store already held.
    notifier.update(notifier.value().copyWith({.lang = QStringLiteral("hi")}));
    EXPECT_EQ(store.values.value("backup_dir"), QVariant("/media/usb"));
    EXPECT_EQ(store.values.value("lang"), QVariant("hi"));
}

TEST(AppPrefs, UpdateMakesTheValueCurrentAndNotifies)
{
    FakePreferenceStore store;
    AppPrefsNotifier notifier(store);
    QSignalSpy spy(&notifier, &AppPrefsNotifier::changed);
    notifier.update(notifier.value().copyWith({.themeMode = ThemeMode::dark}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(notifier.value().themeMode, ThemeMode::dark);
    EXPECT_EQ(store.values.value("theme_mode"), QVariant(2));
}

TEST(AppPrefs, CopyWithReplacesOnlyWhatIsGiven)
{
    AppPrefs p;
    p.lockEnabled = true;
    p.pin = QStringLiteral("4$abc");
    p.backupDir = QStringLiteral("/b");
    p.ownerPin = QStringLiteral("4$old");

    // Fields not named in the options keep the values p holds.
    const AppPrefs q = p.copyWith({.textScale = 1.4, .hideProfit = true});
    EXPECT_EQ(q.textScale, 1.4);
    EXPECT_TRUE(q.hideProfit);
    EXPECT_EQ(q.ownerPin, p.ownerPin);
    EXPECT_EQ(q.lockEnabled, p.lockEnabled);
    EXPECT_EQ(q.pin, p.pin);
    EXPECT_EQ(q.backupDir, p.backupDir);

    EXPECT_EQ(p.copyWith({.ownerPin = QStringLiteral("4$new")}).ownerPin, QStringLiteral("4$new"));
    // Clearing wins over a given owner PIN.
    EXPECT_EQ(p.copyWith({.ownerPin = QStringLiteral("4$new"), .clearOwnerPin = true}).ownerPin, std::nullopt);
}

} // namespace
