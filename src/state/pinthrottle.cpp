/*
 * Counts wrong PINs and the wait they earn, keeping both in the preference store under keys chosen
 * by PinKind, and mirrors the wait onto a shared monotonic clock while the app runs. recordWrong
 * writes the count and the wall-clock wait-until. waitSeconds reads them back, caps a wait pushed
 * out by a clock that was set back, and prefers the monotonic deadline once one exists.
 * recordRight clears the count, the stored wait and the monotonic deadline.
 */
#include "state/pinthrottle.h"

#include "core/i18n.h"
#include "platform/platform.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace providers {

PinWaitClock::PinWaitClock(std::function<qint64()> monotonicMs) : monotonicMs_(std::move(monotonicMs))
{
    if (!monotonicMs_) {
        // The timer is held through a shared pointer, so copies of the clock all read the same
        // start.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        monotonicMs_ = [timer] { return timer->elapsed(); };
    }
}

qint64 PinWaitClock::nowMs() const
{
    return monotonicMs_();
}

PinThrottle::PinThrottle(platform::PreferenceStore& store, PinKind kind, std::function<QDateTime()> now,
                         PinWaitClock* waits)
    : store_(store),
      triesKey_(kind == PinKind::app ? QStringLiteral("pin_wrong_tries") : QStringLiteral("owner_pin_wrong_tries")),
      untilKey_(kind == PinKind::app ? QStringLiteral("pin_wait_until") : QStringLiteral("owner_pin_wait_until")),
      now_(std::move(now)),
      waits_(waits),
      index_(kind == PinKind::app ? 0 : 1)
{
}

int PinThrottle::wrongTries() const
{
    bool ok = false;
    const int n = store_.value(triesKey_).toInt(&ok);
    // A missing, non-numeric or negative stored count reads as 0.
    return ok && n > 0 ? n : 0;
}

int PinThrottle::waitSeconds() const
{
    constexpr qint64 longestMs = qint64(longestWaitSeconds) * 1000;
    const qint64 nowMs = now_().toMSecsSinceEpoch();
    bool ok = false;
    qint64 until = store_.value(untilKey_).toLongLong(&ok);
    if (ok && until - nowMs > longestMs) {
        // The clock was set back: the wait must not grow with it, now or after a restart.
        until = nowMs + longestMs;
        store_.setValue(untilKey_, until);
    }
    qint64 leftMs = ok ? until - nowMs : 0;
    if (waits_) {
        std::optional<qint64>& monotonicUntil = waits_->until_[index_];
        const qint64 monotonicNow = waits_->nowMs();
        // A wait stored by an earlier run is taken over once; from then on the clock cannot move it.
        if (!monotonicUntil && leftMs > 0)
            monotonicUntil = monotonicNow + leftMs;
        if (monotonicUntil) {
            leftMs = *monotonicUntil - monotonicNow;
            // The wait is over: the monotonic deadline and the stored wait-until are both dropped,
            // so the stored value is not taken over again.
            if (leftMs <= 0) {
                monotonicUntil.reset();
                if (ok)
                    store_.setValue(untilKey_, QVariant());
            }
        }
    }
    if (leftMs <= 0)
        return 0;
    // Rounds up: 1001 ms left gives 2 s, and 1000 ms gives 1 s.
    const qint64 seconds = (leftMs + 999) / 1000;
    return static_cast<int>(std::min<qint64>(seconds, longestWaitSeconds));
}

int PinThrottle::waitFor(int wrongTries)
{
    if (wrongTries < freeTries)
        return 0;
    // Doublings stop at 10, so the shift cannot overflow. For example, 5 wrong tries give 30 s, 6
    // give 60 s, and 10 give 960 s, which is cut to 900.
    const int doublings = std::min(wrongTries - freeTries, 10);
    return std::min(firstWaitSeconds << doublings, longestWaitSeconds);
}

void PinThrottle::recordWrong()
{
    const int tries = wrongTries() + 1;
    store_.setValue(triesKey_, tries);
    const int wait = waitFor(tries);
    if (wait > 0) {
        store_.setValue(untilKey_, now_().toMSecsSinceEpoch() + qint64(wait) * 1000);
        if (waits_)
            waits_->until_[index_] = waits_->nowMs() + qint64(wait) * 1000;
    }
}

void PinThrottle::recordRight()
{
    store_.setValue(triesKey_, QVariant());
    store_.setValue(untilKey_, QVariant());
    if (waits_)
        waits_->until_[index_].reset();
}

QString waitMessage(int seconds)
{
    const int minutes = seconds / 60;
    // For example, 90 gives "1 min 30 s", 120 gives "2 min" and 45 gives "45 s".
    const int rest = seconds % 60;
    QString wait;
    if (minutes > 0 && rest > 0)
        wait = QStringLiteral("%1 min %2 s").arg(minutes).arg(rest);
    else if (minutes > 0)
        wait = QStringLiteral("%1 min").arg(minutes);
    else
        wait = QStringLiteral("%1 s").arg(rest);
    return i18n::tr(QStringLiteral("Too many wrong PINs. Try again in %1.")).arg(wait);
}

} // namespace providers
