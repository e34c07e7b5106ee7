#pragma once

#include "ui/route.h"

class QWidget;
struct AppContext;

// The routes of the gst screens, which the router joins.
namespace gst {

// The tab route of the GST hub: "/gst".
[[nodiscard]] RouteList gstTabRoutes();
// The full-screen route of one GST report: "/gst/:key", built by gstReportFor.
[[nodiscard]] RouteList gstRoutes();
// The screen of the GST report with that key (empty when the address has none).
[[nodiscard]] QWidget* gstReportFor(const AppContext& ctx, const RouteMatch& match, const QString& key);

} // namespace gst
