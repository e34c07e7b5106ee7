// Cost of opening the big shop's file (100,000 documents, 500,000 stock moves over 10,000 items) when
// its order triggers are older than this build's, against an ordinary open and a hand-written floor.
//
// The file: the big shop with its moves made to weigh (moves in are purchases at a rate, moves out
// sales; four in five belong to a document, so the order of entry interleaves documents and moves of
// their own), every item's stored average set to 0, and the triggers of cost_moves renamed cost_order_*
// as the previous landing named them (same bodies under the old names: staleTriggers flags them by the
// tables they write, and this build's are missing). Each run starts from a fresh copy of that file,
// made with the timing paused.
//
//   Mend       Db::open and the repository's readying (Repo's constructor: Db::tune) of the old file:
//              the stale triggers go, cost_moves is filled again from the places, every item weighed.
//   Ready      the same open of the file that Mend left: nothing to do but check.
//   Released   the same open of the file that Mend left, with the trigger that places a new document as
//              this build was first released with it (a document placed only beside this build's own
//              cost_moves_ai): the trigger is replaced, and as it wrote none of the derived tables,
//              nothing is filled or weighed again.
//   Between    the Mend of the old file where, besides, one document in a hundred (1,000, all through the
//              history) has no place, as the build between left those it saved in a file of this build's
//              first release: each is placed where its moves were kept, the places after it moved on,
//              before the fill. Checked for every document placed, each place once.
//   Floor      the same end state by hand with plain sqlite3: BEGIN, the old triggers dropped, the
//              derived tables emptied, cost_moves inserted in one ordered INSERT ... SELECT with joins,
//              this build's triggers created, then every item's moves read once in (item, seq, move)
//              order and weighed in C++ (the rule's own step, avgcost::fold), a mark kept every 256
//              moves, and the averages that differ written back; COMMIT.
// Before timing, the floor's result is compared with what the open produced (cost_moves, cost_marks and
// every item's avg_cost); a difference fails the run. Each step is timed until its connection has closed
// (the write-ahead log checkpointed into the file), the call's and the floor's alike. Each reports the peak resident size of the
// measured step (VmHWM reset before it) and the process's ru_maxrss.
#include "bigshop.h"
#include "procmem.h"
#include "rawsqlite.h"

#include "core/avgcost.h"
#include "core/db.h"
#include "core/schema.h"
#include "data/repo.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const schema::Derived& costDerived()
{
    for (const schema::Derived& d : schema::derived())
        if (d.triggers.contains(QStringLiteral("cost_moves_ai")))
            return d;
    throw std::runtime_error("no derived cost order");
}

void copyFile(const QString& from, const QString& to)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (!QFile::copy(from, to))
        throw std::runtime_error("copy failed");
}

void openApp(const QString& path)
{
    const std::unique_ptr<Db> db = Db::open(path);
    const Repo repo(*db);
}

