/*
 * Drives one fixture through the shell at several widths and through each shared overlay, once per
 * theme, and hands every state to shoot(), which draws it and, when a folder is configured, saves
 * it as a picture. Each overlay is closed with openOverlays().first()->dismiss() before the next
 * is opened, so every shot holds at most one overlay. A second test draws DataWaitView on its own,
 * with no fixture, across both themes, two languages and three widths.
 */
#include "shellfixture.h"

#include "core/i18n.h"
#include "ui/app_main.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/shell.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The pictures of the shell and the shared controls (see shoot()).
namespace {

TEST(Screenshots, ShellAndControlsAtThreeWidthsInBothThemes)
{
    // Mode 1 gives the "light" pictures and 2 the "dark" ones; each mode gets a fresh fixture
    // because the fixture stores the theme mode in the preferences before it builds the app state.
    for (int mode : {1, 2}) {
        const QString look = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
        ShellFixture app(mode);
        for (int width : {500, 800, 1200}) {
            SCOPED_TRACE(width);
            // Each width starts again from "/", the gallery of shared controls, with the window
            // 900 high.
            app.open(width, "/", 900);
            shoot(app.window.get(), QStringLiteral("shell-%1-%2").arg(width).arg(look));
        }
        app.open(500, "/more", 900);
        shoot(app.window.get(), QStringLiteral("more-500-%1").arg(look));
        app.router->go("/");
        // The window is still 500 wide from the "/more" shot, so the sheet is drawn at phone
        // width.
        app.shell()->quickActions();
        shoot(app.window.get(), QStringLiteral("quick-actions-500-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        ui::toast(app.window.get(), QStringLiteral("Could not save: the bill has no items"), true);
        shoot(app.window.get(), QStringLiteral("toast-500-%1").arg(look));
        // The toast is deleted outright, found by its object name, so that it does not appear in
        // the format-sheet shot that follows.
        delete app.window->findChild<QWidget*>(QStringLiteral("toast"));
        ui::chooseTableFormat(app.window.get(), {});
        shoot(app.window.get(), QStringLiteral("format-sheet-500-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();

        // The dialogs that follow are drawn on a window 1200 wide.
        app.open(1200, "/", 900);
        ui::confirm(app.window.get(), QStringLiteral("Delete this bill?"), QStringLiteral("Delete"), {},
                    {.danger = true, .message = QStringLiteral("It moves to the recycle bin; you can restore it from there.")});
        shoot(app.window.get(), QStringLiteral("confirm-1200-%1").arg(look));
        // The keyboard moved on to the dangerous answer: the mark goes with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        shoot(app.window.get(), QStringLiteral("confirm-tab-1200-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        ui::promptText(app.window.get(), QStringLiteral("New category"), QStringLiteral("Name"), {},
                       {.initial = QStringLiteral("Groceries")});
        shoot(app.window.get(), QStringLiteral("prompt-1200-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        ui::pickDate(app.window.get(), QDate(2024, 6, 12), {});
        shoot(app.window.get(), QStringLiteral("date-picker-1200-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        // The range to show comes first, followed by the earliest and latest dates the picker
        // allows.
        ui::pickDateRange(app.window.get(), DateRange::custom({2024, 6, 3}, {2024, 6, 12}), {2015, 1, 1}, {2025, 6, 12}, {});
        shoot(app.window.get(), QStringLiteral("date-range-1200-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        ui::chooseTableFormat(app.window.get(), {});
        shoot(app.window.get(), QStringLiteral("format-sheet-1200-%1").arg(look));
        ui::openOverlays(app.window.get()).first()->dismiss();
        // At 800 the shell uses the rail, so this shot shows the rail with the items tab selected.
        app.resize(800, 900);
        app.router->go("/items");
        shoot(app.window.get(), QStringLiteral("rail-800-items-%1").arg(look));
    }
}

// What a copy started during another copy's restore shows while it waits.
TEST(Screenshots, TheWaitForAnotherWindowsRestore)
{
    // With no fixture here, the fonts and the theme are set up by hand.
    theme::installFonts();
    for (int mode : {1, 2}) {
        theme::applyMode(static_cast<theme::Mode>(mode));
        for (const char* lang : {"en", "hi"}) {
            i18n::setCurrentLang(QString::fromUtf8(lang));
            // One view serves all three widths; it is resized and shown again before each shot.
            DataWaitView view;
            for (int width : {500, 900, 1200}) {
                view.resize(width, 700);
                view.show();
                shoot(&view, QStringLiteral("data-wait-%1-%2-%3").arg(width).arg(QLatin1String(mode == 1 ? "light" : "dark"), QLatin1String(lang)));
            }
        }
    }
    // The language and theme are global, so they are put back to English and light for the tests
    // that follow.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
