#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class AppState;
class QWidget;
class Repo;

namespace ui {

class Overlay;

// The dialog long work runs under: the title, a progress bar ("work_progress", busy until it is given a
// range) and a line asking to wait. Neither Escape nor a tap outside closes it: whoever started the
// work dismisses it when the work ends.
Overlay* showWorkDialog(QWidget* context, const QString& title);

// How far a long write has come, as a share from 0 to 1; may be called from any thread, as often as
// the work likes (the dialog moves only when the figure does).
using Progress = std::function<void(double share)>;

namespace detail {
using Finish = std::function<void()>;
void runWrite(QWidget* context, AppState& state, const QString& title,
              std::function<Finish(Repo&, const Progress&)> job, std::function<void(std::exception_ptr)> failed);
} // namespace detail

// Runs a long write (a restore, an import) on a worker thread over a connection of its own to the
// database file, while a dialog above the window shows the title and a progress bar: the window keeps
// painting. The dialog cannot be closed; the work runs to its end. The job gets a repository of the
// worker's own: it must not touch widgets or the application's Db. While it runs, the application's
// own saves wait for it (db::LongWrite) rather than fail. Then, on the UI thread, the dialog closes,
// after a success the database's change callback runs once (every view re-reads), and done gets the
// result, or T's default and the failure. done runs even when context is gone, since what the write
// changed may need following up: it checks the widgets it touches. A database in memory cannot be
// opened twice: the job then runs on the application's repository, once the dialog shows.
template <class T>
void runWrite(QWidget* context, AppState& state, const QString& title, std::function<T(Repo&, const Progress&)> job,
              std::function<void(T result, std::exception_ptr failure)> done)
{
    auto answer = std::make_shared<std::function<void(T, std::exception_ptr)>>(std::move(done));
    detail::runWrite(
        context, state, title,
        [job = std::move(job), answer](Repo& repo, const Progress& progress) -> detail::Finish {
            auto result = std::make_shared<T>(job(repo, progress));
            return [result, answer] { (*answer)(std::move(*result), nullptr); };
        },
        [answer](std::exception_ptr failure) { (*answer)(T{}, failure); });
}

// How many of these writes are running now (tests wait for them to end).
[[nodiscard]] int writesRunning();

} // namespace ui
