#pragma once

#include "ui/route.h"

// The routes of the items screens, which the router joins.
namespace items {

// The tab route of the item list: "/items".
[[nodiscard]] RouteList itemsTabRoutes();
// The full-screen routes of items; the fixed paths stand before "/items/:id".
[[nodiscard]] RouteList itemsRoutes();

} // namespace items
