/*
 * Runs long database writes off the UI thread under a dialog that cannot be closed. showWorkDialog
 * builds the dialog. detail::runWrite gives its bar a 0 to 1000 range and counts the write as
 * running. It passes on only progress reports that move the bar forward. The job runs on a pool
 * thread over a connection of its own, or, when the database has no file name, queued on the UI
 * thread over the application's repository. In both cases the end step runs on the UI thread: it
 * uncounts the write, dismisses the dialog, runs the change callback after a success, then calls
 * finish or failed.
 */
#include "ui/backgroundwrite.h"

#include "core/db.h"
#include "core/longwrite.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace ui {

namespace {

// Raised when a write starts and lowered only in the end step on the UI thread, so writesRunning
// stays above zero until done has been reached.
std::atomic<int> running{0};

// The bar's resolution: a share of 0.4567 becomes 456, and 1.2 clamps to 1000.
constexpr int steps = 1000;

// Swallows the Escape that reaches the overlay it watches.
class KeepOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Overlay* showWorkDialog(QWidget* context, const QString& title)
{
    DialogParts parts = dialogParts(title);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("work_progress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    parts.body->addWidget(bar);
    auto* note = label(i18n::tr(QStringLiteral("Keep the app open until this finishes.")), "muted");
    note->setObjectName(QStringLiteral("work_note"));
    note->setWordWrap(true);
    parts.body->addWidget(note);
    auto* overlay = new Overlay(context, parts.content,
                                {.placement = Overlay::Placement::dialog, .maxWidth = 420, .tapOutsideCloses = false});
    overlay->setObjectName(QStringLiteral("work_dialog"));
    // Escape would close it while the work goes on, and the window beneath would take input again.
    overlay->installEventFilter(new KeepOpen(overlay));
    overlay->open();
    return overlay;
}

int writesRunning()
{
    return running.load();
}

void detail::runWrite(QWidget* context, AppState& state, const QString& title,
                      std::function<Finish(Repo&, const Progress&)> job, std::function<void(std::exception_ptr)> failed)
{
    QPointer<Overlay> overlay(showWorkDialog(context, title));
    QPointer<QProgressBar> bar(overlay->findChild<QProgressBar*>(QStringLiteral("work_progress")));
    bar->setRange(0, steps);
    bar->setValue(0);
    ++running;

    // Only a step forward is sent on; the worker may report far more often than the bar can move.
    auto reached = std::make_shared<std::atomic<int>>(0);
    const Progress progress = [bar, reached](double share) {
        const int value = std::clamp(int(share * steps), 0, steps);
        int seen = reached->load();
        // A failed exchange reloads seen. So a report of 0.3 after 0.5 returns here and posts
        // nothing, and of two threads racing, only the one that raises reached posts.
        do {
            if (value <= seen)
                return;
        } while (!reached->compare_exchange_weak(seen, value));
        QMetaObject::invokeMethod(
            qApp, [bar, value] { if (bar) bar->setValue(std::max(bar->value(), value)); }, Qt::QueuedConnection);
    };
    // The change callback runs before finish, so views have re-read by the time done follows up.
    // After a failure it is skipped.
    const auto end = [overlay, &state, failed](const Finish& finish, std::exception_ptr failure) {
        --running;
        if (overlay)
            overlay->dismiss();
        if (!failure && state.db().onChange)
            state.db().onChange();
        if (failure)
            failed(failure);
        else
            finish();
    };

    const QString path = state.db().fileName();
    if (path.isEmpty()) {
        QMetaObject::invokeMethod(
            qApp,
            [&state, job = std::move(job), progress, end] {
                Finish finish;
                std::exception_ptr failure;
                try {
                    finish = job(state.repo(), progress);
                } catch (...) {
                    failure = std::current_exception();
                }
                end(finish, failure);
            },
            Qt::QueuedConnection);
        return;
    }
    QThreadPool::globalInstance()->start([path, job = std::move(job), progress, end] {
        Finish finish;
        std::exception_ptr failure;
        try {
            // Taken before the worker's connection opens, so the application's saves made during
            // the job wait instead of failing.
            const db::LongWrite longWrite;
            const std::unique_ptr<Db> db = Db::open(path);
            Repo repo(*db);
            finish = job(repo, progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // The result travels back inside finish and is called only on the UI thread.
        QMetaObject::invokeMethod(
            qApp, [end, finish = std::move(finish), failure] { end(finish, failure); }, Qt::QueuedConnection);
    });
}

} // namespace ui
