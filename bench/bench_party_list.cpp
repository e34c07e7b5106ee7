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
// The argument picks the floor: 0 runs the call, 1 its floor, the same rows and figures by hand in plain
// SQL (handsql.h and the statements beside each benchmark: a page chosen first and summed for its rows
// alone, or every balance or last day looked up through the covering indexes where the order needs
// them all), prepared once, stepped with plain sqlite3, every column of every row read.
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigshop.h"
#include "features/parties/party_list.h"
#include "handsql.h"
#include "rawsqlite.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using rawsqlite::Sql;

constexpr int pageSize = 50;
const std::string customers = " AND type IN ('customer', 'both')";
const QString typed = QStringLiteral("party 12 98");

// Runs the call (argument 0), or its floor (argument 1): rounds of hand-written statements, one round
// per iteration, taken in turn as the call takes its steps.
template <class Call>
void listBench(benchmark::State& state, Call call, const std::vector<std::vector<Sql>>& floor)
{
    bigshop::BigShop& shop = bigshop::shop(false);
    static const bool tuned = [&] {
        shop.db->tune();
        return true;
    }();
    benchmark::DoNotOptimize(tuned);
    int step = 0;
    if (state.range(0) == 1) {
        std::vector<std::unique_ptr<rawsqlite::Statements>> rounds;
        for (const std::vector<Sql>& round : floor) {
            rounds.push_back(std::make_unique<rawsqlite::Statements>(shop.db->raw(), round));
            rounds.back()->run(); // warms the page cache as the call's warm-up run does
        }
        long rows = 0;
        for (auto _ : state)
            rows = rounds[std::size_t(step++) % rounds.size()]->run();
        state.counters["rows"] = double(rows);
        return;
    }
    call(shop, step); // warms the page cache and the statement cache alike
    for (auto _ : state)
        call(shop, ++step);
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

QString bizId()
{
    return bigshop::shop(false).bizId;
}

// The customers' count, with the search's condition when there is one.
Sql customerCount(const std::string& where, const std::vector<QVariant>& values)
{
    return {"SELECT COUNT(*) FROM parties WHERE business_id = ?1 AND deleted_at IS NULL" + customers + where, values};
}

void ListFirstPage(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery()); },
              {{{handsql::partyPage(customers, pageSize), {bizId()}}, customerCount({}, {bizId()})}});
}

void SearchKeystroke(benchmark::State& state)
{
    // The list's search looks for the text across name, phone, GSTIN, city and group together, so that
    // "party 12 98" finds a name followed by its phone.
    const std::string joined = " AND (COALESCE(name, '') || ' ' || COALESCE(phone, '') || ' ' || COALESCE(gstin, '') "
                               "|| ' ' || COALESCE(city, '') || ' ' || COALESCE(group_name, '')) LIKE ?2";
    std::vector<std::vector<Sql>> rounds;
    for (int k = 1; k <= typed.size(); ++k) {
        const std::vector<QVariant> values{bizId(), QString(u'%' + typed.left(k) + u'%')};
        rounds.push_back({{handsql::partyPage(customers + joined, pageSize), values}, customerCount(joined, values)});
    }
    listBench(state, [](bigshop::BigShop& shop, int step) {
        firstPage(shop, listQuery(typed.left(1 + step % int(typed.size()))));
    }, rounds);
}

void BalanceSortPage(benchmark::State& state)
{
    // Every customer's balance (looked up through the covering indexes), the page of the largest either
    // way, then the points of those 50.
    const std::string order = "ABS(balance) DESC, name COLLATE NOCASE, rid";
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery({}, QStringLiteral("balance"))); },
              {{{"SELECT x.*, (SELECT TOTAL(points) FROM loyalty_txns WHERE business_id = ?1 AND party_id = x.id "
                 "AND deleted_at IS NULL) AS points FROM (SELECT p.*, p.rowid AS rid, " + handsql::partyBalance("p")
                     + " AS balance FROM parties p WHERE p.business_id = ?1 AND p.deleted_at IS NULL "
                       "AND p.type IN ('customer', 'both') ORDER BY " + order + " LIMIT " + std::to_string(pageSize)
                     + ") x ORDER BY " + order,
                 {bizId()}},
                customerCount({}, {bizId()})}});
}

void RecentSortPage(benchmark::State& state)
{
    // Each customer's last day of activity (created, or its latest document or payment, each one seek
    // into the (party, deleted, date) indexes), the page of the latest, then the balances and points of
    // those 50.
    const std::string order = "k DESC, name COLLATE NOCASE, rid";
    const std::string rows =
        "SELECT p.*, p.rowid AS rid, MAX(COALESCE(substr(p.created_at, 1, 10), ''), "
        "COALESCE((SELECT substr(MAX(date), 1, 10) FROM documents WHERE party_id = p.id AND deleted_at IS NULL), ''), "
        "COALESCE((SELECT substr(MAX(date), 1, 10) FROM payments WHERE party_id = p.id AND deleted_at IS NULL), '')) AS k "
        "FROM parties p WHERE p.business_id = ?1 AND p.deleted_at IS NULL AND p.type IN ('customer', 'both') ORDER BY "
        + order + " LIMIT " + std::to_string(pageSize);
    listBench(state, [](bigshop::BigShop& shop, int) { firstPage(shop, listQuery({}, QStringLiteral("recent"))); },
              {{{handsql::partyPageOf(rows, order), {bizId()}}, customerCount({}, {bizId()})}});
}

void Summary(benchmark::State& state)
{
    listBench(state, [](bigshop::BigShop& shop, int) { benchmark::DoNotOptimize(shop.repo->partiesSummary(shop.bizId)); },
              {{{handsql::partySummary(), {bizId()}}}});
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
