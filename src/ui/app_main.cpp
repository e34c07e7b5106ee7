#include "ui/app_main.h"

#include "core/db.h"
#include "core/i18n.h"
#include "core/longwrite.h"
#include "data/repo.h"
#include "platform/platform.h"
#include "services/files.h"
#include "state/appprefs.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "ui/controls/emptystate.h"
#include "ui/kestruneapp.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <atomic>
#include <thread>

namespace {

QString reasonOf(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const AppError*>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

// The start-up message for a database that cannot be written, naming what the user can mend; empty
// when the file, its folder and the disk all take writes. SQLite's own words for these ("attempt to
// write a readonly database", "disk I/O error") point nowhere.
QString storageProblem(const QString& path, StorageFault fault)
{
    const QString folder = QFileInfo(path).absolutePath();
    switch (fault) {
    case StorageFault::readOnlyFile:
        return QStringLiteral("The database file is read-only: %1\nAllow writing to it and start again.").arg(path);
    case StorageFault::readOnlyFolder:
        return QStringLiteral("The data folder is read-only: %1\nAllow writing to it and start again.").arg(folder);
    case StorageFault::diskFull:
        return QStringLiteral("The disk is full: there is no room to save in %1\nFree some space and start again.")
            .arg(folder);
    case StorageFault::none:
        break;
    }
    return {};
}

// Whether a failure is a write lock that another connection held past the busy timeout.
bool isBusy(const std::exception& e)
{
    const auto* dbError = dynamic_cast<const DbError*>(&e);
    return dbError && (dbError->code() & 0xff) == db::busyCode;
}

// A lock held that long at start-up is another copy of the app restoring or importing, not a save of
// this one: the database layer's words for it would tell of a save that failed.
QString dataBusyText()
{
    return i18n::tr(
        QStringLiteral("Another window is restoring or importing data. Start Kestrune again once it has finished."));
}

[[noreturn]] void throwDataBusy()
{
    throw DataBusyError(dataBusyText());
}

// Opens the database and proves that it takes a write, so that a read-only file, a read-only folder
// or a full disk stops start-up with its cause instead of failing the user's first save.
std::unique_ptr<Db> openWritable(const QString& requested)
{
    QString path = requested;
    std::unique_ptr<Db> db;
    try {
        if (path.isEmpty())
            path = Db::defaultPath();
        db = Db::open(path);
        db->checkWritable();
    } catch (const std::exception& e) {
        if (isBusy(e))
            throwDataBusy();
        if (!path.isEmpty())
            if (const QString problem = storageProblem(path, Db::storageFault(path)); !problem.isEmpty())
                throw StartupError(problem);
        throw StartupError(QStringLiteral("The database could not be opened: ") + reasonOf(e));
    }
    // A write can still succeed in room the file already has; the next one that needs more would not.
    if (const StorageFault fault = Db::storageFault(path); fault == StorageFault::diskFull)
        throw StartupError(storageProblem(path, fault));
    return db;
}

} // namespace

struct AppSession::Backup {
    std::function<void(const QString&, const std::function<bool(double)>&)> run;
    QString dbFile;
    bool started = false;
    std::atomic<bool> stop{false};
    std::thread worker;
    QPointer<QProgressBar> mark;
};

AppSession::~AppSession()
{
    if (backup_ && backup_->worker.joinable()) {
        // Closing mid-copy stops it between two steps; the unfinished copy is removed.
        backup_->stop = true;
        backup_->worker.join();
    }
    // The root view's own teardown still sends events (its children leaving) through the filter, when it is
    // no longer a KestruneApp to be compared with; the filter goes first.
    if (rootView_)
        rootView_->removeEventFilter(this);
    delete rootView_;
}

// How long a start whose window is never painted (started hidden) waits before backing up anyway.
constexpr int unpaintedBackupDelayMs = 3000;

bool AppSession::eventFilter(QObject* watched, QEvent* event)
{
    // Only a paint or a resize matters, and the type is looked at before the root view: a view that is
    // being destroyed elsewhere passes other events through here on its way out.
    if (event->type() != QEvent::Paint && event->type() != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    if (watched == rootView_ && backup_ && !backup_->started) {
        if (event->type() == QEvent::Paint) {
            // The copy starts once this first frame is out, never in front of it.
            QMetaObject::invokeMethod(this, &AppSession::startBackup_, Qt::QueuedConnection);
        }
    }
    if (watched == rootView_ && event->type() == QEvent::Resize && backup_ && backup_->mark)
        backup_->mark->setGeometry(0, rootView_->height() - backup_->mark->height(), rootView_->width(),
                                   backup_->mark->height());
    return QObject::eventFilter(watched, event);
}

void AppSession::startBackup_()
{
    if (!backup_ || backup_->started)
        return;
    backup_->started = true;
    if (rootView_) {
        // A quiet mark: a thin bar along the foot of the window, no text, gone when the copy ends.
        auto* mark = new QProgressBar(rootView_);
        mark->setObjectName(QStringLiteral("autoBackupProgress"));
        mark->setRange(0, 1000);
        mark->setTextVisible(false);
        mark->setFixedHeight(3);
        mark->setToolTip(i18n::tr(QStringLiteral("Saving the daily backup")));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setGeometry(0, rootView_->height() - 3, rootView_->width(), 3);
        mark->show();
        backup_->mark = mark;
    }
    Q_EMIT autoBackupStarted();
    Backup* b = backup_.get();
    b->worker = std::thread([this, b] {
        QString error;
        try {
            b->run(b->dbFile, [this, b](double done) {
                QMetaObject::invokeMethod(this, [this, done] { showBackupProgress_(done); }, Qt::QueuedConnection);
                return !b->stop.load();
            });
        } catch (const std::exception& e) {
            error = reasonOf(e);
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        if (b->stop)
            return; // the session is going; nobody is left to tell
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (backup_ && backup_->worker.joinable())
                    backup_->worker.join();
                if (backup_ && backup_->mark)
                    delete backup_->mark;
                // The backup is a safety net behind the user's back: a failure goes to the log only.
                if (!error.isEmpty())
                    qWarning().noquote() << "The daily backup failed:" << error;
                Q_EMIT autoBackupFinished(error);
            },
            Qt::QueuedConnection);
    });
}

void AppSession::showBackupProgress_(double done)
{
    if (backup_ && backup_->mark)
        backup_->mark->setValue(int(done * 1000));
}

std::unique_ptr<AppSession> startApp(platform::Services& services, RouteTable routes, StartOptions options)
{
    std::unique_ptr<AppSession> s(new AppSession);

    if (!services.prefs || !services.prefs->load())
        throw StartupError(QStringLiteral("The preferences could not be read."));

    s->db_ = openWritable(options.dbPath);

    try {
        s->repo_ = std::make_unique<Repo>(*s->db_);
    } catch (const std::exception& e) {
        // Readying the file writes its indexes when they are missing, which waits for the lock too.
        if (isBusy(e))
            throwDataBusy();
        throw;
    }
    s->businesses_ = options.businessSource ? options.businessSource(*s->repo_)
                                            : std::make_unique<RepoBusinessSource>(*s->repo_);
    s->state_ = std::make_unique<AppState>(*s->db_, *services.prefs, *s->businesses_, s->repo_.get());
    s->state_->watchDatabase();
    try {
        s->files_ = files::makeFiles(services);
    } catch (const std::exception& e) {
        throw StartupError(reasonOf(e));
    }

    QStringList businessIds;
    try {
        businessIds = s->businesses_->businessIds();
    } catch (const std::exception& e) {
        throw StartupError(QStringLiteral("The list of businesses could not be read: ") + reasonOf(e));
    }
    for (const QString& id : businessIds) {
        // A refused copy is kept by the run itself and shown on the home screen. What still reaches here
        // is a database that fails the run as a whole: that must not keep the other businesses, or the
        // app, from starting, and the documents made before it stay with their own transactions.
        try {
            s->businesses_->runRecurring(id);
        } catch (...) {
        }
    }

    if (options.tidyBackups) {
        try {
            options.tidyBackups();
        } catch (...) {
        }
    }
    const bool backUp = s->state_->prefs().value().autoBackup && options.autoBackup;
    if (backUp) {
        s->backup_ = std::make_unique<AppSession::Backup>();
        s->backup_->run = std::move(options.autoBackup);
        s->backup_->dbFile = s->db_->fileName();
    }

    i18n::setCurrentLang(s->state_->prefs().value().lang);
    s->router_ = std::make_unique<Router>(*s->state_, services, *s->files_, std::move(routes));
    s->rootView_ = new KestruneApp(*s->state_, *s->router_);
    if (options.viewSize.isValid())
        s->rootView_->resize(options.viewSize);
    if (backUp) {
        s->rootView_->installEventFilter(s.get());
        QTimer::singleShot(unpaintedBackupDelayMs, s.get(), &AppSession::startBackup_);
    }
    try {
        s->router_->go(QStringLiteral("/"));
    } catch (const std::exception& e) {
        throw StartupError(QStringLiteral("The first screen could not be shown: ") + reasonOf(e));
    }
    return s;
}

DataWaitView::DataWaitView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataWaitView"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new EmptyState(
        Icon::history, i18n::tr(QStringLiteral("Another window is restoring or importing data")),
        {.message = i18n::tr(QStringLiteral("Kestrune will open when it has finished."))}));
    // Moving, so that the wait does not look like a window that hangs.
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("dataWaitProgress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(200, 4);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// How often a waiting start-up looks whether the other copy has let go of the data.
constexpr int dataPollMs = 200;

// How long the first look gives a held lock to be let go before the wait is shown: another copy's save
// holds it for milliseconds, a restore or an import for as long as it runs.
constexpr auto saveGrace = std::chrono::milliseconds(250);
constexpr auto saveGraceStep = std::chrono::milliseconds(10);

AppStarter::AppStarter(platform::Services& services, RouteTable routes, StartOptions options, QObject* parent)
    : QObject(parent), services_(services), routes_(std::move(routes)), options_(std::move(options))
{
    poll_.setInterval(dataPollMs);
    connect(&poll_, &QTimer::timeout, this, &AppStarter::tryStart_);
}

AppStarter::~AppStarter()
{
    if (waitView_ && !waitView_->parent())
        delete waitView_;
}

void AppStarter::start()
{
    tryStart_();
}

void AppStarter::tryStart_()
{
    // Opening would sit out a save's whole wait for a held lock with no window shown, inviting a second
    // click and one more copy; looking first shows the wait at once.
    if (dataHeld_()) {
        wait_(dataBusyText());
        return;
    }
    try {
        session_ = startApp(services_, routes_, options_);
    } catch (const DataBusyError& e) {
        // The lock was taken after the look: this try has waited for it as a save does.
        wait_(e.message());
        return;
    } catch (const std::exception& e) {
        poll_.stop();
        Q_EMIT failed(reasonOf(e));
        return;
    }
    poll_.stop();
    Q_EMIT started();
}

bool AppStarter::dataHeld_()
{
    if (dbPath_.isEmpty()) {
        try {
            dbPath_ = options_.dbPath.isEmpty() ? Db::defaultPath() : options_.dbPath;
        } catch (const std::exception&) {
            return false; // opening names the folder that cannot be made
        }
    }
    // No file yet is free: the look creates none, so a first start still makes the schema.
    if (!db::writeLockHeld(dbPath_))
        return false;
    if (waitView_)
        return true;
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < saveGrace.count()) {
        std::this_thread::sleep_for(saveGraceStep);
        if (!db::writeLockHeld(dbPath_))
            return false;
    }
    return true;
}

void AppStarter::wait_(const QString& reason)
{
    if (!waitView_) {
        // The wait speaks the owner's language and wears their theme, before any screen exists. A store
        // that does not load leaves the defaults here; start-up says so once the data is free.
        if (services_.prefs && services_.prefs->load()) {
            const AppPrefs prefs = AppPrefs::read(*services_.prefs);
            i18n::setCurrentLang(prefs.lang);
            theme::applyMode(static_cast<theme::Mode>(prefs.themeMode), prefs.textScale);
        }
        waited_.start();
        waitView_ = new DataWaitView;
        poll_.start();
        Q_EMIT waiting(waitView_);
        return;
    }
    if (waited_.elapsed() >= options_.dataWaitLimit.count()) {
        poll_.stop();
        Q_EMIT failed(reason);
    }
}

void showStartupFailure(const QString& reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestrune by Ombrevale"),
                    i18n::tr(QStringLiteral("Kestrune could not start.")) + QStringLiteral("\n\n") + reason,
                    QMessageBox::Ok);
    box.exec();
}
