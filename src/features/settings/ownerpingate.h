#pragma once

#include <QString>

#include <functional>

class QWidget;
struct AppContext;

namespace settings {

// Asks for the owner PIN before an owner-only action; done(true) lets the action go on. Sections take
// the gate as a value, so a test or another prompt can stand in for it.
using OwnerPinGate = std::function<void(QWidget* context, const QString& reason, std::function<void(bool)> done)>;

// The application's gate, ui::requireOwnerPin: passes at once when no owner PIN is set; otherwise asks
// for it (with the reason as the prompt, or the default prompt when the reason is empty), passes only
// for the right PIN, says "Wrong PIN" otherwise, and makes repeated wrong tries wait.
[[nodiscard]] OwnerPinGate ownerPinGate(const AppContext& ctx);

} // namespace settings
