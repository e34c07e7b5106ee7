// What one item's page costs on a large shop (10,000 items, 500,000 stock moves), for an item with 5,000
// moves of its own: half of them on sales invoices of the year (each with its line for the item), half
// adjustments, spread over the financial year. The target is one frame (16 ms) per read.
//
//   OpenPage/0        what the page reads when it opens or after a write, besides its tab's rows
//                     (readItemPage: the item with its stock, its kit parts, the godowns, what it sold
//                     this year, and whether it has old batches or serial numbers).
//   MovesFirstPage/0  the moves tab's first page: the newest 50 moves with their balances worked back
//                     from the current stock, and the documents they name (readMoves).
//   MovesDeepPage/0   the page of 50 that starts at the 4,951st move, from the cursor the page before it
//                     left, as the tab reads it when scrolled that far.
// The last argument 1 runs the floor instead: what a developer would write by hand in plain sqlite3 on
// the same database and indexes. For the page: one SELECT of the item with a correlated stock sum, one of
// the godowns, one SUM over the item's sales lines of the year joined to their documents, and one
// EXISTS each for batches and serial numbers. For a page of moves: one SELECT of the 50 moves in the
// tab's order (keyed from the cursor for the deep page) with their documents LEFT JOINed in, the
// balances worked back in the loop. Each statement is prepared per run and every column of every row
// is read.
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigcatalogue.h"
#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/items/item_detail_rules.h"
#include "rawsqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int itemCount = 10000;
constexpr int moveCount = 500000;
constexpr int ownMoves = 5000;
constexpr int pageSize = 50;

struct BigShop {
    BigShop()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop"), .stateCode = QStringLiteral("27")});
        const QString godown = *repo->defaultGodownId(bizId);
        db->tx([&] {
            const QStringList items = bigcatalogue::addItems(*db, bizId, itemCount);
            bigcatalogue::addMoves(*db, bizId, godown, items, moveCount - ownMoves);
            itemId = items.at(4321);
            for (int i = 0; i < ownMoves; ++i) {
                const QString date = rawsqlite::yearDate(i);
                std::optional<QString> docId;
                if (i % 2 == 0) {
                    docId = db->insert(QStringLiteral("documents"),
                                       {{QStringLiteral("business_id"), bizId}, {QStringLiteral("type"), QStringLiteral("sale")},
                                        {QStringLiteral("number"), QStringLiteral("INV-%1").arg(i)},
                                        {QStringLiteral("date"), date}, {QStringLiteral("party_name"), QStringLiteral("Customer %1").arg(i % 300)},
                                        {QStringLiteral("total"), 100.0}},
                                       false);
                    db->insert(QStringLiteral("document_lines"),
                               {{QStringLiteral("document_id"), *docId}, {QStringLiteral("item_id"), itemId},
                                {QStringLiteral("name"), QStringLiteral("Item 4321")}, {QStringLiteral("qty"), 2.0},
                                {QStringLiteral("total"), 100.0}},
                               false);
                }
                db->insert(QStringLiteral("stock_moves"),
                           {{QStringLiteral("business_id"), bizId}, {QStringLiteral("item_id"), itemId},
                            {QStringLiteral("godown_id"), godown}, {QStringLiteral("qty"), docId ? -2.0 : 3.0},
                            {QStringLiteral("date"), date}, {QStringLiteral("kind"), docId ? QStringLiteral("sale") : QStringLiteral("adjust")},
                            {QStringLiteral("doc_id"), docId ? QVariant(*docId) : QVariant()},
                            {QStringLiteral("note"), QStringLiteral("Counted")}},
                           false);
            }
        });
        db->tune();
        stock = repo->item(itemId)->stock;
        // The cursor the page before the 100th leaves.
        std::optional<items::MoveCursor> cursor;
        for (int p = 0; p < ownMoves / pageSize - 2; ++p)
            cursor = items::readMoves(*repo, itemId, stock, cursor, pageSize).page.next;
        deep = *cursor;
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString itemId;
    double stock = 0;
    items::MoveCursor deep;
    const QDate today{2025, 3, 20};
};

BigShop& shop()
{
    static BigShop s;
    return s;
}

