#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class PreferenceStore;
}

// Wrong PINs in a row, counted in the preference store so that restarting the app does not reset them.
// Five wrong tries are free; from then on every further wrong try makes the next one wait: 30 seconds,
// doubled with each wrong try, at most 15 minutes. A right PIN clears the count. Four digits are only
// ten thousand guesses, so without this a PIN would fall to anyone with a little patience.
namespace providers {

// The app PIN (lock screen) and the owner PIN keep separate counts.
enum class PinKind { app, owner };

// The waits as the running app counts them, on a monotonic clock that setting the system clock cannot
// move: a clock set forward does not end a wait early. One per run, shared by every throttle; the
// stored wait-until carries a wait across restarts.
class PinWaitClock {
public:
    // Milliseconds on a monotonic clock; by default the process's own steady clock.
    explicit PinWaitClock(std::function<qint64()> monotonicMs = {});
    [[nodiscard]] qint64 nowMs() const;

private:
    friend class PinThrottle;
    std::function<qint64()> monotonicMs_;
    std::optional<qint64> until_[2]; // per PinKind, in nowMs() terms
};

class PinThrottle {
public:
    static constexpr int freeTries = 5;
    static constexpr int firstWaitSeconds = 30;
    static constexpr int longestWaitSeconds = 15 * 60;

    // waits, when given, counts the wait while the app runs; without it only the stored wait-until does.
    PinThrottle(platform::PreferenceStore& store, PinKind kind, std::function<QDateTime()> now,
                PinWaitClock* waits = nullptr);

    // Whole seconds (rounded up) until the next try may be made; 0 when a try is allowed now. Never
    // more than the longest wait: a stored wait-until beyond now + the longest wait (the clock was set
    // back) is cut to that bound and stored so.
    [[nodiscard]] int waitSeconds() const;
    [[nodiscard]] int wrongTries() const;
    // Counts a wrong PIN and starts the wait it earns.
    void recordWrong();
    // A right PIN: the count and any wait are cleared.
    void recordRight();

    // The wait earned by the given number of wrong tries in a row (0 while within the free tries).
    [[nodiscard]] static int waitFor(int wrongTries);

private:
    platform::PreferenceStore& store_;
    QString triesKey_;
    QString untilKey_;
    std::function<QDateTime()> now_;
    PinWaitClock* waits_;
    int index_;
};

// "Too many wrong PINs. Try again in …" with the wait written as minutes and seconds, translated.
[[nodiscard]] QString waitMessage(int seconds);

} // namespace providers
