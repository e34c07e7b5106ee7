#pragma once

#include <QString>

#include <functional>

// Long writes: a restore or a large import that holds the database's write lock for seconds on a
// connection of its own, beside the application's connection, and the copies of the whole file.
namespace db {

// A write that waited for another connection's lock longer than the busy handler allows fails with
// DbError carrying this code (in its low byte) and busyText(), the words the user reads.
constexpr int busyCode = 5;
[[nodiscard]] QString busyText();

// Removes the temporary copies (and their journals) that backups killed on the way left in folder (see
// db::isBackupTemporary); a copy still being made, here or by another copy of the app, stays.
void removeStaleCopies(const QString& folder);

// Whether another connection holds the write lock of the database file at path at this moment (a
// restore or an import of another copy of the app, or a save under way), answered at once without
// waiting: for start-up, which waits for such a write without freezing the window. A missing file, or
// one that does not open, counts as free: opening it says what is wrong.
[[nodiscard]] bool writeLockHeld(const QString& path);

// Marks, for as long as it lives, a write that may hold the file's write lock longer than the busy
// timeout on a connection of this process: the process's other connections then wait for it to end
// instead of failing with SQLITE_BUSY, so the application's own saves go in after it, whole.
class LongWrite {
public:
    LongWrite();
    ~LongWrite();
    LongWrite(const LongWrite&) = delete;
    LongWrite& operator=(const LongWrite&) = delete;
};

// For as long as it lives, Db::replaceTablesFrom running on this thread tells f, inside its
// transaction, how many of its tables are copied so far: 0 before the first, then each next count up
// to all of them.
class TableProgress {
public:
    explicit TableProgress(std::function<void(int tablesDone)> f);
    ~TableProgress();
    TableProgress(const TableProgress&) = delete;
    TableProgress& operator=(const TableProgress&) = delete;

private:
    std::function<void(int)> f_;
    const std::function<void(int)>* previous_;
};

} // namespace db
