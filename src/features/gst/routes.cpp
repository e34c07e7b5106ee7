#include "features/gst/routes.h"

#include "ui/appcontext.h"
#include "ui/placeholderpage.h"

namespace gst {

RouteList gstTabRoutes()
{
    return {
        {QStringLiteral("/gst"), placeholder(QStringLiteral("GstHubScreen"))},
    };
}

RouteList gstRoutes()
{
    return {
        {QStringLiteral("/gst/:key"),
            [](const AppContext& ctx, const RouteMatch& m) {
                return gstReportFor(ctx, m, m.param(QStringLiteral("key")));
            }},
    };
}

QWidget* gstReportFor(const AppContext& ctx, const RouteMatch& match, const QString& key)
{
    return placeholder(QStringLiteral("GstReportScreen"), {fixedField(QStringLiteral("key"), key)})(ctx, match);
}

} // namespace gst
