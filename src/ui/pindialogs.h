#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppState;
class QWidget;

namespace ui {

class Overlay;

// Asks for a PIN of 4 to 6 digits: only digits can be typed, at most 6, shown as dots. "OK" (or Enter)
// with fewer than 4 keeps the dialog open with "PIN must be 4 to 6 digits"; "Cancel" or closing answers
// nothing.
Overlay* askPin(QWidget* context, const QString& title, const QString& reason,
                std::function<void(std::optional<QString>)> answer);

// Asks for a new PIN twice; answers it when both are alike. Different PINs show "The two PINs did not
// match. Try again." and answer nothing, as does a cancelled dialog.
void askNewPin(QWidget* context, const QString& title, std::function<void(std::optional<QString>)> answer);

// The gate before an owner-only action. Without an owner PIN it answers true at once, asking nothing.
// Otherwise it asks for the owner PIN (reason: "Enter the owner PIN to continue." when empty): a right
// PIN answers true; a cancelled dialog false, silently; a wrong one shows "Wrong PIN" and answers false.
// Wrong PINs are counted: after too many the gate answers false with the time left to wait, asking
// nothing, until the wait is over (the count survives a restart). The answer is given only while the
// context widget still exists.
void requireOwnerPin(QWidget* context, AppState& state, std::function<void(bool)> answer,
                     const QString& reason = {});

} // namespace ui
