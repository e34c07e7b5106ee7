// What the home dashboard's figures cost on a large shop: 5,000 parties, 100,000 documents, 20,000
// payments, 10,000 items with 500,000 stock moves (bench/bigshop). The dashboard reads them all on its
// reader thread whenever it is shown after a change; the target for the whole refresh is 50 ms. "Today"
// is 28 December 2024, so the month holds about 8,000 documents and the financial year 75,000.
//
//   Dashboard/<range>  home_queries::readDashboard for the range (today, month, fy): every figure the
//                      page shows, as the page reads it.
//   Figure/<name>      one figure of it, through the call the dashboard makes, over the financial year.
//   Floor/<name>       the same figure from the best statement written by hand, prepared once and
//                      stepped with plain sqlite3 on the same connection and indexes: the period sums as
//                      one aggregate each; the party figures as one statement over the parties' opening
//                      balances and the running totals of their bills and payments (party_totals); the
//                      account balances as one statement; the 30 days as one grouped statement over the
//                      index of sums by type; the alerts as the overdue sums from the open-bills index,
//                      one count of pending cheques, one count of low items over their running stock
//                      (item_stock), one of expiring batches and one of held bills; the recent
//                      list as the 10 newest documents and the 10 newest payments with every column; the
//                      top items as one grouped statement sorted and cut in SQL.
//   FloorAll/fy        every floor statement above, once: the floor of Dashboard/fy.
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigshop.h"
#include "features/home/home_queries.h"
#include "rawsqlite.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace home_queries;

const QDate today(2024, 12, 28);

// The big shop, its delivery challans stored under their real type code (the shared shop writes a
// shorter code that no document of the application carries, which the recent list would refuse).
bigshop::BigShop& tunedShop()
{
    bigshop::BigShop& shop = bigshop::tunedShop();
    static const bool fixed = [&] {
        shop.db->exec(QStringLiteral("UPDATE documents SET type = 'delivery_challan' WHERE type = 'challan'"), {});
        return true;
    }();
    benchmark::DoNotOptimize(fixed);
    return shop;
}

QDate fromOf(const std::string& range)
{
    if (range == "today")
        return today;
    if (range == "month")
        return QDate(today.year(), today.month(), 1);
    return QDate(2024, 4, 1);
}

void Dashboard(benchmark::State& state, std::string range)
{
    bigshop::BigShop& shop = tunedShop();
    const DashQuery q{.businessId = shop.bizId, .from = fromOf(range), .to = today, .today = today};
    for (auto _ : state)
        benchmark::DoNotOptimize(readDashboard(*shop.repo, q));
}

// One figure through the dashboard's own call, over the financial year.
void Figure(benchmark::State& state, std::string name)
{
    bigshop::BigShop& shop = tunedShop();
    Repo& repo = *shop.repo;
    const QString& biz = shop.bizId;
    const QDate from = fromOf("fy");
    const std::map<std::string, std::function<void()>> calls{
        {"sales", [&] { benchmark::DoNotOptimize(repo.salesTotal(biz, from, today)); }},
        {"bills", [&] { benchmark::DoNotOptimize(salesCount(repo, biz, from, today)); }},
        {"collected", [&] { benchmark::DoNotOptimize(repo.collected(biz, from, today)); }},
        {"parties", [&] { benchmark::DoNotOptimize(repo.partiesSummary(biz)); }},
        {"accounts", [&] { benchmark::DoNotOptimize(repo.accounts(biz)); }},
        {"expenses", [&] { benchmark::DoNotOptimize(repo.expenseTotal(biz, from, today)); }},
        {"purchases", [&] { benchmark::DoNotOptimize(repo.purchaseTotal(biz, from, today)); }},
        {"profit", [&] { benchmark::DoNotOptimize(repo.salesProfit(biz, from, today)); }},
        {"daily", [&] { benchmark::DoNotOptimize(repo.dailySales(biz, today)); }},
        {"alerts", [&] { benchmark::DoNotOptimize(dashAlerts(repo, biz, today)); }},
        {"recent", [&] { benchmark::DoNotOptimize(recentTx(repo, biz, today)); }},
        {"top", [&] { benchmark::DoNotOptimize(repo.topItems(biz, from, today)); }},
    };
    const auto& call = calls.at(name);
    for (auto _ : state)
        call();
}

