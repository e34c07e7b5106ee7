// What the items tab costs on a large shop (10,000 items, 500,000 stock moves; a twentieth of the items
// are services, one in fifty inactive, twenty categories, every product with a low-stock level of 3):
// the target is one frame (16 ms) for the rows a change of the list shows.
//
//   FirstPage/0        the screen's first read: the first 50 items by name with their stock, and the
//                      count of all listed items (Repo::itemsPage and Repo::itemsCount with the list's
//                      query, as ItemListState builds it).
//   SearchKeystroke/0  one keystroke of the search "item 12 3" (the text typed so far, one character more
//                      at each iteration, round and round): the first page and the count for it.
//   Chip/k/0           the first page and the count with one filter chip on: k = 0 "low", 1 "product",
//                      2 "service", 3 "inactive".
//   Summary/0          the figure cards (Repo::itemsSummary and the expiring batches), read once per
//                      database change, not per keystroke.
// The last argument 1 runs the floor instead: what a developer would write by hand in plain sqlite3 for
// the same rows on the same database and indexes: one SELECT of the page (item columns with a
// stock the database keeps in step, item_stock, LIMIT 50) and one SELECT COUNT(*) with the same
// conditions; for the summary a single aggregate over the active items with that stock. Each is prepared
// once, as the application's statement cache keeps its statements, bound on every run, and every
// column of every row is read.
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "bigcatalogue.h"
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/items/item_list.h"
#include "handsql.h"
#include "rawsqlite.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int itemCount = 10000;
constexpr int moveCount = 500000;
constexpr int pageSize = 50;

struct BigCatalogue {
    BigCatalogue()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop"), .stateCode = QStringLiteral("27")});
        const QString godown = *repo->defaultGodownId(bizId);
        db->tx([&] {
            bigcatalogue::addMoves(*db, bizId, godown, bigcatalogue::addItems(*db, bizId, itemCount), moveCount);
            db->exec(QStringLiteral("UPDATE items SET category = 'Category ' || (rowid % 20), low_stock = 3, "
                                    "type = CASE WHEN rowid % 20 = 0 THEN 'service' ELSE 'product' END, "
                                    "is_active = CASE WHEN rowid % 50 = 7 THEN 0 ELSE 1 END"));
        });
        JsonMap batchesOn;
        batchesOn.insert(QStringLiteral("enable_batch"), true);
        repo->updateSettings(bizId, batchesOn);
        db->tune();
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
};

BigCatalogue& shop()
{
    static BigCatalogue s;
    return s;
}

ItemQuery listQuery(const QString& search = {}, const QString& chip = {})
{
    items::ItemListState list = items::ItemListState::opening({});
    list.search = search;
    if (!chip.isEmpty())
        list.toggleFilter(chip);
    return list.query();
}

const QStringList chips{QStringLiteral("low"), QStringLiteral("product"), QStringLiteral("service"),
                        QStringLiteral("inactive")};

// The hand-written page and count for a set of extra conditions on "items i", each statement prepared
// once and bound afresh on every run, as the application's statement cache does.
void floorPage(BigCatalogue& s, const std::string& where, const std::vector<QVariant>& values)
{
    struct Pair {
        rawsqlite::Prepared page, count;
    };
    static std::map<std::string, std::unique_ptr<Pair>> prepared;
    std::unique_ptr<Pair>& p = prepared[where];
    if (!p) {
        const std::string base = "FROM items i WHERE i.business_id = ? AND i.deleted_at IS NULL " + where;
        p.reset(new Pair{{s.db->raw(), "SELECT i.*, " + handsql::itemStock("i") + " AS stock " + base
                                           + " ORDER BY i.name COLLATE NOCASE LIMIT 50"},
                         {s.db->raw(), "SELECT COUNT(*) " + base}});
    }
    std::vector<QVariant> args{s.bizId};
    args.insert(args.end(), values.begin(), values.end());
    benchmark::DoNotOptimize(p->page.run(args));
    benchmark::DoNotOptimize(p->count.run(args));
}

void callPage(BigCatalogue& s, const ItemQuery& q)
{
    benchmark::DoNotOptimize(s.repo->itemsPage(s.bizId, q, 0, pageSize));
    benchmark::DoNotOptimize(s.repo->itemsCount(s.bizId, q));
}

