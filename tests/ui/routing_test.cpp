/*
 * Checks the routing helpers without building any widgets: path pattern matching, splitting a
 * location into path and query, the lock and onboarding redirect rules, the cap on redirect
 * chains, and the main window rectangle worked out from a screen. Each table-driven test names its
 * rows with SCOPED_TRACE, so a failing row shows up by name.
 */
#include "ui/route.h"
#include "ui/windowgeometry.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

TEST(Routing, PatternsMatchSegmentBySegment)
{
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        QHash<QString, QString> params;
    };
    // Segment counts must agree and a ":name" segment captures one decoded segment. /parties/:id
    // against /parties/p1/edit fails on two segments against three, and a fixed segment such as
    // new is still captured by :id.
    const std::vector<Case> cases{
        {"/", "/", true, {}},
        {"/", "/sales", false, {}},
        {"/parties/new", "/parties/new", true, {}},
        {"/parties/:id", "/parties/new", true, {{"id", "new"}}},
        {"/parties/:id", "/parties", false, {}},
        {"/parties/:id", "/parties/p1/edit", false, {}},
        {"/parties/:id/edit", "/parties/p1/edit", true, {{"id", "p1"}}},
        {"/money/payment/:id", "/money/payment/a%20b", true, {{"id", "a b"}}},
        {"/reports/:key", "/reports/sales", true, {{"key", "sales"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        const auto params = routing::matchPattern(c.pattern, c.path);
        ASSERT_EQ(params.has_value(), c.matches);
        if (params) {
            EXPECT_EQ(*params, c.params);
        }
    }
}

TEST(Routing, LocationsSplitIntoPathAndQuery)
{
    const auto [path, query] = routing::splitLocation("/doc/new?type=sale&party=p%201");
    EXPECT_EQ(path, QStringLiteral("/doc/new"));
    EXPECT_EQ(query.queryItemValue("type"), QStringLiteral("sale"));
    EXPECT_EQ(query.queryItemValue("party", QUrl::FullyDecoded), QStringLiteral("p 1"));
    // A trailing slash is dropped, and an empty path, as in "?x=1", becomes "/".
    EXPECT_EQ(routing::splitLocation("/items/").first, QStringLiteral("/items"));
    EXPECT_EQ(routing::splitLocation("/").first, QStringLiteral("/"));
    EXPECT_EQ(routing::splitLocation("?x=1").first, QStringLiteral("/"));
}

TEST(Routing, RedirectRules)
{
    struct Case {
        const char* name;
        const char* location;
        bool unlocked;
        bool hasBusiness;
        std::optional<QString> target;
    };
    // The lock rule wins over everything, the no-business rule comes next, then the onboarding
    // rule. For example, unlocked with no business at /lock goes to /onboarding, and only add=1
    // exactly keeps onboarding open when a business exists.
    const std::vector<Case> cases{
        {"locked, any path", "/settings", false, true, "/lock"},
        {"locked, onboarding", "/onboarding", false, false, "/lock"},
        {"locked, at the lock", "/lock", false, true, std::nullopt},
        {"no business", "/parties", true, false, "/onboarding"},
        {"no business, at the lock", "/lock", true, false, "/onboarding"},
        {"no business, at onboarding", "/onboarding", true, false, std::nullopt},
        {"unlocked at the lock", "/lock", true, true, "/"},
        {"onboarding with a business", "/onboarding", true, true, "/"},
        {"adding a business", "/onboarding?add=1", true, true, std::nullopt},
        {"add other than 1", "/onboarding?add=true", true, true, "/"},
        {"anywhere else", "/items/new", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [path, query] = routing::splitLocation(c.location);
        EXPECT_EQ(routing::redirect(path, query, c.unlocked, c.hasBusiness), c.target);
    }
}

TEST(Routing, RedirectChainsStopAfterFive)
{
    int asked = 0;
    // Always somewhere else: never settles.
    const auto endless = [&asked](const QString&, const QUrlQuery&) -> std::optional<QString> {
        return QStringLiteral("/hop%1").arg(++asked);
    };
    // The endless rule is asked kMaxRedirects + 1 times before followRedirects gives up and
    // returns nullopt.
    EXPECT_EQ(routing::followRedirects("/", endless), std::nullopt);
    EXPECT_EQ(asked, routing::kMaxRedirects + 1);

    // Five hops are still allowed.
    const auto five = [](const QString& path, const QUrlQuery&) -> std::optional<QString> {
        // mid(2) drops the "/h" prefix and leaves the hop number.
        const int n = path.mid(2).toInt();
        return n < 5 ? std::optional<QString>(QStringLiteral("/h%1").arg(n + 1)) : std::nullopt;
    };
    // From /h0 the rule redirects five times, to /h5, where it returns nullopt; so a chain of
    // exactly five hops still settles.
    EXPECT_EQ(routing::followRedirects("/h0", five), QStringLiteral("/h5"));
}

TEST(WindowGeometry, NinetyPercentOfTheScreenCappedAndCentred)
{
    struct Case {
        const char* name;
        std::optional<QRectF> screen;
        QRectF expected;
    };
    // For 1440 x 900, ninety percent is 1296 x 810, centred at (72, 45). For 2560 x 1415, ninety
    // percent would exceed the cap of 1360 x 860, so the cap is used and centred at ((2560 − 1360)
    // / 2, (1415 − 860) / 2) = (600, 277.5). No screen gives the same result as 1440 x 900. A
    // screen starting at (1920, 30) shifts the centred rectangle by its origin, to (1984, 70).
    const std::vector<Case> cases{
        {"1440 x 900", QRectF(0, 0, 1440, 900), QRectF(72, 45, 1296, 810)},
        {"1280 x 800", QRectF(0, 0, 1280, 800), QRectF(64, 40, 1152, 720)},
        {"2560 x 1415", QRectF(0, 0, 2560, 1415), QRectF(600, 277.5, 1360, 860)},
        {"no screen", std::nullopt, QRectF(72, 45, 1296, 810)},
        {"second screen beside the first", QRectF(1920, 30, 1280, 800), QRectF(1984, 70, 1152, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = ui::mainWindowRect(c.screen);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y());
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height());
    }
}

} // namespace
