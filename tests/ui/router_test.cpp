/*
 * Drives the Router through AppState and fake platform services. Each test checks the redirect a
 * navigation gets, the page built for it, and how the stack of locations changes. Every test calls
 * start first. start writes the lock flag and a PIN into the fake preference store and sets the
 * fake business ids, and only then builds AppState and the Router, so both see those values from
 * their first use. Later tests pass in small route tables with their own page classes to check
 * push results, build failures, refresh batching after database commits, and tab pages that follow
 * their own route.
 */
#include "core/db.h"
#include "core/i18n.h"
#include "features/approutes.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/fakebusinesses.h"
#include "state/refreshscheduler.h"
#include "support/testenv.h"
#include "ui/appcontext.h"
#include "ui/kestruneapp.h"
#include "ui/placeholderpage.h"
#include "ui/router.h"
#include "ui/routefollower.h"
#include "ui/shellframe.h"
#include "ui/watch.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using platform::fakes::FakePreferenceStore;

class RouterTest : public ::testing::Test {
protected:
    // Must run before any use of state or router, which are null until it does. Calling it again,
    // as the case loop below does, replaces both with fresh objects over the same database, store
    // and business source.
    void start(bool locked, const QStringList& businesses, RouteTable table = features::appRoutes())
    {
        // The cast relies on makeServices having put a FakePreferenceStore behind services.prefs.
        auto& store = static_cast<FakePreferenceStore&>(*services.prefs);
        store.values.insert("lock_enabled", locked);
        store.values.insert("pin", "4$stored");
        source.ids = businesses;
        state = std::make_unique<AppState>(*db, store, source);
        router = std::make_unique<Router>(*state, services, *files, std::move(table));
    }

    // Null when the current page is not a PlaceholderPage, which is how screen() chooses between
    // the placeholder's name and the object name.
    [[nodiscard]] PlaceholderPage* page() const { return qobject_cast<PlaceholderPage*>(router->currentPage()); }
    // The placeholder's screen name, or the object name of a real screen.
    [[nodiscard]] QString screen() const
    {
        if (page())
            return page()->screen();
        return router->currentPage() ? router->currentPage()->objectName() : QStringLiteral("(no page)");
    }
    // The widget the router's view is really showing: the shell while a tab page is current, or
    // the full-screen page itself.
    [[nodiscard]] QWidget* shown() const { return static_cast<QStackedWidget*>(router->view())->currentWidget(); }

    // Members initialise in declaration order, so dir must come first for db, services and files
    // to be created inside its path.
    testenv::TempDir dir;
    std::unique_ptr<Db> db = Db::open(dir.file("kestrune.db"));
    platform::Services services = platform::fakes::makeServices(dir.path());
    std::unique_ptr<files::Files> files = files::makeFiles(services);
    FakeBusinessSource source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Router> router;
};