struct Files {
    Files()
    {
        bigshop::BigShop& shop = bigshop::tunedShop();
        const QDir dir(shop.dir.path());
        old = dir.filePath(QStringLiteral("open_old.db"));
        ready = dir.filePath(QStringLiteral("open_ready.db"));
        released = dir.filePath(QStringLiteral("open_released.db"));
        between = dir.filePath(QStringLiteral("open_between.db"));
        work = dir.filePath(QStringLiteral("open_work.db"));
        QFile::remove(old);
        shop.db->backupTo(old);
        {
            const rawsqlite::Connection raw(old);
            raw.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // This build's triggers set aside while the moves are made to weigh; put back under the old
            // names after.
            QStringList bodies;
            for (const QString& name : costDerived().triggers) {
                if (name == u"entry_seq_doc_ai")
                    continue;
                bodies << raw.text(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '%1'").arg(name))
                              .replace(QStringLiteral("TRIGGER cost_moves_"), QStringLiteral("TRIGGER cost_order_"));
                raw.exec(QStringLiteral("DROP TRIGGER ") + name);
            }
            raw.exec(QStringLiteral(
                "UPDATE stock_moves SET kind = CASE WHEN qty > 0 THEN 'purchase' ELSE 'sale' END, "
                "rate = CASE WHEN qty > 0 THEN 10 + rowid % 97 ELSE 20 END, "
                "doc_id = CASE WHEN rowid % 5 != 0 THEN (SELECT id FROM documents WHERE rowid = 1 + (stock_moves.rowid * 7) % %1) END")
                         .arg(bigshop::documentCount));
            raw.exec(QStringLiteral("UPDATE items SET avg_cost = 0"));
            for (const QString& body : bodies)
                raw.exec(body);
            raw.exec(QStringLiteral("COMMIT"));
            raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // KESTRUNE_OPEN_KEEP names a file to keep the old file in, for looking at it afterwards.
        if (const QString keep = qEnvironmentVariable("KESTRUNE_OPEN_KEEP"); !keep.isEmpty())
            copyFile(old, keep);
        copyFile(old, ready);
        openApp(ready);
        {
            const rawsqlite::Connection raw(ready);
            if (raw.text(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'cost_order_%'")) != u"0")
                throw std::runtime_error("the open left the old triggers");
            raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        copyFile(old, between);
        {
            const rawsqlite::Connection raw(between);
            raw.exec(QStringLiteral("UPDATE documents SET entry_seq = NULL WHERE rowid % 100 = 0"));
            raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        copyFile(ready, released);
        {
            const rawsqlite::Connection raw(released);
            const QString placer = raw.text(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'entry_seq_doc_ai'"));
            QString first = placer;
            first.replace(QStringLiteral("AND tbl_name = 'stock_moves' AND"), QStringLiteral("AND name = 'cost_moves_ai' AND"));
            if (first == placer)
                throw std::runtime_error("the trigger that places a document is not as expected");
            raw.exec(QStringLiteral("DROP TRIGGER entry_seq_doc_ai"));
            raw.exec(first);
            raw.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
    }
    QString old;
    QString ready;
    QString released;
    QString between;
    QString work;
};

Files& files()
{
    static Files f;
    return f;
}

// Fails the run unless the work file holds the derived rows and averages of the readied file.
void checkSame(benchmark::State& state, const QString& what)
{
    const rawsqlite::Connection raw(files().work);
    raw.exec(QStringLiteral("ATTACH DATABASE '%1' AS r").arg(files().ready));
    const QStringList checks = {
        QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM main.cost_moves EXCEPT SELECT * FROM r.cost_moves)) "
                       "+ (SELECT COUNT(*) FROM main.cost_moves) - (SELECT COUNT(*) FROM r.cost_moves)"),
        QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM main.cost_marks EXCEPT SELECT * FROM r.cost_marks)) "
                       "+ (SELECT COUNT(*) FROM main.cost_marks) - (SELECT COUNT(*) FROM r.cost_marks)"),
        QStringLiteral("SELECT COUNT(*) FROM main.items a JOIN r.items b ON a.id = b.id WHERE a.avg_cost IS NOT b.avg_cost"),
        QStringLiteral("SELECT COUNT(*) FROM main.cost_dirty"),
    };
    for (const QString& sql : checks)
        if (const QString n = raw.text(sql); n != u"0") {
            state.SkipWithError(QString(what + QStringLiteral(" differs from the open: ") + sql + QStringLiteral(" = ") + n).toStdString().c_str());
            return;
        }
}

// The floor: the derived order and every average by hand, in one transaction.
void floorMend(const QString& path)
{
    const rawsqlite::Connection raw(path);
    raw.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* name : {"cost_order_ai", "cost_order_ad", "cost_order_au", "cost_order_challan_ad"})
        raw.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(name));
    raw.exec(QStringLiteral("DELETE FROM cost_moves; DELETE FROM cost_marks; DELETE FROM cost_dirty"));
    raw.exec(QStringLiteral(
        "INSERT INTO cost_moves(item_id, seq, move, qty, cost) "
        "SELECT m.item_id, COALESCE(c.entry_seq, d.entry_seq, m.entry_seq, "
        "  COALESCE((SELECT last FROM entry_counter WHERE id = 1), 0)) AS seq, m.rowid, m.qty, "
        "  CASE WHEN m.qty <= 0 THEN NULL WHEN m.kind = 'purchase' THEN m.rate "
        "  WHEN m.kind = 'sale_return' THEN NULLIF(l.cost, 0) "
        "  WHEN m.kind IN ('opening', 'adjust', 'assembly') THEN NULLIF(m.rate, 0) END "
        "FROM stock_moves m LEFT JOIN documents d ON d.id = m.doc_id "
        "LEFT JOIN documents c ON c.id = d.ref_doc_id AND c.type = 'delivery_challan' "
        "  AND d.type NOT IN ('sale_return', 'purchase_return') "
        "LEFT JOIN document_lines l ON l.id = m.line_id AND m.kind = 'sale_return' "
        "WHERE m.kind != 'transfer' AND m.deleted_at IS NULL ORDER BY 1, 2, 3"));
    for (const QString& statement : costDerived().create)
        if (statement.startsWith(QStringLiteral("CREATE TRIGGER")))
            raw.exec(statement);

    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* mark = nullptr;
    sqlite3_stmt* write = nullptr;
    rawsqlite::check(raw.db, sqlite3_prepare_v2(raw.db, "SELECT c.item_id, c.seq, c.move, c.qty, c.cost, i.avg_cost FROM cost_moves c "
                                                        "JOIN items i ON i.id = c.item_id ORDER BY c.item_id, c.seq, c.move",
                                                -1, &read, nullptr));
    rawsqlite::check(raw.db, sqlite3_prepare_v2(raw.db, "INSERT INTO cost_marks(item_id, seq, move, stock, average) VALUES (?, ?, ?, ?, ?)",
                                                -1, &mark, nullptr));
    rawsqlite::check(raw.db, sqlite3_prepare_v2(raw.db, "UPDATE items SET avg_cost = ?, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
                                                        "WHERE id = ?",
                                                -1, &write, nullptr));
    std::string item;
    avgcost::State state;
    int since = 0;
    bool storedNull = true;
    double stored = 0;
    const auto finish = [&] {
        if (item.empty() || !state.average || storedNull || stored == *state.average)
            return;
        sqlite3_bind_double(write, 1, *state.average);
        sqlite3_bind_text(write, 2, item.c_str(), int(item.size()), SQLITE_STATIC);
        rawsqlite::check(raw.db, sqlite3_step(write), SQLITE_DONE);
        sqlite3_reset(write);
    };
    while (sqlite3_step(read) == SQLITE_ROW) {
        const char* id = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        if (item != id) {
            finish();
            item = id;
            state = {};
            since = 0;
            storedNull = sqlite3_column_type(read, 5) == SQLITE_NULL;
            stored = sqlite3_column_double(read, 5);
        }
        avgcost::fold(state, sqlite3_column_double(read, 3),
                      sqlite3_column_type(read, 4) == SQLITE_NULL ? std::nullopt : std::optional<double>(sqlite3_column_double(read, 4)));
        if (++since == 256) {
            since = 0;
            sqlite3_bind_text(mark, 1, item.c_str(), int(item.size()), SQLITE_STATIC);
            sqlite3_bind_int64(mark, 2, sqlite3_column_int64(read, 1));
            sqlite3_bind_int64(mark, 3, sqlite3_column_int64(read, 2));
            sqlite3_bind_double(mark, 4, state.stock);
            if (state.average)
                sqlite3_bind_double(mark, 5, *state.average);
            else
                sqlite3_bind_null(mark, 5);
            rawsqlite::check(raw.db, sqlite3_step(mark), SQLITE_DONE);
            sqlite3_reset(mark);
        }
    }
    finish();
    sqlite3_finalize(read);
    sqlite3_finalize(mark);
    sqlite3_finalize(write);
    raw.exec(QStringLiteral("COMMIT"));
}

