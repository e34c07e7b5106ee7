#pragma once

#include "ui/route.h"

// A tab page that stays when the address changes to another one of its own route (other query values):
// Router::go hands it the new match instead of building a fresh page, so what the user typed and chose
// on it survives.
class RouteFollower {
public:
    virtual ~RouteFollower() = default;
    // The page now stands for match (same pattern as before).
    virtual void followRoute(const RouteMatch& match) = 0;
};