TEST_F(RouterTest, RedirectsOfEveryNavigation)
{
    struct Case {
        const char* name;
        bool locked;
        QStringList businesses;
        const char* open;
        const char* location;
        const char* screen;
    };
    // Each row gives the location asked for, where the router settles and the screen expected
    // there. For example, a locked app sent to /settings lands on /lock, while /onboarding?add=1
    // stays put even with a business.
    const std::vector<Case> cases{
        {"locked, settings", true, {"B"}, "/settings", "/lock", "lock_screen"},
        {"locked, onboarding", true, {}, "/onboarding", "/lock", "lock_screen"},
        {"no business, parties", false, {}, "/parties", "/onboarding", "onboarding_screen"},
        {"unlocked, lock", false, {"B"}, "/lock", "/", "dashboard_screen"},
        {"business, onboarding", false, {"B"}, "/onboarding", "/", "dashboard_screen"},
        {"adding a business", false, {"B"}, "/onboarding?add=1", "/onboarding?add=1", "onboarding_screen"},
        {"fixed path before parameter", false, {"B"}, "/items/labels?ids=a,,b", "/items/labels?ids=a,,b",
         "labels_screen"},
        {"item detail", false, {"B"}, "/items/p1", "/items/p1", "item_detail_screen"},
        {"gst report", false, {"B"}, "/gst/gstr1", "/gst/gstr1", "gstr1_screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding state and router on each pass keeps one case's stack from leaking into the
        // next.
        start(c.locked, c.businesses);
        router->go(c.open);
        EXPECT_EQ(router->location(), QString(c.location));
        EXPECT_EQ(screen(), QString(c.screen));
    }
}

TEST_F(RouterTest, PagesAreBuiltWithTheirParameters)
{
    start(false, {"B"});
    router->go("/onboarding?add=1");
    // The cancel button appears only when the onboarding page is built with add=1.
    EXPECT_NE(router->currentPage()->findChild<QWidget*>("onboarding_cancel"), nullptr); // add mode
    router->go("/");
    // Clearing the ids is not enough by itself. invalidate makes the business id be read again, so
    // the redirect rules see no business and let plain onboarding through.
    source.ids.clear();
    state->businessId().invalidate();
    router->go("/onboarding?add=0");
    EXPECT_EQ(router->currentPage()->findChild<QWidget*>("onboarding_cancel"), nullptr);
    source.ids = {"B"};
    state->businessId().invalidate();
    // The %20 in the path is decoded before the page gets it, so the item id is "p 1".
    router->go("/items/p%201");
    EXPECT_EQ(router->currentPage()->property("itemId").toString(), QStringLiteral("p 1"));
    // The query string is kept in the location, not stripped by matching.
    router->go("/reports/sales?range=month");
    EXPECT_EQ(router->currentPage()->objectName(), QStringLiteral("report_screen"));
    EXPECT_EQ(router->location(), QStringLiteral("/reports/sales?range=month"));
}

TEST_F(RouterTest, AnUnknownPathShowsTheErrorPage)
{
    start(false, {"B"});
    // An unmatched path is not redirected: the location stays as asked and the routerError page is
    // shown.
    router->go("/nowhere/at/all");
    ASSERT_NE(router->currentPage(), nullptr);
    EXPECT_EQ(router->currentPage()->objectName(), QStringLiteral("routerError"));
    EXPECT_EQ(router->location(), QStringLiteral("/nowhere/at/all"));
}

TEST_F(RouterTest, TabPagesShowInsideTheShellAndOthersAboveIt)
{
    start(false, {"B"});
    // /more is a tab route, so its page goes into the shell's page stack and the shell is what the
    // view shows.
    router->go("/more");
    ASSERT_NE(router->shell(), nullptr);
    EXPECT_EQ(shown(), router->shell());
    EXPECT_EQ(router->shell()->pageStack()->currentWidget(), router->currentPage());
    EXPECT_EQ(router->shell()->currentPath(), QStringLiteral("/more"));
    EXPECT_EQ(router->currentPage()->objectName(), QStringLiteral("more_screen"));

    QWidget* more = router->currentPage();
    // A full-screen page that needs no business record (the business "B" has none).
    router->push("/items/labels");
    EXPECT_EQ(screen(), QStringLiteral("labels_screen"));
    EXPECT_EQ(shown(), router->currentPage());
    ASSERT_NE(router->shell(), nullptr);
    // The tab page stays current inside the shell while the pushed full-screen page covers it.
    EXPECT_EQ(router->shell()->pageStack()->currentWidget(), more);

    EXPECT_TRUE(router->pop());
    EXPECT_EQ(shown(), router->shell());
    EXPECT_EQ(router->currentPage(), more);
    // pop refuses when only one location is left, and returns false.
    EXPECT_FALSE(router->pop());

    // The shell lives only while a tab page is on the stack.
    router->go("/items/labels");
    EXPECT_EQ(router->shell(), nullptr);
}

TEST_F(RouterTest, LockingAndUnlockingMoveWithoutFurtherNavigation)
{
    start(false, {"B"});
    router->go("/more");
    router->push("/money/dayclose");
    // Only the unlocked flag changes here, yet the whole stack is replaced with /lock. Unlocking
    // again lands on "/" rather than the earlier stack.
    state->unlocked().set(false);
    EXPECT_EQ(router->locations(), QStringList{"/lock"});
    state->unlocked().set(true);
    EXPECT_EQ(router->locations(), QStringList{"/"});
}

TEST_F(RouterTest, TheFirstBusinessLeavesOnboarding)
{
    start(false, {});
    router->go("/");
    EXPECT_EQ(router->location(), QStringLiteral("/onboarding"));
    source.ids = {"B"};
    // Selecting the business triggers the redirect away from onboarding without another go call.
    state->businessId().select("B");
    EXPECT_EQ(router->location(), QStringLiteral("/"));
}

TEST_F(RouterTest, PushHandsTheResultBackToALiveCaller)
{
    start(false, {"B"});
    router->go("/sales");
    QVariant received;
    int answers = 0;
    QObject caller;
    // The callback is tied to caller; it is only meant to run while that object still exists.
    router->push("/money/dayclose", &caller, [&](const QVariant& r) {
        received = r;
        ++answers;
    });
    EXPECT_EQ(router->locations(), QStringList({"/sales", "/money/dayclose"}));

    // Replacing the page keeps the caller waiting for the new one.
    router->replace("/items/p9");
    EXPECT_EQ(router->locations(), QStringList({"/sales", "/items/p9"}));
    EXPECT_EQ(answers, 0);
    // The value given to pop reaches the callback registered by push, even though replace swapped
    // the page in between.
    EXPECT_TRUE(router->pop(QStringLiteral("p9")));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(received, QVariant(QStringLiteral("p9")));

    // A caller that is gone hears nothing.
    auto gone = std::make_unique<QObject>();
    router->push("/money/dayclose", gone.get(), [&](const QVariant&) { ++answers; });
    // With its caller destroyed, the pushed page still pops with true, but answers stays at 1.
    gone.reset();
    EXPECT_TRUE(router->pop(QStringLiteral("x")));
    EXPECT_EQ(answers, 1);

    // Pages dropped by go answer nothing.
    router->push("/money/dayclose", &caller, [&](const QVariant&) { ++answers; });
    // go clears the stack, and the dropped page's callback is never run.
    router->go("/");
    EXPECT_EQ(answers, 1);
}

TEST_F(RouterTest, APageThatFailsToBuildLeavesTheStackAsItWas)
{
    RouteTable table;
    table.tabRoutes = {{"/", placeholder("Home")}};
    // A builder that throws stands for a page that cannot be built.
    table.fullScreenRoutes = {{"/broken", [](const AppContext&, const RouteMatch&) -> QWidget* {
                                   throw std::runtime_error("no such document");
                               }}};
    start(false, {"B"}, std::move(table));
    router->go("/");
    // The exception reaches the caller of both push and go, and neither leaves a half-added
    // location behind.
    EXPECT_THROW(router->push("/broken"), std::runtime_error);
    EXPECT_THROW(router->go("/broken"), std::runtime_error);
    EXPECT_EQ(router->locations(), QStringList{"/"});
    EXPECT_EQ(screen(), QStringLiteral("Home"));
}

TEST_F(RouterTest, ChangingTheLanguageBuildsEveryPageAgain)
{
    start(false, {"B"});
    KestruneApp root(*state, *router);
    router->go("/sales");
    router->push("/items/p1");
    QPointer<QWidget> before = router->currentPage();
    // Only the lang field changes. Afterwards the stack holds the same locations, but the current
    // page is a new widget built with the same item id.
    state->prefs().update(state->prefs().value().copyWith({.lang = QStringLiteral("hi")}));
    EXPECT_EQ(i18n::currentLang(), QStringLiteral("hi"));
    EXPECT_NE(router->currentPage(), before.data());
    EXPECT_EQ(router->locations(), QStringList({"/sales", "/items/p1"}));
    EXPECT_EQ(router->currentPage()->property("itemId").toString(), QStringLiteral("p1"));
    // The replaced page is deleted later rather than at once; flushing deferred deletes here lets
    // the QPointer show it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    // The language is process-wide, so it is reset for the tests that follow.
    i18n::setCurrentLang(QStringLiteral("en"));
}

// A list that re-reads on database changes and opens a form that saves three rows at once.
class PartyListPage : public QWidget {
public:
    // Clicking add pushes /form with this page as the caller and collects each answer in results.
    // watchRev counts how often a database revision change reaches the page.
    PartyListPage(const AppContext& ctx)
    {
        setObjectName("partyList");
        auto* add = new QPushButton("Add", this);
        add->setObjectName("add");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(add);
        Router& router = ctx.router;
        // router is captured by reference; the Router outlives every page it builds.
        connect(add, &QPushButton::clicked, this, [this, &router] {
            router.push("/form", this, [this](const QVariant& r) { results.append(r.toString()); });
        });
        ui::watchRev(this, ctx.state, [this] { ++refreshes; });
    }
    int refreshes = 0;
    QStringList results;
};

class ThreeRowFormPage : public QWidget {
public:
    ThreeRowFormPage(const AppContext& ctx)
    {
        setObjectName("form");
        auto* save = new QPushButton("Save", this);
        save->setObjectName("save");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(save);
        Db& db = ctx.state.db();
        Router& router = ctx.router;
        // Three separate inserts are three commits. The form then pops with the id returned by the
        // last insert, so the list can look that row up.
        connect(save, &QPushButton::clicked, this, [&db, &router] {
            QString last;
            for (const char* name : {"Asha", "Bala", "Chitra"})
                last = db.insert("parties", Row{{"business_id", "B"}, {"name", name}});
            router.pop(last);
        });
    }
};

TEST_F(RouterTest, PushedFormAnswersAndTheListRefreshesOnceForThreeCommits)
{
    RouteTable table;
    table.tabRoutes = {{"/", [](const AppContext& ctx, const RouteMatch&) { return new PartyListPage(ctx); }}};
    table.fullScreenRoutes = {
        {"/form", [](const AppContext& ctx, const RouteMatch&) { return new ThreeRowFormPage(ctx); }}};
    start(false, {"B"}, std::move(table));
    // Without watchDatabase, the commits below would not move rev and the list would never
    // refresh.
    state->watchDatabase();
    router->go("/");
    // Showing the view lets QTest::mouseClick reach the buttons.
    router->view()->resize(400, 300);
    router->view()->show();

    auto* list = static_cast<PartyListPage*>(router->currentPage());
    QTest::mouseClick(list->findChild<QPushButton*>("add"), Qt::LeftButton);
    ASSERT_EQ(router->location(), QStringLiteral("/form"));
    QTest::mouseClick(router->currentPage()->findChild<QPushButton*>("save"), Qt::LeftButton);

    EXPECT_EQ(router->location(), QStringLiteral("/"));
    // rev has counted all three commits by the time the click returns.
    EXPECT_EQ(state->rev().value(), 3);
    ASSERT_EQ(list->results.size(), 1);
    EXPECT_EQ(db->scalar("SELECT name FROM parties WHERE id = ?", {list->results.first()}), QVariant("Chitra"));
    // The refresh is deferred. It is zero until events are processed, then exactly one for all
    // three commits, and a second pass adds none.
    EXPECT_EQ(list->refreshes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->refreshes, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->refreshes, 1);
}

} // namespace

