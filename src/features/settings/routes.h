#pragma once

#include "ui/route.h"

// The routes of the settings screens, which the router joins.
namespace settings {

// The tab route of the settings: "/settings" (query "s": a section key).
[[nodiscard]] RouteList settingsTabRoutes();
// The full-screen route of one settings section: "/settings/:section".
[[nodiscard]] RouteList settingsRoutes();

} // namespace settings
