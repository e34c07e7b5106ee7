// What opening a party's ledger costs when the party has 5,000 entries (2,500 sales invoices and 2,500
// payments received over seven years). The target is one frame (16 ms) to the first rows.
//
//   LedgerFirstPage     the ledger tab's model as it opens: the period's figures and the newest 100 lines
//                       (LedgerModel::setParty: Repo::partyLedgerSummary and Repo::partyLedgerPage).
//   LedgerWholeRead     Repo::partyLedger, every line with its running balance, as the statement reads it.
//   LedgerPageFloor     the floor: the same 100 newest lines of documents and payments read with plain
//                       sqlite3, without running balances or records.
#include "core/db.h"
#include "data/repo.h"
#include "features/parties/party_ledger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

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

void LedgerFirstPage(benchmark::State& state)
{
    Shop& s = shop();
    parties::LedgerModel model(*s.repo);
    for (auto _ : state) {
        model.setParty(s.partyId, DateRange::presets(QStringLiteral("all")));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    state.counters["total"] = model.totalRows();
}
BENCHMARK(LedgerFirstPage)->Unit(benchmark::kMillisecond);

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
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(s.dir.filePath(QStringLiteral("kestrune.db")).toUtf8().constData(), &raw,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    const char* sql = "SELECT * FROM (SELECT date, created_at, id, type, number, total, NULL, NULL FROM documents "
                      "WHERE party_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' "
                      "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') "
                      "UNION ALL SELECT date, created_at, id, direction, number, amount, mode, reference FROM payments "
                      "WHERE party_id = ?1 AND deleted_at IS NULL) ORDER BY date DESC, created_at DESC LIMIT 100";
    const QByteArray id = s.partyId.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(raw);
}
BENCHMARK(LedgerPageFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
