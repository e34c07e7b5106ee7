/*
 * Builds the whole application on a fresh database in a temporary directory, for tests that drive
 * it through its window. The constructor wires database, repository, fake platform services,
 * preferences, state, router and window in the order each needs the one before. open and resize
 * show the window and then settle, which pumps the event loop until the reads and writes running
 * beside the window have answered. The free helpers press keys where the focus is, name the focus
 * chain and check whether a widget is wholly visible. They also list one address for each route,
 * so a test can visit every page.
 */
#include "features/appfixture.h"

#include "core/i18n.h"
#include "features/approutes.h"
#include "features/money/money_screen.h"
#include "features/reports/report_queries.h"
#include "features/settings/settingscatalog.h"
#include "state/backgroundreader.h"
#include "ui/backgroundwrite.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/route.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

AppFixture::AppFixture(const Options& options)
{
    // The database file lives in the fixture's own temporary directory, so each fixture starts
    // empty.
    db = Db::open(dir.file("kestrune.db"));
    repo = std::make_unique<Repo>(*db);
    services = platform::fakes::makeServices(dir.path());
    // Preferences are written to the fake store before AppState is built, so they are there when
    // the state is built. options.prefs are written last and can override theme_mode or lang.
    store().values.insert(QStringLiteral("theme_mode"), options.themeMode);
    store().values.insert(QStringLiteral("lang"), options.lang);
    for (auto it = options.prefs.begin(); it != options.prefs.end(); ++it)
        store().values.insert(it.key(), it.value());
    source = std::make_unique<RepoBusinessSource>(*repo);
    state = std::make_unique<AppState>(*db, store(), *source, repo.get());
    state->watchDatabase();
    files = files::makeFiles(services);
    // The router gets every feature's routes, as the application at start-up does.
    router = std::make_unique<Router>(*state, services, *files, features::appRoutes());
    window = std::make_unique<KestruneApp>(*state, *router);
    // Guard messages go into messages instead of a dialog; the lambda captures this, which is why
    // the destructor clears the sink first.
    ui::setMessageSink([this](QWidget*, const QString& message) { messages.append(message); });
}

AppFixture::~AppFixture()
{
    ui::setMessageSink({});
    // The window is built on the router, so it goes first. Flushing deferred deletes makes widgets
    // queued with deleteLater go now, while the router they may refer to still exists.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    router.reset();
    // Language and theme are process-wide; putting them back to English and light keeps one test's
    // options out of the next.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light, 1.0);
}

void AppFixture::open(int width, const QString& location, int height)
{
    // Sized before navigating so the page is laid out at the requested width from the start.
    window->resize(width, height);
    router->go(location);
    // Again: the page before may have held the window wider than asked.
    window->resize(width, height);
    window->show();
    // An active window is needed for focus and key events to reach a widget.
    QApplication::setActiveWindow(window.get());
    settle();
}

void AppFixture::resize(int width, int height)
{
    window->resize(width, height);
    settle();
}

namespace {
// Whether a screen still waits on a read running beside the window.
bool readerBusy()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const BackgroundReader* reader : top->findChildren<BackgroundReader*>())
            if (reader->busy())
                return true;
    return false;
}
} // namespace

