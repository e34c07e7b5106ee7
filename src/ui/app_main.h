#pragma once

#include "core/errors.h"
#include "ui/kestruneapp.h"
#include "ui/route.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class AppState;
class BusinessSource;
class Db;
class Repo;
class Router;

namespace files {
class Files;
}

namespace platform {
struct Services;
}

// Start-up ended before any screen: the preferences or the database could not be opened, or the list
// of businesses could not be read. The message names the reason.
class StartupError : public AppError {
public:
    using AppError::AppError;
};

// Start-up found the data held by another copy of the app (restoring a backup or importing) for
// longer than a save waits. Nothing was written; AppStarter waits for it, startApp alone ends with it.
class DataBusyError : public StartupError {
public:
    using StartupError::StartupError;
};

// What start-up can be given besides the host's services.
struct StartOptions {
    // The database file; empty means Db::defaultPath().
    QString dbPath;
    // The businesses, their records and their recurring run; by default the repository's.
    std::function<std::unique_ptr<BusinessSource>(Repo&)> businessSource;
    // The daily automatic backup of the database file at dbFile. Run on a worker thread once the root
    // view has painted its first frame, only while the preference auto_backup is on; it uses no object
    // of the session, tells keepGoing the share done and stops when it answers false (the session is
    // closing). What it throws is logged and handed to AppSession::autoBackupFinished, never shown.
    std::function<void(const QString& dbFile, const std::function<bool(double)>& keepGoing)> autoBackup;
    // Clears away what backups and restores killed on the way left in the backups folder. Called at
    // every start-up, whatever auto_backup says; whatever it throws is dropped.
    std::function<void()> tidyBackups;
    // The size the host will give the root view. When valid the view takes it before the first screen
    // is built, so that the screen and the navigation are laid out once, for that width.
    QSize viewSize;
    // How long AppStarter waits for another copy's restore or import before it gives up.
    std::chrono::milliseconds dataWaitLimit = std::chrono::minutes(1);
};

// One run of the application: the open database, the state container, the router and the root view,
// alive until the process ends. The root view is deleted first, before what its screens refer to.
class AppSession : public QObject {
    Q_OBJECT
public:
    ~AppSession() override;

    [[nodiscard]] Db& db() const { return *db_; }
    [[nodiscard]] Repo& repo() const { return *repo_; }
    [[nodiscard]] AppState& state() const { return *state_; }
    // The one file service of the run, handed to every screen.
    [[nodiscard]] files::Files& files() const { return *files_; }
    [[nodiscard]] Router& router() const { return *router_; }
    // The root view, for the host to place in its window (which then owns it).
    [[nodiscard]] KestruneApp* rootView() const { return rootView_; }

Q_SIGNALS:
    // The daily automatic backup began after the first frame, and ended: error is empty when it
    // succeeded and holds the reason when it failed.
    void autoBackupStarted();
    void autoBackupFinished(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend std::unique_ptr<AppSession> startApp(platform::Services&, RouteTable, StartOptions);
    AppSession() = default;

    std::unique_ptr<Db> db_;
    std::unique_ptr<Repo> repo_;
    std::unique_ptr<BusinessSource> businesses_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<files::Files> files_;
    std::unique_ptr<Router> router_;
    QPointer<KestruneApp> rootView_;

    // The daily backup, waiting for the first frame and then running on its own thread.
    struct Backup;
    std::unique_ptr<Backup> backup_;
    void startBackup_();
    void showBackupProgress_(double done);
};

// Starts the application inside the running QApplication: loads the preferences, opens the database,
// creates the state container and connects the database's changes to the revision counter, builds the
// file service on the host's services, runs each
// business's recurring documents (a failing business is skipped), arranges the automatic backup to run
// off the UI thread after the first frame, and builds the root view at "/" (which the redirects may turn into "/lock" or "/onboarding").
// Throws StartupError naming the step that failed; DataBusyError when another copy of the app holds the
// data (restoring or importing) past the wait of a save.
[[nodiscard]] std::unique_ptr<AppSession> startApp(platform::Services& services, RouteTable routes,
                                                   StartOptions options = {});

// What the window shows while start-up waits for another copy of the app to finish restoring or
// importing: what it waits for, and that the app opens by itself.
class DataWaitView : public QWidget {
    Q_OBJECT
public:
    explicit DataWaitView(QWidget* parent = nullptr);
};

// Runs startApp for the host without freezing the window behind another copy of the app. When that
// copy holds the data (restoring a backup, importing), start-up shows a DataWaitView at once, checks
// the data a few times a second from the event loop, and starts once it is free; when it is still held
// after StartOptions::dataWaitLimit, start-up fails saying so. Any other failure of startApp ends
// start-up as it comes.
class AppStarter : public QObject {
    Q_OBJECT
public:
    AppStarter(platform::Services& services, RouteTable routes, StartOptions options, QObject* parent = nullptr);
    ~AppStarter() override;

    // The first try, at once. It looks at the data's write lock before opening anything: held longer
    // than a save holds it, the wait is shown without waiting for the lock as a save would; free (or no
    // database yet), startApp runs. The outcome comes through the signals, from within start() or later
    // from the event loop.
    void start();
    // The session that started() announced; null before, and once taken.
    [[nodiscard]] std::unique_ptr<AppSession> takeSession() { return std::move(session_); }

Q_SIGNALS:
    // Start-up waits: the host shows view until started() or failed(). The view is deleted with the
    // starter unless the host has given it a parent.
    void waiting(QWidget* view);
    void started();
    void failed(const QString& reason);

private:
    void tryStart_();
    // Whether another connection holds the data's write lock, looked at without waiting for it. Before
    // the wait is shown, a lock let go within a save's length counts as free.
    [[nodiscard]] bool dataHeld_();
    // Shows the wait the first time; later gives up with reason once the limit has passed.
    void wait_(const QString& reason);

    platform::Services& services_;
    RouteTable routes_;
    StartOptions options_;
    std::unique_ptr<AppSession> session_;
    QString dbPath_;
    QTimer poll_;
    QElapsedTimer waited_;
    QPointer<QWidget> waitView_;
};

// Tells the user that start-up failed and why, in a message box; for the host, before the event loop.
void showStartupFailure(const QString& reason);