// The hand-written statements of each figure, bound to the business (?1), the period (?2, ?3) and the
// dates the alerts and the chart need (?4 today, ?5 today + 30 days, ?6 29 days ago).
const std::map<std::string, std::vector<const char*>>& floorSql()
{
    static const std::map<std::string, std::vector<const char*>> all{
        {"sales", {"SELECT SUM(CASE type WHEN 'sale' THEN total ELSE -total END) FROM documents WHERE business_id = ?1 "
                   "AND deleted_at IS NULL AND status != 'cancelled' AND type IN ('sale', 'sale_return') AND date BETWEEN ?2 AND ?3"}},
        {"bills", {"SELECT COUNT(*) FROM documents WHERE business_id = ?1 AND type = 'sale' AND status != 'cancelled' "
                   "AND deleted_at IS NULL AND date BETWEEN ?2 AND ?3"}},
        {"collected", {"SELECT SUM(amount) FROM payments WHERE business_id = ?1 AND direction = 'in' AND deleted_at IS NULL "
                       "AND date BETWEEN ?2 AND ?3"}},
        {"parties", {"SELECT COUNT(CASE WHEN b > 9000 THEN 1 END), SUM(CASE WHEN b > 9000 THEN b END), "
                     "COUNT(CASE WHEN b < -9000 THEN 1 END), SUM(CASE WHEN b < -9000 THEN -b END) FROM (SELECT "
                     "CAST(round(p.opening_balance * 1000000) AS INTEGER) + COALESCE(t.micros, 0) AS b FROM parties p "
                     "LEFT JOIN party_totals t ON t.party_id = p.id WHERE p.business_id = ?1 AND p.deleted_at IS NULL)"}},
        {"accounts", {"SELECT SUM(x), SUM(CASE WHEN kind = 'cash' THEN x END) FROM (SELECT a.kind, a.opening_balance "
                      "+ (SELECT COALESCE(SUM(amount), 0) FROM account_txns t WHERE t.account_id = a.id AND t.deleted_at IS NULL) AS x "
                      "FROM accounts a WHERE a.business_id = ?1 AND a.deleted_at IS NULL)"}},
        {"expenses", {"SELECT SUM(amount) FROM expenses WHERE business_id = ?1 AND is_income = 0 AND deleted_at IS NULL "
                      "AND date BETWEEN ?2 AND ?3"}},
        {"purchases", {"SELECT SUM(total) FROM documents WHERE business_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' "
                       "AND type = 'purchase' AND date BETWEEN ?2 AND ?3"}},
        {"profit", {"SELECT SUM(CASE type WHEN 'sale' THEN taxable ELSE -taxable END), "
                    "SUM(CASE type WHEN 'sale' THEN cost_total ELSE -cost_total END) FROM documents WHERE business_id = ?1 "
                    "AND deleted_at IS NULL AND status != 'cancelled' AND type IN ('sale', 'sale_return') AND date BETWEEN ?2 AND ?3"}},
        {"daily", {"SELECT date, SUM(CASE type WHEN 'sale' THEN total ELSE -total END) FROM documents "
                   "INDEXED BY idx_docs_type_sums WHERE business_id = ?1 "
                   "AND deleted_at IS NULL AND status != 'cancelled' AND type IN ('sale', 'sale_return') AND date BETWEEN ?6 AND ?4 "
                   "GROUP BY date"}},
        {"alerts",
         {"SELECT SUM(type = 'sale'), SUM(CASE type WHEN 'sale' THEN total - paid END), SUM(type = 'purchase'), "
          "SUM(CASE type WHEN 'purchase' THEN total - paid END) FROM documents WHERE business_id = ?1 AND deleted_at IS NULL "
          "AND status != 'cancelled' AND total - paid > 0.009 AND due_date IS NOT NULL AND type IN ('sale', 'purchase') "
          "AND due_date < ?4",
          "SELECT COUNT(*), SUM(amount) FROM cheques WHERE business_id = ?1 AND deleted_at IS NULL AND status = 'pending'",
          "SELECT COUNT(*) FROM items i LEFT JOIN item_stock s ON s.item_id = i.id WHERE i.business_id = ?1 "
          "AND i.deleted_at IS NULL AND i.is_active = 1 AND i.track_stock = 1 AND i.type = 'product' "
          "AND COALESCE(s.micros, 0) / 1000000.0 <= i.low_stock",
          "SELECT COUNT(*) FROM batches b JOIN items i ON i.id = b.item_id WHERE b.business_id = ?1 AND b.deleted_at IS NULL "
          "AND i.deleted_at IS NULL AND b.expiry_date != '' AND b.expiry_date <= ?5 AND (SELECT SUM(qty) FROM stock_moves m "
          "WHERE m.item_id = b.item_id AND m.batch_id = b.id AND m.deleted_at IS NULL) > 0",
          "SELECT COUNT(*) FROM held_bills WHERE business_id = ?1 AND deleted_at IS NULL"}},
        {"recent", {"SELECT * FROM documents WHERE business_id = ?1 AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 10",
                    "SELECT * FROM payments WHERE business_id = ?1 AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 10"}},
        {"top", {"SELECT l.item_id, MAX(l.name), SUM(l.qty), SUM(l.total) AS amount FROM document_lines l "
                 "JOIN documents d ON d.id = l.document_id WHERE d.business_id = ?1 AND d.deleted_at IS NULL "
                 "AND d.status != 'cancelled' AND d.type = 'sale' AND d.date BETWEEN ?2 AND ?3 AND l.deleted_at IS NULL "
                 "GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END ORDER BY amount DESC LIMIT 5"}},
    };
    return all;
}