void AppFixture::settle()
{
    // A pass runs what was posted before it began; what it posts meanwhile (a queued show, a layout
    // request handed up one level of nesting towards the page's scroll area) waits for the next pass.
    const auto passes = [](int count) {
        for (int i = 0; i < count; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // Three passes let queued shows and the layout requests they post climb a few levels of
    // nesting.
    passes(3);
    // Then the answers of the reads started meanwhile (a generous limit: a hung read fails the test
    // at its next check rather than hanging the run), and what they set in motion: content that a read
    // fills in reaches its page's scroll area only a few passes later, as it would in the running
    // application between two frames.
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of at most 5 ms while any screen's reader or any background write is still
    // running, for up to 20 seconds.
    while ((readerBusy() || ui::writesRunning() > 0) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Eight more passes carry content filled in by those answers through layout to its scroll
    // area.
    passes(8);
}

QString AppFixture::addBusiness(const QString& name, const std::optional<QString>& gstin,
                                const std::optional<QString>& phone)
{
    const QString id = repo->createBusiness(Business{.name = name, .phone = phone, .gstin = gstin});
    // Selecting the id makes it the current business; settling lets the screens refresh for it.
    state->businessId().select(id);
    settle();
    return id;
}

ui::Overlay* topOverlay(const AppFixture& app)
{
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    // Overlays are listed in opening order, so the last is the one on top.
    return open.isEmpty() ? nullptr : open.back();
}

void press(AppFixture& app, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Activates the window and settles first, so that the focus read next is the one the user
    // would type into.
    QApplication::setActiveWindow(app.window.get());
    AppFixture::settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
    QTest::keyClick(focus, key, modifiers);
    AppFixture::settle();
}

std::string focusPath()
{
    QStringList names;
    // Walks from the focused widget up through its parents, keeping only those with an object
    // name.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names.isEmpty() ? std::string("nothing") : names.join(QStringLiteral(" < ")).toStdString();
}

bool wholeInView(const QWidget* w)
{
    // The widget's rectangle in window coordinates; any part outside the window's rectangle fails
    // at once.
    const QRect own(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    if (!w->window()->rect().contains(own))
        return false;
    // Each ancestor scroll area whose viewport contains the widget must also show all of it; an
    // area whose viewport is not an ancestor (the widget sits in its frame or bars) is not
    // checked.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
            if (!area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size())))
                return false;
    return true;
}

QStringList everyPage(AppFixture& app)
{
    const QString biz = app.state->bizId();
    Db& db = app.repo->db();
    // Runs a query bound to the current business and returns the first column of the first row as
    // text.
    const auto first = [&](const char* sql) { return db.scalar(QString::fromLatin1(sql), {biz}).toString(); };
    // The item with the most moves and the party with the most bills: their pages are the longest.
    const QString item = first("SELECT m.item_id FROM stock_moves m JOIN items i ON i.id = m.item_id WHERE i.business_id = ? "
                               "GROUP BY m.item_id ORDER BY COUNT(*) DESC LIMIT 1");
    const QString party = first("SELECT party_id FROM documents WHERE business_id = ? AND party_id IS NOT NULL "
                                "GROUP BY party_id ORDER BY COUNT(*) DESC LIMIT 1");
    // Any sale, payment, expense and account serve; only item and party are chosen for length.
    const QString doc = first("SELECT id FROM documents WHERE business_id = ? AND type = 'sale' LIMIT 1");
    const QString payment = first("SELECT id FROM payments WHERE business_id = ? LIMIT 1");
    const QString expense = first("SELECT id FROM expenses WHERE business_id = ? LIMIT 1");
    const QString account = first("SELECT id FROM accounts WHERE business_id = ? LIMIT 1");
    // Every fixed route, then the new, view and edit pages built from the ids found above.
    QStringList pages{"/", "/sales", "/purchases", "/parties", "/items", "/reports", "/gst", "/settings", "/more", "/pos",
                      "/doc/new?type=sale", "/doc/new?type=purchase", "/doc/" + doc, "/doc/" + doc + "/edit",
                      "/parties/new", "/parties/" + party, "/parties/" + party + "/edit",
                      "/items/new", "/items/labels?ids=" + item, "/items/categories", "/items/" + item, "/items/" + item + "/edit",
                      "/money/payment/new?dir=in", "/money/payment/" + payment, "/money/payment/" + payment + "/edit",
                      "/money/expense/new", "/money/expense/" + expense, "/money/account/" + account, "/money/dayclose"};
    // Keyed routes are listed once per key, so every money tab, report, GST report and settings
    // section is opened.
    for (const QString& key : money::MoneyScreen::tabKeys())
        pages << "/money?tab=" + key;
    for (const QString& key : reports::reportKeys())
        pages << "/reports/" + key;
    for (const char* key : {"gstr1", "gstr1_json", "gstr3b", "gstr2", "hsn_summary", "tax_rate_summary", "cmp08", "eway_json",
                            "einvoice_json", "tally_xml"})
        pages << QStringLiteral("/gst/") + QString::fromLatin1(key);
    for (const settings::SettingsSection& section : settings::settingsSections())
        pages << "/settings/" + section.key;
    return pages;
}

QStringList routesWithoutPage(const QStringList& pages)
{
    QStringList missing;
    // Tab routes and full-screen routes are both checked against the list.
    const RouteTable routes = features::appRoutes();
    for (const RouteList* list : {&routes.tabRoutes, &routes.fullScreenRoutes})
        for (const Route& route : *list)
            if (std::none_of(pages.begin(), pages.end(), [&](const QString& page) {
                    // Only the path part of each page is matched against the route pattern; the
                    // query string is split off first.
                    return routing::matchPattern(route.pattern, routing::splitLocation(page).first).has_value();
                }))
                missing << route.pattern;
    return missing;
}