template <class Call>
void run(benchmark::State& state, Call call)
{
    BigShop& s = shop();
    call(s); // warms the page cache and the statement cache alike
    long rows = 0;
    for (auto _ : state)
        rows = call(s);
    state.counters["rows"] = double(rows);
}

// Steps a statement with its values bound, reading every column; returns the rows.
long readAll(BigShop& s, const std::string& sql, const std::vector<QVariant>& values)
{
    return rawsqlite::readAll(s.db->raw(), sql, values);
}

void OpenPage(benchmark::State& state)
{
    if (state.range(0) == 0) {
        run(state, [](BigShop& s) {
            const auto data = items::readItemPage(*s.repo, s.itemId, s.bizId, true, s.today);
            benchmark::DoNotOptimize(data);
            return long(data ? 1 : 0);
        });
        return;
    }
    run(state, [](BigShop& s) {
        long rows = readAll(s,
                            "SELECT i.*, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) / 1000000.0 "
                            "AS stock FROM items i WHERE i.id = ? AND i.business_id = ?",
                            {s.itemId, s.bizId});
        rows += readAll(s, "SELECT * FROM godowns WHERE business_id = ? AND deleted_at IS NULL ORDER BY is_default DESC, name",
                        {s.bizId});
        rows += readAll(s,
                        "SELECT SUM(l.qty + l.free_qty) FROM document_lines l JOIN documents d ON d.id = l.document_id "
                        "WHERE l.item_id = ? AND l.deleted_at IS NULL AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                        "AND d.type = 'sale' AND d.date >= ?",
                        {s.itemId, calc::ymd(calc::fyStart(s.today).date())});
        rows += readAll(s, "SELECT EXISTS (SELECT 1 FROM batches WHERE item_id = ? AND deleted_at IS NULL)", {s.itemId});
        rows += readAll(s, "SELECT EXISTS (SELECT 1 FROM serials WHERE item_id = ? AND deleted_at IS NULL)", {s.itemId});
        return rows;
    });
}

// The hand-written page: the moves in the tab's order with their documents, balances worked back in C.
long floorMoves(BigShop& s, const std::optional<items::MoveCursor>& after)
{
    std::string sql = "SELECT m.rowid, m.id, m.kind, m.date, m.created_at, m.doc_id, m.note, m.godown_id, m.qty, "
                      "d.type, d.number, d.party_name FROM stock_moves m LEFT JOIN documents d ON d.id = m.doc_id "
                      "WHERE m.item_id = ? AND m.deleted_at IS NULL ";
    std::vector<QVariant> args{s.itemId};
    if (after) {
        sql += "AND m.date <= ? AND (m.date < ? OR m.created_at < ? OR (m.created_at = ? AND m.rowid < ?)) ";
        args.insert(args.end(), {after->date, after->date, after->createdAt, after->createdAt, after->rowid});
    }
    sql += "ORDER BY m.date DESC, m.created_at DESC, m.rowid DESC LIMIT 50";
    sqlite3* db = s.db->raw();
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
    for (std::size_t i = 0; i < args.size(); ++i)
        rawsqlite::bind(db, st, int(i + 1), args[i]);
    double balance = after ? after->balance : s.stock;
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
        benchmark::DoNotOptimize(balance);
        balance -= sqlite3_column_double(st, 8);
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

void MovesFirstPage(benchmark::State& state)
{
    if (state.range(0) == 1) {
        run(state, [](BigShop& s) { return floorMoves(s, std::nullopt); });
        return;
    }
    run(state, [](BigShop& s) {
        const items::MovesRows r = items::readMoves(*s.repo, s.itemId, s.stock, std::nullopt, pageSize);
        return long(r.page.lines.size());
    });
}

void MovesDeepPage(benchmark::State& state)
{
    if (state.range(0) == 1) {
        run(state, [](BigShop& s) { return floorMoves(s, s.deep); });
        return;
    }
    run(state, [](BigShop& s) {
        const items::MovesRows r = items::readMoves(*s.repo, s.itemId, s.stock, s.deep, pageSize);
        return long(r.page.lines.size());
    });
}

BENCHMARK(OpenPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MovesFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MovesDeepPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
