/*
 * Maps the home tab route "/" to a factory that builds a new DashboardScreen.
 */
#include "features/home/routes.h"

#include "features/home/dashboard_screen.h"

namespace home {

RouteList homeTabRoutes()
{
    return {
        {QStringLiteral("/"), [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new DashboardScreen(ctx); }},
    };
}

} // namespace home
