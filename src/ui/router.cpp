/*
 * Keeps a stack of entries, each a resolved route with its page, and shows the top one. Tab pages
 * sit inside a shared ShellFrame, and full-screen pages sit directly in the root QStackedWidget.
 * Each navigation first runs resolve_, which applies the redirects and matches the path against
 * the top routes, then the tab routes, then the full-screen routes, falling back to an error page.
 * go replaces the whole stack, and push adds an entry whose result callback pop delivers. replace
 * swaps the top entry but keeps its callback, and refresh re-runs the redirects when the lock or
 * business state changes. Old pages are discarded only after the new state is shown.
 */
#include "ui/router.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/pagestate.h"
#include "ui/placeholderpage.h"
#include "ui/routefollower.h"
#include "ui/shellframe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The router's own page for an address it cannot show.
class RouterErrorPage : public QWidget {
public:
    // The router is captured by reference for the Home button. The reason is shown above the
    // location.
    RouterErrorPage(Router& router, const QString& reason, const QString& location)
    {
        setObjectName(QStringLiteral("routerError"));
        auto* text = new QLabel(reason + QStringLiteral("\n") + location, this);
        text->setObjectName(QStringLiteral("routerErrorText"));
        text->setAlignment(Qt::AlignCenter);
        auto* home = new QPushButton(i18n::tr(QStringLiteral("Home")), this);
        connect(home, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/")); });
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        layout->addWidget(text);
        layout->addWidget(home, 0, Qt::AlignCenter);
        layout->addStretch(1);
    }
};

// params is written only on a match, so a miss leaves it untouched; the first matching route in
// list order wins.
const Route* firstMatch(const RouteList& routes, const QString& path, QHash<QString, QString>& params)
{
    for (const Route& r : routes) {
        if (auto p = routing::matchPattern(r.pattern, path)) {
            params = std::move(*p);
            return &r;
        }
    }
    return nullptr;
}

// An empty builder becomes a placeholder page named screen.
PageBuilder orPlaceholder(PageBuilder build, const QString& screen, QList<FieldPicker> fields = {})
{
    return build ? std::move(build) : placeholder(screen, std::move(fields));
}

} // namespace

Router::Router(AppState& state, platform::Services& services, files::Files& files, RouteTable table, QObject* parent)
    : QObject(parent), state_(state), ctx_{state, services, files, *this}, root_(new QStackedWidget)
{
    root_->setObjectName(QStringLiteral("rootNavigator"));
    // The router's own routes are checked before any feature route, so no feature route can shadow
    // "/onboarding" or "/lock". "/more" is appended after the feature tab routes, so a feature
    // route with the same pattern wins over it.
    topRoutes_ = {
        {QStringLiteral("/onboarding"),
         orPlaceholder(std::move(table.onboarding), QStringLiteral("OnboardingScreen"),
                       {flagField(QStringLiteral("add"))})},
        {QStringLiteral("/lock"), orPlaceholder(std::move(table.lock), QStringLiteral("LockScreen"))},
    };
    tabRoutes_ = std::move(table.tabRoutes);
    tabRoutes_.push_back({QStringLiteral("/more"), orPlaceholder(std::move(table.more), QStringLiteral("MoreScreen"))});
    fullRoutes_ = std::move(table.fullScreenRoutes);
    shellBuilder_ = table.shell ? std::move(table.shell) : ShellBuilder([](const AppContext&) { return makePlainShell(); });

    // Any change to the unlocked or business state re-runs the redirects on the current location.
    connect(&state.unlocked(), &UnlockedNotifier::changed, this, &Router::refresh);
    connect(&state.businessId(), &BusinessIdNotifier::changed, this, &Router::refresh);
}

Router::~Router()
{
    delete root_;
}

QWidget* Router::view() const
{
    return root_;
}

Router::Resolved Router::resolve_(const QString& location) const
{
    const auto rule = [this](const QString& path, const QUrlQuery& query) {
        const bool unlocked = state_.unlocked().value();
        // The business is looked up only when unlocked: a locked start shows the lock screen first.
        return routing::redirect(path, query, unlocked, unlocked && state_.businessId().value().has_value());
    };
    const auto target = routing::followRedirects(location, rule);
    // A redirect loop resolves to an error page at the original location.
    if (!target)
        return errorPage_(location, i18n::tr(QStringLiteral("Too many redirects")));

    const auto [path, query] = routing::splitLocation(*target);
    Resolved r;
    r.location = *target;
    r.match.location = *target;
    r.match.path = path;
    r.match.query = query;
    const Route* route = nullptr;
    // The order decides the place: a path matched by a top route or a full-screen route is shown
    // full screen, and a tab route puts its page in the shell.
    if ((route = firstMatch(topRoutes_, path, r.match.params)))
        r.place = Place::fullScreen;
    else if ((route = firstMatch(tabRoutes_, path, r.match.params)))
        r.place = Place::shell;
    else if ((route = firstMatch(fullRoutes_, path, r.match.params)))
        r.place = Place::fullScreen;
    else
        return errorPage_(*target, i18n::tr(QStringLiteral("Page not found")));
    r.match.pattern = route->pattern;
    r.build = route->build;
    return r;
}

