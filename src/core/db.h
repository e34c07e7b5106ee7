#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;

// One row of a result, or the column values of an insert or update: column names to values, in the
// order of the result's columns (or of the caller's keys). Looking up a name that is absent gives a
// null QVariant.
class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<QString, QVariant>> init);

    [[nodiscard]] bool contains(QStringView key) const;
    [[nodiscard]] QVariant value(QStringView key, const QVariant& fallback = {}) const;
    [[nodiscard]] QVariant operator[](QStringView key) const { return value(key); }
    // Sets a column; a new name goes to the end, an existing one keeps its place.
    void set(const QString& key, const QVariant& value);
    void remove(QStringView key);
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] int size() const { return int(cols_.size()); }
    [[nodiscard]] bool isEmpty() const { return cols_.empty(); }
    [[nodiscard]] const std::vector<std::pair<QString, QVariant>>& columns() const { return cols_; }

    friend bool operator==(const Row& a, const Row& b) { return a.cols_ == b.cols_; }

private:
    friend class Db; // builds result rows in place, without a look-up per column
    // Where each column name of a statement's result sits, shared by every row the statement gives,
    // so that reading a column by name costs one hash look-up instead of a search.
    struct Index;
    std::vector<std::pair<QString, QVariant>> cols_;
    std::shared_ptr<const Index> index_; // null once a column is added or removed
};

using Rows = QList<Row>;

struct sqlite3_stmt;

// The current row of a statement read column by column as the caller's C++ types, without a QVariant
// per cell: for reads of many rows whose columns the statement names in a known order. Columns are
// numbered from 0 in the order of the SELECT list. Valid only inside the callback of Db::eachTyped,
// which refills it for every row. A null reads as 0, or as a null QString.
class TypedRow {
public:
    [[nodiscard]] int size() const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    // The text, or nothing for a null.
    [[nodiscard]] std::optional<QString> optText(int column) const;
    // The stored UTF-8 bytes, valid until the next column is read: for comparing codes without
    // decoding them.
    [[nodiscard]] QByteArrayView utf8(int column) const;
    // The day of a stored "yyyy-MM-dd" text (a date-time text gives its date); an invalid QDate for a
    // null or any other text.
    [[nodiscard]] QDate day(int column) const;

private:
    friend class Db;
    explicit TypedRow(sqlite3_stmt* st) : st_(st) {}
    sqlite3_stmt* st_;
};

// What keeps a database file from taking writes, in terms its owner can act on.
enum class StorageFault { none, readOnlyFile, readOnlyFolder, diskFull };

// The one gateway to the application's SQLite database. Every value travels as a bound parameter;
// table and column names in the statements it builds must be identifiers of the schema.
// Every SQLite failure is thrown as DbError carrying SQLite's message and extended result code.
// Writes outside a transaction call onChange after they run; inside Db::tx the one call comes when
// the outermost transaction commits.
// Values: a null variant and a null QString, QByteArray or date are stored as NULL; booleans as 1 or
// 0; insert and update also turn date-times into ISO text and dates into "yyyy-MM-dd". Any other kind
// (maps, lists, or a date given to query, exec and the like) fails with DbError SQLITE_MISMATCH before
// the statement runs. Results hold null, qint64, double, QString or QByteArray.
// insert, update and hardDelete accept only table and column names of the schema, and fail with
// DbError SQLITE_ERROR ("no such table: x", "table t has no column named x") before anything runs.
class Db {
public:
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens (creating when missing) the database at defaultPath().
    [[nodiscard]] static std::unique_ptr<Db> open();
    // Opens (creating when missing) the database at path; a new file gets the schema. An existing
    // file that cannot be opened for writing fails with SQLITE_READONLY before SQLite opens it. Writes
    // wait up to a few seconds for another connection's write to finish.
    [[nodiscard]] static std::unique_ptr<Db> open(const QString& path);
    // "kestrune.db" in the application-support directory, which is created when absent.
    [[nodiscard]] static QString defaultPath();
    // A separate connection to a file that may not be the application's (a backup to restore): read
    // only, with defensive mode on and trusted_schema off, so nothing its schema holds can run or
    // change anything. The file must not change while the connection is open (it is read as
    // immutable). No schema is created and nothing notifies. Throws DbError when it cannot be opened;
    // a file that is not a database fails on its first query.
    [[nodiscard]] static std::unique_ptr<Db> openUntrusted(const QString& path);
    // A second connection to the application's own file that only reads (query_only): for reads that
    // run on a thread of their own. In WAL mode it sees every committed write and never blocks one.
    // The file must already hold the schema. Throws DbError when it cannot be opened.
    [[nodiscard]] static std::unique_ptr<Db> openReader(const QString& path);

