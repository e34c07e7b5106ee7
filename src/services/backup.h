#pragma once

#include "core/errors.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Db;

// Copies of the whole database: made on demand, once a day at start-up and before every restore, kept
// as ".ksx" files in the backups folder, and restored over the live data. Everything runs synchronously
// on the caller's thread; autoBackupFile and a restore on a connection of its own suit a worker thread.
namespace backup {

// A file that cannot be restored: not this application's database, damaged, or made by a newer version.
// The message says which, in words for the user.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// The texts of the refusals.
[[nodiscard]] QString notBackupText();
[[nodiscard]] QString damagedText();
[[nodiscard]] QString newerVersionText();
[[nodiscard]] QString liveDatabaseText();

// One file of the backups folder.
struct BackupFile {
    QString path;
    QString name;
    QDateTime modified;
    qint64 size = 0;
    bool automatic = false; // the name begins with "auto-"
};

// The 24 tables of the schema and the counter of the order of writing: what a restore replaces, in the
// order it replaces them. Only these names are ever used.
[[nodiscard]] const QStringList& restoredTables();

// The folder "backups" inside the application-support folder, created with its parents when missing;
// throws AppError when it cannot be created.
[[nodiscard]] QString backupDir(const QString& appSupport);

// Every file directly in the folder whose name ends with ".ksx", newest modification first.
[[nodiscard]] QList<BackupFile> listBackups(const QString& dir);

// The manual backup's file name for that moment: "Kestrune-backup-yyyy-MM-ddTHH-mm-ss.ksx".
[[nodiscard]] QString manualName(const QDateTime& now);

// Writes a manual backup into the folder and returns its path. The file is readable by its owner only.
// A database or file error is thrown.
QString backupNow(Db& db, const QString& dir, const QDateTime& now = QDateTime::currentDateTime());

// The daily automatic backup: writes "auto-<today>.ksx" unless it exists, then keeps the 7 newest
// automatic backups and deletes the others. Manual backups and safety copies are never touched.
void autoBackup(Db& db, const QString& dir, const QDate& today = QDate::currentDate());
// The same from the database file, on connections of its own and in steps (Db::backupFileTo), for a
// worker thread while the application goes on; keepGoing is told the share done and stops the copy by
// answering false.
void autoBackupFile(const QString& dbFile, const QString& dir, const QDate& today = QDate::currentDate(),
                    const std::function<bool(double)>& keepGoing = {});

// Whether the file begins with the SQLite header; false for a short or unreadable file, and for
// anything that is not a regular file (nothing but a regular file is ever opened).
[[nodiscard]] bool sqlite3Probe(const QString& path);

// Removes the private folders (".restore-" and six characters) that restores killed on the way left
// in the backups folder; the folder of a restore still running in another copy of the app stays.
// Every restore calls it before it begins.
void removeStaleRestores(const QString& dir);
// Removes everything work killed on the way left in the backups folder: the folders of restores (as
// removeStaleRestores), and the half-written copies of backups and safety copies with their journals
// (".<name>.<six characters>.partial", "-journal"); what another copy of the app is still writing stays.
// Start-up calls it.
void removeLeftovers(const QString& dir);

// What a restore did.
struct RestoreResult {
    QString safetyCopy;        // the backup of the data as it was before
    QStringList missingTables; // tables the file lacked, left empty
};

// Replaces every table's rows by those of the backup at path. The file, with the -wal log beside it when
// there is one, is copied into a private folder beside the backups and checked there on its own
// connection (quick_check, this application's schema version and its tables, and every row against
// the columns' types) before anything changes; a file that fails, the app's own database, and anything
// but a regular file are refused with FormatError or ValidationError and nothing is written. Then a safety copy of the current data goes into the folder, and the tables
// are replaced in one transaction: a failure leaves every table as it was and is thrown. On success the
// database's change callback runs once. The caller then has the current business computed again.
// progress, when set, is told the share done (0 to 1) as the checks, the safety copy and the tables
// go by. It may run on a worker thread's own connection to the file (the application's other
// connections then see the restored rows once they are committed, and their saves wait for it).
RestoreResult restoreBackup(Db& db, const QString& path, const QString& dir,
                            const std::function<void(double)>& progress = {});

} // namespace backup
