// What the sales list costs on a large shop (100,000 documents): opening it, and each keystroke of a
// search, through the list's own model (the repository's first page of 50, the records and the model
// reset) and its summary tiles (the per-type totals of what is listed). The target for the first rows
// is one frame (16 ms).
//   SalesListRows/<k>/<ix>    the first page for the k-th prefix of "D-123" (0 = the list as it opens)
//   SalesListTiles/<k>/<ix>   the tiles for the same search
//   *Floor                    the same page of 50, and the same per-type count and sums, by hand in
//                             plain SQL on the same database: for each text the faster of the two plans
//                             a hand-writer would write (the list walked in its order with the text as
//                             conditions, or, from three letters, the documents looked up in the search
//                             index first), chosen before timing; counter "indexed" says which
// The tiles are read beside the window, after the first page is shown: a keystroke waits only on the
// first page (SalesListRows); the tiles' figure is how soon after it the figures follow.
// With a status filter, on the same shop with eight in ten documents paid in full, one part paid and one
// unpaid, a third of them due 15 days after their date, judged on 1 January 2025 (after the last one),
// s = 0 "unpaid", 1 "partial", 2 "paid", 3 "overdue":
//   StatusPage/<s>/<ix>       the list's first page of 50 through its model
//   StatusScroll/<s>/<ix>     a scroll fetch 1,000 rows down (the page of 50 at offset 1,000)
//   StatusTiles/<s>/<ix>      the tiles for the filtered list
//   Status*Floor              the same page, fetch and per-type aggregate in plain SQL, the status
//                             written by hand as the plain conditions it means on these columns (the
//                             owed-balance ones as the schema's partial index states them, and that
//                             index named for the owed statuses as the repository names it)
// ix 0 runs with the application's own indexes, ix 1 with the covering indexes of bigshop.h besides.
#include "bigshop.h"
#include "rawsqlite.h"

#include "features/docs/doc_list.h"
#include "features/docs/doc_list_rules.h"

#include "core/calc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace bigshop;

const char* const word = "D-123";

QString prefix(const benchmark::State& state)
{
    return QString::fromLatin1(word).left(static_cast<int>(state.range(0)));
}

void typed(benchmark::internal::Benchmark* b)
{
    for (int ix : {0, 1})
        for (int k = 0; k <= 5; ++k)
            b->Args({k, ix});
    b->Unit(benchmark::kMillisecond);
}

DocQuery salesQuery(const QString& search)
{
    DocQuery q;
    q.types = docs::docGroup(true, QStringLiteral("all")).types;
    q.search = search.trimmed();
    return q;
}

