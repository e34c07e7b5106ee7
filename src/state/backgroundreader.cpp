#include "state/backgroundreader.h"

#include "core/db.h"
#include "core/errors.h"
#include "data/repo.h"
#include "state/appstate.h"

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> started{0};
// The stop flag of the job running on this thread; none outside a job.
thread_local const std::atomic<bool>* runningStop = nullptr;

// Runs a job, turning what it throws into the message the caller is shown. An interrupted statement
// belongs to a superseded or cancelled job, whose answer is dropped anyway.
struct Outcome {
    std::function<void(std::any&)> deliver;
    QString error;
};

template <class Job>
Outcome attempt(const Job& job)
{
    Outcome out;
    try {
        ++started;
        out.deliver = job();
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}
} // namespace

// The thread and its connection. The connection opens on the thread at the first job and lives until
// the reader goes; the mutex guards the pending job and the running flag.
struct BackgroundReader::Worker {
    Worker(BackgroundReader& owner, QString path) : owner(owner), path(std::move(path)), thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
            pending = nullptr;
            abandon = true;
        }
        wake.notify_one();
        thread.join();
    }

    void post(quint64 generation, Job job)
    {
        {
            std::lock_guard lock(mutex);
            pending = std::move(job);
            pendingGeneration = generation;
            if (running)
                abandon = true;
        }
        wake.notify_one();
    }

    void cancel()
    {
        std::lock_guard lock(mutex);
        pending = nullptr;
        if (running)
            abandon = true;
    }

    void loop()
    {
        for (;;) {
            Job job;
            quint64 generation = 0;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stop || pending; });
                if (stop)
                    break;
                job = std::move(pending);
                pending = nullptr;
                generation = pendingGeneration;
                running = true;
                abandon = false;
            }
            Outcome out = attempt([&]() -> Deliver {
                if (!repo) {
                    auto opened = Db::openReader(path);
                    opened->stopWhile(&abandon);
                    std::lock_guard lock(mutex);
                    db = std::move(opened);
                    repo = std::make_unique<Repo>(*db);
                }
                runningStop = &abandon;
                const auto done = qScopeGuard([] { runningStop = nullptr; });
                return job(*repo);
            });
            {
                std::lock_guard lock(mutex);
                running = false;
            }
            // Answers go through the owner's event queue; the owner joins this thread before it is
            // destroyed, and Qt drops what is still queued for a destroyed object.
            QMetaObject::invokeMethod(
                &owner,
                [o = &owner, generation, out = std::move(out)] { o->answer_(generation, out.deliver, out.error); },
                Qt::QueuedConnection);
        }
        repo.reset();
        db.reset();
    }

    BackgroundReader& owner;
    const QString path;
    std::mutex mutex;
    std::condition_variable wake;
    Job pending;
    quint64 pendingGeneration = 0;
    bool running = false;
    bool stop = false;
    // Set when the running job is superseded, cancelled or the reader goes: its statements stop at
    // once, even one that had not started yet when the stop was asked for (an interrupt then is lost,
    // and a job just opening its connection would have run to its end).
    std::atomic<bool> abandon{false};
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    std::thread thread; // last: starts once everything above exists
};

BackgroundReader::BackgroundReader(AppState& state, QObject* parent) : QObject(parent), state_(state)
{
    const QString path = state.db().fileName();
    if (!path.isEmpty())
        worker_ = std::make_unique<Worker>(*this, path);
}

BackgroundReader::~BackgroundReader() = default;

int BackgroundReader::jobsStarted()
{
    return started.load();
}

void BackgroundReader::submit_(Job job, std::any done, std::function<void(const QString&)> failed)
{
    const quint64 generation = ++generation_;
    done_ = std::move(done);
    failed_ = std::move(failed);
    busy_ = true;
    if (worker_) {
        worker_->post(generation, std::move(job));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, generation, job = std::move(job)] { runHere_(generation, job); }, Qt::QueuedConnection);
}

void BackgroundReader::runHere_(quint64 generation, const Job& job)
{
    if (generation != generation_)
        return; // superseded before it ran: only the newest job of a burst runs
    Outcome out = attempt([&] { return job(state_.repo()); });
    answer_(generation, out.deliver, out.error);
}

bool BackgroundReader::stopAsked()
{
    return runningStop && runningStop->load();
}

void BackgroundReader::cancel()
{
    ++generation_;
    busy_ = false;
    done_.reset();
    failed_ = nullptr;
    if (worker_)
        worker_->cancel();
}

void BackgroundReader::answer_(quint64 generation, const Deliver& deliver, const QString& error)
{
    if (generation != generation_)
        return;
    busy_ = false;
    // The callbacks may submit the next job, which replaces the members: call them from locals.
    std::any done = std::move(done_);
    auto failed = std::move(failed_);
    done_.reset();
    failed_ = nullptr;
    if (!error.isEmpty()) {
        if (failed)
            failed(error);
        return;
    }
    if (deliver)
        deliver(done);
}
