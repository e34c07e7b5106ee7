#include "ui/app_main.h"

#include "core/db.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "platform/platform.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "ui/kestruneapp.h"
#include "ui/router.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>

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

AppSession::~AppSession()
{
    delete rootView_;
}

std::unique_ptr<AppSession> startApp(platform::Services& services, RouteTable routes, StartOptions options)
{
    std::unique_ptr<AppSession> s(new AppSession);

    if (!services.prefs || !services.prefs->load())
        throw StartupError(QStringLiteral("The preferences could not be read."));

    s->db_ = openWritable(options.dbPath);

    s->repo_ = std::make_unique<Repo>(*s->db_);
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
        // A broken schedule in one business must not keep the others, or the app, from starting; the
        // documents it did create stay with their own transactions.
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
    if (s->state_->prefs().value().autoBackup && options.autoBackup) {
        Db* db = s->db_.get();
        QMetaObject::invokeMethod(
            s.get(),
            [db, backup = std::move(options.autoBackup)] {
                // The backup is a safety net behind the user's back: its failure never reaches them.
                try {
                    backup(*db);
                } catch (...) {
                }
            },
            Qt::QueuedConnection);
    }

    i18n::setCurrentLang(s->state_->prefs().value().lang);
    s->router_ = std::make_unique<Router>(*s->state_, services, *s->files_, std::move(routes));
    s->rootView_ = new KestruneApp(*s->state_, *s->router_);
    try {
        s->router_->go(QStringLiteral("/"));
    } catch (const std::exception& e) {
        throw StartupError(QStringLiteral("The first screen could not be shown: ") + reasonOf(e));
    }
    return s;
}

void showStartupFailure(const QString& reason)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestrune by Ombrevale"),
                    QStringLiteral("Kestrune could not start.\n\n") + reason, QMessageBox::Ok);
    box.exec();
}
