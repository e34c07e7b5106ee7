// What each sales and purchase report costs over one financial year of a busy shop: 100,000 documents
// (sales, returns, purchases, purchase returns and a few quotations; 2% cancelled) with 300,000 lines
// over 2,000 items in 20 categories (a tenth of the lines typed without an item) and 5,000 parties (a
// fifth of the bills walk-in), entered day by day through the year as a shop enters them (bills keyed in
// far out of date order make the line reports read their pages out of order and cost up to 2.5x more).
// The target is under 1 s per report and within 2x its floor.
//
//   Report/<key>   reports::runReport for the whole financial year, as the report screen runs it: the
//                  query, the rows built into cells, the totals row, the figures and the row links.
//   Floor/<key>    the floor: the same result rows from one hand-written statement in plain sqlite3 on the
//                  same connection and indexes (the register's and the bill lists' documents in date
//                  order; the item-, party- and category-wise views as one grouped statement, sorted in
//                  SQL), every column of every row read, nothing else built.
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/reports/report_queries.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "rawsqlite.h"

#include <memory>
#include <stdexcept>

namespace {

constexpr int documentCount = 100000;
constexpr int linesPerDocument = 3;
constexpr int itemCount = 2000;
constexpr int partyCount = 5000;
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
        static const char* const types[] = {"sale", "sale", "sale", "sale", "sale", "sale", "sale", "sale", "sale",
                                            "sale", "sale", "sale", "sale_return", "purchase", "purchase",
                                            "purchase", "purchase", "purchase_return", "quotation", "sale"};
        db->tx([&] {
            QStringList parties, items;
            for (int i = 0; i < partyCount; ++i)
                parties << db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), bizId},
                                                                  {QStringLiteral("name"), QStringLiteral("Party %1").arg(i)}},
                                      false);
            for (int i = 0; i < itemCount; ++i)
                items << db->insert(QStringLiteral("items"),
                                    {{QStringLiteral("business_id"), bizId},
                                     {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                                     {QStringLiteral("category"), QStringLiteral("Category %1").arg(i % 20)}},
                                    false);
            const QString docSql = QStringLiteral(
                "INSERT INTO documents (id, created_at, updated_at, business_id, type, seq, number, date, party_id, "
                "party_name, subtotal, item_discount, bill_discount, taxable, tax_total, total, paid, cost_total, status) "
                "VALUES (?, '2024-04-01', '2024-04-01', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const QString lineSql = QStringLiteral(
                "INSERT INTO document_lines (id, created_at, updated_at, document_id, item_id, name, qty, free_qty, "
                "unit, rate, taxable, total, cost, sort) "
                "VALUES (?, '2024-04-01', '2024-04-01', ?, ?, ?, ?, ?, 'PCS', ?, ?, ?, ?, ?)");
            for (int i = 0; i < documentCount; ++i) {
                const QString id = db::newId();
                const bool walkIn = i % 5 == 0;
                const QString party = parties[(i * 7) % partyCount];
                double taxable = 0, cost = 0;
                for (int l = 0; l < linesPerDocument; ++l) {
                    const int k = i * linesPerDocument + l;
                    const bool freeText = k % 10 == 0;
                    const double qty = 1 + k % 7, rate = 10 + k % 490, lineTaxable = qty * rate, unitCost = rate * 0.8;
                    taxable += lineTaxable;
                    cost += unitCost * qty;
                    db->exec(lineSql, {db::newId(), id,
                                       freeText ? QVariant() : QVariant(items[(k * 13) % itemCount]),
                                       freeText ? QStringLiteral("Loose item %1").arg(k % 50)
                                                : QStringLiteral("Item %1").arg((k * 13) % itemCount),
                                       qty, k % 11 == 0 ? 1.0 : 0.0, rate, lineTaxable, lineTaxable * 1.18, unitCost, l});
                }
                const double discount = i % 4 == 0 ? 5.0 : 0.0;
                const double total = taxable * 1.18;
                db->exec(docSql, {id, bizId, QString::fromLatin1(types[i % 20]), i, QStringLiteral("D-%1").arg(i),
                                  fyFirst.addDays(qint64(i) * 365 / documentCount).toString(Qt::ISODate), walkIn ? QVariant() : QVariant(party),
                                  walkIn ? QVariant() : QVariant(QStringLiteral("Party %1").arg((i * 7) % partyCount)),
                                  taxable + discount, discount, 0.0, taxable, taxable * 0.18, total,
                                  i % 3 == 0 ? total : (i % 3 == 1 ? 0.0 : total / 2), cost,
                                  i % 50 == 0 ? QStringLiteral("cancelled") : QStringLiteral("open")});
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

reports::ReportParams year() { return reports::ReportParams{.from = fyFirst, .to = fyLast}; }

const char* const keys[] = {"sales_register", "purchase_register", "sales_items", "purchase_items", "item_profit",
                            "sales_party", "purchase_party", "sales_category", "discount_report", "bill_profit"};

// The documents of the year that every report starts from.
const char* const selection = "d.business_id = ?1 AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                              "AND d.date >= ?2 AND d.date <= ?3";

std::string docList(const char* types, const char* extra = "")
{
    return std::string("SELECT d.id, d.number, d.date, d.due_date, d.party_name, d.subtotal, d.item_discount, "
                       "d.bill_discount, d.taxable, d.tax_total, d.total, d.paid, d.cost_total, d.status, d.type "
                       "FROM documents d WHERE ") + selection + " AND d.type IN (" + types + ")" + extra +
           " ORDER BY d.date, d.seq";
}

// Lines summed per item key, then the groups joined to their items.
std::string perItem(const char* main, const char* sums)
{
    return std::string("SELECT l.item_id AS item_id, ") + sums +
           " FROM document_lines l JOIN documents d ON d.id = l.document_id WHERE " + selection +
           " AND l.deleted_at IS NULL AND d.type IN ('" + main + "', '" + main +
           "_return" +
           "') GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END";
}

std::string itemWise(const char* main, const char* order)
{
    const std::string s = std::string("(CASE WHEN d.type = '") + main + "' THEN 1 ELSE -1 END)";
    const std::string sums = "MAX(l.name), MAX(l.unit), SUM(" + s + " * (l.qty + l.free_qty)), SUM(" + s +
                             " * l.taxable) AS a, SUM(" + s + " * l.total) AS t, SUM(" + s +
                             " * l.cost * (l.qty + l.free_qty)) AS c";
    return "SELECT g.*, i.category FROM (" + perItem(main, sums.c_str()) +
           ") g LEFT JOIN items i ON i.id = g.item_id ORDER BY " + order;
}

std::string partyWise(const char* main)
{
    const std::string m = std::string("'") + main + "'";
    return "SELECT MAX(d.party_id), MAX(d.party_name), SUM(d.type = " + m + "), SUM(CASE WHEN d.type = " + m +
           " THEN d.total ELSE 0 END) AS g, SUM(CASE WHEN d.type = " + m + " THEN 0 ELSE d.total END) AS r, "
           "SUM(CASE WHEN d.type = " + m + " THEN d.total - d.paid ELSE 0 END), SUM(CASE WHEN d.type = " + m +
           " THEN 1 ELSE -1 END * (d.taxable - d.cost_total)) FROM documents d WHERE " + selection +
           " AND d.type IN (" + m + ", '" + (std::string(main) == "sale" ? "sale_return" : "purchase_return") +
           "') GROUP BY d.party_id ORDER BY g - r DESC";
}

std::string floorSql(int report)
{
    switch (report) {
    case 0: return docList("'sale'");
    case 1: return docList("'purchase'");
    case 2: return itemWise("sale", "t DESC");
    case 3: return itemWise("purchase", "t DESC");
    case 4: return itemWise("sale", "a - c DESC");
    case 5: return partyWise("sale");
    case 6: return partyWise("purchase");
    case 7: {
        const char* sums = "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * (l.qty + l.free_qty)) AS q, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * l.taxable) AS a, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * l.total) AS t, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * (l.taxable - l.cost * (l.qty + l.free_qty))) AS p";
        return "SELECT COALESCE(i.category, '') AS cat, COUNT(*), SUM(g.q), SUM(g.a), SUM(g.t) AS t, SUM(g.p) FROM (" +
               perItem("sale", sums) + ") g LEFT JOIN items i ON i.id = g.item_id GROUP BY cat ORDER BY t DESC";
    }
    case 8: return docList("'sale'", " AND (d.item_discount + d.bill_discount) > 0.009");
    default: return docList("'sale', 'sale_return'");
    }
}

void Report(benchmark::State& state)
{
    Shop& s = shop();
    const QString key = QString::fromLatin1(keys[state.range(0)]);
    state.SetLabel(keys[state.range(0)]);
    long rows = 0;
    for (auto _ : state) {
        const reports::ReportData data = reports::runReport(*s.repo, s.business, key, year());
        rows = long(data.rows.size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(Report)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void Floor(benchmark::State& state)
{
    Shop& s = shop();
    sqlite3* raw = s.db->raw();
    state.SetLabel(keys[state.range(0)]);
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(raw, sqlite3_prepare_v2(raw, floorSql(int(state.range(0))).c_str(), -1, &st, nullptr));
    rawsqlite::bind(raw, st, 1, s.business.id);
    rawsqlite::bind(raw, st, 2, fyFirst.toString(Qt::ISODate));
    rawsqlite::bind(raw, st, 3, fyLast.toString(Qt::ISODate));
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                }
            }
        }
        rawsqlite::check(raw, rc, SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}
BENCHMARK(Floor)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
