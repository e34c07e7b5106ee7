#pragma once

#include "ui/route.h"

// The routes of the reports screens, which the router joins.
namespace reports {

// The tab route of the report hub: "/reports".
[[nodiscard]] RouteList reportsTabRoutes();
// The full-screen route of one report: "/reports/:key".
[[nodiscard]] RouteList reportsRoutes();

} // namespace reports
