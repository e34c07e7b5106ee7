/*
 * Supplies the router's page builders: the onboarding page, in add mode for the query value "1",
 * and the lock screen, which ignores the route match.
 */
#include "features/onboarding/routes.h"

#include "features/onboarding/lockscreen.h"
#include "features/onboarding/onboardingscreen.h"

namespace onboarding {

PageBuilder onboardingBuilder()
{
    return [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
        return new OnboardingScreen(ctx, m.queryValue(QStringLiteral("add")) == QStringLiteral("1"));
    };
}

PageBuilder lockBuilder()
{
    return [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new LockScreen(ctx); };
}

} // namespace onboarding
