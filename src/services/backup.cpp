#include "services/backup.h"

#include "core/db.h"
#include "core/longwrite.h"
#include "core/schema.h"
#include "services/regular_file.h"
#include "services/restore_check.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

namespace backup {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QString extension = QStringLiteral(".ksx");
const QString autoPrefix = QStringLiteral("auto-");
const QString lockName = QStringLiteral("restore.lock");

// The private folders of restores: ".restore-" and the six characters QTemporaryDir puts in.
bool isRestoreFolderName(const QString& name)
{
    static const QString prefix = QStringLiteral(".restore-");
    return name.size() == prefix.size() + 6 && name.startsWith(prefix);
}

// Checks a private copy of a backup on its own read-only connection before anything is replaced.
void checkBackup(const QString& path)
{
    try {
        Db::foldWal(path);
        const auto file = Db::openUntrusted(path);
        const Rows check = file->query(QStringLiteral("PRAGMA quick_check"));
        if (check.size() != 1 || check.front().columns().front().second.toString() != u"ok")
            throw FormatError(damagedText());
        const qint64 version = file->scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        if (version < 1)
            throw FormatError(notBackupText());
        if (version > schema::version)
            throw FormatError(newerVersionText());
        QStringList tables;
        for (const Row& row : file->query(QStringLiteral("SELECT name, type FROM sqlite_master")))
            if (restoredTables().contains(row.value(u"name").toString())) {
                // A view or index under one of the table names is not this application's schema.
                if (row.value(u"type").toString() != u"table")
                    throw FormatError(notBackupText());
                tables.append(row.value(u"name").toString());
            }
        if (!tables.contains(u"businesses"))
            throw FormatError(notBackupText());
        for (const QString& table : tables)
            if (file->query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = 'id'"), {table}).isEmpty())
                throw FormatError(notBackupText());
        checkRows(*file, tables);
    } catch (const FormatError&) {
        throw;
    } catch (const DbError& e) {
        // SQLite's own refusal of a file that is no database, or a damaged one.
        throw FormatError(e.code() == 26 ? notBackupText() : damagedText());
    }
}

} // namespace

QString notBackupText()
{
    return QStringLiteral("This is not a Kestrune backup file.");
}

QString damagedText()
{
    return QStringLiteral("This backup file is damaged and cannot be restored.");
}

QString newerVersionText()
{
    return QStringLiteral("This backup was made by a newer version of Kestrune. Update the app, then restore it.");
}

const QStringList& restoredTables()
{
    static const QStringList tables = {
        QStringLiteral("businesses"),  QStringLiteral("parties"),         QStringLiteral("items"),
        QStringLiteral("item_categories"), QStringLiteral("units"),       QStringLiteral("godowns"),
        QStringLiteral("batches"),     QStringLiteral("serials"),         QStringLiteral("stock_moves"),
        QStringLiteral("documents"),   QStringLiteral("document_lines"),  QStringLiteral("payments"),
        QStringLiteral("payment_allocations"), QStringLiteral("accounts"), QStringLiteral("account_txns"),
        QStringLiteral("expenses"),    QStringLiteral("expense_categories"), QStringLiteral("cheques"),
        QStringLiteral("loyalty_txns"), QStringLiteral("recurring"),      QStringLiteral("held_bills"),
        QStringLiteral("day_closes"),  QStringLiteral("audit_log"),       QStringLiteral("reminders"),
        // The counter of the order of writing, which the places of documents and moves came from.
        QStringLiteral("entry_counter"),
    };
    return tables;
}

QString backupDir(const QString& appSupport)
{
    const QString dir = QDir(appSupport).filePath(QStringLiteral("backups"));
    if (appSupport.isEmpty() || !QDir().mkpath(dir))
        throw AppError(QStringLiteral("Could not create the backups folder %1").arg(dir));
    return dir;
}

QList<BackupFile> listBackups(const QString& dir)
{
    QList<BackupFile> out;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (!info.fileName().endsWith(extension, Qt::CaseSensitive))
            continue;
        out.append({info.absoluteFilePath(), info.fileName(), info.lastModified(), info.size(),
                    info.fileName().startsWith(autoPrefix)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BackupFile& a, const BackupFile& b) { return a.modified > b.modified; });
    return out;
}

QString manualName(const QDateTime& now)
{
    QString stamp = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("Kestrune-backup-") + stamp + extension;
}

QString backupNow(Db& db, const QString& dir, const QDateTime& now)
{
    const QString path = QDir(dir).filePath(manualName(now));
    db.backupTo(path);
    QFile::setPermissions(path, ownerOnly);
    return path;
}

namespace {

// The daily backup around the writer of the copy: "auto-<today>.ksx" unless it exists, then the 7 newest
// automatic backups kept.
void dailyBackup(const QString& dir, const QDate& today, const std::function<void(const QString&)>& write)
{
    const QString target = QDir(dir).filePath(autoPrefix + today.toString(QStringLiteral("yyyy-MM-dd")) + extension);
    if (!QFileInfo::exists(target)) {
        write(target);
        QFile::setPermissions(target, ownerOnly);
    }
    // Every "auto-" file counts, whatever its ending; a copy still being written never does.
    for (const QString& old : db::backupsToPrune(dir, autoPrefix, 7))
        QFile::remove(old);
}

} // namespace

void autoBackup(Db& db, const QString& dir, const QDate& today)
{
    dailyBackup(dir, today, [&db](const QString& target) { db.backupTo(target); });
}

void autoBackupFile(const QString& dbFile, const QString& dir, const QDate& today,
                    const std::function<bool(double)>& keepGoing)
{
    dailyBackup(dir, today,
                [&](const QString& target) { Db::backupFileTo(dbFile, target, keepGoing); });
}

bool sqlite3Probe(const QString& path)
{
    try {
        return files::readRegularFile(path, 15).startsWith(QByteArrayLiteral("SQLite format 3"));
    } catch (const AppError&) {
        return false;
    }
}

QString liveDatabaseText()
{
    return QStringLiteral("This is the database the app is using. Choose a backup file instead.");
}

void removeStaleRestores(const QString& dir)
{
    QDirIterator it(dir, {QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString folder = it.next();
        if (!isRestoreFolderName(QFileInfo(folder).fileName()) || QFileInfo(folder).isSymLink())
            continue;
        // A restore running in another copy of the app holds the lock in its folder; one that was
        // killed left a lock of a process that is gone, or none at all.
        QLockFile lock(QDir(folder).filePath(lockName));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
        } else {
            // A restore killed while it was writing its lock leaves the file without the process it
            // names; QLockFile never takes such a lock as stale when stale times are switched off.
            qint64 pid = 0;
            QString host;
            QString app;
            if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &app))
                continue;
        }
        QDir(folder).removeRecursively();
    }
}

