// The repository's two heaviest list reads on a large shop, each expected to fit in one frame (16 ms):
//   PartyList   every party with balance and points: 5,000 parties, 100,000 documents, 20,000 payments
//               and 50,000 loyalty lines.
//   ItemSearch  a typed search over 10,000 items with 500,000 stock moves (about 110 items match).
//   PartyListFloor  the same records with the same balances and points, by hand in plain SQL (each
//               party's sums looked up through the covering indexes).
// The others show the neighbouring reads on the same data. Each runs with the application's own indexes
// (argument 0) and with covering indexes besides (argument 1), to show what those indexes would buy.
#include "bigshop.h"
#include "handsql.h"

#include "core/party.h"

#include <benchmark/benchmark.h>


namespace {

using namespace bigshop;

BigShop& shop(const benchmark::State& state)
{
    return bigshop::shop(state.range(0) != 0);
}

void PartyList(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state) {
        const QList<Party> parties = s.repo->parties(s.bizId);
        if (parties.size() != partyCount)
            state.SkipWithError("wrong party count");
        benchmark::DoNotOptimize(parties);
    }
}
BENCHMARK(PartyList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of PartyList: the same 5,000 records with their balances and points, by hand in plain SQL
// (handsql.h); the records are built as the call builds them.
void PartyListFloor(benchmark::State& state)
{
    BigShop& s = shop(state);
    const QString sql = QString::fromStdString(handsql::partyList());
    for (auto _ : state) {
        QList<Party> parties;
        s.db->each(sql, {s.bizId}, [&](const Row& r) { parties.append(Party::fromRow(r)); });
        if (parties.size() != partyCount)
            state.SkipWithError("wrong party count");
        benchmark::DoNotOptimize(parties);
    }
}
BENCHMARK(PartyListFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PartyListReceivable(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->parties(s.bizId, {.filter = QStringLiteral("receivable")}));
}
BENCHMARK(PartyListReceivable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PartySearch(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->parties(s.bizId, {.search = QStringLiteral("Party 12")}));
}
BENCHMARK(PartySearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PartyOne(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->party(s.partyId));
}
BENCHMARK(PartyOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ItemSearch(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state) {
        const QList<Item> items = s.repo->items(s.bizId, {.search = QStringLiteral("Item 12")});
        if (items.size() != 111)
            state.SkipWithError("wrong match count");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(ItemSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ItemByBarcode(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->itemByCode(s.bizId, QStringLiteral("8900000004321")));
}
BENCHMARK(ItemByBarcode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ItemListAll(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->items(s.bizId));
}
BENCHMARK(ItemListAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
