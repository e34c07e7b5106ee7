#pragma once

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class AppState;
class Repo;

// Runs the reads that may take longer than a frame (a count over every document, a report, the
// dashboard's figures) on a thread of its own, over a read-only connection to the same file, so the
// window keeps painting and typing never waits on them.
//
// One job runs at a time. Submitting a job supersedes the one pending or in flight: the running
// statement is interrupted and its result dropped, so a burst of keystrokes costs one finished read.
// done or failed is then called on the thread that owns the reader, after run returns, and never once
// the reader is gone (screens own theirs, so a closed screen gets no late answer). A job must only
// read, through the Repo it is handed (or that Repo's db()), and must not touch widgets.
//
// A database without a file (in memory) cannot be opened twice: jobs then run on the application's
// own repository, still answering after run returns.
class BackgroundReader : public QObject {
    Q_OBJECT
public:
    explicit BackgroundReader(AppState& state, QObject* parent = nullptr);
    ~BackgroundReader() override;
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    template <class T>
    void run(std::function<T(Repo&)> job, std::function<void(T)> done,
             std::function<void(const QString&)> failed = {})
    {
        submit_(
            [job = std::move(job)](Repo& repo) -> Deliver {
                auto result = std::make_shared<T>(job(repo));
                return [result](std::any& done) {
                    if (auto* f = std::any_cast<std::function<void(T)>>(&done); f && *f)
                        (*f)(std::move(*result));
                };
            },
            std::any(std::move(done)), std::move(failed));
    }

    // Drops the pending job and interrupts the running one; neither answers.
    void cancel();
    // Inside a job: whether it was superseded or cancelled (or its reader is going), so that a job of
    // many steps stops between them, not only at its next statement. False outside a job.
    [[nodiscard]] static bool stopAsked();
    // Whether a job waits or runs whose answer has not been delivered yet.
    [[nodiscard]] bool busy() const { return busy_; }

    // Jobs started by every reader of the process so far: tests show with it that nothing was read.
    [[nodiscard]] static int jobsStarted();

private:
    using Deliver = std::function<void(std::any& done)>;
    using Job = std::function<Deliver(Repo&)>;
    void submit_(Job job, std::any done, std::function<void(const QString&)> failed);
    void answer_(quint64 generation, const Deliver& deliver, const QString& error);
    void runHere_(quint64 generation, const Job& job);

    struct Worker;
    AppState& state_;
    std::unique_ptr<Worker> worker_; // null for a database without a file
    std::any done_;
    std::function<void(const QString&)> failed_;
    quint64 generation_ = 0;
    bool busy_ = false;
};