    // Stops the statement this connection is running, from any thread: it fails with DbError
    // SQLITE_INTERRUPT. Statements started afterwards run normally.
    void interrupt();
    // Stops every statement of this connection (DbError SQLITE_INTERRUPT) for as long as *stop holds
    // true, checked as the statement runs, so that a stop asked for before a statement starts is not
    // lost as an interrupt() would be; stop must outlive the connection or be removed (null) first.
    void stopWhile(const std::atomic<bool>* stop);
    // The code DbError carries for a statement stopped by interrupt().
    static constexpr int interruptedCode = 9;

    // The raw connection, for the few callers that must run statements themselves (backup restore,
    // emptying the recycle bin); they call onChange themselves when done.
    [[nodiscard]] sqlite3* raw() const { return db_; }
    // The change callback; empty until start-up sets it.
    std::function<void()> onChange;
    // Runs inside every outermost transaction just before its COMMIT, on this connection, so that what a
    // write leaves derived from its rows is settled in the same write; what it throws rolls the whole
    // transaction back and reaches the caller. Empty unless the repository sets it.
    std::function<void()> beforeCommit;

    Rows query(const QString& sql, const QVariantList& args = {});
    // Calls f with each row of the result in turn, without keeping them: the one Row handed over is
    // refilled for the next row, so f copies what it keeps. f must not use the database: any statement
    // it runs fails with DbError SQLITE_MISUSE.
    void each(const QString& sql, const QVariantList& args, const std::function<void(const Row&)>& f);
    // each() for reads of many rows: f reads the columns of each row by position and type. The same
    // rules hold: f keeps copies, and runs no statement.
    void eachTyped(const QString& sql, const QVariantList& args, const std::function<void(const TypedRow&)>& f);
    std::optional<Row> one(const QString& sql, const QVariantList& args = {});
    // First column of the first row; a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    // scalar() as a real: null gives 0.0; anything but a number or null throws.
    double sum(const QString& sql, const QVariantList& args = {});
    void exec(const QString& sql, const QVariantList& args = {});

    // Inserts a row, filling id, created_at and updated_at when absent or null; returns the id.
    QString insert(const QString& table, const Row& values, bool notify = true);
    // Updates the row with that id (the id key of values is ignored); updated_at is always set to now.
    void update(const QString& table, const QString& id, const Row& values, bool notify = true);
    void softDelete(const QString& table, const QString& id);
    void restoreDeleted(const QString& table, const QString& id);
    void hardDelete(const QString& table, const QString& id);

    // Runs f inside a transaction. Nested calls only count: the outermost call issues BEGIN (IMMEDIATE,
    // taking the write lock at once, as every transaction writes) and
    // COMMIT (or ROLLBACK when f throws, rethrowing the same exception). onChange fires once, after
    // the outermost COMMIT.
    template <class F>
    auto tx(F&& f) -> decltype(f())
    {
        using R = decltype(f());
        begin_();
        if constexpr (std::is_void_v<R>) {
            try {
                f();
            } catch (...) {
                abort_();
                throw;
            }
            end_();
        } else {
            std::optional<R> result;
            try {
                result.emplace(f());
            } catch (...) {
                abort_();
                throw;
            }
            end_();
            return std::move(*result);
        }
    }

