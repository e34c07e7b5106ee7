// The repository's two heaviest list reads on a large shop, each expected to fit in one frame (16 ms):
//   PartyList   every party with balance and points: 5,000 parties, 100,000 documents, 20,000 payments
//               and 50,000 loyalty lines.
//   ItemSearch  a typed search over 10,000 items with 500,000 stock moves (about 110 items match).
// The others show the neighbouring reads on the same data. Each runs on the schema as it is (argument 0)
// and with covering indexes the schema lacks (argument 1), to show what those indexes would buy.
#include "core/business.h"
#include "core/db.h"
#include "core/party.h"
#include "core/schema.h"
#include "data/repo.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int partyCount = 5000;
constexpr int documentCount = 100000;
constexpr int paymentCount = 20000;
constexpr int loyaltyCount = 50000;
constexpr int itemCount = 10000;
constexpr int moveCount = 500000;

// Covering indexes for the balance, points and stock sums; not part of the schema.
const char* const candidateIndexes[] = {
    "CREATE INDEX bench_docs_party ON documents(party_id, deleted_at, status, type, total)",
    "CREATE INDEX bench_pay_party ON payments(party_id, deleted_at, direction, amount)",
    "CREATE INDEX bench_loyalty_party ON loyalty_txns(business_id, party_id, deleted_at, points)",
    "CREATE INDEX bench_moves_item ON stock_moves(item_id, deleted_at, qty)",
};

// One database per variant, shared by every benchmark, built on first use.
struct BigShop {
    explicit BigShop(bool withIndexes)
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop")});
        const QString godown = *repo->defaultGodownId(bizId);
        static const char* const docTypes[] = {"sale", "sale", "sale", "sale_return", "purchase",
                                               "purchase_return", "quotation", "challan"};
        db->tx([&] {
            QStringList parties;
            for (int i = 0; i < partyCount; ++i)
                parties << db->insert(QStringLiteral("parties"),
                                      {{QStringLiteral("business_id"), bizId},
                                       {QStringLiteral("name"), QStringLiteral("Party %1 Traders").arg(i)},
                                       {QStringLiteral("type"), i % 4 ? QStringLiteral("customer") : QStringLiteral("supplier")},
                                       {QStringLiteral("phone"), QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'))},
                                       {QStringLiteral("opening_balance"), double(i % 50) * 10}});
            partyId = parties[1234];
            for (int i = 0; i < documentCount; ++i)
                db->insert(QStringLiteral("documents"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("type"), QString::fromLatin1(docTypes[i % 8])},
                            {QStringLiteral("number"), QStringLiteral("D-%1").arg(i)},
                            {QStringLiteral("date"), QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                            {QStringLiteral("party_id"), parties[(i * 7) % partyCount]},
                            {QStringLiteral("total"), double(100 + i % 900)},
                            {QStringLiteral("status"), i % 50 ? QStringLiteral("open") : QStringLiteral("cancelled")}},
                           false);
            for (int i = 0; i < paymentCount; ++i)
                db->insert(QStringLiteral("payments"), {{QStringLiteral("business_id"), bizId},
                                                        {QStringLiteral("direction"), i % 5 ? QStringLiteral("in") : QStringLiteral("out")},
                                                        {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                                                        {QStringLiteral("party_id"), parties[(i * 13) % partyCount]},
                                                        {QStringLiteral("amount"), double(50 + i % 400)}},
                           false);
            for (int i = 0; i < loyaltyCount; ++i)
                db->insert(QStringLiteral("loyalty_txns"), {{QStringLiteral("business_id"), bizId},
                                                            {QStringLiteral("party_id"), parties[(i * 11) % partyCount]},
                                                            {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                                                            {QStringLiteral("points"), double(i % 20)}},
                           false);
            QStringList items;
            for (int i = 0; i < itemCount; ++i)
                items << db->insert(QStringLiteral("items"),
                                    {{QStringLiteral("business_id"), bizId},
                                     {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                                     {QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                                     {QStringLiteral("barcode"), QStringLiteral("890%1").arg(i, 10, 10, QLatin1Char('0'))},
                                     {QStringLiteral("hsn"), QStringLiteral("3401")},
                                     {QStringLiteral("brand"), QStringLiteral("Brand %1").arg(i % 40)}},
                                    false);
            for (int i = 0; i < moveCount; ++i)
                db->insert(QStringLiteral("stock_moves"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("item_id"), items[(i * 17) % itemCount]},
                            {QStringLiteral("godown_id"), godown},
                            {QStringLiteral("qty"), double(i % 3 ? -1 : 5)},
                            {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                            {QStringLiteral("kind"), QStringLiteral("adjust")}},
                           false);
        });
        if (withIndexes) {
            for (const char* sql : candidateIndexes)
                db->exec(QString::fromLatin1(sql));
        } else {
            // The repository adds its lookup indexes when it starts; this variant shows the schema without them.
            for (const QString& sql : schema::lookupIndexes())
                db->exec(QStringLiteral("DROP INDEX ") + sql.section(QLatin1Char(' '), 5, 5));
        }
        // A shop's file is read mostly from the database itself, not from a long write-ahead log.
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString partyId;
};

BigShop& shop(const benchmark::State& state)
{
    if (state.range(0) == 0) {
        static BigShop plain(false);
        return plain;
    }
    static BigShop indexed(true);
    return indexed;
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

// The floor of any party list: the same 5,000 rows and records without computing a sum.
void PartyRowsOnly(benchmark::State& state)
{
    BigShop& s = shop(state);
    for (auto _ : state) {
        QList<Party> parties;
        for (const Row& r : s.db->query(QStringLiteral("SELECT p.*, 0 AS balance, 0 AS points FROM parties p "
                                                       "WHERE business_id = ? AND deleted_at IS NULL ORDER BY name COLLATE NOCASE"),
                                        {s.bizId}))
            parties.append(Party::fromRow(r));
        benchmark::DoNotOptimize(parties);
    }
}
BENCHMARK(PartyRowsOnly)->Arg(0)->Unit(benchmark::kMillisecond);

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