class Statements {
public:
    Statements(sqlite3* db, const std::vector<const char*>& sqls, const QString& biz) : db_(db)
    {
        const QVariantList args{biz, calc::ymd(fromOf("fy")), calc::ymd(today), calc::ymd(today),
                                calc::ymd(today.addDays(30)), calc::ymd(today.addDays(-29))};
        for (const char* sql : sqls) {
            sqlite3_stmt* st = nullptr;
            rawsqlite::check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
            for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
                rawsqlite::bind(db, st, i, args[i - 1]);
            list_.push_back(st);
        }
    }
    ~Statements()
    {
        for (sqlite3_stmt* st : list_)
            sqlite3_finalize(st);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;
    long run()
    {
        long rows = 0;
        for (sqlite3_stmt* st : list_)
            rows += rawsqlite::stepAll(db_, st);
        return rows;
    }

private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> list_;
};

void Floor(benchmark::State& state, std::string name)
{
    bigshop::BigShop& shop = tunedShop();
    Statements statements(shop.db->raw(), floorSql().at(name), shop.bizId);
    for (auto _ : state)
        benchmark::DoNotOptimize(statements.run());
}

void FloorAll(benchmark::State& state)
{
    bigshop::BigShop& shop = tunedShop();
    std::vector<std::unique_ptr<Statements>> all;
    for (const auto& [name, sqls] : floorSql())
        all.push_back(std::make_unique<Statements>(shop.db->raw(), sqls, shop.bizId));
    for (auto _ : state)
        for (auto& s : all)
            benchmark::DoNotOptimize(s->run());
}

const char* const figures[] = {"sales", "bills", "collected", "parties", "accounts", "expenses",
                               "purchases", "profit", "daily", "alerts", "recent", "top"};

const bool registered = [] {
    for (const char* range : {"today", "month", "fy"})
        benchmark::RegisterBenchmark((std::string("Dashboard/") + range).c_str(), Dashboard, std::string(range))
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FloorAll/fy", FloorAll)->Unit(benchmark::kMillisecond);
    for (const char* name : figures) {
        benchmark::RegisterBenchmark((std::string("Figure/") + name).c_str(), Figure, std::string(name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Floor/") + name).c_str(), Floor, std::string(name))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