template <class Step>
void measure(benchmark::State& state, const QString& from, Step step)
{
    double peak = 0, base = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copyFile(from, files().work);
        procmem::resetPeak();
        base = procmem::statusMb("VmRSS");
        state.ResumeTiming();
        step(files().work);
        state.PauseTiming();
        peak = std::max(peak, procmem::statusMb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["base_MiB"] = base;
    state.counters["maxrss_MiB"] = maxRssMiB();
}

void Mend(benchmark::State& state)
{
    measure(state, files().old, openApp);
    checkSame(state, QStringLiteral("the mended file"));
    const rawsqlite::Connection raw(files().work);
    state.counters["cost_moves"] = raw.text(QStringLiteral("SELECT COUNT(*) FROM cost_moves")).toDouble();
    state.counters["items_reweighed"] = raw.text(QStringLiteral("SELECT COUNT(*) FROM items WHERE avg_cost != 0")).toDouble();
}

void Ready(benchmark::State& state)
{
    measure(state, files().ready, openApp);
    checkSame(state, QStringLiteral("the ready file"));
}

void Released(benchmark::State& state)
{
    measure(state, files().released, openApp);
    checkSame(state, QStringLiteral("the released file"));
}

void Between(benchmark::State& state)
{
    measure(state, files().between, openApp);
    const rawsqlite::Connection raw(files().work);
    if (raw.text(QStringLiteral("SELECT COUNT(*) FROM documents WHERE entry_seq IS NULL")) != u"0"
        || raw.text(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT entry_seq) FROM (SELECT entry_seq FROM documents "
                                   "UNION ALL SELECT entry_seq FROM stock_moves WHERE doc_id IS NULL)"))
               != u"0")
        state.SkipWithError("the open left documents without places or places twice");
}

void Floor(benchmark::State& state)
{
    copyFile(files().old, files().work);
    floorMend(files().work);
    checkSame(state, QStringLiteral("the floor"));
    measure(state, files().old, floorMend);
}

} // namespace

BENCHMARK(Mend)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Ready)->Unit(benchmark::kMillisecond)->Iterations(50)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Released)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Between)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
