#pragma once

class AppState;
class Router;

namespace files {
class Files;
}

namespace platform {
struct Services;
}

// What every screen is handed when the router builds it: the state container, the host services, the
// file service of the run (exports, saving, printing, links; ui/filesheet.h gives it the screen's sheet
// and messages) and the router itself. Screens keep references to what they need; nothing is reached
// through a global.
struct AppContext {
    AppState& state;
    platform::Services& services;
    files::Files& files;
    Router& router;
};
