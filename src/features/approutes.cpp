/*
 * Builds the single route table the app runs on by concatenating each feature's route lists into
 * the tab and full-screen lists, then filling in the onboarding, lock, shell and more-screen
 * builders. The order of the calls below is the order the routes end up in.
 */
#include "features/approutes.h"

#include "features/docs/routes.h"
#include "features/gst/routes.h"
#include "features/home/routes.h"
#include "features/items/routes.h"
#include "features/money/routes.h"
#include "features/onboarding/routes.h"
#include "features/parties/routes.h"
#include "features/pos/routes.h"
#include "features/reports/routes.h"
#include "features/settings/routes.h"
#include "ui/shell.h"

namespace features {
namespace {

void append(RouteList& to, RouteList from)
{
    // Moves each route of the by-value list onto the end of the target rather than copying it, so
    // earlier entries keep their places.
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

RouteTable appRoutes()
{
    RouteTable t;
    append(t.tabRoutes, home::homeTabRoutes());
    append(t.tabRoutes, docs::docsTabRoutes());
    append(t.tabRoutes, parties::partiesTabRoutes());
    append(t.tabRoutes, items::itemsTabRoutes());
    append(t.tabRoutes, money::moneyTabRoutes());
    append(t.tabRoutes, reports::reportsTabRoutes());
    append(t.tabRoutes, gst::gstTabRoutes());
    append(t.tabRoutes, settings::settingsTabRoutes());

    // The counter's routes lead the full-screen list. pos contributes no tab list here.
    append(t.fullScreenRoutes, pos::posRoutes());
    append(t.fullScreenRoutes, docs::docsRoutes());
    append(t.fullScreenRoutes, parties::partiesRoutes());
    append(t.fullScreenRoutes, items::itemsRoutes());
    append(t.fullScreenRoutes, money::moneyRoutes());
    append(t.fullScreenRoutes, reports::reportsRoutes());
    append(t.fullScreenRoutes, gst::gstRoutes());
    append(t.fullScreenRoutes, settings::settingsRoutes());

    t.onboarding = onboarding::onboardingBuilder();
    t.lock = onboarding::lockBuilder();
    t.shell = shell::appShellBuilder();
    t.more = shell::moreScreenBuilder();
    return t;
}

} // namespace features
