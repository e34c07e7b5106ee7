/*
 * Builds the two route tables of the reports feature. The hub sits at "/reports". Each report has
 * its own screen at "/reports/:key": the key comes from the path, and opt, range and party come
 * from the query string.
 */
#include "features/reports/routes.h"

#include "features/reports/report_screen.h"
#include "features/reports/reports_hub.h"

namespace reports {

RouteList reportsTabRoutes()
{
    return {
        {QStringLiteral("/reports"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new ReportsHub(ctx); }},
    };
}

RouteList reportsRoutes()
{
    return {
        {QStringLiteral("/reports/:key"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ReportScreen(ctx, {.key = m.param(QStringLiteral("key")),
                                              .opt = m.queryValue(QStringLiteral("opt")),
                                              .range = m.queryValue(QStringLiteral("range")),
                                              .party = m.queryValue(QStringLiteral("party"))});
            }},
    };
}

} // namespace reports
