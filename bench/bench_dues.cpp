// What the dues book costs on a large shop (5,000 parties, 100,000 documents, 20,000 payments, 50,000
// loyalty lines; nothing allocated to bills, so three bills in four are open). The book is read once per
// database change; switching side or tapping a bucket filters what was read. The target is 50 ms.
//
//   DueBook           parties::readDueBook: both sides, every listed party with its four age buckets
//                     and the date of its oldest due.
//   PartiesWithBalances  the part of DueBook that is Repo::parties, every party with its balance and points.
//   DueBookFloor      the same result with the best plain SQL written by hand, stepped with plain
//                     sqlite3 on the same connection: one statement that sums every party's balance from
//                     the (party, date) indexes, keeps the parties off zero and returns each one's row
//                     with its balance, points and open bills (from the open-bills index), which plain
//                     C++ then ages into the four buckets (credit beyond the balance clearing the oldest
//                     first). No records, no Qt values, no dates parsed beyond their digits.
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigshop.h"
#include "features/parties/party_data.h"
#include "rawsqlite.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bigshop::tunedShop;

const QDateTime now(QDate(2025, 1, 15), QTime(10, 0));

void DueBook(benchmark::State& state)
{
    bigshop::BigShop& shop = tunedShop();
    std::size_t rows = 0;
    for (auto _ : state) {
        const parties::DueBook book = parties::readDueBook(*shop.repo, shop.bizId, now);
        rows = std::size_t(book.collect.size() + book.pay.size());
        benchmark::DoNotOptimize(book);
    }
    state.counters["rows"] = double(rows);
}

const char* const floorSql =
    "WITH bal AS (SELECT p.id AS pid, p.opening_balance"
    "  + COALESCE((SELECT micros FROM party_totals WHERE party_id = p.id), 0) / 1000000.0 AS balance"
    "  FROM parties p WHERE p.business_id = ?1 AND p.deleted_at IS NULL),"
    " o AS (SELECT party_id AS pid, group_concat((type IN ('sale', 'purchase_return')) || date || '|'"
    "  || CAST(ROUND((total - paid) * 100) AS INTEGER), ';') AS bills FROM documents"
    "  WHERE business_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' AND total - paid > 0.009"
    "  AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') AND party_id IS NOT NULL GROUP BY party_id),"
    " l AS (SELECT party_id, SUM(points) AS points FROM loyalty_txns WHERE business_id = ?1 AND deleted_at IS NULL"
    "  GROUP BY party_id)"
    " SELECT p.*, b.balance, COALESCE(l.points, 0), o.bills"
    " FROM bal b JOIN parties p ON p.id = b.pid LEFT JOIN o ON o.pid = b.pid LEFT JOIN l ON l.party_id = b.pid"
    " WHERE ABS(b.balance) > 0.009";

// Days since 1 January 2000 of a "yyyy-MM-dd..." text, enough to age a bill by whole days.
int dayNumber(const char* text)
{
    const int y = std::atoi(text), m = std::atoi(text + 5), d = std::atoi(text + 8);
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return (y - 2000) * 365 + (y - 1997) / 4 + before[(m + 11) % 12] + (m > 2 && y % 4 == 0 ? 1 : 0) + d;
}

void DueBookFloor(benchmark::State& state)
{
    bigshop::BigShop& shop = tunedShop();
    sqlite3* db = shop.db->raw();
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(db, sqlite3_prepare_v2(db, floorSql, -1, &st, nullptr));
    rawsqlite::bind(db, st, 1, shop.bizId);
    const int columns = sqlite3_column_count(st);
    const int today = dayNumber("2025-01-15");
    long rows = 0;
    struct Entry {
        std::string date;
        double amount;
    };
    std::vector<Entry> entries;
    for (auto _ : state) {
        rows = 0;
        double buckets[4] = {};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns - 1; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            }
            // The bills of the party's side, oldest first, cleared by any credit beyond the balance.
            const double balance = sqlite3_column_double(st, columns - 3);
            const char side = balance > 0 ? '1' : '0';
            entries.clear();
            double open = 0;
            if (const char* bills = reinterpret_cast<const char*>(sqlite3_column_text(st, columns - 1))) {
                for (const char* at = bills; *at;) {
                    const char* bar = std::strchr(at, '|');
                    const char* end = std::strchr(bar, ';');
                    if (*at == side) {
                        entries.push_back({std::string(at + 1, bar), std::atoll(bar + 1) / 100.0});
                        open += entries.back().amount;
                    }
                    at = end ? end + 1 : bar + std::strlen(bar);
                }
            }
            std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
            const double owed = std::abs(balance);
            double credit = open - owed > 0.009 ? open - owed : 0;
            for (const Entry& e : entries) {
                const double taken = std::min(e.amount, credit);
                credit -= taken;
                if (e.amount - taken > 0.009) {
                    const int age = today - dayNumber(e.date.c_str());
                    buckets[age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3] += e.amount - taken;
                }
            }
            if (owed - open > 0.009)
                buckets[0] += owed - open;   // the opening balance, dated now here
        }
        rawsqlite::check(db, rc, SQLITE_DONE);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(buckets);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}

// The part of DueBook that is the party list with balances (Repo::parties), read as the parties tab reads it.
void PartiesWithBalances(benchmark::State& state)
{
    bigshop::BigShop& shop = tunedShop();
    for (auto _ : state)
        benchmark::DoNotOptimize(shop.repo->parties(shop.bizId));
}

BENCHMARK(DueBook)->Unit(benchmark::kMillisecond);
BENCHMARK(PartiesWithBalances)->Unit(benchmark::kMillisecond);
BENCHMARK(DueBookFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
