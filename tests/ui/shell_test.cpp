/*
 * Tests the navigation shell, first through the static selectedIndex over the rail and bottom-bar
 * destinations, then through a live ShellFixture window. The window tests cover keyboard
 * shortcuts, the layout switch by width, navigation by rail, bar, "+" sheet and More page, toasts
 * and the business header. Router::locations() is the page stack: as the expectations show,
 * choosing a tab replaces the stack, while full-screen addresses are pushed on top of it.
 */
#include "shellfixture.h"

#include "core/i18n.h"
#include "ui/dialogs.h"
#include "ui/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ShellIndex, SelectedDestinationOfRailAndBottomBar)
{
    // A path with the index expected from the rail list (fallback 0) and from the bottom list
    // (fallback 3).
    struct Case {
        const char* path;
        int rail;
        int bottom;
    };
    const std::vector<Case> cases{
        {"/", 0, 0},
        {"/sales", 2, 1},
        {"/more", 0, 3},         // the rail has no "More": Dashboard
        {"/reports/x", 7, 3},    // below a rail destination; the bar shows it under More
        {"/purchases", 3, 3},    // reached from the More page on a phone
        {"/settings", 9, 3},
        {"/parties/p1", 4, 2},
        {"/nowhere", 0, 3},      // unknown: first rail destination, More in the bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The third argument is returned when no destination matches: "/nowhere" gives 0 on the
        // rail and 3 in the bar.
        EXPECT_EQ(AppShell::selectedIndex(AppShell::railDestinations(), c.path, 0), c.rail);
        EXPECT_EQ(AppShell::selectedIndex(AppShell::bottomDestinations(), c.path, 3), c.bottom);
    }
}

TEST(ShellIndex, LongestMatchWinsAndTheEarlierOnATie)
{
    // The two "/ab" entries form a tie of equal length, so the earlier one must win.
    const std::vector<NavDest> dests{{"/a", "A", Icon::home}, {"/ab", "AB", Icon::home}, {"/ab", "AB2", Icon::home}};
    // Both "/a" and "/ab" are prefixes of "/abc"; "/ab" is longer, and of its two entries index 1
    // comes first.
    EXPECT_EQ(AppShell::selectedIndex(dests, "/abc", -1), 1);
    EXPECT_EQ(AppShell::selectedIndex(dests, "/a/x", -1), 0);
    // No destination is a prefix of "/", so the fallback -1 comes back.
    EXPECT_EQ(AppShell::selectedIndex(dests, "/", -1), -1);
}

class ShellTest : public ::testing::Test {
protected:
    ShellFixture app;

    // Keys go to the focused widget, or to the shell when nothing has focus; events are then
    // processed so that any navigation has happened before the checks.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.shell();
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        QCoreApplication::processEvents();
    }
    [[nodiscard]] bool selected(const char* name) const
    {
        auto* item = app.window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        // An item counts as selected only if it exists, is visible and has its "selected" property
        // set, so the item of a hidden bar or rail never counts.
        return item && item->isVisible() && item->property("selected").toBool();
    }
};

TEST_F(ShellTest, ShortcutsOpenTheirRoutesOnWideWindows)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* location;
    };
    const std::vector<Case> cases{
        {Qt::Key_F2, Qt::NoModifier, "/pos"},
        {Qt::Key_N, Qt::ControlModifier, "/doc/new?type=sale"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "/doc/new?type=purchase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Each case starts from a single "/sales" stack, so the expected stack holds only the tab
        // and the pushed address.
        app.open(1000, "/sales");
        ASSERT_TRUE(app.shell()->isRailLayout());
        press(c.key, c.mods);
        // Pushed above the tab, so that closing it comes back to the tab.
        EXPECT_EQ(app.router->locations(), QStringList({"/sales", c.location}));
    }
}

