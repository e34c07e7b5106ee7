/*
 * Builds the test application the shell tests and screenshots use. Its route table sends "/" to a
 * gallery of the shared controls, serves every other tab and full-screen address with a stub
 * label, and keeps the real shell and More page. ShellFixture wires a temporary database, fake
 * platform services, files, AppState, Router and the main window, each built from the ones made
 * before it. The window is destroyed first on teardown, and shoot() draws any widget and
 * optionally saves it.
 */
#include "shellfixture.h"

#include "core/calc.h"
#include "ui/brand.h"
#include "ui/controls/apppage.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/controls/datefield.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/fieldrow.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/simpletable.h"
#include "ui/controls/statuschip.h"
#include "ui/kestruneapp.h"
#include "ui/shell.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Each stub is a label showing its location, with object name "stub" and the location also stored
// in its "location" property, for tests to inspect.
PageBuilder stubPage()
{
    return [](const AppContext&, const RouteMatch& m) -> QWidget* {
        auto* page = new QLabel(m.location);
        page->setObjectName(QStringLiteral("stub"));
        page->setProperty("location", m.location);
        return page;
    };
}

RouteTable shellRoutes()
{
    RouteTable t;
    // The gallery is built again each time "/" is opened.
    t.tabRoutes.push_back({QStringLiteral("/"), [](const AppContext& ctx, const RouteMatch&) { return controlsGallery(ctx); }});
    for (const char* p : {"/sales", "/purchases", "/parties", "/items", "/money", "/reports", "/gst", "/settings"})
        t.tabRoutes.push_back({QString::fromLatin1(p), stubPage()});
    // Full-screen routes are pushed above the current tab; "/doc/new" also serves the "?type="
    // addresses that the shortcuts and tiles open.
    for (const char* p : {"/pos", "/doc/new", "/parties/new", "/items/new", "/money/payment/new", "/money/expense/new",
                          "/reports/:key", "/settings/:section"})
        t.fullScreenRoutes.push_back({QString::fromLatin1(p), stubPage()});
    // Onboarding and lock are stubs, while the shell and the More page are the real builders,
    // which are what the tests exercise.
    t.onboarding = stubPage();
    t.lock = stubPage();
    t.shell = shell::appShellBuilder();
    t.more = shell::moreScreenBuilder();
    return t;
}

