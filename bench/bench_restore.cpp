// Cost of backup::restoreBackup on the big shop (5,000 parties, 100,000 documents, 20,000 payments,
// 50,000 loyalty lines, 10,000 items, 500,000 stock moves) against its floor.
//
//   Restore  the call: private copy of the file (and its log), quick_check, the check of every row
//            against its columns, the safety copy of the live data, and the replacement of the 24
//            tables in one transaction.
//   Floor    the same end state by hand on a raw connection to the same live file: ATTACH the backup,
//            BEGIN, the search triggers set aside, for each of the 24 tables DELETE and INSERT … SELECT of
//            the common columns, the search index refilled once and its triggers put back, COMMIT,
//            DETACH. No copy, no checks, no safety copy: what restoring the rows costs at the least.
//   CheckRows the row check alone, on the backup's own connection (the part this check adds).
#include "bigshop.h"
#include "rawsqlite.h"

#include "core/db.h"
#include "core/schema.h"
#include "services/backup.h"
#include "services/restore_check.h"

#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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
    }
    QString source;
    QString backups;
    QString live;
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

void Restore(benchmark::State& state)
{
    Db& db = *bigshop::shop(false).db;
    for (auto _ : state) {
        (void)backup::restoreBackup(db, files().source, files().backups);
        state.PauseTiming();
        clearBackups();
        state.ResumeTiming();
    }
}

void Floor(benchmark::State& state)
{
    (void)bigshop::shop(false);
    sqlite3* raw = nullptr;
    rawsqlite::check(raw, sqlite3_open_v2(files().live.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr));
    sqlite3_busy_timeout(raw, 5000);
    const auto exec = [raw](const QString& sql) {
        rawsqlite::check(raw, sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
    };
    // The same page cache as the app's connection; the backup read as an unchanging file.
    exec(QStringLiteral("PRAGMA cache_size = -32768"));
    // The common columns are the schema's own: the backup was written from the same schema.
    QStringList copies;
    for (const QString& table : backup::restoredTables()) {
        QStringList columns;
        sqlite3_stmt* st = nullptr;
        rawsqlite::check(raw, sqlite3_prepare_v2(raw, ("SELECT name FROM pragma_table_info('" + table.toStdString() + "')").c_str(),
                                                 -1, &st, nullptr));
        while (sqlite3_step(st) == SQLITE_ROW)
            columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        const QString cols = columns.join(QLatin1Char(','));
        copies.append(QStringLiteral("DELETE FROM main.%1; INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1;").arg(table, cols));
    }
    for (auto _ : state) {
        exec(QStringLiteral("ATTACH DATABASE 'file:%1?mode=ro&immutable=1' AS src").arg(files().source));
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The search index is refilled once at the end rather than kept row by row.
        for (const QString& trigger : schema::searchTriggers())
            exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + trigger);
        for (const QString& copy : copies)
            exec(copy);
        exec(schema::searchFill());
        for (const QString& statement : schema::searchIndex())
            exec(statement);
        exec(QStringLiteral("COMMIT"));
        exec(QStringLiteral("DETACH DATABASE src"));
    }
    sqlite3_close_v2(raw);
}

void CheckRows(benchmark::State& state)
{
    const auto file = Db::openUntrusted(files().source);
    for (auto _ : state)
        backup::checkRows(*file, backup::restoredTables());
}

BENCHMARK(Restore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CheckRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
