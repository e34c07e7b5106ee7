// What the stock reports cost in a large shop: 10,000 items in 20 categories with 500,000 stock moves
// spread over one financial year and two godowns (every tenth move a transfer half, every other move
// booked to one of the item's two batches, which expire from a year ago to a year ahead).
// The target is under 1 s per report and within 2x its floor.
//
//   Report/<key>   reports::runReport as the report screen runs it: the queries, the rows built into
//                  cells, the totals row, the figures and the row links. stock_summary by item,
//                  stock_movement for all items over the whole year, batch_expiry with "all" batches.
//   Floor/<key>    the floor: the same result rows from one hand-written statement in plain sqlite3 on
//                  the same connection and indexes, every column of every row read, nothing else built:
//                  stock_summary  the listed items (active, stock-tracked products by name) with their
//                                 stock from the running total the database keeps (item_stock), and
//                                 the columns their value needs;
//                  stock_movement every product grouped with its moves into opening, in, out and closing
//                                 for the year, sorted by name;
//                  batch_expiry   every live batch of a live item with its item's name and costs and its
//                                 quantity summed from the item's moves, in stock only, by expiry.
#include "bigcatalogue.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/reports/report_queries.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "rawsqlite.h"

#include <memory>

namespace {

constexpr int itemCount = 10000;
constexpr int moveCount = 500000;
const QDate fyFirst(2024, 4, 1);
const QDate fyLast(2025, 3, 31);

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    Business business;

    Shop() : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))), repo(std::make_unique<Repo>(*db))
    {
        const QString bizId =
            repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
        business = *repo->business(bizId);
        const QString main = *repo->defaultGodownId(bizId);
        db->tx([&] {
            const QString back = db->insert(QStringLiteral("godowns"),
                                            {{QStringLiteral("business_id"), bizId}, {QStringLiteral("name"), QStringLiteral("Back room")}},
                                            false);
            const QStringList items = bigcatalogue::addItems(*db, bizId, itemCount);
            db->exec(QStringLiteral("UPDATE items SET category = 'Category ' || (rowid % 20), "
                                    "purchase_price = 5 + rowid % 300, avg_cost = CASE WHEN rowid % 4 = 0 THEN 0 "
                                    "ELSE 6 + rowid % 300 END, low_stock = rowid % 15"));
            QStringList batches;
            const QDate today = QDate::currentDate();
            for (int i = 0; i < itemCount * 2; ++i)
                batches << db->insert(QStringLiteral("batches"),
                                      {{QStringLiteral("business_id"), bizId},
                                       {QStringLiteral("item_id"), items[i / 2]},
                                       {QStringLiteral("batch_no"), QStringLiteral("B%1").arg(i)},
                                       {QStringLiteral("expiry_date"), calc::ymd(today.addDays(i % 730 - 365))},
                                       {QStringLiteral("mrp"), 20.0},
                                       {QStringLiteral("purchase_price"), i % 3 ? 8.0 : 0.0}},
                                      false);
            const QString sql = QStringLiteral(
                "INSERT INTO stock_moves (id, created_at, updated_at, business_id, item_id, godown_id, batch_id, qty, "
                "date, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < moveCount; ++i) {
                const int item = (i * 17) % itemCount;
                const bool transfer = i % 10 == 9;
                const QString date = fyFirst.addDays(qint64(i) * 365 / moveCount).toString(Qt::ISODate);
                const QString at = date + QStringLiteral("T10:00:00");
                db->exec(sql, {db::newId(), at, at, bizId, items[item], i % 2 ? back : main,
                               i % 2 ? QVariant(batches[item * 2 + i % 4 / 2]) : QVariant(),
                               transfer ? (i % 20 == 9 ? -2.0 : 2.0) : double(i % 3 ? -1 : 5), date,
                               transfer ? QStringLiteral("transfer") : QStringLiteral("adjust")});
            }
        });
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db->exec(QStringLiteral("ANALYZE"));
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

struct Case {
    const char* key;
    reports::ReportParams params;
    const char* floor;
};

const Case& caseOf(int i)
{
    static const Case cases[] = {
        {"stock_summary", reports::ReportParams{.option = QStringLiteral("item")},
         "SELECT i.id, i.name, i.category, i.unit, i.sale_price, i.purchase_price, i.purchase_incl_tax, i.tax_rate, "
         "i.cess_rate, i.avg_cost, i.low_stock, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) "
         "/ 1000000.0 AS stock FROM items i WHERE i.business_id = ?1 AND i.deleted_at IS NULL "
         "AND i.is_active = 1 AND i.type = 'product' AND i.track_stock = 1 ORDER BY i.name COLLATE NOCASE"},
        {"stock_movement", reports::ReportParams{.from = fyFirst, .to = fyLast},
         "SELECT i.id, i.name, i.unit, TOTAL(CASE WHEN m.date < ?2 THEN m.qty END) AS o, "
         "TOTAL(CASE WHEN m.date >= ?2 AND m.date <= ?3 AND m.qty > 0 AND m.kind != 'transfer' THEN m.qty END), "
         "TOTAL(CASE WHEN m.date >= ?2 AND m.date <= ?3 AND m.qty < 0 AND m.kind != 'transfer' THEN -m.qty END), "
         "TOTAL(CASE WHEN m.date <= ?3 THEN m.qty END) FROM items i JOIN stock_moves m ON m.item_id = i.id "
         "WHERE i.business_id = ?1 AND i.deleted_at IS NULL AND i.type = 'product' AND m.deleted_at IS NULL "
         "GROUP BY i.id ORDER BY i.name COLLATE NOCASE"},
        {"batch_expiry", reports::ReportParams{.option = QStringLiteral("all")},
         "SELECT * FROM (SELECT b.item_id, b.batch_no, b.expiry_date, b.mrp, b.purchase_price, i.name, i.avg_cost, "
         "i.purchase_price AS ip, (SELECT TOTAL(m.qty) FROM stock_moves m WHERE m.item_id = b.item_id "
         "AND m.batch_id = b.id AND m.deleted_at IS NULL) AS qty FROM batches b JOIN items i ON i.id = b.item_id "
         "WHERE b.business_id = ?1 AND b.deleted_at IS NULL AND i.deleted_at IS NULL) WHERE qty > 0 "
         "ORDER BY expiry_date, name"},
    };
    return cases[i];
}

void Report(benchmark::State& state)
{
    Shop& s = shop();
    const Case& c = caseOf(int(state.range(0)));
    const QString key = QString::fromLatin1(c.key);
    state.SetLabel(c.key);
    long rows = 0;
    for (auto _ : state) {
        const reports::ReportData data = reports::runReport(*s.repo, s.business, key, c.params);
        rows = long(data.rows.size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(Report)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Floor(benchmark::State& state)
{
    Shop& s = shop();
    const Case& c = caseOf(int(state.range(0)));
    sqlite3* raw = s.db->raw();
    state.SetLabel(c.key);
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(raw, sqlite3_prepare_v2(raw, c.floor, -1, &st, nullptr));
    rawsqlite::bind(raw, st, 1, s.business.id);
    if (sqlite3_bind_parameter_count(st) >= 3) {
        rawsqlite::bind(raw, st, 2, fyFirst.toString(Qt::ISODate));
        rawsqlite::bind(raw, st, 3, fyLast.toString(Qt::ISODate));
    }
    long rows = 0;
    for (auto _ : state)
        rows = rawsqlite::stepAll(raw, st);
    sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}
BENCHMARK(Floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
