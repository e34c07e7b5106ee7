#pragma once

#include "ui/route.h"

namespace features {

// Every feature's routes joined in the router's order: the tab lists of home, documents, parties, items,
// money, reports, GST and settings; the full-screen lists of the counter, documents, parties, items,
// money, reports, GST and settings.
[[nodiscard]] RouteTable appRoutes();

} // namespace features