    // Copies the whole database into path. The copy goes to a temporary file beside the target and
    // replaces it only once complete and on disk, so a failed copy leaves an existing file untouched;
    // the temporaries that interrupted copies left in that folder are removed first (see
    // db::isBackupTemporary). The database's own file and its -wal, -shm and -journal files are
    // refused as targets. Never notifies.
    void backupTo(const QString& path);
    // The file of the main database; empty for one in memory.
    [[nodiscard]] QString fileName() const;
    // Copies the database file at source into path like backupTo, with SQLite's online backup on
    // connections of its own, pagesPerStep pages at a time. The copy reads one state of the data
    // throughout, and in WAL mode the application's writes go on beside it, never waiting on it; it
    // touches no Db object, so it may run on any thread. keepGoing, when set, is told the share done
    // (0 to 1) after each step; false stops the copy with DbError SQLITE_INTERRUPT, leaving no file.
    static void backupFileTo(const QString& source, const QString& path,
                             const std::function<bool(double)>& keepGoing = {}, int pagesPerStep = 512);

    // Whether path names this database's own file, or one of the files SQLite keeps beside it.
    [[nodiscard]] bool isOwnFile(const QString& path) const;

    // Writes the saves that a private copy of a database holds in its -wal file (copied beside it)
    // into the file itself, leaving a file that reads whole on its own. The copy is opened read-write
    // but untrusted: nothing its schema holds runs. Throws DbError when SQLite refuses the file.
    static void foldWal(const QString& path);

    // Replaces the rows of each of the tables (schema tables only, in the given order) by those of the
    // same table in the database file at path, which is attached read only. Every table is emptied;
    // a table the file lacks stays empty, and only the columns both sides have are copied (the others
    // take their defaults). Everything runs in one transaction: on any failure it rolls back, leaving
    // every table as it was, and the error is thrown. The file is detached in every case. Does not
    // notify; returns the tables the file lacked. Refused inside Db::tx. The tables and columns added
    // since the schema's creation are made first where missing; rows restored without a place in the
    // order of writing (a file from before places were kept) gain one, after every place restored.
    // When safetyCopy is given, the data as it stands once this connection holds the write lock is
    // first copied there (as backupTo would), before anything changes: a save another connection
    // commits goes either into that copy or, waiting for the lock, in after the replacement. A copy
    // that fails leaves every table as it was and is thrown.
    QStringList replaceTablesFrom(const QString& path, const QStringList& tables, const QString& safetyCopy = {});

    // One small committed write, proving that the database takes writes; throws DbError otherwise.
    // Never notifies.
    void checkWritable();
    // Why the database file at path cannot be written: its folder refuses a new file (read-only) or
    // the bytes of one (disk full), or the file itself does not open for writing. none when neither.
    [[nodiscard]] static StorageFault storageFault(const QString& path);

    [[nodiscard]] int depth() const { return depth_; }

    // Readies the connection for a shop's whole history: a larger page cache, the tables and columns
    // added since the schema's creation and the schema's lookup indexes and derived tables, created
    // when missing (an existing file or backup gains them once, with places in the order of writing it
    // held, and loses the indexes and triggers retired since); a connection that only reads gets the
    // cache alone.
    // Takes the write lock, waiting for it, only when something is to change. Never notifies. Throws
    // DbError like any statement.
    void tune();

private:
    explicit Db(sqlite3* db);
    void init_();
    void changed_(bool force = false);
    void begin_();  // BEGIN at depth 0, then depth + 1
    void end_();    // depth - 1; COMMIT at the outermost level, and on a failed COMMIT a ROLLBACK and rethrow
    void abort_();  // depth - 1; ROLLBACK at the outermost level
    void settleDerived_(); // weighs again the averages the derived order marked, inside the open write

    struct Cache;
    sqlite3* db_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<Cache> cache_;
};

namespace db {
// Whether a file name is one of Db::backupTo's temporary copies or their journals: "." + the backup's
// name + "." + six characters + ".partial", maybe followed by "-journal". The leading dot keeps them out
// of a listing of names with a prefix, so that a count of the backups never counts them.
[[nodiscard]] bool isBackupTemporary(const QString& fileName);
// The backups in folder whose names start with prefix, past the newest `keep` of them (newest: the
// greatest path, as for dated names), to be deleted; temporaries are never among them.
[[nodiscard]] QStringList backupsToPrune(const QString& folder, const QString& prefix, int keep);
// A random version-4 UUID in its 36-character text form.
[[nodiscard]] QString newId();
// The current local time as "yyyy-MM-ddTHH:mm:ss.zzz", with three more digits when the
// microseconds are not zero.
[[nodiscard]] QString nowIso();
} // namespace db
