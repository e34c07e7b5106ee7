#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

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

class PinThrottle {
public:
    static constexpr int freeTries = 5;
    static constexpr int firstWaitSeconds = 30;
    static constexpr int longestWaitSeconds = 15 * 60;

    PinThrottle(platform::PreferenceStore& store, PinKind kind, std::function<QDateTime()> now);

    // Whole seconds (rounded up) until the next try may be made; 0 when a try is allowed now.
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
};

// "Too many wrong PINs. Try again in …" with the wait written as minutes and seconds, translated.
[[nodiscard]] QString waitMessage(int seconds);

} // namespace providers
