#pragma once

class AppState;
class Router;

namespace platform {
struct Services;
}

// What every screen is handed when the router builds it: the state container, the host services and
// the router itself. Screens keep references to what they need; nothing is reached through a global.
struct AppContext {
    AppState& state;
    platform::Services& services;
    Router& router;
};
