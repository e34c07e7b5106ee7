// Cost of backup::restoreBackup on the big shop (5,000 parties, 100,000 documents, 20,000 payments,
// 50,000 loyalty lines, 10,000 items, 500,000 stock moves) against its floor.
//
//   Restore    the call: private copy of the file (and its log), quick_check, the check of every row
//              against its columns, the safety copy of the live data, and the replacement of the 24
//              tables in one transaction with the search index and running totals refilled.
//   RestoreOnWorker  the same call as the settings screen runs it: on a thread of its own, over a
//              connection of its own to the live file, the app's connection left open beside it.
//   Floor      the same end state by hand with plain sqlite3 on the same files: the backup copied to a
//              private file and checked there (quick_check, and one scan per table for values that do not
//              fit their column), a safety copy of the live file (online backup in one step), then on
//              the live file ATTACH, BEGIN, the search and total triggers set aside, each of the 24 tables
//              emptied and refilled from the copy, the search index rebuilt and the running totals
//              summed once, the triggers put back, COMMIT, DETACH.
//   CheckRows  the row check alone, on the backup's own connection (the part this check adds).
// After each of the first three the live file is compared with the backup (every table's rows and the
// running totals summed afresh); a difference fails the run.
#include "bigshop.h"
#include "rawsqlite.h"

#include "core/db.h"
#include "core/longwrite.h"
#include "core/schema.h"
#include "services/backup.h"
#include "services/restore_check.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <thread>

namespace {

struct Files {
    Files()
    {
        bigshop::BigShop& shop = bigshop::shop(false);
        // The big shop's rows are written directly, one document type under a code the app does not
        // know; a restore refuses such a file, so the copy gets the type's real code.
        shop.db->exec(QStringLiteral("UPDATE documents SET type = 'delivery_challan' WHERE type = 'challan'"));
        source = QDir(shop.dir.path()).filePath(QStringLiteral("source.ksx"));
        shop.db->backupTo(source);
        backups = backup::backupDir(shop.dir.path());
        live = QDir(shop.dir.path()).filePath(QStringLiteral("bench.db"));
        work = QDir(shop.dir.path()).filePath(QStringLiteral("floor"));
        QDir().mkpath(work);
    }
    QString source;
    QString backups;
    QString live;
    QString work;
};

Files& files()
{
    static Files f;
    return f;
}

void clearBackups()
{
    for (const backup::BackupFile& f : backup::listBackups(files().backups))
        QFile::remove(f.path);
}

// The statements the floor runs, written once: the schema's columns of each table, the checks of the
// backup's values and the copies.
struct FloorSql {
    FloorSql()
    {
        const rawsqlite::Connection live(files().live, SQLITE_OPEN_READONLY);
        for (const QString& table : backup::restoredTables()) {
            QStringList columns;
            QStringList misfits;
            sqlite3_stmt* st = nullptr;
            rawsqlite::check(live.db, sqlite3_prepare_v2(live.db, ("SELECT name, type, \"notnull\" FROM pragma_table_info('" + table.toStdString() + "')").c_str(),
                                                         -1, &st, nullptr));
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString c = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper();
                columns << c;
                if (sqlite3_column_int(st, 2))
                    misfits << c + QStringLiteral(" IS NULL");
                if (type.contains(u"INT"))
                    misfits << QStringLiteral("typeof(%1) NOT IN ('integer','null')").arg(c);
                else if (type.contains(u"REAL"))
                    misfits << QStringLiteral("typeof(%1) NOT IN ('integer','real','null') OR abs(%1) > 1.7976931348623157e308").arg(c);
                else
                    misfits << QStringLiteral("typeof(%1) = 'blob'").arg(c);
            }
            sqlite3_finalize(st);
            const QString cols = columns.join(QLatin1Char(','));
            copies << QStringLiteral("DELETE FROM main.%1; INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1;").arg(table, cols);
            checks << QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table, misfits.join(QStringLiteral(" OR ")));
        }
        // The stored JSON and codes the app parses.
        checks << QStringLiteral("SELECT 1 FROM businesses WHERE settings != '' AND (NOT json_valid(settings) OR json_type(settings) != 'object') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM documents WHERE (charges != '' AND (NOT json_valid(charges) OR json_type(charges) != 'array')) "
                                 "OR (extra != '' AND (NOT json_valid(extra) OR json_type(extra) != 'object')) "
                                 "OR type NOT IN ('sale','sale_return','quotation','proforma','sale_order','delivery_challan',"
                                 "'purchase','purchase_return','purchase_order') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM items WHERE components != '' AND (NOT json_valid(components) OR json_type(components) != 'array') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM held_bills WHERE data != '' AND (NOT json_valid(data) OR json_type(data) != 'object') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM payments WHERE direction NOT IN ('in','out') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM cheques WHERE direction NOT IN ('in','out') LIMIT 1")
               << QStringLiteral("SELECT 1 FROM parties WHERE type NOT IN ('customer','supplier','both') LIMIT 1");
        for (const schema::Derived& d : schema::derived()) {
            triggers << d.triggers;
            for (const QString& statement : d.create)
                if (statement.startsWith(QStringLiteral("CREATE TRIGGER")))
                    putBack << statement;
        }
    }
    QStringList copies;
    QStringList checks;
    QStringList triggers;
    QStringList putBack;
};