template <class Call>
void run(benchmark::State& state, Call call)
{
    BigCatalogue& s = shop();
    int step = 0;
    call(s, step); // warms the page cache and the statement cache alike
    for (auto _ : state)
        call(s, ++step);
}

void FirstPage(benchmark::State& state)
{
    if (state.range(0) == 1)
        run(state, [](BigCatalogue& s, int) { floorPage(s, "AND i.is_active = 1", {}); });
    else
        run(state, [](BigCatalogue& s, int) { callPage(s, listQuery()); });
}

void SearchKeystroke(benchmark::State& state)
{
    static const QString typed = QStringLiteral("item 12 3");
    const bool floor = state.range(0) == 1;
    run(state, [floor](BigCatalogue& s, int step) {
        const QString text = typed.left(1 + step % int(typed.size()));
        if (!floor) {
            callPage(s, listQuery(text));
            return;
        }
        const QString like = QStringLiteral("%") + text.trimmed() + QStringLiteral("%");
        floorPage(s,
                  "AND i.is_active = 1 AND (i.name LIKE ? OR i.code LIKE ? OR i.hsn LIKE ? OR i.brand LIKE ? "
                  "OR i.barcode = ?)",
                  {like, like, like, like, text.trimmed()});
    });
}

void Chip(benchmark::State& state)
{
    const QString chip = chips.at(int(state.range(0)));
    state.SetLabel(chip.toStdString());
    if (state.range(1) == 0) {
        run(state, [chip](BigCatalogue& s, int) { callPage(s, listQuery({}, chip)); });
        return;
    }
    static const std::vector<std::string> where{
        "AND i.is_active = 1 AND i.track_stock = 1 AND i.type = 'product' AND COALESCE((SELECT micros FROM item_stock "
        "WHERE item_id = i.id), 0) / 1000000.0 <= i.low_stock",
        "AND i.is_active = 1 AND i.type = 'product'",
        "AND i.is_active = 1 AND i.type = 'service'",
        "AND i.is_active = 0",
    };
    const std::string w = where.at(std::size_t(state.range(0)));
    run(state, [w](BigCatalogue& s, int) { floorPage(s, w, {}); });
}

void Summary(benchmark::State& state)
{
    if (state.range(0) == 0) {
        run(state, [](BigCatalogue& s, int) {
            benchmark::DoNotOptimize(s.repo->itemsSummary(s.bizId));
            benchmark::DoNotOptimize(s.repo->expiringBatches(s.bizId).size());
        });
        return;
    }
    static rawsqlite::Prepared figures(
        shop().db->raw(),
        "SELECT COUNT(*), SUM(CASE WHEN stock > 0 THEN stock * CASE WHEN avg_cost > 0 THEN avg_cost "
        "ELSE purchase_price END ELSE 0 END), SUM(CASE WHEN track_stock = 1 AND type = 'product' "
        "AND stock <= low_stock THEN 1 ELSE 0 END) FROM (SELECT i.*, CASE WHEN i.track_stock = 1 "
        "AND i.type != 'service' THEN " + handsql::itemStock("i") + " ELSE 0 END AS stock FROM items i "
        "WHERE i.business_id = ? AND i.deleted_at IS NULL AND i.is_active = 1)");
    static rawsqlite::Prepared expiring(
        shop().db->raw(),
        "SELECT COUNT(*) FROM batches b JOIN items i ON i.id = b.item_id WHERE b.business_id = ? "
        "AND b.deleted_at IS NULL AND i.deleted_at IS NULL AND b.expiry_date <= date('now', '+30 days') "
        "AND (SELECT COALESCE(SUM(m.qty), 0) FROM stock_moves m WHERE m.item_id = b.item_id "
        "AND m.batch_id = b.id AND m.deleted_at IS NULL) > 0");
    run(state, [](BigCatalogue& s, int) {
        benchmark::DoNotOptimize(figures.run({s.bizId}));
        benchmark::DoNotOptimize(expiring.run({s.bizId}));
    });
}

BENCHMARK(FirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Chip)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Summary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
