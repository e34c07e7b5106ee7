#pragma once

#include <functional>

class AppState;
class QWidget;
class RefreshScheduler;

namespace ui {

// Makes screen re-read its data after database changes: refresh runs once on the next turn of the event
// loop after any number of commits, inside the action guard. A screen that cannot be seen (its window
// shows another page, tab or pane) does not re-read: it marks itself stale and re-reads once when it is
// shown again. The scheduler belongs to screen; call watch() on it to follow further holders (the
// current business).
RefreshScheduler* watchRev(QWidget* screen, AppState& state, std::function<void()> refresh);

} // namespace ui
