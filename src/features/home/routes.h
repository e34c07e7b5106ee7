#pragma once

#include "ui/route.h"

// The routes of the home screens, which the router joins.
namespace home {

// The tab route of the dashboard: "/".
[[nodiscard]] RouteList homeTabRoutes();

} // namespace home
