#include "core/business.h"
#include "bin_rows.h"
#include "features/appfixture.h"
#include "data/demo.h"
#include "features/settings/settingscatalog.h"
#include "features/settings/miscsections.h"
#include "features/settings/settingsscreen.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <gtest/gtest.h>

// Pictures of the first-run page and the settings hub. With KESTRUNE_SCREENSHOTS set to a folder they
// are written there as PNG files (to look at); without it they are only drawn.
namespace {

void shoot(QWidget* window, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
}

// The section as the owner reaches it from the settings list at the width: beside the list where the
// screen holds both, else on its own page.
void openSection(AppFixture& app, int width, const QString& key, int height)
{
    app.open(width, QStringLiteral("/settings?s=") + key, height);
    auto* hub = dynamic_cast<settings::SettingsScreen*>(app.page());
    if (hub && !hub->detailBody())
        hub->open(key);
}

TEST(SettingsScreenshots, OnboardingAndSettingsAtThreeWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/onboarding"), 860);
                shoot(app.window.get(), QStringLiteral("onboarding-%1-%2").arg(width).arg(tag));
            }
            app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"),
                            QStringLiteral("98765 43210"));
            for (int width : {500, 900, 1030, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/settings?s=appearance"), 860);
                shoot(app.window.get(), QStringLiteral("settings-%1-%2").arg(width).arg(tag));
            }
            app.open(500, QStringLiteral("/settings/appearance"), 860);
            shoot(app.window.get(), QStringLiteral("settings-appearance-page-500-%1").arg(tag));
            app.open(1200, QStringLiteral("/settings?s=security"), 860);
            shoot(app.window.get(), QStringLiteral("settings-unbuilt-1200-%1").arg(tag));
            app.open(900, QStringLiteral("/onboarding?add=1"), 860);
            shoot(app.window.get(), QStringLiteral("onboarding-add-900-%1").arg(tag));
            app.open(1200, QStringLiteral("/onboarding?add=1"), 1300); // the whole form with its buttons
            shoot(app.window.get(), QStringLiteral("onboarding-add-1200-tall-%1").arg(tag));
        }
    }
}

} // namespace

namespace {

// The backup, recycle bin, audit log, shortcuts and about sections with a little of everything in them.
TEST(SettingsScreenshots, DataSectionsAtTwoWidthsInBothThemes)
{
    for (int mode : {1, 2}) {
        const QString tag = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
        AppFixture app({.themeMode = mode});
        const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
        const QString party = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Ramesh Kirana"),
                                                         .phone = QStringLiteral("9876543210")});
        app.repo->deleteParty(party);
        app.repo->deleteItem(app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Basmati Rice 5kg")}));
        app.repo->audit(biz, QStringLiteral("document"), QString(), QStringLiteral("cancel"),
                        QStringLiteral("Invoice INV-12 cancelled"));
        app.repo->audit(biz, QStringLiteral("account"), QString(), QStringLiteral("transfer"),
                        QStringLiteral("₹5,000 moved from Cash to HDFC Bank"));
        app.open(1200, QStringLiteral("/settings/backup"), 1100);
        auto* backupNow = app.find<QAbstractButton>(QStringLiteral("backup_now"));
        ASSERT_NE(backupNow, nullptr);
        backupNow->click(); // one listed backup
        for (const char* key : {"backup", "bin", "audit", "shortcuts", "about"}) {
            for (int width : {500, 1200}) {
                SCOPED_TRACE(width);
                // A narrow window shows the section as its own page, a wide one beside the list.
                app.open(width, (width < 900 ? QStringLiteral("/settings/") : QStringLiteral("/settings?s="))
                                    + QString::fromLatin1(key), 1100);
                shoot(app.window.get(), QStringLiteral("section-%1-%2-%3").arg(QString::fromLatin1(key)).arg(width).arg(tag));
            }
        }
    }
}

