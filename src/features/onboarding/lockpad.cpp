/*
 * Runs the lock keypad's logic for one key at a time: it collects digits, checks them against the
 * stored app PIN once enough are typed, and records right and wrong tries in the app PIN's
 * throttle.
 */
#include "features/onboarding/lockpad.h"

#include "state/appstate.h"
#include "state/pin.h"

namespace onboarding {

LockPad::LockPad(AppState& state) : state_(state) {}

int LockPad::length() const
{
    const int n = providers::pinLength(state_.prefs().value().pin);
    // Any length of zero or less falls back to 4 dots.
    return n > 0 ? n : 4;
}

int LockPad::waitSeconds() const
{
    return state_.pinThrottle(providers::PinKind::app).waitSeconds();
}

LockPad::Result LockPad::tap(QChar key)
{
    // While a wait runs, any partly typed digits are dropped, so no partial entry survives the
    // wait.
    if (waitSeconds() > 0) {
        typed_.clear();
        return Result::waiting;
    }
    error_ = false;
    if (key == backspace) {
        typed_.chop(1);
    } else if (key >= u'0' && key <= u'9') {
        // At most 6 digits are kept.
        if (typed_.size() < 6)
            typed_.append(key);
    } else {
        return Result::typing;
    }
    // No check runs until the count matches; with a 4-digit PIN, the third digit still returns
    // typing.
    if (typed_.size() != length())
        return Result::typing;

    providers::PinThrottle throttle = state_.pinThrottle(providers::PinKind::app);
    if (providers::checkPin(state_.prefs().value().pin, typed_)) {
        throttle.recordRight();
        typed_.clear();
        state_.unlocked().set(true);
        return Result::unlocked;
    }
    throttle.recordWrong();
    error_ = true;
    typed_.clear();
    // If this wrong try starts a wait, the result is waiting rather than wrong.
    return throttle.waitSeconds() > 0 ? Result::waiting : Result::wrong;
}

} // namespace onboarding
