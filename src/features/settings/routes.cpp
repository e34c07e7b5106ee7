/*
 * Supplies the settings feature's two route lists; each entry pairs a path pattern with a lambda
 * that creates a new screen from the app context and the route match, taking the section from the
 * query or from the path.
 */
#include "features/settings/routes.h"

#include "features/settings/settingsscreen.h"
#include "features/settings/settingssectionscreen.h"

namespace settings {

RouteList settingsTabRoutes()
{
    return {
        {QStringLiteral("/settings"),
         [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
             return new SettingsScreen(ctx, m.queryValue(QStringLiteral("s")));
         }},
    };
}

RouteList settingsRoutes()
{
    return {
        {QStringLiteral("/settings/:section"),
         [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
             return new SettingsSectionScreen(ctx, m.param(QStringLiteral("section")));
         }},
    };
}

} // namespace settings
