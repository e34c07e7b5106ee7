/*
 * Builds the router tables for the parties feature. The tab table has one route that opens the
 * party list with list parameters taken from the match. The full-screen table opens the new-party
 * form, the edit form or the detail screen, passing the path id where there is one.
 */
#include "features/parties/routes.h"

#include "features/parties/party_detail.h"
#include "features/parties/party_form_screen.h"
#include "features/parties/parties_screen.h"

namespace parties {

RouteList partiesTabRoutes()
{
    return {
        {QStringLiteral("/parties"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* { return new PartiesScreen(ctx, ListParams::of(m)); }},
    };
}

RouteList partiesRoutes()
{
    return {
        {QStringLiteral("/parties/new"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // The new form can be pre-filled from the query, so
                // "/parties/new?type=supplier&name=X" passes those two texts; an absent key
                // becomes an empty text.
                return new PartyFormScreen(ctx, std::nullopt, m.queryValue(QStringLiteral("type")).value_or(QString()),
                                           m.queryValue(QStringLiteral("name")).value_or(QString()));
            }},
        {QStringLiteral("/parties/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // Unlike the new form, editing passes the path id and empty type and name texts
                // rather than reading the query.
                return new PartyFormScreen(ctx, m.param(QStringLiteral("id")), QString(), QString());
            }},
        {QStringLiteral("/parties/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new PartyDetailScreen(ctx, m.param(QStringLiteral("id")));
            }},
    };
}

} // namespace parties
