#pragma once

#include <QObject>

#include <functional>

// Runs a refresh at most once per turn of the event loop, however many times it is asked for before
// then: three commits in one user action make one re-read. The refresh must not throw (screens wrap it
// in the ui layer's guard).
class RefreshScheduler : public QObject {
    Q_OBJECT
public:
    explicit RefreshScheduler(std::function<void()> refresh, QObject* parent = nullptr);
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    // Asks for a refresh on the next turn of the event loop; further requests until then are merged.
    void schedule();
    [[nodiscard]] bool isScheduled() const { return scheduled_; }

    // Schedules a refresh whenever sender emits signal (the revision counter, the current business).
    template <class Sender, class Signal>
    void watch(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &RefreshScheduler::schedule);
    }

private:
    void run_();

    std::function<void()> refresh_;
    bool scheduled_ = false;
};
