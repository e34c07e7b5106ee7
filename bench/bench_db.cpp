// Cost of Db::insert against the floor of the same inserts made with SQLite's C interface directly:
// 10,000 `parties` rows of ten columns (plus id and timestamps) in one transaction, on the same kind
// of connection (a fresh database opened by Db::open for every run).
//
//   *_GivenIds  every row brings its id and timestamps: the pure cost of the layer.
//   *_NewIds    Db::insert fills id and timestamps; the raw loop makes them with the same functions.
#include "core/db.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sets the number of parties made, the vector reserves and the item count reported per run, so
// changing it changes all three together.
constexpr int rowCount = 10000;

// The placeholders run in Party's order: the eight texts at 1 to 8, opening_balance at 9,
// credit_days at 10, then id, created_at and updated_at at 11 to 13, which are the positions
// rawInsert binds by number.
const char* const insertSql =
    "INSERT INTO parties (business_id,name,type,phone,email,gstin,state_code,city,opening_balance,credit_days,"
    "id,created_at,updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";

// One row's values as std::string, so the raw loop binds them without conversion; texts follow the
// column order of insertSql and textColumns.
struct Party {
    std::array<std::string, 8> texts; // business_id .. city
    double openingBalance;
    int creditDays;
    std::string id, createdAt, updatedAt;
};

// Must name the same eight columns in the same order as Party::texts, since toRow pairs them by
// index.
const char* const textColumns[] = {"business_id", "name", "type", "phone", "email", "gstin", "state_code", "city"};

// Every row shares one business id and one timestamp. For i = 42 the phone is "98" plus six zeros
// plus "42", and the gstin pads "42" to "0042"; i with i % 3 == 0 is a supplier.
std::vector<Party> makeParties()
{
    static const char* const cities[] = {"Pune", "Nagpur", "Indore", "Surat", "Kochi"};
    std::vector<Party> out;
    out.reserve(rowCount);
    // Taken once, so every row's created_at and updated_at are equal.
    const std::string now = db::nowIso().toStdString();
    for (int i = 0; i < rowCount; ++i) {
        const std::string n = std::to_string(i);
        out.push_back({{"8b0c7c1e-3f0a-4a51-9d7e-2f4c6f0f8a11", "Party " + n + " Traders", i % 3 ? "customer" : "supplier",
                        "98" + std::string(8 - n.size(), '0') + n, "party" + n + "@example.in",
                        "27ABCDE" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n.substr(0, 4) + "F1Z5",
                        "27", cities[i % 5]},
                       double(i % 1000) * 10.5,
                       i % 45,
                       db::newId().toStdString(),
                       now,
                       now});
    }
    return out;
}

// Column names are shared by every row, as the literals of real callers are.
Row toRow(const Party& p, bool withIds)
{
    // Built once for the process, so each row reuses the same key strings.
    static const std::vector<QString> keys = [] {
        std::vector<QString> k;
        for (const char* c : textColumns)
            k.push_back(QString::fromLatin1(c));
        return k;
    }();
    Row r;
    for (std::size_t c = 0; c < p.texts.size(); ++c)
        r.set(keys[c], QString::fromStdString(p.texts[c]));
    r.set(QStringLiteral("opening_balance"), p.openingBalance);
    r.set(QStringLiteral("credit_days"), p.creditDays);
    // Without ids the row leaves id and timestamps for Db::insert to fill, which is what the
    // NewIds runs time.
    if (withIds) {
        r.set(QStringLiteral("id"), QString::fromStdString(p.id));
        r.set(QStringLiteral("created_at"), QString::fromStdString(p.createdAt));
        r.set(QStringLiteral("updated_at"), QString::fromStdString(p.updatedAt));
    }
    return r;
}

// Made on first use and kept, so generating rows and their ids is never timed and all four
// benchmarks insert the same data.
const std::vector<Party>& parties()
{
    static const std::vector<Party> all = makeParties();
    return all;
}

