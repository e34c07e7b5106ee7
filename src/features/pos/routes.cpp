/*
 * Registers "/pos" with a factory that builds a fresh counter screen from the app context.
 */
#include "features/pos/routes.h"

#include "features/pos/pos_screen.h"

namespace pos {

RouteList posRoutes()
{
    return {
        {QStringLiteral("/pos"), [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new PosScreen(ctx); }},
    };
}

} // namespace pos