void removeLeftovers(const QString& dir)
{
    removeStaleRestores(dir);
    db::removeStaleCopies(dir);
}

RestoreResult restoreBackup(Db& db, const QString& path, const QString& dir, const std::function<void(double)>& progress)
{
    // Shares of the whole: the private copy and its checks, the safety copy, then the tables.
    constexpr double checked = 0.3;
    constexpr double safe = 0.45;
    const auto report = [&progress](double share) {
        if (progress)
            progress(share);
    };
    // Its rows would be replaced by themselves, and its log of recent saves cannot be copied whole.
    if (db.isOwnFile(path))
        throw FormatError(liveDatabaseText());
    if (!sqlite3Probe(path)) {
        (void)files::openRegularFile(path); // names a pipe or folder for what it is
        throw FormatError(notBackupText());
    }

    // The checks and the copy read one private copy, so the file cannot change between them. A
    // restore killed on the way leaves its folder behind: the next one clears it away.
    removeStaleRestores(dir);
    QTemporaryDir work(QDir(dir).filePath(QStringLiteral(".restore-XXXXXX")));
    if (!work.isValid())
        throw AppError(QStringLiteral("Could not create a folder for the restore: %1").arg(work.errorString()));
    QLockFile lock(work.filePath(lockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        throw AppError(QStringLiteral("Could not create a folder for the restore: %1").arg(work.path()));
    const QString copy = work.filePath(QStringLiteral("restore") + extension);
    files::copyRegularFile(path, copy);
    // A copy of a database in use keeps its latest saves in the log beside it, which comes along.
    if (QFileInfo(path + QStringLiteral("-wal")).isFile())
        files::copyRegularFile(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    report(0.05);
    checkBackup(copy);
    report(checked);

    RestoreResult result;
    // The safety copy is made under the restore's write lock, so that a save another window commits
    // meanwhile is either in it or waits and goes in after the restore; never lost between the two.
    result.safetyCopy = QDir(dir).filePath(manualName(QDateTime::currentDateTime()));
    const qsizetype tables = restoredTables().size();
    {
        const auto ownerOnlyCopy = qScopeGuard([&] {
            if (QFileInfo::exists(result.safetyCopy))
                QFile::setPermissions(result.safetyCopy, ownerOnly);
        });
        // The first count comes once the safety copy is made, the last before the totals are refilled.
        const db::TableProgress tableProgress([&](int done) {
            // The running totals are refilled after the last table: that stretch is the last tenth.
            report(safe + (0.9 - safe) * double(done) / double(tables));
        });
        result.missingTables = db.replaceTablesFrom(copy, restoredTables(), result.safetyCopy);
    }
    report(1.0);
    if (db.onChange)
        db.onChange();
    return result;
}

} // namespace backup
