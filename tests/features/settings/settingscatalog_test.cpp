/*
 * Checks the settings catalog: the ordered section keys and group names, and exact lookup by key.
 * It covers SettingsSelection's rules (start from the query, open by route when narrow or by
 * selection when wide, restore only known keys) and the width limits per section. It also covers
 * the business card's avatar letter, its info line and the version line.
 */
#include "core/business.h"
#include "core/i18n.h"
#include "features/settings/settingscatalog.h"

#include <gtest/gtest.h>

namespace {

using namespace settings;

TEST(SettingsCatalogTest, ThirteenSectionsInThreeGroups)
{
    QStringList keys;
    for (const SettingsSection& s : settingsSections())
        keys.append(s.key);
    // Order matters: QStringList equality compares element by element, so this fixes the order the
    // list shows.
    EXPECT_EQ(keys, QStringList({"business", "businesses", "invoice", "features", "godowns", "categories", "backup",
                                 "security", "bin", "audit", "appearance", "shortcuts", "about"}));
    EXPECT_EQ(settingsGroups(), QStringList({"Business", "Data & safety", "App"}));
    ASSERT_NE(sectionByKey(QStringLiteral("audit")), nullptr);
    EXPECT_EQ(sectionByKey(QStringLiteral("audit"))->title, QStringLiteral("Audit log"));
    EXPECT_EQ(sectionByKey(QStringLiteral("audit"))->group, QStringLiteral("Data & safety"));
    EXPECT_EQ(sectionByKey(QStringLiteral("appearance"))->subtitle, QStringLiteral("Theme, हिन्दी, text size"));
    EXPECT_NE(sectionByKey(QStringLiteral("appearance"))->build, nullptr);
    // Lookup is exact: an empty key, a different case or a trailing space all miss.
    for (const char* unknown : {"", "Audit", "audit ", "settings"})
        EXPECT_EQ(sectionByKey(QString::fromLatin1(unknown)), nullptr) << unknown;
}

TEST(SettingsCatalogTest, TheHubSelectsTheQueriedSectionOrTheProfile)
{
    struct Case {
        const char* label;
        std::optional<QString> query;
        const char* selected;
    };
    // Any query that names no section, whether unknown, empty or absent, falls back to "business".
    const Case cases[] = {
        {"audit", QStringLiteral("audit"), "audit"},
        {"unknown", QStringLiteral("nope"), "business"},
        {"empty", QString(), "business"},
        {"absent", std::nullopt, "business"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SettingsSelection(c.query).selected(), QString::fromLatin1(c.selected));
    }
}

TEST(SettingsCatalogTest, OpeningChangesThePaneWhenWideAndPushesThePageOtherwise)
{
    SettingsSelection s(std::nullopt);
    // When narrow, open returns the page path and leaves the selection as it was.
    EXPECT_EQ(s.open(QStringLiteral("invoice"), false), QStringLiteral("/settings/invoice"));
    EXPECT_EQ(s.selected(), QStringLiteral("business"));
    // When wide, open returns no path and changes the selection in place.
    EXPECT_EQ(s.open(QStringLiteral("invoice"), true), std::nullopt);
    EXPECT_EQ(s.selected(), QStringLiteral("invoice"));
    // An unknown key in restore is ignored and the previous selection stays.
    s.restore(QStringLiteral("nope"));
    EXPECT_EQ(s.selected(), QStringLiteral("invoice"));
    s.restore(QStringLiteral("about"));
    EXPECT_EQ(s.selected(), QStringLiteral("about"));

    // Invoice gets wider limits (1200 beside the list, 1300 as a page); an unknown key gets the
    // 860 page default.
    EXPECT_EQ(detailMaxWidth(QStringLiteral("invoice")), 1200);
    EXPECT_EQ(detailMaxWidth(QStringLiteral("audit")), 820);
    EXPECT_EQ(pageMaxWidth(QStringLiteral("invoice")), 1300);
    EXPECT_EQ(pageMaxWidth(QStringLiteral("nope")), 860);
}

TEST(SettingsCatalogTest, TheBusinessCardsLetterAndLine)
{
    struct Case {
        const char* label;
        QString name;
        const char* letter;
    };
    // The letter is the name's first whole character, upper-cased. A Devanagari consonant keeps
    // its vowel sign, a flag keeps both code points, and an empty name gives the rupee sign.
    const Case cases[] = {
        {"lower case", QStringLiteral("kirana"), "K"},
        {"empty", QString(), "\u20B9"},
        {"emoji", QStringLiteral("\U0001F600 Shop"), "\U0001F600"},
        {"devanagari syllable", QStringLiteral("किराना"), "कि"},
        {"flag of two code points", QStringLiteral("\U0001F1EE\U0001F1F3 Traders"), "\U0001F1EE\U0001F1F3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Business b{.name = c.name};
        EXPECT_EQ(avatarLetter(&b), QString::fromUtf8(c.letter));
    }
    // A null business gives the same rupee sign as an empty name.
    EXPECT_EQ(avatarLetter(nullptr), QStringLiteral("\u20B9"));

    // Fixes the language so the lines below come out in English.
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(businessLine(Business{.name = QStringLiteral("A")}), QStringLiteral("Not registered for GST"));
    // An empty phone is treated like no phone.
    EXPECT_EQ(businessLine(Business{.name = QStringLiteral("A"), .phone = QString()}), QStringLiteral("Not registered for GST"));
    // GSTIN first, then a middle dot, then the phone; without a GSTIN the "Not registered" text
    // takes its place.
    EXPECT_EQ(businessLine(Business{.name = QStringLiteral("A"), .phone = QStringLiteral("98765 43210"),
                                    .gstin = QStringLiteral("27AAPFU0939F1ZV")}),
              QStringLiteral("27AAPFU0939F1ZV \u00B7 98765 43210"));
    EXPECT_EQ(businessLine(Business{.name = QStringLiteral("A"), .phone = QStringLiteral("98765 43210")}),
              QStringLiteral("Not registered for GST \u00B7 98765 43210"));
    EXPECT_EQ(versionLine(), QStringLiteral("Kestrune 1.0.0 \u00B7 Kestrune by Ombrevale"));
}

} // namespace
