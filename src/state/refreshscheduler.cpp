/*
 * Merges refresh requests into one queued call, with scheduled_ as its only state.
 */
#include "state/refreshscheduler.h"

RefreshScheduler::RefreshScheduler(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh))
{
}

void RefreshScheduler::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &RefreshScheduler::run_, Qt::QueuedConnection);
}

void RefreshScheduler::run_()
{
    // Cleared before the refresh runs, so a request made during it schedules another turn.
    scheduled_ = false;
    if (refresh_)
        refresh_();
}
