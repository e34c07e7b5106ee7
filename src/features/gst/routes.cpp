/*
 * Maps route addresses to GST screens. The hub sits on the "/gst" tab route, and one "/gst/:key"
 * route sends its key to gstReportFor. gstReportFor compares the key against a fixed list and
 * builds a new screen for it, passing the shared context. Any key it does not know gets a "Report
 * not found" page.
 */
#include "features/gst/routes.h"

#include "core/i18n.h"
#include "features/gst/gst_files.h"
#include "features/gst/gst_hub.h"
#include "features/gst/gst_reports.h"
#include "features/gst/tally_screen.h"
#include "ui/controls/apppage.h"
#include "ui/controls/emptystate.h"
#include "ui/appcontext.h"
#include "ui/router.h"

namespace gst {

// One entry: the "/gst" address builds a new GstHubScreen with the context each time it is
// matched.
RouteList gstTabRoutes()
{
    return {
        {QStringLiteral("/gst"), [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new GstHubScreen(ctx); }},
    };
}

RouteList gstRoutes()
{
    return {
        {QStringLiteral("/gst/:key"),
            [](const AppContext& ctx, const RouteMatch& m) {
                // The ":key" part of the address picks the screen, so "/gst/hsn_summary" leads to
                // HsnScreen.
                return gstReportFor(ctx, m, m.param(QStringLiteral("key")));
            }},
    };
}

// Matching is exact and case-sensitive, so "GSTR1" or "gstr1 " falls through to the not-found
// page. The match itself is not read.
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
    if (key == u"gstr1_json")
        return new Gstr1JsonScreen(ctx);
    if (key == u"eway_json")
        return new EwayScreen(ctx);
    if (key == u"einvoice_json")
        return new EinvoiceScreen(ctx);
    if (key == u"tally_xml")
        return new TallyScreen(ctx);
    (void)match;
    // Any other key: the key itself, untranslated, is the message.
    auto* empty = new EmptyState(Icon::searchOff, i18n::tr(QStringLiteral("Report not found")), {.message = key});
    // The back action pops the router held by the context, which is captured by reference. The
    // context must therefore outlive the page.
    auto* page = new AppPage(i18n::tr(QStringLiteral("GST")), empty, {.maxWidth = 1100, .onBack = [&ctx] { ctx.router.pop(); }});
    page->setObjectName(QStringLiteral("gst_not_found"));
    return page;
}

} // namespace gst
