// What the sales list costs on a large shop (100,000 documents): opening it, and each keystroke of a
// search, through the list's own model (the repository's first page of 50, the records and the model
// reset) and its summary tiles (the per-type totals of what is listed). The target for the first rows
// is one frame (16 ms).
//   SalesListRows/<k>/<ix>    the first page for the k-th prefix of "D-123" (0 = the list as it opens)
//   SalesListTiles/<k>/<ix>   the tiles for the same search
//   *Floor                    the same reads with plain sqlite3 on the same database, without records:
//                             the page of 50, and the per-type aggregate of the tiles, through the
//                             search index as the repository reads them
//   *ScanFloor                the same without the search index (every listed document tried)
// ix 0 runs on the schema as it is, ix 1 with the covering indexes of bigshop.h.
#include "bigshop.h"
#include "rawsqlite.h"

#include "features/docs/doc_list.h"
#include "features/docs/doc_list_rules.h"

#include <benchmark/benchmark.h>

#include <string>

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

// The sales types and search of the list in plain SQL, with the list's order. With the index, a search
// of three letters or more first narrows the documents to those the search index finds, as the
// repository does; without it every listed document is tried against the pattern.
// A page narrows only where the index finds fewer than 4000 documents, as the repository decides with
// the same capped look-up.
struct FloorSql {
    std::string columns;
    std::string tail;
    bool index;
    bool page = false;

    std::string of(sqlite3* db, const QString& search) const
    {
        bool narrowed = index && search.size() >= 3;
        if (narrowed && page)
            narrowed = rawsqlite::readAll(db, "SELECT 1 FROM doc_search WHERE doc_search MATCH '\"' || ?1 || '\"' LIMIT 4000",
                                          {search}) < 4000;
        return "SELECT " + columns +
               " FROM documents" + std::string(narrowed ? " NOT INDEXED" : "") + " WHERE business_id = ?1 AND deleted_at IS NULL AND type IN ('sale', 'quotation', "
               "'proforma', 'sale_order', 'delivery_challan', 'sale_return') AND (?2 = '' OR number LIKE ?3 OR "
               "party_name LIKE ?3 OR party_phone LIKE ?3)" +
               (narrowed ? std::string(" AND rowid IN (SELECT rowid FROM doc_search WHERE doc_search MATCH "
                                       "'\"' || ?2 || '\"')")
                         : std::string()) +
               tail;
    }
};

void floorOf(benchmark::State& state, const FloorSql& floor)
{
    BigShop& s = shop(state.range(1) != 0);
    const QString search = prefix(state);
    int rows = 0;
    for (auto _ : state)
        rows = rawsqlite::readAll(s.db->raw(), floor.of(s.db->raw(), search), {s.bizId, search, QString(u'%' + search + u'%')});
    state.counters["rows"] = rows;
}

const std::string pageTail = " ORDER BY date DESC, seq DESC, rowid DESC LIMIT 50";
const std::string tilesColumns = "type, COUNT(*), SUM(total), SUM(paid), SUM(ROUND(total - paid, 2))";
const std::string tilesTail = " AND status != 'cancelled' GROUP BY type";

void SalesListRowsFloor(benchmark::State& state)
{
    floorOf(state, {"*", pageTail, true, true});
}
BENCHMARK(SalesListRowsFloor)->Apply(typed);

void SalesListTilesFloor(benchmark::State& state)
{
    floorOf(state, {tilesColumns, tilesTail, true});
}
BENCHMARK(SalesListTilesFloor)->Apply(typed);

// The same reads trying every listed document against the pattern, as the list searched before the index.
void SalesListRowsScanFloor(benchmark::State& state)
{
    floorOf(state, {"*", pageTail, false});
}
BENCHMARK(SalesListRowsScanFloor)->Apply(typed);

void SalesListTilesScanFloor(benchmark::State& state)
{
    floorOf(state, {tilesColumns, tilesTail, false});
}
BENCHMARK(SalesListTilesScanFloor)->Apply(typed);

} // namespace

BENCHMARK_MAIN();
