// What opening a party's ledger costs when the party has 5,000 entries (2,500 sales invoices and 2,500
// payments received over seven years). The target is one frame (16 ms) to the first rows.
//
//   LedgerFirstPage     the ledger tab's model as it opens: the period's figures and the newest 100 lines
//                       (LedgerModel::setParty: Repo::partyLedgerSummary and Repo::partyLedgerPage), for
//                       all time (/0) and for one financial year in the middle of the history (/1).
//   LedgerWholeRead     Repo::partyLedger, every line with its running balance, as the statement reads it.
//   LedgerPageFloor     the floor: the very statements LedgerFirstPage runs (the party's opening
//                       figures, the period's aggregates, the newest 100 documents and 100 payments),
//                       captured from the connection with their parameters written in and stepped with
//                       plain sqlite3 on the same connection, building no lines, records or balances.
//   DetailListTabs      what the detail's Bills, Payments and Reminders tabs read as it opens: their first
//                       pages, the unpaid figure and the payment totals (DetailListTabsFloor: the same
//                       statements stepped with plain sqlite3, as above).
#include "core/db.h"
#include "data/repo.h"
#include "features/parties/party_data.h"
#include "features/parties/party_ledger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "rawsqlite.h"

#include <memory>

namespace {

constexpr int entries = 5000;

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString partyId;

    Shop()
        : db(Db::open(dir.filePath(QStringLiteral("kestrune.db"))))
        , repo(std::make_unique<Repo>(*db))
    {
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
        partyId = repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Big Customer"),
                                        .openingBalance = 500, .openingDate = QStringLiteral("2018-01-01")});
        db->tx([&] {
            for (int i = 0; i < entries / 2; ++i) {
                const QString day = QDate(2018, 1, 2).addDays(i).toString(Qt::ISODate);
                db->insert(QStringLiteral("documents"),
                           {{QStringLiteral("business_id"), bizId}, {QStringLiteral("type"), QStringLiteral("sale")},
                            {QStringLiteral("number"), QStringLiteral("INV-%1").arg(i)},
                            {QStringLiteral("date"), day}, {QStringLiteral("party_id"), partyId},
                            {QStringLiteral("total"), 1000.0 + i}, {QStringLiteral("status"), QStringLiteral("open")}},
                           false);
                db->insert(QStringLiteral("payments"),
                           {{QStringLiteral("business_id"), bizId}, {QStringLiteral("direction"), QStringLiteral("in")},
                            {QStringLiteral("number"), QStringLiteral("RCPT-%1").arg(i)},
                            {QStringLiteral("date"), day}, {QStringLiteral("party_id"), partyId},
                            {QStringLiteral("amount"), 900.0}, {QStringLiteral("mode"), QStringLiteral("upi")}},
                           false);
            }
        });
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

// Argument 0: all time, the period the tab opens with; 1: the financial year 2022-23, in the middle.
DateRange period(const benchmark::State& state)
{
    return state.range(0) == 0 ? DateRange::presets(QStringLiteral("all"))
                               : DateRange::custom(QDate(2022, 4, 1), QDate(2023, 3, 31));
}

void LedgerFirstPage(benchmark::State& state)
{
    Shop& s = shop();
    parties::LedgerModel model(*s.repo);
    for (auto _ : state) {
        model.setParty(s.partyId, period(state));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    state.counters["total"] = model.totalRows();
}
BENCHMARK(LedgerFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LedgerWholeRead(benchmark::State& state)
{
    Shop& s = shop();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repo->partyLedger(s.partyId).size());
}
BENCHMARK(LedgerWholeRead)->Unit(benchmark::kMillisecond);

void LedgerPageFloor(benchmark::State& state)
{
    Shop& s = shop();
    parties::LedgerModel model(*s.repo);
    model.setParty(s.partyId, period(state)); // warms the caches alike
    rawsqlite::Floor floor(s.db->raw(), [&] { model.setParty(s.partyId, period(state)); });
    long rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["statements"] = double(floor.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(LedgerPageFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the Bills, Payments and Reminders tabs read when the detail opens or re-reads: their first pages
// with one look-ahead row each, the unpaid figure and the payment totals.
void readListTabs(Shop& s)
{
    benchmark::DoNotOptimize(parties::partyBills(*s.repo, s.bizId, s.partyId, QStringLiteral("all"), 0, 101).size());
    benchmark::DoNotOptimize(parties::partyNetUnpaid(*s.repo, s.bizId, s.partyId));
    benchmark::DoNotOptimize(parties::partyPayments(*s.repo, s.bizId, s.partyId, 0, 101).size());
    benchmark::DoNotOptimize(parties::partyPaymentTotals(*s.repo, s.bizId, s.partyId).count);
    benchmark::DoNotOptimize(parties::partyReminders(*s.repo, s.bizId, s.partyId, 0, 101).size());
}

void DetailListTabs(benchmark::State& state)
{
    Shop& s = shop();
    for (auto _ : state)
        readListTabs(s);
}
BENCHMARK(DetailListTabs)->Unit(benchmark::kMillisecond);

void DetailListTabsFloor(benchmark::State& state)
{
    Shop& s = shop();
    readListTabs(s);
    rawsqlite::Floor floor(s.db->raw(), [&] { readListTabs(s); });
    long rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["statements"] = double(floor.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(DetailListTabsFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
