// What keeping an item's average cost costs as its history grows: a correction of today's bill, of a bill
// a year back and of the first bill, against a new bill of the same item, for an item with 2,000, 30,000 and 100,000 moves
// (50 a day, one bill each: a grocery staple). The floor makes the same correction of today's or the
// year-old bill with plain statements: the line and the move rewritten, the average worked out from the
// stock and average kept before the change, the item updated.
#include "core/calc.h"
#include "core/db.h"
#include "data/repo.h"
#include "rawsqlite.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using rawsqlite::check;

constexpr int movesPerDay = 50;
constexpr int movesPerYear = movesPerDay * 365;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct History {
    explicit History(int moves);

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId, customerId, itemId;
    QStringList bills;  // in the order of entry, one move of the item each
};

History::History(int moves)
{
    db = Db::open(dir.filePath(QStringLiteral("history.db")));
    repo = std::make_unique<Repo>(*db);
    bizId = repo->createBusiness(Business{.name = QStringLiteral("Staples"), .stateCode = QStringLiteral("27")});
    customerId = repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Walk-in regular")});
    itemId = repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Rice 1kg"), .salePrice = 60,
                                 .purchasePrice = 45});
    const QDate last = QDate::currentDate();
    db->tx([&] {
        for (int i = 0; i < moves; ++i) {
            // One purchase of 50 in ten bills, sales of 5 in the others.
            const bool bought = i % 10 == 0;
            const double qty = bought ? 50 : 5;
            const double rate = bought ? 40 + i % 13 : 60;
            const QDate date = last.addDays(-(moves - 1 - i) / movesPerDay);
            const QString type = bought ? QStringLiteral("purchase") : QStringLiteral("sale");
            const QString number = QStringLiteral("H-%1").arg(i + 1);
            const QString docId = db->insert(QStringLiteral("documents"),
                                             {{QStringLiteral("business_id"), bizId},
                                              {QStringLiteral("type"), type},
                                              {QStringLiteral("number"), number},
                                              {QStringLiteral("prefix"), QStringLiteral("H")},
                                              {QStringLiteral("seq"), i + 1},
                                              {QStringLiteral("fy"), calc::finYear(date)},
                                              {QStringLiteral("date"), calc::ymd(date)},
                                              {QStringLiteral("party_id"), customerId},
                                              {QStringLiteral("subtotal"), qty * rate},
                                              {QStringLiteral("taxable"), qty * rate},
                                              {QStringLiteral("total"), qty * rate},
                                              {QStringLiteral("status"), QStringLiteral("open")}},
                                             false);
            const QString lineId = db->insert(QStringLiteral("document_lines"),
                                              {{QStringLiteral("document_id"), docId},
                                               {QStringLiteral("item_id"), itemId},
                                               {QStringLiteral("name"), QStringLiteral("Rice 1kg")},
                                               {QStringLiteral("qty"), qty},
                                               {QStringLiteral("rate"), rate},
                                               {QStringLiteral("gross"), qty * rate},
                                               {QStringLiteral("taxable"), qty * rate},
                                               {QStringLiteral("total"), qty * rate},
                                               {QStringLiteral("cost"), bought ? 0.0 : 45.0}},
                                              false);
            repo->addMove(bizId, itemId, date, type, number, bought ? qty : -qty,
                          MoveRefs{.docId = docId, .lineId = lineId, .rate = rate});
            bills << docId;
        }
    });
    db->tune();
}

History& history(int moves)
{
    static std::map<int, std::unique_ptr<History>> made;
    auto& h = made[moves];
    if (!h)
        h = std::make_unique<History>(moves);
    return *h;
}

// The bill a year of moves back, or the first one in a shorter history.
QString yearBack(const History& h)
{
    return h.bills.at(std::max<qsizetype>(0, h.bills.size() - 1 - movesPerYear));
}

enum class Bill { today, yearBack, first };

// The sale nearest today's last bill (going back), the bill a year back or the first bill (going on):
// one bill in ten is a purchase.
QString saleAt(History& h, Bill bill)
{
    const bool today = bill == Bill::today;
    qsizetype i = today ? h.bills.size() - 1 : bill == Bill::first ? 0 : h.bills.indexOf(yearBack(h));
    while (h.repo->doc(h.bills.at(i))->type != DocType::sale)
        i += today ? -1 : 1;
    return h.bills.at(i);
}

// A sale bill's quantity corrected, one unit up or down in turn, so that every run changes the average's
// history at the same place.
void correct(benchmark::State& state, Bill bill)
{
    History& h = history(int(state.range(0)));
    const QString id = saleAt(h, bill);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Doc doc = *h.repo->doc(id);
        doc.lines[0].qty = ++round % 2 ? 6 : 5;
        state.ResumeTiming();
        h.repo->saveDoc(doc);
    }
    state.counters["avg_cost"] = h.repo->item(h.itemId)->avgCost;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void EditTodaysBill(benchmark::State& state)
{
    correct(state, Bill::today);
}

void EditYearOldBill(benchmark::State& state)
{
    correct(state, Bill::yearBack);
}

// The deepest correction: the first bill of the whole history.
void EditFirstBill(benchmark::State& state)
{
    correct(state, Bill::first);
}

