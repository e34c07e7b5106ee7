#include "ui/watch.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/guard.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

// Holds back the refreshes of a screen that cannot be seen (covered by a pushed page, on another tab,
// in a hidden pane) and runs one when it is shown again.
class StaleWhileHidden : public QObject {
public:
    StaleWhileHidden(QWidget* screen, RefreshScheduler* scheduler) : QObject(scheduler), screen_(screen), scheduler_(scheduler)
    {
        screen->installEventFilter(this);
    }

    // Whether the refresh may run now; otherwise it is remembered for the next showing. A screen in a
    // window that was never shown (a widget on its own, in tests) is never held back.
    bool mayRun()
    {
        if (screen_->isVisible() || !screen_->window()->isVisible())
            return true;
        stale_ = true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == screen_ && event->type() == QEvent::Show && stale_) {
            stale_ = false;
            scheduler_->schedule();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* screen_;
    RefreshScheduler* scheduler_;
    bool stale_ = false;
};

} // namespace

RefreshScheduler* watchRev(QWidget* screen, AppState& state, std::function<void()> refresh)
{
    auto* scheduler = new RefreshScheduler({}, screen);
    auto* stale = new StaleWhileHidden(screen, scheduler);
    scheduler->setRefresh([screen, stale, refresh = std::move(refresh)] {
        if (stale->mayRun())
            guard(screen, i18n::tr(QStringLiteral("Something went wrong")), refresh);
    });
    scheduler->watch(&state.rev(), &RevNotifier::changed);
    return scheduler;
}

} // namespace ui
