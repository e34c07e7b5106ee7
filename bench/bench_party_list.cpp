// What the parties tab costs on a large shop (5,000 parties, 100,000 documents, 20,000 payments, 50,000
// loyalty lines): the target is one frame (16 ms) for the rows a change of the list shows.
//
//   ListFirstPage/s    the screen's first read of its rows (Customers tab, name order): the first 50
//                      parties with balances and points, and the count line (Repo::partiesPage and
//                      Repo::partiesCount with the list's query).
//   SearchKeystroke/s  one keystroke of the search "party 12 98" (the text typed so far, one character more
//                      at each iteration, round and round): the first page and the count for it.
//   BalanceSortPage/s  the first page in balance order, which sums the balance of every listed party.
//   RecentSortPage/s   the first page in order of last activity.
//   Summary/s          the two cards (Repo::partiesSummary), read once per database change, not per keystroke.
// The argument picks the floor: 0 runs the call, 1 replays with plain sqlite3 the very statements
// the call ran (parameters written in, prepared once, every column of every row read).
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigshop.h"
#include "features/parties/party_list.h"
#include "rawsqlite.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int pageSize = 50;

template <class Call>
void listBench(benchmark::State& state, Call call)
{
    bigshop::BigShop& shop = bigshop::shop(false);
    static const bool tuned = [&] {
        shop.db->tune();
        return true;
    }();
    benchmark::DoNotOptimize(tuned);
    int step = 0;
    call(shop, step); // warms the page cache and the statement cache alike
    if (state.range(0) == 1) {
        rawsqlite::measureFloor(state, shop.db->raw(), [&] { call(shop, step); });
    } else {
        for (auto _ : state)
            call(shop, ++step);
    }
}

void firstPage(bigshop::BigShop& shop, const PartyQuery& query)
{
    benchmark::DoNotOptimize(shop.repo->partiesPage(shop.bizId, query, 0, pageSize));
    benchmark::DoNotOptimize(shop.repo->partiesCount(shop.bizId, query));
}

PartyQuery listQuery(const QString& text = {}, const QString& sort = QStringLiteral("name"))
{
    parties::PartyListState list = parties::PartyListState::opening({});
    list.query = text;
    list.sort = sort;
    return list.partyQuery();
}

void ListFirstPage(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery()); });
}

void SearchKeystroke(benchmark::State& state)
{
    static const QString typed = QStringLiteral("party 12 98");
    listBench(state, [](bigshop::BigShop& shop, int step) {
        firstPage(shop, listQuery(typed.left(1 + step % int(typed.size()))));
    });
}

void BalanceSortPage(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery({}, QStringLiteral("balance"))); });
}

void RecentSortPage(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery({}, QStringLiteral("recent"))); });
}

void Summary(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { benchmark::DoNotOptimize(shop.repo->partiesSummary(shop.bizId)); });
}

void shops(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ListFirstPage)->Apply(shops);
BENCHMARK(SearchKeystroke)->Apply(shops);
BENCHMARK(BalanceSortPage)->Apply(shops);
BENCHMARK(RecentSortPage)->Apply(shops);
BENCHMARK(Summary)->Apply(shops);

} // namespace

BENCHMARK_MAIN();