QWidget* controlsGallery(const AppContext&)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Three figures of different sizes and accent colours, so that the layout of the KPI cards is
    // seen with both short and long amounts.
    auto* kpis = new FieldRow({new KpiCard(QStringLiteral("Today's sales"), calc::inr(48250.5),
                                           {.icon = Icon::receipt, .caption = QStringLiteral("12 bills")}),
                               new KpiCard(QStringLiteral("To collect"), calc::inr(1234567.25),
                                           {.icon = Icon::paymentIn, .color = theme::argb(theme::fixed::green)}),
                               new KpiCard(QStringLiteral("To pay"), calc::inr(98000),
                                           {.icon = Icon::paymentOut, .color = theme::argb(theme::fixed::red)})});
    column->addWidget(kpis);

    auto* range = new DateRangeButton(DateRange::presets(QStringLiteral("month"), QDate(2024, 6, 12)));
    column->addWidget(new SectionTitle(QStringLiteral("Recent bills"), range));
    auto* search = new SearchBox({.hint = QStringLiteral("Search by name or number")});
    column->addWidget(search);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const char* code : {"paid", "partial", "overdue", "cancelled", "in_stock", "sold"})
        chips->addWidget(new StatusChip(QString::fromLatin1(code)));
    chips->addStretch(1);
    column->addLayout(chips);
    // A four-column table; ".numeric = {3}" marks the Amount column, the no-op onRowTap makes the
    // rows tappable, and the totals list fills each column, with blank strings for the middle two.
    column->addWidget(new SimpleTable(
        {QStringLiteral("Number"), QStringLiteral("Party"), QStringLiteral("Date"), QStringLiteral("Amount")},
        {{QStringLiteral("INV-0042"), QStringLiteral("Gupta Traders"), QStringLiteral("12 Jun 2024"), calc::inr(11800)},
         {QStringLiteral("INV-0041"), QStringLiteral("Walk-in customer"), QStringLiteral("12 Jun 2024"), calc::inr(450)},
         {QStringLiteral("INV-0040"), QStringLiteral("Mehta & Sons Hardware"), QStringLiteral("11 Jun 2024"), calc::inr(236000.5)}},
        {.numeric = {3}, .onRowTap = [](int) {}, .totals = QStringList{QStringLiteral("Total"), QString(), QString(), calc::inr(248250.5)}}));

    column->addWidget(new SectionTitle(QStringLiteral("Form")));
    column->addWidget(new FieldRow({new AppField(QStringLiteral("Party name"), {.text = QStringLiteral("Gupta Traders")}),
                                    new AppField(QStringLiteral("Amount"), {.text = QStringLiteral("1,250.00"), .number = true,
                                                                            .prefix = QStringLiteral("\u20B9 ")}),
                                    new DateField(QStringLiteral("Bill date"), QDate(2024, 6, 12), true)}));
    auto* note = new AppField(QStringLiteral("Note"), {.hint = QStringLiteral("Shown on the bill"), .lines = 2});
    column->addWidget(note);
    auto* card = new QFrame;
    card->setProperty("kind", QStringLiteral("card"));
    auto* kv = new QVBoxLayout(card);
    kv->setContentsMargins(16, 10, 16, 10);
    kv->addWidget(new KV(QStringLiteral("Taxable value"), calc::inr(10000)));
    kv->addWidget(new KV(QStringLiteral("GST 18%"), calc::inr(1800)));
    kv->addWidget(ui::divider());
    kv->addWidget(new KV(QStringLiteral("Total"), calc::inr(11800), {.emphasised = true}));
    auto* money = new QHBoxLayout;
    // The row shows a positive value, a negative value and a tiny negative value, each drawn with
    // its own sign handling.
    money->addWidget(new MoneyText(2500, {.signColor = true, .bold = true}));
    money->addWidget(new MoneyText(-740.5, {.signColor = true, .bold = true}));
    money->addWidget(new MoneyText(-0.004));
    money->addStretch(1);
    kv->addLayout(money);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(ui::filledButton(QStringLiteral("Save"), Icon::check));
    buttons->addWidget(ui::outlinedButton(QStringLiteral("Print"), Icon::print));
    buttons->addWidget(ui::textButton(QStringLiteral("Share")));
    buttons->addWidget(ui::dangerButton(QStringLiteral("Delete")));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new EmptyState(Icon::inventory, QStringLiteral("No items yet"),
                                     {.message = QStringLiteral("Add the things you sell to bill them faster."),
                                      .actionLabel = QStringLiteral("Add item"), .action = [] {}}));
    column->addWidget(new OmbrevaleFooter);
    // The body is wrapped as a "Dashboard" page with a search icon in its actions.
    return new AppPage(QStringLiteral("Dashboard"), body, {.actions = QList<QWidget*>{ui::iconButton(Icon::search, QStringLiteral("Search"))}});
}

// The theme mode goes into the fake preferences before AppState is built, so the state starts in
// that mode.
ShellFixture::ShellFixture(int themeMode)
{
    db = Db::open(dir.file("kestrune.db"));
    services = platform::fakes::makeServices(dir.path());
    files = files::makeFiles(services);
    // The cast relies on makeServices having created a FakePreferenceStore.
    auto& store = static_cast<platform::fakes::FakePreferenceStore&>(*services.prefs);
    store.values.insert(QStringLiteral("theme_mode"), themeMode);
    // AppState keeps references to the database, the store and this fixture's business source, so
    // the fixture must outlive it.
    state = std::make_unique<AppState>(*db, store, source);
    router = std::make_unique<Router>(*state, services, *files, shellRoutes());
    window = std::make_unique<KestruneApp>(*state, *router);
}

ShellFixture::~ShellFixture()
{
    // The window goes first, then queued deferred deletions are run, so every widget is destroyed
    // while the router and state it uses are still alive.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ShellFixture::open(int width, const QString& location, int height)
{
    // The route is set before sizing and showing; activating the window sends keyboard focus, and
    // with it the shortcuts, to this window.
    router->go(location);
    window->resize(width, height);
    window->show();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
}

void ShellFixture::resize(int width, int height)
{
    window->resize(width, height);
    QCoreApplication::processEvents();
}

// The cast returns null if the router's current shell is not an AppShell.
AppShell* ShellFixture::shell() const { return qobject_cast<AppShell*>(router->shell()); }

void shoot(QWidget* window, const QString& name)
{
    // Pending events are processed first, so that layout and style changes are applied before the
    // grab.
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grab must cover the whole window width.
    EXPECT_EQ(image.width(), window->width());
    const QString dir = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // The target folder is created if it does not exist yet.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}