void SalesListRows(benchmark::State& state)
{
    BigShop& s = shop(state.range(1) != 0);
    docs::DocListModel model(
        [&s](const QString& q, int offset, int limit) { return s.repo->docsPage(s.bizId, salesQuery(q), offset, limit); });
    const QString text = prefix(state);
    for (auto _ : state) {
        model.setQuery(text);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(SalesListRows)->Apply(typed);

void SalesListTiles(benchmark::State& state)
{
    BigShop& s = shop(state.range(1) != 0);
    const QString text = prefix(state);
    const docs::DocGroup all = docs::docGroup(true, QStringLiteral("all"));
    QList<docs::SumTile> tiles;
    for (auto _ : state) {
        tiles = docs::summaryTiles(true, all, s.repo->docsTotals(s.bizId, salesQuery(text)));
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["net"] = tiles.first().amount;
}
BENCHMARK(SalesListTiles)->Apply(typed);

// The floors of the search, by hand. The sales types and the text as plain conditions; a text of three
// letters or more can also be looked up in the search index of three-letter pieces. Which plan is
// better depends on how many documents hold the text (walking the list in its order until 50 match, or
// looking the few up and sorting them), so each floor writes both and keeps the faster for its text,
// tried before the clock starts: the best a hand-writer who knew the data would write.
const std::string salesWhere =
    " WHERE business_id = ?1 AND deleted_at IS NULL AND type IN ('sale', 'quotation', 'proforma', 'sale_order', "
    "'delivery_challan', 'sale_return')";
const std::string textWhere = " AND (number LIKE ?2 OR party_name LIKE ?2 OR party_phone LIKE ?2)";
const std::string indexWhere = " AND rowid IN (SELECT rowid FROM doc_search WHERE doc_search MATCH ?3)";

// Of the candidate statements with their values, the one that reads fastest.
rawsqlite::Sql fasterOf(sqlite3* db, const std::vector<rawsqlite::Sql>& candidates)
{
    rawsqlite::Sql best;
    auto bestTime = std::chrono::steady_clock::duration::max();
    for (const rawsqlite::Sql& sql : candidates) {
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            rawsqlite::readAll(db, sql.text, sql.values);
            fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
        }
        if (fastest < bestTime) {
            bestTime = fastest;
            best = sql;
        }
    }
    return best;
}

void floorOf(benchmark::State& state, const std::string& columns, const std::string& tail)
{
    BigShop& s = shop(state.range(1) != 0);
    const QString search = prefix(state);
    const QString pattern = u'%' + search + u'%';
    std::vector<rawsqlite::Sql> candidates;
    const std::string head = "SELECT " + columns + " FROM documents";
    if (search.isEmpty()) {
        candidates.push_back({head + salesWhere + tail, {s.bizId}});
    } else {
        candidates.push_back({head + salesWhere + textWhere + tail, {s.bizId, pattern}});
        if (search.size() >= 3)
            candidates.push_back({head + " NOT INDEXED" + salesWhere + textWhere + indexWhere + tail,
                                  {s.bizId, pattern, QString(u'"' + search + u'"')}});
    }
    const rawsqlite::Sql sql = fasterOf(s.db->raw(), candidates);
    int rows = 0;
    for (auto _ : state)
        rows = rawsqlite::readAll(s.db->raw(), sql.text, sql.values);
    state.counters["rows"] = rows;
    state.counters["indexed"] = sql.text.find("MATCH") != std::string::npos ? 1 : 0;
}

const std::string pageTail = " ORDER BY date DESC, seq DESC, rowid DESC LIMIT 50";

void SalesListRowsFloor(benchmark::State& state)
{
    floorOf(state, "*", pageTail);
}
BENCHMARK(SalesListRowsFloor)->Apply(typed);

void SalesListTilesFloor(benchmark::State& state)
{
    floorOf(state, "type, COUNT(*), TOTAL(total), TOTAL(paid), TOTAL(ROUND(total - paid, 2))",
            " AND status != 'cancelled' GROUP BY type");
}
BENCHMARK(SalesListTilesFloor)->Apply(typed);

// ---- status filters ----

const char* const statuses[] = {"unpaid", "partial", "paid", "overdue"};
const QDate judgedOn(2025, 1, 1);

// The shop with its documents paid in full, in part or not at all (8 : 1 : 1) and a third of them due
// 15 days after their date; set once per variant.
BigShop& mixedShop(bool withIndexes)
{
    static bool mixed[2] = {false, false};
    BigShop& s = shop(withIndexes);
    if (!mixed[withIndexes ? 1 : 0]) {
        s.db->exec(QStringLiteral("UPDATE documents SET paid = CASE rowid % 10 WHEN 0 THEN 0 WHEN 1 THEN ROUND(total / 2) "
                                  "ELSE total END, due_date = CASE WHEN rowid % 3 = 0 THEN date(date, '+15 days') END "
                                  "WHERE business_id = ?"),
                   {s.bizId});
        s.db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        mixed[withIndexes ? 1 : 0] = true;
    }
    return s;
}

// Only with the application's own indexes, as the repository opens every file: the owed statuses read
// the schema's partial index by name.
void byStatus(benchmark::internal::Benchmark* b)
{
    for (int ix : {0})
        for (int st = 0; st < 4; ++st)
            b->Args({st, ix});
    b->Unit(benchmark::kMillisecond);
}

DocQuery statusQuery(const benchmark::State& state)
{
    DocQuery q = salesQuery(QString());
    q.payStatus = QString::fromLatin1(statuses[state.range(0)]);
    q.today = judgedOn;
    return q;
}

void StatusPage(benchmark::State& state)
{
    BigShop& s = mixedShop(state.range(1) != 0);
    const DocQuery q = statusQuery(state);
    docs::DocListModel model(
        [&s, q](const QString&, int offset, int limit) { return s.repo->docsPage(s.bizId, q, offset, limit); });
    for (auto _ : state) {
        model.setQuery(QString());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(StatusPage)->Apply(byStatus);

void StatusScroll(benchmark::State& state)
{
    BigShop& s = mixedShop(state.range(1) != 0);
    const DocQuery q = statusQuery(state);
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<Doc> page = s.repo->docsPage(s.bizId, q, 1000, 50);
        rows = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(StatusScroll)->Apply(byStatus);

void StatusTiles(benchmark::State& state)
{
    BigShop& s = mixedShop(state.range(1) != 0);
    const DocQuery q = statusQuery(state);
    const docs::DocGroup all = docs::docGroup(true, QStringLiteral("all"));
    QList<docs::SumTile> tiles;
    for (auto _ : state) {
        tiles = docs::summaryTiles(true, all, s.repo->docsTotals(s.bizId, q));
        benchmark::DoNotOptimize(tiles);
    }
    state.counters["due"] = tiles.size() > 2 ? tiles[2].amount : 0;
}
BENCHMARK(StatusTiles)->Apply(byStatus);

// The status as plain conditions on the stored columns (whole-rupee amounts, dates as text): an open
// ledger document of the sales group whose balance is settled, overdue, or open with or without a part paid.
std::string statusSql(int status)
{
    const std::string live = " AND status NOT IN ('cancelled', 'converted') AND type IN ('sale', 'sale_return', "
                             "'purchase', 'purchase_return')";
    const std::string open = live + " AND (total - paid) * 100 + 1e-9 >= 0.5";
    const std::string notDue = " AND (due_date IS NULL OR due_date >= ?2)";
    switch (status) {
    case 0: return open + notDue + " AND paid <= 0.009";
    case 1: return open + notDue + " AND paid > 0.009";
    case 2: return live + " AND total - paid < 0.005 AND ?2 IS NOT NULL";
    default: return open + " AND due_date < ?2";
    }
}

void statusFloor(benchmark::State& state, const std::string& columns, const std::string& tail)
{
    BigShop& s = mixedShop(state.range(1) != 0);
    const std::string index = state.range(0) == 2 ? "" : " INDEXED BY idx_docs_owing";
    const std::string sql = "SELECT " + columns + " FROM documents" + index + " WHERE business_id = ?1 AND deleted_at IS NULL AND type IN "
                            "('sale', 'quotation', 'proforma', 'sale_order', 'delivery_challan', 'sale_return')"
                            + statusSql(int(state.range(0))) + tail;
    int rows = 0;
    for (auto _ : state)
        rows = rawsqlite::readAll(s.db->raw(), sql, {s.bizId, calc::ymd(judgedOn)});
    state.counters["rows"] = rows;
}

void StatusPageFloor(benchmark::State& state)
{
    statusFloor(state, "*", pageTail);
}
BENCHMARK(StatusPageFloor)->Apply(byStatus);

void StatusScrollFloor(benchmark::State& state)
{
    statusFloor(state, "*", pageTail + " OFFSET 1000");
}
BENCHMARK(StatusScrollFloor)->Apply(byStatus);

void StatusTilesFloor(benchmark::State& state)
{
    statusFloor(state, "type, COUNT(*), SUM(total), SUM(paid), SUM(total - paid)", " GROUP BY type");
}
BENCHMARK(StatusTilesFloor)->Apply(byStatus);

} // namespace

BENCHMARK_MAIN();
