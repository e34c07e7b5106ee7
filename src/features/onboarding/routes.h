#pragma once

#include "ui/route.h"

// The first-run page, which the router shows at "/onboarding".
namespace onboarding {

// Builds the onboarding page; add mode exactly when the query's "add" is "1".
[[nodiscard]] PageBuilder onboardingBuilder();

} // namespace onboarding
