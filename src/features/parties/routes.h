#pragma once

#include "ui/route.h"

// The routes of the parties screens, which the router joins.
namespace parties {

// The tab route of the party list: "/parties".
[[nodiscard]] RouteList partiesTabRoutes();
// The full-screen routes of one party; "/parties/new" stands before "/parties/:id".
[[nodiscard]] RouteList partiesRoutes();

} // namespace parties
