#include "core/business.h"
#include "features/appfixture.h"

#include <gtest/gtest.h>

// Pictures of the first-run page and the settings hub. With KESTRUNE_SCREENSHOTS set to a folder they
// are written there as PNG files (to look at); without it they are only drawn.
namespace {

void shoot(QWidget* window, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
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
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/settings?s=appearance"), 860);
                shoot(app.window.get(), QStringLiteral("settings-%1-%2").arg(width).arg(tag));
            }
            app.open(500, QStringLiteral("/settings/appearance"), 860);
            shoot(app.window.get(), QStringLiteral("settings-appearance-page-500-%1").arg(tag));
            app.open(1200, QStringLiteral("/settings?s=backup"), 860);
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

} // namespace