TEST(SettingsScreenshots, LockSecurityProfileAndBusinessesAtTwoWidthsInBothThemes)
{
    for (int mode : {1, 2}) {
        const QString tag = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
        AppFixture app({.themeMode = mode});
        const QString other = app.repo->createBusiness(Business{.name = QStringLiteral("Ram Stores"), .city = QStringLiteral("Pune")});
        app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("98765 43210"));
        Q_UNUSED(other);
        for (int width : {500, 1200}) {
            SCOPED_TRACE(width);
            for (const char* key : {"security", "business", "businesses"}) {
                app.open(width, QStringLiteral("/settings?s=") + QString::fromLatin1(key), 860);
                shoot(app.window.get(), QStringLiteral("settings-%1-%2-%3").arg(QString::fromLatin1(key)).arg(width).arg(tag));
            }
            app.state->unlocked().set(false);
            app.open(width, QStringLiteral("/"), 860);
            shoot(app.window.get(), QStringLiteral("lock-%1-%2").arg(width).arg(tag));
            app.state->unlocked().set(true);
        }
    }
}

// The backup section with the keyboard on the daily-backup switch, on and off: the row shows it.
TEST(SettingsScreenshots, BackupWithTheDailySwitchFocusedInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
            for (int width : {500, 1200}) {
                for (bool on : {true, false}) {
                    SCOPED_TRACE(width);
                    app.state->prefs().update(app.state->prefs().value().copyWith({.autoBackup = on}));
                    app.open(width, QStringLiteral("/settings?s=about"), 900);
                    app.open(width, (width < 900 ? QStringLiteral("/settings/") : QStringLiteral("/settings?s=")) + QStringLiteral("backup"),
                             900);
                    auto* daily = app.find<QAbstractButton>(QStringLiteral("backup_auto"));
                    ASSERT_NE(daily, nullptr);
                    daily->setFocus(Qt::TabFocusReason);
                    shoot(app.window.get(), QStringLiteral("section-backup-switch-focused-%1-%2-%3")
                                                .arg(width)
                                                .arg(on ? "on" : "off", tag));
                }
            }
        }
    }
}

