// What the expenses tab's reads cost on a shop with 50,000 expenses and other income spread over a
// year (about 4,200 a month) in 30 categories, a third with a vendor and a fifth with a note. The
// target is one frame (16 ms) for a page.
//
//   FirstPage/0    the tab's first page of 50 for one month, no search (ExpenseQueries::page).
//   Totals/0       the count, total and GST input credit of that month (ExpenseQueries::totals).
//   Breakdown/0    the month's sum per category, largest first (ExpenseQueries::breakdown).
//   Keystroke/0    everything one search keystroke re-reads, the search "tea": the first page, the
//                  totals and the breakdown.
// Argument 1 runs the floor: the same result by the best plain SQL written by hand, through sqlite3 on
// the same connection, database and indexes, reading every column of every row:
//   page: one SELECT * of the month's live expenses, newest first, LIMIT 50;
//   totals: one COUNT/SUM over the month's live expenses;
//   breakdown: one GROUP BY category over the month's live expenses, ordered by the sum;
//   keystroke: those three statements with the search as LIKE conditions over category, vendor, note
//              and number (the breakdown without it).
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "features/money/expense_queries.h"
#include "rawsqlite.h"

#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int expenseCount = 50000;
constexpr int categoryCount = 30;
constexpr int pageSize = 50;

struct ExpenseShop {
    ExpenseShop()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop")});
        static const char* const modes[] = {"cash", "upi", "card", "bank", "cheque", "wallet", "credit"};
        db->tx([&] {
            for (int i = 0; i < expenseCount; ++i) {
                const bool income = i % 10 == 0;
                const double amount = double(20 + (i * 37) % 20000);
                const double tax = i % 4 ? 0.0 : double(int(amount * 18 / 118 * 100)) / 100;
                db->insert(QStringLiteral("expenses"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("number"), QStringLiteral("%1-%2").arg(income ? QLatin1StringView("INC") : QLatin1StringView("EXP")).arg(i + 1)},
                            {QStringLiteral("date"), rawsqlite::yearDate(i)},
                            {QStringLiteral("category"), i % 50 == 7 ? QVariant() : QVariant(QStringLiteral("Category %1").arg(i % categoryCount))},
                            {QStringLiteral("party_name"), i % 3 ? QVariant() : QVariant(QStringLiteral("Vendor %1").arg(i % 400))},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("tax_rate"), tax > 0 ? 18.0 : 0.0},
                            {QStringLiteral("tax_amount"), tax},
                            {QStringLiteral("mode"), QString::fromLatin1(modes[i % 7])},
                            {QStringLiteral("note"), i % 5 ? QVariant() : QVariant(i % 15 ? QStringLiteral("monthly bill") : QStringLiteral("tea and snacks"))},
                            {QStringLiteral("is_income"), income ? 1 : 0}},
                           false);
            }
        });
        db->tune();
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
};

ExpenseShop& shop()
{
    static ExpenseShop s;
    return s;
}

// The tab's filter: expenses of January 2025, with a search.
money::ExpenseFilter month(const QString& search = {})
{
    return {.from = QDate(2025, 1, 1), .to = QDate(2025, 1, 31), .search = search};
}

template <class Call, class Floor>
void run(benchmark::State& state, Call call, Floor floor)
{
    rawsqlite::callOrFloor(state, shop(), call, floor);
}

long sqlRows(ExpenseShop& s, const char* sql)
{
    return rawsqlite::readAll(s.db->raw(), sql, {s.bizId});
}

money::ExpenseQueries queries(ExpenseShop& s)
{
    return money::ExpenseQueries(*s.db, s.bizId);
}

constexpr const char* monthWhere = "FROM expenses WHERE business_id = ? AND is_income = 0 AND deleted_at IS NULL "
                                   "AND date >= '2025-01-01' AND date <= '2025-01-31'";

std::string sql(const char* head, const char* tail = "")
{
    return std::string(head) + ' ' + monthWhere + ' ' + tail;
}

const std::string pageSql = sql("SELECT *", "ORDER BY date DESC, created_at DESC LIMIT 50");
const std::string totalsSql = sql("SELECT COUNT(*), SUM(amount), SUM(tax_amount)");
const std::string breakdownSql = sql("SELECT COALESCE(category, '') AS c, SUM(amount) AS s", "GROUP BY c ORDER BY s DESC, c");
constexpr const char* searchWhere = "AND (category LIKE '%tea%' OR party_name LIKE '%tea%' OR note LIKE '%tea%' "
                                    "OR number LIKE '%tea%')";
const std::string searchPageSql = sql("SELECT *", (std::string(searchWhere) + " ORDER BY date DESC, created_at DESC LIMIT 50").c_str());
const std::string searchTotalsSql = sql("SELECT COUNT(*), SUM(amount), SUM(tax_amount)", searchWhere);

void FirstPage(benchmark::State& state)
{
    run(
        state, [](ExpenseShop& s) { return long(queries(s).page(month(), 0, pageSize).size()); },
        [](ExpenseShop& s) { return sqlRows(s, pageSql.c_str()); });
}

void Totals(benchmark::State& state)
{
    run(
        state, [](ExpenseShop& s) { return long(queries(s).totals(month()).count); },
        [](ExpenseShop& s) { return sqlRows(s, totalsSql.c_str()); });
}

void Breakdown(benchmark::State& state)
{
    run(
        state, [](ExpenseShop& s) { return long(queries(s).breakdown(month()).size()); },
        [](ExpenseShop& s) { return sqlRows(s, breakdownSql.c_str()); });
}

void Keystroke(benchmark::State& state)
{
    run(
        state,
        [](ExpenseShop& s) {
            auto q = queries(s);
            const money::ExpenseFilter f = month(QStringLiteral("tea"));
            const long rows = long(q.page(f, 0, pageSize).size());
            benchmark::DoNotOptimize(q.totals(f));
            benchmark::DoNotOptimize(q.breakdown(f));
            return rows;
        },
        [](ExpenseShop& s) {
            const long rows = sqlRows(s, searchPageSql.c_str());
            sqlRows(s, searchTotalsSql.c_str());
            sqlRows(s, breakdownSql.c_str());
            return rows;
        });
}

} // namespace

BENCHMARK(FirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Totals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Breakdown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
