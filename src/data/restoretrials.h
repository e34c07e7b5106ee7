#pragma once

#include "data/repo_docs.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Db;
class Repo;

// Finds out beforehand what restoring binned documents would refuse for, without the database file's
// write lock: each restore runs, by the restore's own code, on a private in-memory copy of the data and
// is rolled back there. The copy is taken in one read (Db::copyToMemory, which in WAL mode holds up no
// writer) and kept for the next question until the data it came from changes: a commit on another
// connection, or a new `stamp` (the revision counter, for the connection's own commits).
// The answers are those of the data as copied. Use from one thread at a time; the source connection
// is only read, on the calling thread.
class RestoreTrials {
public:
    RestoreTrials();
    ~RestoreTrials();
    RestoreTrials(const RestoreTrials&) = delete;
    RestoreTrials& operator=(const RestoreTrials&) = delete;

    // The refusals of the documents' restores, by id; a document that would come back is left out.
    // Copies source first when it changed since the last copy (or there is none). Throws DbError when
    // the copy cannot be made; a restore that fails for another reason than a refusal is thrown too.
    [[nodiscard]] QHash<QString, RestoreRefusal> refusals(Db& source, qint64 stamp, const QStringList& docIds);
    // Copies taken so far: tests and benchmarks show with it when the copy was re-used.
    [[nodiscard]] int copiesTaken() const { return copies_; }

private:
    std::unique_ptr<Db> copy_;
    std::unique_ptr<Repo> repo_;
    qint64 stamp_ = 0;
    qint64 dataVersion_ = 0;
    int copies_ = 0;
};