// What a party's live documents and payments add to its balance and an item's live moves to its stock,
// in millionths, summed once.
const QString partyTotalsFill = QStringLiteral(
    "INSERT INTO party_totals(party_id, micros) SELECT party_id, SUM(m) FROM ("
    " SELECT party_id, CASE type WHEN 'sale' THEN 1 WHEN 'purchase_return' THEN 1 ELSE -1 END"
    "   * CAST(round(COALESCE(total, 0) * 1000000) AS INTEGER) AS m FROM documents"
    "   WHERE party_id IS NOT NULL AND deleted_at IS NULL AND status != 'cancelled'"
    "   AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')"
    " UNION ALL SELECT party_id, CASE direction WHEN 'in' THEN -1 ELSE 1 END"
    "   * CAST(round(COALESCE(amount, 0) * 1000000) AS INTEGER) FROM payments"
    "   WHERE party_id IS NOT NULL AND deleted_at IS NULL) GROUP BY party_id");
const QString itemStockFill = QStringLiteral(
    "INSERT INTO item_stock(item_id, micros) SELECT item_id, SUM(CAST(round(COALESCE(qty, 0) * 1000000) AS INTEGER))"
    " FROM stock_moves WHERE item_id IS NOT NULL AND deleted_at IS NULL GROUP BY item_id");

// Fails the run unless the live file holds the backup's rows, table by table, and running totals equal
// to a fresh sum of them.
void checkRestored(benchmark::State& state)
{
    const rawsqlite::Connection live(files().live, SQLITE_OPEN_READONLY);
    live.exec(QStringLiteral("ATTACH DATABASE 'file:%1?mode=ro&immutable=1' AS src").arg(files().source));
    for (const QString& table : backup::restoredTables()) {
        const QString differ = live.text(QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT * FROM main.%1 EXCEPT SELECT * FROM src.%1))"
                                                        " + (SELECT COUNT(*) FROM main.%1) - (SELECT COUNT(*) FROM src.%1)").arg(table));
        if (differ != u"0") {
            state.SkipWithError(QString(QStringLiteral("restored table differs: ") + table).toStdString().c_str());
            return;
        }
    }
    for (const auto& [table, fill] : {std::pair{QStringLiteral("party_totals"), partyTotalsFill},
                                      std::pair{QStringLiteral("item_stock"), itemStockFill}}) {
        const QString select = fill.mid(fill.indexOf(QStringLiteral("SELECT")));
        const QString differ = live.text(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM %1 EXCEPT %2)").arg(table, select));
        if (differ != u"0") {
            state.SkipWithError(QString(QStringLiteral("running totals differ: ") + table).toStdString().c_str());
            return;
        }
    }
}

void Restore(benchmark::State& state)
{
    Db& db = *bigshop::shop(false).db;
    for (auto _ : state) {
        (void)backup::restoreBackup(db, files().source, files().backups);
        state.PauseTiming();
        clearBackups();
        state.ResumeTiming();
    }
    checkRestored(state);
}

void RestoreOnWorker(benchmark::State& state)
{
    (void)bigshop::shop(false); // the app's connection stays open beside the worker's
    for (auto _ : state) {
        std::thread worker([] {
            const db::LongWrite longWrite;
            const auto own = Db::open(files().live);
            own->tune();
            (void)backup::restoreBackup(*own, files().source, files().backups, [](double) {});
        });
        worker.join();
        state.PauseTiming();
        clearBackups();
        state.ResumeTiming();
    }
    checkRestored(state);
}

void Floor(benchmark::State& state)
{
    (void)bigshop::shop(false);
    const FloorSql sql;
    const QString copy = QDir(files().work).filePath(QStringLiteral("copy.ksx"));
    const QString safety = QDir(files().work).filePath(QStringLiteral("safety.ksx"));
    const rawsqlite::Connection live(files().live, SQLITE_OPEN_READWRITE);
    // The same page cache as the app's connection.
    live.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    for (auto _ : state) {
        QFile::remove(copy);
        if (!QFile::copy(files().source, copy)) {
            state.SkipWithError("could not copy the backup");
            return;
        }
        {
            const rawsqlite::Connection file(QStringLiteral("file:%1?mode=ro&immutable=1").arg(copy), SQLITE_OPEN_READONLY);
            if (file.text(QStringLiteral("PRAGMA quick_check")) != u"ok") {
                state.SkipWithError("the backup is damaged");
                return;
            }
            for (const QString& check : sql.checks)
                if (!file.text(check).isEmpty()) {
                    state.SkipWithError("a value of the backup does not fit its column");
                    return;
                }
        }
        {
            QFile::remove(safety);
            const rawsqlite::Connection target(safety, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup* b = sqlite3_backup_init(target.db, "main", live.db, "main");
            sqlite3_backup_step(b, -1);
            rawsqlite::check(target.db, sqlite3_backup_finish(b));
        }
        live.exec(QStringLiteral("ATTACH DATABASE 'file:%1?mode=ro&immutable=1' AS src").arg(copy));
        live.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString& trigger : sql.triggers)
            live.exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + trigger);
        for (const QString& statement : sql.copies)
            live.exec(statement);
        live.exec(QStringLiteral("INSERT INTO doc_search(doc_search) VALUES ('rebuild')"));
        live.exec(QStringLiteral("DELETE FROM party_totals"));
        live.exec(partyTotalsFill);
        live.exec(QStringLiteral("DELETE FROM item_stock"));
        live.exec(itemStockFill);
        for (const QString& statement : sql.putBack)
            live.exec(statement);
        live.exec(QStringLiteral("COMMIT"));
        live.exec(QStringLiteral("DETACH DATABASE src"));
    }
    checkRestored(state);
}

void CheckRows(benchmark::State& state)
{
    const auto file = Db::openUntrusted(files().source);
    for (auto _ : state)
        backup::checkRows(*file, backup::restoredTables());
}

BENCHMARK(Restore)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RestoreOnWorker)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CheckRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