Router::Resolved Router::errorPage_(const QString& location, const QString& reason) const
{
    Resolved r;
    r.location = location;
    r.match.location = location;
    // The error page is always full screen and has no pattern, so go never treats it as the same
    // tab route.
    std::tie(r.match.path, r.match.query) = routing::splitLocation(location);
    r.place = Place::fullScreen;
    r.build = [reason](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
        return new RouterErrorPage(ctx.router, reason, m.location);
    };
    return r;
}

// The shell is built lazily, for the first tab page, and added to root_.
void Router::ensureShell_()
{
    if (shell_)
        return;
    shell_ = shellBuilder_(ctx_);
    root_->addWidget(shell_);
}

// Builds the page and adds it to the shell's page stack or to root_, but does not make it current;
// show_ does that.
void Router::place_(Entry& entry)
{
    QWidget* page = entry.route.build(ctx_, entry.route.match);
    entry.page = page;
    ui::scrollByPageKeys(page);
    ui::markPage(page);
    if (entry.route.place == Place::shell) {
        ensureShell_();
        shell_->pageStack()->addWidget(page);
    } else {
        root_->addWidget(page);
    }
}

// The shell shows the highest tab entry even when a full-screen page is above it, so popping back
// reveals the right tab. For example, the stack [tab /a, tab /b, full /x] keeps /b current in the
// shell and /x on top of root_.
void Router::show_()
{
    const Entry* lastTab = nullptr;
    for (const Entry& e : stack_) {
        if (e.route.place == Place::shell)
            lastTab = &e;
    }
    if (lastTab) {
        ensureShell_();
        shell_->pageStack()->setCurrentWidget(lastTab->page);
        // The shell is given the path alone, without the query.
        shell_->setLocation(lastTab->route.match.path);
    } else if (shell_) {
        // The shell lives only while a tab page is on the stack.
        discardPage_(shell_);
        shell_ = nullptr;
    }
    if (stack_.empty())
        return;
    const Entry& top = stack_.back();
    // A tab entry on top shows through the shell widget, and a full-screen entry shows as its own
    // page.
    root_->setCurrentWidget(top.route.place == Place::shell ? static_cast<QWidget*>(shell_) : top.page.data());
    // The signal carries the full location, query included.
    Q_EMIT locationChanged(top.route.location);
}

void Router::discardPage_(QWidget* page)
{
    if (!page)
        return;
    // Pages are often discarded from inside one of their own slots, so they go on the next turn.
    page->hide();
    // The page is removed from its stack at once, so it no longer counts as one of that stack's
    // pages while deletion waits.
    if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
        stack->removeWidget(page);
    page->deleteLater();
}

void Router::discard_(std::vector<Entry> entries)
{
    for (Entry& e : entries)
        discardPage_(e.page);
}

void Router::go(const QString& location)
{
    Resolved target = resolve_(location);
    // A tab page of the same route at the bottom of the stack stays and follows the new address.
    if (!stack_.empty() && target.place == Place::shell && stack_.front().route.place == Place::shell
        && stack_.front().route.match.pattern == target.match.pattern) {
        // Only pages that implement RouteFollower are kept; any other page is rebuilt.
        if (auto* follower = dynamic_cast<RouteFollower*>(stack_.front().page.data())) {
            std::vector<Entry> old = std::exchange(stack_, {});
            Entry kept{std::move(target), old.front().page, false, {}, {}};
            // Clearing the kept page in old stops discard_ from deleting it along with the other
            // entries.
            old.front().page = nullptr;
            stack_.push_back(std::move(kept));
            show_();
            discard_(std::move(old));
            // The follower is told after the old entries are gone, using the match now stored in
            // the stack.
            follower->followRoute(stack_.front().route.match);
            return;
        }
    }
    Entry entry{std::move(target), {}, false, {}, {}};
    // The new page is built before the old stack is taken, so a builder that throws leaves the old
    // stack in place.
    place_(entry);
    std::vector<Entry> old = std::exchange(stack_, {});
    stack_.push_back(std::move(entry));
    show_();
    discard_(std::move(old));
}

