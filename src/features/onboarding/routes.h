#pragma once

#include "ui/route.h"

// The first-run page ("/onboarding") and the lock screen ("/lock").
namespace onboarding {

// Builds the onboarding page; add mode exactly when the query's "add" is "1".
[[nodiscard]] PageBuilder onboardingBuilder();
// Builds the lock screen the router shows at "/lock" while the app is locked.
[[nodiscard]] PageBuilder lockBuilder();

} // namespace onboarding