// A new sale of the item, taken away again (untimed) so that the history stays as long.
void NewBill(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    for (auto _ : state) {
        Doc doc(h.bizId, DocType::sale);
        doc.partyId = h.customerId;
        doc.lines = {DocLine{.itemId = h.itemId, .name = QStringLiteral("Rice 1kg"), .qty = 1, .rate = 60}};
        h.repo->saveDoc(doc);
        state.PauseTiming();
        h.repo->deleteDoc(doc.id);
        h.repo->deleteFromBin(QStringLiteral("documents"), doc.id);
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

// The floor: the same correction in plain statements on the same file, the average carried on from the
// stock and average kept before the change.
void Floor(benchmark::State& state, Bill bill)
{
    History& h = history(int(state.range(0)));
    const QString id = saleAt(h, bill);
    sqlite3* raw = h.db->raw();
    const QByteArray docId = id.toUtf8(), item = h.itemId.toUtf8();
    sqlite3_stmt *line = nullptr, *move = nullptr, *stale = nullptr, *mark = nullptr, *after = nullptr, *avg = nullptr,
                 *clean = nullptr;
    check(raw, sqlite3_prepare_v2(raw, "UPDATE document_lines SET qty = ?1 WHERE document_id = ?2", -1, &line, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "UPDATE stock_moves SET qty = -?1 WHERE doc_id = ?2", -1, &move, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "DELETE FROM cost_marks WHERE item_id = ?1 AND seq >= "
                                       "(SELECT seq FROM cost_dirty WHERE item_id = ?1)",
                                  -1, &stale, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "SELECT seq, move, stock, average FROM cost_marks WHERE item_id = ?1 AND seq < "
                                       "(SELECT seq FROM cost_dirty WHERE item_id = ?1) ORDER BY seq DESC, move DESC LIMIT 1",
                                  -1, &mark, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "SELECT qty, cost FROM cost_moves WHERE item_id = ?1 AND (seq, move) > (?2, ?3) "
                                       "ORDER BY seq, move",
                                  -1, &after, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "UPDATE items SET avg_cost = ?1 WHERE id = ?2", -1, &avg, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "DELETE FROM cost_dirty", -1, &clean, nullptr));
    int round = 0;
    for (auto _ : state) {
        const double qty = ++round % 2 ? 6 : 5;
        check(raw, sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        for (sqlite3_stmt* st : {line, move}) {
            sqlite3_bind_double(st, 1, qty);
            sqlite3_bind_text(st, 2, docId.constData(), int(docId.size()), SQLITE_STATIC);
            check(raw, sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_bind_text(stale, 1, item.constData(), int(item.size()), SQLITE_STATIC);
        check(raw, sqlite3_step(stale), SQLITE_DONE);
        sqlite3_reset(stale);
        sqlite3_int64 seq = -1, mv = -1;
        double stock = 0, average = -1;
        sqlite3_bind_text(mark, 1, item.constData(), int(item.size()), SQLITE_STATIC);
        if (sqlite3_step(mark) == SQLITE_ROW) {
            seq = sqlite3_column_int64(mark, 0);
            mv = sqlite3_column_int64(mark, 1);
            stock = sqlite3_column_double(mark, 2);
            average = sqlite3_column_type(mark, 3) == SQLITE_NULL ? -1 : sqlite3_column_double(mark, 3);
        }
        sqlite3_reset(mark);
        sqlite3_bind_text(after, 1, item.constData(), int(item.size()), SQLITE_STATIC);
        sqlite3_bind_int64(after, 2, seq);
        sqlite3_bind_int64(after, 3, mv);
        while (sqlite3_step(after) == SQLITE_ROW) {
            const double q = sqlite3_column_double(after, 0);
            if (q > 0 && sqlite3_column_type(after, 1) != SQLITE_NULL) {
                const double c = sqlite3_column_double(after, 1);
                average = average < 0 ? c : Repo::weightedAverage(std::max(stock, 0.0), average, q, c);
            }
            stock += q;
        }
        sqlite3_reset(after);
        sqlite3_bind_double(avg, 1, average);
        sqlite3_bind_text(avg, 2, item.constData(), int(item.size()), SQLITE_STATIC);
        check(raw, sqlite3_step(avg), SQLITE_DONE);
        sqlite3_reset(avg);
        check(raw, sqlite3_step(clean), SQLITE_DONE);
        sqlite3_reset(clean);
        check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
        benchmark::DoNotOptimize(average);
    }
    for (sqlite3_stmt* st : {line, move, stale, mark, after, avg, clean})
        sqlite3_finalize(st);
}

void FloorTodaysBill(benchmark::State& state)
{
    Floor(state, Bill::today);
}

void FloorYearOldBill(benchmark::State& state)
{
    Floor(state, Bill::yearBack);
}

double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(2000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", fastest);
}

} // namespace

BENCHMARK(NewBill)->Apply(sizes);
BENCHMARK(EditTodaysBill)->Apply(sizes);
BENCHMARK(FloorTodaysBill)->Apply(sizes);
BENCHMARK(EditYearOldBill)->Apply(sizes);
BENCHMARK(FloorYearOldBill)->Apply(sizes);
BENCHMARK(EditFirstBill)->Apply(sizes);

BENCHMARK_MAIN();
