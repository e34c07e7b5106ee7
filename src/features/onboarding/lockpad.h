#pragma once

#include <QString>

class AppState;

namespace onboarding {

// What the lock screen's keypad does with each key, without a window: the digits typed so far, the
// wrong-PIN flag, the check at the PIN's last digit and the wrong-try wait (kept in the preferences).
class LockPad {
public:
    enum class Result { typing, unlocked, wrong, waiting };
    static constexpr QChar backspace = u'\b';

    explicit LockPad(AppState& state);

    // The number of dots: the app PIN's digits, or 4 when no app PIN is set.
    [[nodiscard]] int length() const;
    [[nodiscard]] const QString& typed() const { return typed_; }
    [[nodiscard]] bool error() const { return error_; }
    // Seconds before the next PIN may be typed; 0 when a try is allowed now.
    [[nodiscard]] int waitSeconds() const;

    // One key: a digit or backspace. While a wait runs keys are ignored. At the PIN's last digit a right
    // PIN unlocks the app; a wrong one sets the error flag, clears the digits and counts a wrong try.
    Result tap(QChar key);

private:
    AppState& state_;
    QString typed_;
    bool error_ = false;
};

} // namespace onboarding
