#include "features/gst/routes.h"

#include "features/gst/gst_reports.h"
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
    if (key == u"gstr1")
        return new Gstr1Screen(ctx);
    if (key == u"gstr2")
        return new Gstr2Screen(ctx);
    if (key == u"gstr3b")
        return new Gstr3bScreen(ctx);
    if (key == u"tax_rate_summary")
        return new RateSummaryScreen(ctx);
    if (key == u"hsn_summary")
        return new HsnScreen(ctx);
    if (key == u"cmp08")
        return new Cmp08Screen(ctx);
    return placeholder(QStringLiteral("GstReportScreen"), {fixedField(QStringLiteral("key"), key)})(ctx, match);
}

} // namespace gst
