#pragma once

#include "ui/route.h"

// The routes of the money screens, which the router joins.
namespace money {

// The tab route of money: "/money".
[[nodiscard]] RouteList moneyTabRoutes();
// The full-screen routes of payments, expenses and other income, accounts and the day close.
[[nodiscard]] RouteList moneyRoutes();

} // namespace money