// A fresh database for each run, made while the clock is stopped.
struct FreshDb {
    // Declared before db because members initialise in order: the folder exists before Db::open
    // gets its path, and db is destroyed before the folder is.
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    FreshDb() : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))) {}
};

// Throws SQLite's message for the connection when rc is not the expected code; steps pass
// SQLITE_DONE.
void check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// SQLITE_STATIC keeps the pointer without a copy, which holds because the strings live in the
// static parties vector.
void bindText(sqlite3* db, sqlite3_stmt* st, int i, const std::string& s)
{
    check(db, sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC));
}

void rawInsert(benchmark::State& state, bool newIds)
{
    const auto& rows = parties();
    for (auto _ : state) {
        // Creating and discarding the database happen with the clock paused, so only prepare,
        // binds, steps and commit count.
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDb>();
        sqlite3* raw = fresh->db->raw();
        state.ResumeTiming();

        sqlite3_stmt* st = nullptr;
        check(raw, sqlite3_prepare_v2(raw, insertSql, -1, &st, nullptr));
        // One transaction for all rows, as db.tx gives dbInsert; without it each step would commit
        // alone.
        check(raw, sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr));
        for (const Party& p : rows) {
            for (std::size_t c = 0; c < p.texts.size(); ++c)
                bindText(raw, st, int(c) + 1, p.texts[c]);
            check(raw, sqlite3_bind_double(st, 9, p.openingBalance));
            check(raw, sqlite3_bind_int64(st, 10, p.creditDays));
            if (newIds) {
                const QByteArray id = db::newId().toUtf8();
                const QByteArray now = db::nowIso().toUtf8();
                // The id and time buffers end with this block, so SQLITE_TRANSIENT makes SQLite
                // copy them.
                check(raw, sqlite3_bind_text(st, 11, id.constData(), int(id.size()), SQLITE_TRANSIENT));
                check(raw, sqlite3_bind_text(st, 12, now.constData(), int(now.size()), SQLITE_TRANSIENT));
                check(raw, sqlite3_bind_text(st, 13, now.constData(), int(now.size()), SQLITE_TRANSIENT));
            } else {
                bindText(raw, st, 11, p.id);
                bindText(raw, st, 12, p.createdAt);
                bindText(raw, st, 13, p.updatedAt);
            }
            check(raw, sqlite3_step(st), SQLITE_DONE);
            // Reset lets the same statement step again; all 13 parameters are bound anew each row.
            sqlite3_reset(st);
        }
        check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_finalize(st);

        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    // Reports rows per second: 10,000 rows for each iteration.
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void dbInsert(benchmark::State& state, bool newIds)
{
    std::vector<Row> rows;
    rows.reserve(rowCount);
    // Rows are converted before the loop, so Row building is not timed; GivenIds asks toRow for
    // ids.
    for (const Party& p : parties())
        rows.push_back(toRow(p, !newIds));
    const QString table = QStringLiteral("parties");
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDb>();
        Db& db = *fresh->db;
        state.ResumeTiming();

        // Wraps the 10,000 inserts in one transaction, matching BEGIN and COMMIT in rawInsert.
        db.tx([&] {
            for (const Row& r : rows)
                benchmark::DoNotOptimize(db.insert(table, r));
        });

        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void BM_RawInsert_GivenIds(benchmark::State& state) { rawInsert(state, false); }
void BM_DbInsert_GivenIds(benchmark::State& state) { dbInsert(state, false); }
void BM_RawInsert_NewIds(benchmark::State& state) { rawInsert(state, true); }
void BM_DbInsert_NewIds(benchmark::State& state) { dbInsert(state, true); }

} // namespace

// With --benchmark_repetitions, "min" is the figure least disturbed by other work on the machine.
double fastest(const std::vector<double>& v)
{
    // An empty list gives 0.0 rather than reading past the end.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Adds a "min" statistic beside the library's own when runs are repeated.
BENCHMARK(BM_RawInsert_GivenIds)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_DbInsert_GivenIds)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RawInsert_NewIds)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_DbInsert_NewIds)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
