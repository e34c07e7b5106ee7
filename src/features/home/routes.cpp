#include "features/home/routes.h"

#include "ui/placeholderpage.h"

namespace home {

RouteList homeTabRoutes()
{
    return {
        {QStringLiteral("/"), placeholder(QStringLiteral("DashboardScreen"))},
    };
}

} // namespace home