void Router::push(const QString& location, QObject* receiver, ResultCallback onResult)
{
    // hasReceiver records whether a receiver was given. At pop, a receiver that is null by then
    // suppresses the callback, while a push without a receiver still gets its callback.
    Entry entry{resolve_(location), {}, receiver != nullptr, receiver, std::move(onResult)};
    place_(entry);
    stack_.push_back(std::move(entry));
    show_();
}

bool Router::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    Entry top = std::move(stack_.back());
    stack_.pop_back();
    show_();
    // The page below becomes current before the popped page is discarded, and onResult runs last,
    // on the settled stack.
    discardPage_(top.page);
    if (top.onResult && (!top.hasReceiver || top.receiver))
        top.onResult(result);
    return true;
}

void Router::replace(const QString& location)
{
    if (stack_.empty()) {
        go(location);
        return;
    }
    Entry& top = stack_.back();
    // The new entry inherits the top entry's receiver and callback, so a pushed page replaced by
    // another still answers the original caller.
    Entry entry{resolve_(location), {}, top.hasReceiver, top.receiver, std::move(top.onResult)};
    place_(entry);
    // The old page is saved before top is overwritten, so it can be discarded after show_.
    QPointer<QWidget> old = top.page;
    top = std::move(entry);
    show_();
    discardPage_(old);
}

QString Router::location() const
{
    // Empty text when the stack is empty.
    return stack_.empty() ? QString() : stack_.back().route.location;
}

QStringList Router::locations() const
{
    QStringList out;
    for (const Entry& e : stack_)
        out.append(e.route.location);
    return out;
}

QWidget* Router::currentPage() const
{
    return stack_.empty() ? nullptr : stack_.back().page.data();
}

void Router::refresh()
{
    if (stack_.empty())
        return;
    try {
        // Only one redirect step is checked here; go follows any further redirects through
        // resolve_.
        const auto [path, query] = routing::splitLocation(location());
        const bool unlocked = state_.unlocked().value();
        const auto target = routing::redirect(path, query, unlocked,
                                              unlocked && state_.businessId().value().has_value());
        if (target)
            go(*target);
    } catch (const std::exception& e) {
        // Reached from a holder's signal: nothing above can catch, so the reason is shown in place.
        Entry entry{errorPage_(location(), QString::fromUtf8(e.what())), {}, false, {}, {}};
        // Replaces the whole stack with the error page, as go would.
        place_(entry);
        std::vector<Entry> old = std::exchange(stack_, {});
        stack_.push_back(std::move(entry));
        show_();
        discard_(std::move(old));
    }
}

void Router::rebuildPages()
{
    // The keyboard stays where the owner was working: on the control built in the place of the one that
    // had it (the text-size slider just moved), not wherever Qt sends it when the old page goes.
    std::optional<ui::FocusKeeper> keeper;
    keeper.emplace(root_, [this] {
        QList<QWidget*> stops;
        ui::tabStops(root_, stops);
        return stops;
    });
    // Clearing shell_ makes place_ build a fresh shell for the first tab page; the old shell is
    // kept in case the pages must be restored.
    QPointer<ShellFrame> oldShell = std::exchange(shell_, nullptr);
    std::vector<QPointer<QWidget>> oldPages;
    try {
        // Each entry's page is rebuilt in place. Its state carries over when both the old and new
        // pages implement PageStateKeeper and the saved state is valid.
        for (Entry& e : stack_) {
            oldPages.push_back(e.page);
            const auto* keeper = dynamic_cast<const PageStateKeeper*>(e.page.data());
            const QVariant kept = keeper ? keeper->pageState() : QVariant();
            place_(e);
            if (auto* fresh = dynamic_cast<PageStateKeeper*>(e.page.data()); fresh && kept.isValid())
                fresh->restorePageState(kept);
        }
    } catch (...) {
        // Back to the pages as they were: the new ones go, the old ones stay.
        for (std::size_t i = 0; i < oldPages.size(); ++i) {
            // Only entries whose page actually changed get their new page discarded. An entry
            // whose builder threw still holds its old page, and entries after it are not in
            // oldPages.
            if (stack_[i].page != oldPages[i])
                discardPage_(stack_[i].page);
            stack_[i].page = oldPages[i];
        }
        discardPage_(shell_);
        shell_ = oldShell;
        throw;
    }
    // The new pages are shown before the old pages and the old shell are discarded.
    show_();
    for (const auto& page : oldPages)
        discardPage_(page);
    discardPage_(oldShell);
    // What the new pages build once shown (a pane at their width) is there before the keyboard is placed.
    ui::settleLayouts(root_);
    keeper.reset();
    if (QWidget* focus = QApplication::focusWidget(); focus && root_->isAncestorOf(focus))
        ui::showWholeSoon(focus, root_);
}
