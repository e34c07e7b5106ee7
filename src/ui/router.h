#pragma once

#include "ui/appcontext.h"
#include "ui/route.h"
#include "ui/shellframe.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <vector>

class QStackedWidget;
class QWidget;

// The one router of a run. Screens open each other only by address ("/doc/new?type=sale"): push puts a
// page above the current one and may hand a result back to its caller, go replaces the whole stack,
// pop closes the top page, replace swaps the top page for another. Tab routes show inside the shell
// frame; every other page covers the window above it. Every navigation first passes the lock and
// onboarding redirects, and they are applied again whenever the lock state or the current business
// changes. Pages are built afresh for every navigation and owned by the router.
class Router : public QObject {
    Q_OBJECT
public:
    using ResultCallback = std::function<void(const QVariant& result)>;

    Router(AppState& state, platform::Services& services, files::Files& files, RouteTable table,
           QObject* parent = nullptr);
    ~Router() override;

    // The root navigator's widget, to be placed in the window.
    [[nodiscard]] QWidget* view() const;

    // Replaces the stack with location. A page that fails to build throws, and the stack stays as it was.
    void go(const QString& location);
    // Puts location above the current page. onResult receives what pop hands back, unless receiver
    // (when given) is gone by then; a page removed by go or a redirect answers nothing.
    void push(const QString& location, QObject* receiver = nullptr, ResultCallback onResult = {});
    // Closes the top page and hands result to whoever pushed it; false when it is the only page.
    bool pop(const QVariant& result = {});
    // Swaps the top page for location; whoever pushed the old page receives the new one's result.
    void replace(const QString& location);
    [[nodiscard]] bool canPop() const { return stack_.size() > 1; }

    // The address of the top page, after redirects ("" before the first navigation).
    [[nodiscard]] QString location() const;
    // The addresses of the stack, bottom first.
    [[nodiscard]] QStringList locations() const;
    [[nodiscard]] QWidget* currentPage() const;
    // The frame around the tab pages; null while no tab page is on the stack.
    [[nodiscard]] ShellFrame* shell() const { return shell_; }

    // Applies the redirects again to the current address (the lock state or the business changed).
    void refresh();
    // Builds every page of the stack again, and the shell, keeping the stack (after a language change); a
    // page that is a PageStateKeeper hands its state to the page built in its place. The keyboard goes to
    // the control built in the place of the one that had it, in view.
    void rebuildPages();

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    enum class Place { shell, fullScreen };
    struct Resolved {
        QString location;
        RouteMatch match;
        Place place = Place::fullScreen;
        PageBuilder build;
    };
    struct Entry {
        Resolved route;
        QPointer<QWidget> page;
        bool hasReceiver = false;
        QPointer<QObject> receiver;
        ResultCallback onResult;
    };

    [[nodiscard]] Resolved resolve_(const QString& location) const;
    [[nodiscard]] Resolved errorPage_(const QString& location, const QString& reason) const;
    void place_(Entry& entry);
    void show_();
    void discard_(std::vector<Entry> entries);
    void discardPage_(QWidget* page);
    void ensureShell_();

    AppState& state_;
    AppContext ctx_;
    RouteList topRoutes_;   // the router's own full-screen routes: onboarding and lock
    RouteList tabRoutes_;
    RouteList fullRoutes_;
    ShellBuilder shellBuilder_;
    QPointer<QStackedWidget> root_;
    QPointer<ShellFrame> shell_;
    std::vector<Entry> stack_;
};
