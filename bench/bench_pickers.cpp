// What one keystroke costs in the choosers on a large shop: the list's read for the search text after
// each key of a typed word, through the chooser's own model (the repository's first page of 50, the
// records and the model reset). The target is one frame (16 ms).
//   ItemKeystroke/<k>/<ix>   10,000 items, 500,000 stock moves; the k-th prefix of "Item 12"
//                            (0 = the list as it opens, empty search).
//   PartyKeystroke/<k>/<ix>  5,000 parties, 100,000 documents; the k-th prefix of "Party 12".
//   *Floor                   the same first page of 50 by hand in plain sqlite3, without records: the
//                            page of matching rows chosen by name first (the search condition written
//                            in only when there is a text), then the stock, or the balance and points,
//                            summed for those 50 alone; every column of every row read.
// ix 0 runs with the application's own indexes, ix 1 with the covering indexes of bigshop.h besides
// (on both sides).
#include "bigshop.h"
#include "handsql.h"

#include "ui/pickers/pickerlists.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace bigshop;

QString prefix(const char* word, const benchmark::State& state)
{
    return QString::fromLatin1(word).left(static_cast<int>(state.range(0)));
}

// Every prefix of a word of `length` characters, on both schemas.
void typed(benchmark::internal::Benchmark* b, int length)
{
    for (int ix : {0, 1})
        for (int k = 0; k <= length; ++k)
            b->Args({k, ix});
    b->Unit(benchmark::kMillisecond);
}
void itemWord(benchmark::internal::Benchmark* b) { typed(b, 7); }   // "Item 12"
void partyWord(benchmark::internal::Benchmark* b) { typed(b, 8); }  // "Party 12"

void ItemKeystroke(benchmark::State& state)
{
    BigShop& s = shop(state.range(1) != 0);
    ui::pickers::ItemListModel model(
        [&s](const QString& q, int offset, int limit) { return s.repo->itemsPage(s.bizId, {.search = q}, offset, limit); },
        false);
    const QString text = prefix("Item 12", state);
    for (auto _ : state) {
        model.setQuery(text);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(ItemKeystroke)->Apply(itemWord);

void PartyKeystroke(benchmark::State& state)
{
    BigShop& s = shop(state.range(1) != 0);
    ui::pickers::PartyListModel model(
        [&s](const QString& q, int offset, int limit) { return s.repo->partiesPage(s.bizId, {.search = q}, offset, limit); });
    const QString text = prefix("Party 12", state);
    for (auto _ : state) {
        model.setQuery(text);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(PartyKeystroke)->Apply(partyWord);

// Steps through every row of the query, touching each column; returns the rows read.
int stepAll(sqlite3* db, const std::string& sql, const std::string& bizId, const std::string& search)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const std::string like = "%" + search + "%";
    sqlite3_bind_text(st, 1, bizId.data(), static_cast<int>(bizId.size()), SQLITE_STATIC);
    if (!search.empty()) {
        sqlite3_bind_text(st, 2, like.data(), static_cast<int>(like.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, search.data(), static_cast<int>(search.size()), SQLITE_STATIC);
    }
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

constexpr int page = ui::pickers::RecordListModel<Item>::pageSize;

std::string itemSql(bool searched)
{
    return handsql::itemPage(searched ? handsql::itemSearch : std::string(), page);
}

std::string partySql(bool searched)
{
    return handsql::partyPage(searched ? handsql::partySearch : std::string(), page);
}

void floorOf(benchmark::State& state, std::string (*sql)(bool), const char* word)
{
    BigShop& s = shop(state.range(1) != 0);
    const std::string search = prefix(word, state).toStdString();
    const std::string bizId = s.bizId.toStdString();
    const std::string statement = sql(!search.empty());
    int rows = 0;
    for (auto _ : state)
        rows = stepAll(s.db->raw(), statement, bizId, search);
    state.counters["rows"] = rows;
}

void ItemKeystrokeFloor(benchmark::State& state) { floorOf(state, itemSql, "Item 12"); }
BENCHMARK(ItemKeystrokeFloor)->Apply(itemWord);

void PartyKeystrokeFloor(benchmark::State& state) { floorOf(state, partySql, "Party 12"); }
BENCHMARK(PartyKeystrokeFloor)->Apply(partyWord);

} // namespace

BENCHMARK_MAIN();