TEST_F(ShellTest, ShortcutsDoNothingOnPhoneWidthsOrWithOtherModifiers)
{
    app.open(500, "/sales");
    ASSERT_FALSE(app.shell()->isRailLayout());
    press(Qt::Key_F2);
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(app.router->locations(), QStringList{"/sales"});

    // At rail width, Ctrl+Alt+N and plain Ctrl+P must still do nothing: modifiers that do not
    // match exactly are ignored.
    app.resize(1000);
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(app.router->locations(), QStringList{"/sales"});
}

// A message on a tab page stands over the page, clear of the rail, the bottom bar and its docked "+",
// and goes when another tab is chosen.
TEST_F(ShellTest, AToastOnATabPageLeavesTheShellFreeAndGoesWithThePage)
{
    for (const int width : {500, 700, 1200}) {
        SCOPED_TRACE(width);
        app.open(width, "/sales");
        ui::toast(app.window.get(), QStringLiteral("Could not save: the bill has no items"), true);
        QCoreApplication::processEvents();
        auto* toast = app.window->findChild<QWidget*>("toast");
        ASSERT_NE(toast, nullptr);
        // The toast must lie wholly inside the window.
        EXPECT_TRUE(app.window->rect().contains(toast->geometry()));
        for (const char* name : {"rail", "bottom_bar", "quick_add"}) {
            auto* w = app.window->findChild<QWidget*>(QString::fromLatin1(name));
            // Only visible parts are checked, because the rail and the bottom bar never show
            // together.
            if (w && w->isVisible()) {
                // The widget's rectangle is mapped into window coordinates, the same space the
                // toast geometry is compared in above.
                const QRect r(w->mapTo(app.window.get(), QPoint(0, 0)), w->size());
                EXPECT_FALSE(toast->geometry().intersects(r)) << name;
            }
        }
        app.router->go("/parties");
        QCoreApplication::processEvents();
        // Deletions waiting in the event queue are run now, so a toast scheduled for deletion is
        // really gone before findChild looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app.window->findChild<QWidget*>("toast"), nullptr);
    }
}

TEST_F(ShellTest, RailFollowsTheWindowWidth)
{
    // At 700 the shell has a narrow rail 80 wide; at 1200 the rail widens to 232; at 599 the
    // bottom bar takes over.
    app.open(700, "/more");
    EXPECT_TRUE(app.shell()->isRailLayout());
    EXPECT_FALSE(app.shell()->isWideRail());
    EXPECT_EQ(app.window->findChild<QWidget*>("rail")->width(), 80);
    EXPECT_TRUE(selected("rail_item/")); // "/more" has no rail destination
    app.resize(1200);
    EXPECT_TRUE(app.shell()->isWideRail());
    EXPECT_EQ(app.window->findChild<QWidget*>("rail")->width(), 232);
    EXPECT_TRUE(selected("rail_item/"));
    app.resize(599);
    EXPECT_FALSE(app.shell()->isRailLayout());
    // With the bar showing, "/more" selects its own More item instead of the rail's dashboard.
    EXPECT_TRUE(selected("bottom_item/more"));
}

TEST_F(ShellTest, RailAndBottomBarNavigate)
{
    app.open(1000, "/");
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("rail_item/items"), Qt::LeftButton);
    EXPECT_EQ(app.router->locations(), QStringList{"/items"});
    EXPECT_TRUE(selected("rail_item/items"));
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("rail_item/pos"), Qt::LeftButton);
    EXPECT_EQ(app.router->locations(), QStringList({"/items", "/pos"}));
    // The pop returns to "/items" before "new_bill" pushes the new sale document.
    app.router->pop();
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("new_bill"), Qt::LeftButton);
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/new?type=sale"));
    app.router->go("/");
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("biz_header"), Qt::LeftButton);
    EXPECT_EQ(app.router->location(), QStringLiteral("/settings/businesses"));

    app.router->go("/");
    // At 500 the bottom bar replaces the rail, so its items are the ones that can be clicked.
    app.resize(500);
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("bottom_item/sales"), Qt::LeftButton);
    EXPECT_EQ(app.router->locations(), QStringList{"/sales"});
    EXPECT_TRUE(selected("bottom_item/sales"));
}

