#include "features/settings/routes.h"

#include "ui/placeholderpage.h"

namespace settings {

RouteList settingsTabRoutes()
{
    return {
        {QStringLiteral("/settings"), placeholder(QStringLiteral("SettingsScreen"), {queryField(QStringLiteral("s"))})},
    };
}

RouteList settingsRoutes()
{
    return {
        {QStringLiteral("/settings/:section"),
            placeholder(QStringLiteral("SettingsSectionScreen"), {pathField(QStringLiteral("section"))})},
    };
}

} // namespace settings
