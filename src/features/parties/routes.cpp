#include "features/parties/routes.h"

#include "ui/placeholderpage.h"

namespace parties {

RouteList partiesTabRoutes()
{
    return {
        {QStringLiteral("/parties"),
            placeholder(QStringLiteral("PartiesScreen"),
                {queryField(QStringLiteral("view")), queryField(QStringLiteral("id")),
                    queryField(QStringLiteral("type"))})},
    };
}

RouteList partiesRoutes()
{
    return {
        {QStringLiteral("/parties/new"),
            placeholder(QStringLiteral("PartyFormScreen"),
                {queryField(QStringLiteral("type")), queryField(QStringLiteral("name"))})},
        {QStringLiteral("/parties/:id/edit"),
            placeholder(QStringLiteral("PartyFormScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/parties/:id"),
            placeholder(QStringLiteral("PartyDetailScreen"), {pathField(QStringLiteral("id"))})},
    };
}

} // namespace parties