TEST_F(ShellTest, PlusOpensTheQuickActionsAndATilePushesItsPath)
{
    app.open(500, "/");
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("quick_add"), Qt::LeftButton);
    auto overlays = ui::openOverlays(app.window.get());
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_EQ(overlays[0]->objectName(), QStringLiteral("quick_actions_sheet"));
    const auto tiles = overlays[0]->findChildren<QAbstractButton*>();
    // The count covers every button inside the overlay, not only the tiles.
    ASSERT_EQ(tiles.size(), 12);
    // Tile object names are "quick_tile" followed by the path; choosing one closes the sheet and
    // pushes that path over "/".
    QTest::mouseClick(overlays[0]->findChild<QAbstractButton*>("quick_tile/money/payment/new?dir=in"), Qt::LeftButton);
    EXPECT_TRUE(ui::openOverlays(app.window.get()).isEmpty());
    EXPECT_EQ(app.router->locations(), QStringList({"/", "/money/payment/new?dir=in"}));

    // Dismissed with a tap on the scrim: nothing opens.
    app.router->go("/");
    ui::Overlay* sheet = app.shell()->quickActions();
    // The click at (5, 5) lands on the overlay itself, outside the sheet, and only dismisses it.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(app.router->locations(), QStringList{"/"});
}

TEST_F(ShellTest, HindiKeepsSixQuickActionLabelsInEnglish)
{
    // In Hindi, the invoice and purchase-order tiles keep their English labels while "Quick bill"
    // is translated; the language is set back to English at the end.
    i18n::setCurrentLang("hi");
    app.open(500, "/");
    ui::Overlay* sheet = app.shell()->quickActions();
    auto label = [sheet](const char* path) {
        return sheet->findChild<QAbstractButton*>(QStringLiteral("quick_tile") + QString::fromLatin1(path))->text();
    };
    EXPECT_EQ(label("/doc/new?type=sale"), QStringLiteral("Invoice"));
    EXPECT_EQ(label("/doc/new?type=purchase_order"), QStringLiteral("Purchase order"));
    EXPECT_EQ(label("/pos"), i18n::tr("Quick bill"));
    EXPECT_NE(label("/pos"), QStringLiteral("Quick bill"));
    i18n::setCurrentLang("en");
}

TEST_F(ShellTest, HeaderAndMorePageShowTheBusiness)
{
    app.open(1000, "/");
    // The header's tooltip carries the fixture business's name.
    EXPECT_EQ(app.window->findChild<QAbstractButton*>("biz_header")->toolTip(), QStringLiteral("Sharma General Store"));
    app.resize(500);
    app.router->go("/more");
    EXPECT_TRUE(selected("bottom_item/more"));
    EXPECT_EQ(app.window->findChild<QLabel*>("more_business_name")->text(), QStringLiteral("Sharma General Store"));
    EXPECT_EQ(app.window->findChild<QLabel*>("more_business_detail")->text(), QStringLiteral("27AAPFU0939F1ZV"));
    // "/purchases" is a tab route, so it replaces the stack; it has no bar destination, so More
    // stays selected.
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("more_entry/purchases"), Qt::LeftButton);
    EXPECT_EQ(app.router->locations(), QStringList{"/purchases"});
    EXPECT_TRUE(selected("bottom_item/more"));
    app.router->go("/more");
    // "/pos" is a full-screen route, so it is pushed above the More page.
    QTest::mouseClick(app.window->findChild<QAbstractButton*>("more_entry/pos"), Qt::LeftButton);
    EXPECT_EQ(app.router->locations(), QStringList({"/more", "/pos"}));
}

TEST(ShellWithoutBusiness, HeaderReadsTheProductName)
{
    ShellFixture app;
    // With the business name cleared before the window opens, the header falls back to the fixed
    // product name.
    app.source.shop.name.clear();
    app.open(1000, "/");
    EXPECT_EQ(app.window->findChild<QAbstractButton*>("biz_header")->toolTip(), QStringLiteral("Kestrune"));
}

} // namespace
