#include "features/reports/routes.h"

#include "ui/placeholderpage.h"

namespace reports {

RouteList reportsTabRoutes()
{
    return {
        {QStringLiteral("/reports"), placeholder(QStringLiteral("ReportsHub"))},
    };
}

RouteList reportsRoutes()
{
    return {
        {QStringLiteral("/reports/:key"),
            placeholder(QStringLiteral("ReportScreen"),
                {pathField(QStringLiteral("key")), queryField(QStringLiteral("opt")),
                    queryField(QStringLiteral("range")), queryField(QStringLiteral("party"))})},
    };
}

} // namespace reports
