#pragma once

#include "ui/route.h"

// The routes of the pos screens, which the router joins.
namespace pos {

// The full-screen route of the counter: "/pos".
[[nodiscard]] RouteList posRoutes();

} // namespace pos
