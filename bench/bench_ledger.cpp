// What opening a party's ledger costs when the party has 5,000 entries (2,500 sales invoices and 2,500
// payments received over seven years). The target is one frame (16 ms) to the first rows.
//
//   LedgerFirstPage     the ledger tab's model as it opens: the period's figures and the newest 100 lines
//                       (LedgerModel::setParty: Repo::partyLedgerSummary and Repo::partyLedgerPage), for
//                       all time (/0) and for one financial year in the middle of the history (/1).
//   LedgerWholeRead     Repo::partyLedger, every line with its running balance, as the statement reads it.
//   LedgerPageFloor     the floor: the same figures and newest 100 lines by hand in plain SQL (the
//                       party's opening line; one pass over its entries up to the period's end for the
//                       count, debits, credits, what came before and the end balance, from the indexes
//                       alone; the newest 100 entries of each table along its index, merged, with what
//                       the newer ones added, from which each line's balance follows), stepped with
//                       plain sqlite3 on the same connection, building no lines or records.
//   DetailListTabs      what the detail's Bills, Payments and Reminders tabs read as it opens: their first
//                       pages, the unpaid figure and the payment totals (DetailListTabsFloor: the same
//                       rows and figures by hand in plain SQL, stepped with plain sqlite3, as above).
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

// The period as bounds on the stored "yyyy-MM-dd" dates: from (?2) and to (?3), all time as '' to '9999'.
std::vector<QVariant> periodValues(const Shop& s, const benchmark::State& state)
{
    if (state.range(0) == 0)
        return {s.partyId, QString(), QStringLiteral("9999")};
    return {s.partyId, QStringLiteral("2022-04-01"), QStringLiteral("2023-03-31")};
}

// What a party's document or payment adds to its balance, and which table it is in (0 documents, 1
// payments, so that a day's documents come before its payments).
const std::string docEntry = "SELECT id, date, created_at, 0 AS side, type AS kind, number, total AS amount, "
                             "CASE WHEN type IN ('sale', 'purchase_return') THEN total ELSE -total END AS delta "
                             "FROM documents WHERE party_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' "
                             "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') AND date <= ?3";
const std::string paymentEntry = "SELECT id, date, created_at, 1 AS side, direction AS kind, number, amount, "
                                 "CASE WHEN direction = 'in' THEN -amount ELSE amount END AS delta FROM payments "
                                 "WHERE party_id = ?1 AND deleted_at IS NULL AND date <= ?3";
// The date and what it adds of each of the party's entries up to the period's end: the columns the
// (party, date) indexes hold, so that summing them reads no row.
const std::string ledgerEntries =
    "WITH e AS (SELECT date, CASE WHEN type IN ('sale', 'purchase_return') THEN total ELSE -total END AS delta "
    "FROM documents WHERE party_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' "
    "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') AND date <= ?3 "
    "UNION ALL SELECT date, CASE WHEN direction = 'in' THEN -amount ELSE amount END FROM payments "
    "WHERE party_id = ?1 AND deleted_at IS NULL AND date <= ?3) ";
// The newest 100 entries of the period from each table, newest first along its (party, date) index.
std::string newest(const std::string& entry)
{
    return "SELECT * FROM (" + entry + " AND date >= ?2 ORDER BY date DESC, created_at DESC LIMIT 100)";
}

void LedgerPageFloor(benchmark::State& state)
{
    Shop& s = shop();
    // The opening line; the period's count, debits and credits with what came before it and where the
    // balance ends; the newest 100 entries of the period with what the newer ones added (the balance
    // of each line is the end balance less that), all by hand.
    const std::vector<QVariant> values = periodValues(s, state);
    rawsqlite::measureFloor(
        state, s.db->raw(),
        {{"SELECT opening_balance, opening_date FROM parties WHERE id = ?1", {s.partyId}},
         {ledgerEntries + "SELECT SUM(date >= ?2), TOTAL(CASE WHEN date >= ?2 AND delta > 0 THEN delta END), "
                          "TOTAL(CASE WHEN date >= ?2 AND delta < 0 THEN -delta END), SUM(date < ?2), "
                          "TOTAL(CASE WHEN date < ?2 THEN delta END), TOTAL(delta) FROM e",
          values},
         {"SELECT *, TOTAL(delta) OVER (ORDER BY date DESC, side DESC, created_at DESC "
          "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING) AS newer FROM (" + newest(docEntry) + " UNION ALL "
              + newest(paymentEntry) + " ORDER BY date DESC, side DESC, created_at DESC LIMIT 100)",
          values}});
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
    const std::vector<QVariant> party{s.bizId, s.partyId};
    // The bills' and payments' first pages, the reminders', the unpaid figure, and the payment totals
    // with their count, by hand.
    rawsqlite::measureFloor(
        state, s.db->raw(),
        {{"SELECT * FROM documents WHERE business_id = ?1 AND party_id = ?2 AND deleted_at IS NULL "
          "ORDER BY date DESC, seq DESC, rowid DESC LIMIT 101",
          party},
         {"SELECT TOTAL(CASE WHEN type IN ('sale', 'purchase_return') THEN 1 ELSE -1 END * ROUND(total - paid, 2)) "
          "FROM documents WHERE business_id = ?1 AND party_id = ?2 AND deleted_at IS NULL AND status != 'cancelled' "
          "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')",
          party},
         {"SELECT * FROM payments WHERE business_id = ?1 AND party_id = ?2 AND deleted_at IS NULL "
          "ORDER BY date DESC, created_at DESC, rowid DESC LIMIT 101",
          party},
         {"SELECT TOTAL(CASE WHEN direction = 'in' THEN amount END), TOTAL(CASE WHEN direction != 'in' THEN amount END), "
          "COUNT(*) FROM payments WHERE business_id = ?1 AND party_id = ?2 AND deleted_at IS NULL",
          party},
         {"SELECT * FROM reminders WHERE business_id = ?1 AND party_id = ?2 AND deleted_at IS NULL "
          "ORDER BY created_at DESC LIMIT 101",
          party}});
}
BENCHMARK(DetailListTabsFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