// The recycle bin holding a payment whose cheque bounced: its row says why it cannot come back.
TEST(SettingsScreenshots, RecycleBinWithARefusedPaymentAtThreeWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
            binnedChequePayment(*app.db, biz, QStringLiteral("bounced"), QStringLiteral("Ramesh Kirana"));
            app.repo->deleteItem(app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Basmati Rice 5kg")}));
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                openSection(app, width, QStringLiteral("bin"), 900);
                shoot(app.window.get(), QStringLiteral("section-bin-refused-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

// A bin longer than a page, scrolled to its end: the last drawn entries, "Show more" and "Empty bin".
TEST(SettingsScreenshots, ALongBinAtItsEndAtThreeWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
            app.db->tx([&] {
                for (int i = 0; i < 75; ++i) {
                    Doc bill(biz, DocType::sale);
                    bill.partyName = QStringLiteral("Ramesh Kirana");
                    bill.lines = {DocLine{.name = QStringLiteral("Basmati Rice 5kg"), .qty = 2, .rate = 450}};
                    app.repo->deleteDoc(app.repo->saveDoc(bill));
                }
            });
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, (width < 900 ? QStringLiteral("/settings/") : QStringLiteral("/settings?s=")) + QStringLiteral("bin"),
                         900);
                auto* more = app.find<QAbstractButton>(QStringLiteral("bin_more_button"));
                ASSERT_NE(more, nullptr);
                more->setFocus();
                for (QWidget* w = more->parentWidget(); w; w = w->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(w)) {
                        area->ensureWidgetVisible(more, 0, 80);
                        break;
                    }
                AppFixture::settle();
                shoot(app.window.get(), QStringLiteral("section-bin-long-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

// A bill whose number a new bill took: the bin names that bill before Restore, and the bill's own page
// after a refused Restore, each with a way to open it.
TEST(SettingsScreenshots, ABillInTheWayInTheBinAndOnItsPageInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
            const TakenNumber bills = binnedBillWhoseNumberWasTaken(*app.repo, biz);
            app.repo->deleteItem(app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Basmati Rice 5kg")}));
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                openSection(app, width, QStringLiteral("bin"), 900);
                shoot(app.window.get(), QStringLiteral("section-bin-in-the-way-%1-%2").arg(width).arg(tag));
                app.open(width, QStringLiteral("/doc/") + bills.binned, 900);
                auto* restore = app.find<QAbstractButton>(QStringLiteral("doc_restore"));
                ASSERT_NE(restore, nullptr);
                restore->click();
                shoot(app.window.get(), QStringLiteral("doc-restore-refused-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

// A bin whose first bill was restored in another window since it was read, above a bill in the way:
// once the bin works out its reasons again (at "Show more") the first says it is back, the second why
// it cannot come back. Scrolled to the top.
TEST(SettingsScreenshots, ABillRestoredInAnotherWindowInTheBinAtThreeWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
            for (int i = 0; i < 19; ++i)
                app.repo->deleteItem(app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Item %1").arg(i)}));
            binnedBillWhoseNumberWasTaken(*app.repo, biz);
            Doc bill(biz, DocType::sale);
            bill.partyName = QStringLiteral("Asha Stores");
            bill.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300}};
            app.repo->saveDoc(bill);
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.repo->deleteDoc(bill.id);
                openSection(app, width, QStringLiteral("bin"), 900);
                {
                    std::unique_ptr<Db> otherDb = Db::open(app.db->fileName());
                    Repo other(*otherDb);
                    other.restoreFromBin(QStringLiteral("documents"), bill.id);
                }
                // The bin on screen (one drawn at another width may linger hidden until it is deleted).
                settings::RecycleBinSection* bin = nullptr;
                for (auto* section : app.window->findChildren<settings::RecycleBinSection*>())
                    if (section->isVisible())
                        bin = section;
                ASSERT_NE(bin, nullptr);
                auto* more = bin->findChild<QAbstractButton*>(QStringLiteral("bin_more_button"));
                ASSERT_NE(more, nullptr);
                more->click();
                AppFixture::settle();
                QWidget* first = bin->findChild<QWidget*>(QStringLiteral("bin_row_0"));
                ASSERT_NE(first, nullptr);
                ASSERT_NE(bin->findChild<QWidget*>(QStringLiteral("bin_left_0")), nullptr);
                for (QScrollArea* area : app.window->findChildren<QScrollArea*>())
                    if (area->isVisible() && area->isAncestorOf(first))
                        area->ensureWidgetVisible(first);
                shoot(app.window.get(), QStringLiteral("section-bin-back-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

} // namespace

namespace {

// Every section at 900 px, as the owner reaches it from the list there (its own page: the screen beside
// the rail has no room for both), with the sample shop's data and a bin holding a bill in the way.
TEST(SettingsScreenshots, EverySectionAt900InBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = demo::createDemoBusiness(*app.repo);
            app.state->businessId().select(biz);
            binnedBillWhoseNumberWasTaken(*app.repo, biz);
            binnedChequePayment(*app.db, biz, QStringLiteral("bounced"), QStringLiteral("Ramesh Kirana"));
            AppFixture::settle();
            app.open(900, QStringLiteral("/settings"), 800);
            shoot(app.window.get(), QStringLiteral("settings-list-900-%1").arg(tag));
            for (const settings::SettingsSection& section : settings::settingsSections()) {
                SCOPED_TRACE(section.key.toStdString());
                openSection(app, 900, section.key, 800);
                shoot(app.window.get(), QStringLiteral("settings-900-%1-%2").arg(section.key, tag));
            }
            // Just wide enough for both panes: the list gives way, the sample-shop banner's buttons wrap.
            app.open(1050, QStringLiteral("/settings?s=businesses"), 800);
            shoot(app.window.get(), QStringLiteral("settings-1050-businesses-%1").arg(tag));
        }
    }
}

} // namespace