namespace {

// A tab page that takes new query values of its own route in place.
class FollowingPage : public QWidget, public RouteFollower {
public:
    // Calling followRoute from the constructor records the query value of the first visit too.
    explicit FollowingPage(const RouteMatch& m) { followRoute(m); }
    // A route with no id query item records "-".
    void followRoute(const RouteMatch& m) override { seen.append(m.queryValue("id").value_or("-")); }
    QStringList seen;
};

TEST_F(RouterTest, AFollowingTabPageStaysForOtherQueryValuesOfItsRoute)
{
    RouteTable table;
    table.tabRoutes = {{"/list", [](const AppContext&, const RouteMatch& m) { return new FollowingPage(m); }},
                       {"/other", [](const AppContext&, const RouteMatch&) { return new QLabel("other"); }}};
    table.fullScreenRoutes = {{"/list/:id", [](const AppContext&, const RouteMatch&) { return new QLabel("detail"); }}};
    start(false, {"B"}, std::move(table));
    router->go("/list?id=A");
    QPointer<QWidget> first = router->currentPage();
    // Going to the same tab route with a new query drops the pushed detail and keeps the first
    // page, calling followRoute on it instead of building another; that is why seen ends as A then
    // B.
    router->push("/list/A");
    router->go("/list?id=B");
    EXPECT_EQ(router->currentPage(), first.data());
    EXPECT_EQ(router->locations(), QStringList({"/list?id=B"}));
    EXPECT_EQ(static_cast<FollowingPage*>(first.data())->seen, QStringList({"A", "B"}));
    // Another route builds its own page; coming back builds the list afresh.
    router->go("/other");
    router->go("/list?id=C");
    // Leaving for /other lets the list page be deleted, so returning builds a new page whose only
    // value is C.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(static_cast<FollowingPage*>(router->currentPage())->seen, QStringList({"C"}));
}

} // namespace
