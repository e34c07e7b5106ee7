#pragma once

#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

class QWidget;
struct AppContext;

// The location a route matched: the full address, its path, the path's ":name" parameters and the query.
struct RouteMatch {
    QString location;  // path with query, as navigated ("/doc/new?type=sale")
    QString path;      // without the query ("/doc/new")
    QString pattern;   // the route's pattern ("/doc/:id")
    QHash<QString, QString> params;
    QUrlQuery query;

    // The path parameter; empty when the pattern has none of that name.
    [[nodiscard]] QString param(const QString& name) const { return params.value(name); }
    // The query parameter, fully decoded; nullopt when the address does not carry it.
    [[nodiscard]] std::optional<QString> queryValue(const QString& name) const;
};

// Builds the page of a route; the router owns the page once built.
using PageBuilder = std::function<QWidget*(const AppContext&, const RouteMatch&)>;

// One route: a path pattern of fixed segments and ":name" parameters, and its page.
struct Route {
    QString pattern;
    PageBuilder build;
};

using RouteList = std::vector<Route>;

class ShellFrame;
// Builds the frame around the tab pages (the navigation shell).
using ShellBuilder = std::function<ShellFrame*(const AppContext&)>;

// Everything the features contribute: the tab routes shown inside the shell, the full-screen routes
// stacked above it, and the pages of the router's own routes "/onboarding", "/lock" and "/more"
// (placeholders when left empty). Within each list the first matching pattern wins.
struct RouteTable {
    RouteList tabRoutes;
    RouteList fullScreenRoutes;
    PageBuilder onboarding; // given the match; the add-a-business form when the query has add=1
    PageBuilder lock;
    PageBuilder more;
    ShellBuilder shell;     // a plain frame when empty
};

namespace routing {

// The parameters when pattern matches path (segment by segment, ":name" taking one non-empty segment,
// percent-decoded).
[[nodiscard]] std::optional<QHash<QString, QString>> matchPattern(const QString& pattern, const QString& path);

// Splits a location into its normalised path (no trailing slash but for "/") and its query.
[[nodiscard]] std::pair<QString, QUrlQuery> splitLocation(const QString& location);

// The lock and onboarding rules: the location to go to instead, or nullopt to stay.
// Locked: "/lock" from anywhere else. Unlocked without a business: "/onboarding" from anywhere else.
// With a business: "/" from "/lock", and from "/onboarding" unless the query has add=1.
[[nodiscard]] std::optional<QString> redirect(const QString& path, const QUrlQuery& query, bool unlocked,
                                              bool hasBusiness);

// At most this many redirects follow one another for one navigation.
constexpr int kMaxRedirects = 5;

using RedirectRule = std::function<std::optional<QString>(const QString& path, const QUrlQuery& query)>;
// Follows rule from location until it says stay; nullopt when more than kMaxRedirects follow one another.
[[nodiscard]] std::optional<QString> followRedirects(const QString& location, const RedirectRule& rule);

} // namespace routing
