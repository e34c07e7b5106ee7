#include "state/pinthrottle.h"

#include "core/i18n.h"
#include "platform/platform.h"

#include <algorithm>

namespace providers {

PinThrottle::PinThrottle(platform::PreferenceStore& store, PinKind kind, std::function<QDateTime()> now)
    : store_(store),
      triesKey_(kind == PinKind::app ? QStringLiteral("pin_wrong_tries") : QStringLiteral("owner_pin_wrong_tries")),
      untilKey_(kind == PinKind::app ? QStringLiteral("pin_wait_until") : QStringLiteral("owner_pin_wait_until")),
      now_(std::move(now))
{
}

int PinThrottle::wrongTries() const
{
    bool ok = false;
    const int n = store_.value(triesKey_).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

int PinThrottle::waitSeconds() const
{
    bool ok = false;
    const qint64 until = store_.value(untilKey_).toLongLong(&ok);
    if (!ok)
        return 0;
    const qint64 leftMs = until - now_().toMSecsSinceEpoch();
    if (leftMs <= 0)
        return 0;
    // A clock set back must not turn the wait into hours: never more than the longest wait.
    const qint64 seconds = (leftMs + 999) / 1000;
    return static_cast<int>(std::min<qint64>(seconds, longestWaitSeconds));
}

int PinThrottle::waitFor(int wrongTries)
{
    if (wrongTries < freeTries)
        return 0;
    const int doublings = std::min(wrongTries - freeTries, 10);
    return std::min(firstWaitSeconds << doublings, longestWaitSeconds);
}

void PinThrottle::recordWrong()
{
    const int tries = wrongTries() + 1;
    store_.setValue(triesKey_, tries);
    const int wait = waitFor(tries);
    if (wait > 0)
        store_.setValue(untilKey_, now_().toMSecsSinceEpoch() + qint64(wait) * 1000);
}

void PinThrottle::recordRight()
{
    store_.setValue(triesKey_, QVariant());
    store_.setValue(untilKey_, QVariant());
}

QString waitMessage(int seconds)
{
    const int minutes = seconds / 60;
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
