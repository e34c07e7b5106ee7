// The counter's busiest step on a large shop: a barcode is scanned into a bill of 100 lines and the
// bill is recalculated, at 10,000 items and 500,000 stock moves. Expected well inside one frame (16 ms).
//   ScanNewLine     look-up by barcode, a 101st line, the preview document of the bill
//   ScanSameItem    look-up by barcode of an item already in the bill, its line merged, the preview
//   ScanBatchItem   as ScanNewLine for a batch-tracked item: its batches in stock are read to pick one
//   PreviewOnly     the preview document of the 100-line bill alone
//   BarcodeFloor    the same look-up (item row and stock sum) with plain sqlite3, for comparison
//   FilterTiles     one keystroke in the counter's search: the first 400 matching items with their
//                   stock read and handed to the tile grid's model, whose visible tiles (price for the
//                   bill's customer, quantity already in the bill) are read as when painted
//   FilterFloor     the same two statements (the page of ids, then the rows with their stock) with
//                   plain sqlite3 on the same database
#include "bigcatalogue.h"
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_tiles.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int itemCount = 10000;
constexpr int moveCount = 500000;
constexpr int cartLines = 100;
constexpr int batchItem = 4322;

using bigcatalogue::barcodeOf;

struct BigCounter {
    BigCounter()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop"), .stateCode = QStringLiteral("27")});
        const QString godown = *repo->defaultGodownId(bizId);
        db->tx([&] {
            bigcatalogue::addMoves(*db, bizId, godown, bigcatalogue::addItems(*db, bizId, itemCount), moveCount);
        });
        // One batch-tracked item with three batches in stock, for the scan that has to pick a batch.
        JsonMap batchesOn;
        batchesOn.insert(QStringLiteral("enable_batch"), true);
        repo->updateSettings(bizId, batchesOn);
        batchItemId = repo->itemByCode(bizId, barcodeOf(batchItem))->id;
        db->tx([&] {
            db->update(QStringLiteral("items"), batchItemId, {{QStringLiteral("track_batch"), true}}, false);
            for (int b = 0; b < 3; ++b) {
                const QString batchId = repo->ensureBatch(bizId, batchItemId, QStringLiteral("B%1").arg(b),
                                                          QStringLiteral("2099-0%1-01").arg(b + 1), 0, 0);
                repo->addMove(bizId, batchItemId, std::nullopt, QStringLiteral("opening"), QString(), 1000,
                              MoveRefs{.batchId = batchId, .godownId = godown});
            }
        });
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        business = *repo->business(bizId);
    }

    // A controller whose bill holds 100 lines, scanned in.
    std::unique_ptr<pos::PosController> counter()
    {
        auto ctl = std::make_unique<pos::PosController>(*repo, business);
        for (int i = 0; i < cartLines; ++i)
            ctl->add(*repo->itemByCode(bizId, barcodeOf(i * 97)));
        return ctl;
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString batchItemId;
    Business business;
};

BigCounter& shop()
{
    static BigCounter s;
    return s;
}

void ScanNewLine(benchmark::State& state)
{
    BigCounter& s = shop();
    const auto ctl = s.counter();
    const QString code = barcodeOf(4321);
    for (auto _ : state) {
        const std::optional<Item> item = s.repo->itemByCode(s.bizId, code);
        ctl->add(*item);
        benchmark::DoNotOptimize(ctl->preview());
        state.PauseTiming();
        if (ctl->cart().lines.size() != cartLines + 1)
            state.SkipWithError("no new line");
        ctl->remove(cartLines);
        state.ResumeTiming();
    }
}
BENCHMARK(ScanNewLine)->Unit(benchmark::kMillisecond);

void ScanSameItem(benchmark::State& state)
{
    BigCounter& s = shop();
    const auto ctl = s.counter();
    const QString code = barcodeOf(50 * 97);
    for (auto _ : state) {
        const std::optional<Item> item = s.repo->itemByCode(s.bizId, code);
        ctl->add(*item);
        benchmark::DoNotOptimize(ctl->preview());
    }
    if (ctl->cart().lines.size() != cartLines)
        state.SkipWithError("the line was not merged");
}
BENCHMARK(ScanSameItem)->Unit(benchmark::kMillisecond);

void ScanBatchItem(benchmark::State& state)
{
    BigCounter& s = shop();
    const auto ctl = s.counter();
    const QString code = barcodeOf(batchItem);
    for (auto _ : state) {
        const std::optional<Item> item = s.repo->itemByCode(s.bizId, code);
        ctl->add(*item);
        benchmark::DoNotOptimize(ctl->preview());
        state.PauseTiming();
        if (ctl->cart().lines.size() != cartLines + 1 || !ctl->cart().lines.last().batch)
            state.SkipWithError("no batch line");
        ctl->remove(cartLines);
        state.ResumeTiming();
    }
}
BENCHMARK(ScanBatchItem)->Unit(benchmark::kMillisecond);

void PreviewOnly(benchmark::State& state)
{
    const auto ctl = shop().counter();
    for (auto _ : state)
        benchmark::DoNotOptimize(ctl->preview());
}
BENCHMARK(PreviewOnly)->Unit(benchmark::kMillisecond);

// The item row and its stock, read by barcode through plain sqlite3 with a prepared statement.
void BarcodeFloor(benchmark::State& state)
{
    BigCounter& s = shop();
    sqlite3* raw = s.db->raw();
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT i.*, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) / 1000000.0 "
                      "AS stock FROM items i WHERE i.business_id = ?1 "
                      "AND i.deleted_at IS NULL AND (i.barcode = ?2 OR i.code = ?2) LIMIT 1";
    if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    const std::string biz = s.bizId.toStdString();
    const std::string code = barcodeOf(4321).toStdString();
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, biz.data(), int(biz.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, code.data(), int(code.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("no row");
        double sum = 0;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sum += sqlite3_column_double(st, c);
        benchmark::DoNotOptimize(sum);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BarcodeFloor)->Unit(benchmark::kMillisecond);

// The search texts of a cashier typing, one keystroke each: everything, many, fewer and single
// matches, and a scanned barcode.
const char* const keystrokes[] = {"", "I", "It", "Item", "Item 1", "Item 12", "Item 123", "Brand 7", "8900000004321", "zz"};

void FilterTiles(benchmark::State& state)
{
    BigCounter& s = shop();
    const auto ctl = s.counter();
    pos::ItemTileModel model(*ctl);
    const QString query = QString::fromLatin1(keystrokes[state.range(0)]);
    state.SetLabel(query.isEmpty() ? std::string("(empty)") : query.toStdString());
    int shown = 0;
    for (auto _ : state) {
        model.setItems(s.repo->itemsPage(s.bizId, ItemQuery{.search = query}, 0, 400));
        shown = model.rowCount();
        // About a screenful of tiles is drawn.
        for (int r = 0; r < std::min(shown, 40); ++r) {
            const QModelIndex i = model.index(r);
            benchmark::DoNotOptimize(model.data(i, pos::ItemTileModel::priceRole));
            benchmark::DoNotOptimize(model.data(i, pos::ItemTileModel::inCartRole));
        }
    }
    state.counters["tiles"] = shown;
}
BENCHMARK(FilterTiles)->DenseRange(0, std::size(keystrokes) - 1)->Unit(benchmark::kMillisecond);

// The same keystroke's page of items alone, without the tile model: what of FilterTiles is the
// repository's reading of rows into items.
void FilterPage(benchmark::State& state)
{
    BigCounter& s = shop();
    const QString query = QString::fromLatin1(keystrokes[state.range(0)]);
    state.SetLabel(query.isEmpty() ? std::string("(empty)") : query.toStdString());
    qsizetype shown = 0;
    for (auto _ : state)
        shown = s.repo->itemsPage(s.bizId, ItemQuery{.search = query}, 0, 400).size();
    state.counters["tiles"] = double(shown);
}
BENCHMARK(FilterPage)->DenseRange(0, std::size(keystrokes) - 1)->Unit(benchmark::kMillisecond);

// The statements of the same keystroke through plain sqlite3: the page of ids in name order, then
// those items with their stock, every column read.
void FilterFloor(benchmark::State& state)
{
    BigCounter& s = shop();
    sqlite3* raw = s.db->raw();
    const QString query = QString::fromLatin1(keystrokes[state.range(0)]);
    state.SetLabel(query.isEmpty() ? std::string("(empty)") : query.toStdString());
    const bool search = !query.isEmpty();
    const std::string match = search ? " AND (i.name LIKE ?2 ESCAPE '\\' OR i.code LIKE ?2 ESCAPE '\\' OR i.hsn LIKE ?2 "
                                       "ESCAPE '\\' OR i.brand LIKE ?2 ESCAPE '\\' OR i.barcode = ?3)"
                                     : "";
    const std::string sql =
        "SELECT i.*, i.rowid AS rid, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) / 1000000.0 "
        "AS stock FROM items i WHERE i.id IN (SELECT id FROM (SELECT i.id, i.name, i.rowid AS rid "
        "FROM items i WHERE i.business_id = ?1 AND i.deleted_at IS NULL AND i.is_active = 1" + match
        + ") ORDER BY name COLLATE NOCASE, rid LIMIT 400 OFFSET 0) ORDER BY name COLLATE NOCASE, rid";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    const std::string biz = s.bizId.toStdString();
    const std::string like = "%" + query.toStdString() + "%";
    const std::string exact = query.toStdString();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, biz.data(), int(biz.size()), SQLITE_STATIC);
        if (search) {
            sqlite3_bind_text(st, 2, like.data(), int(like.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, exact.data(), int(exact.size()), SQLITE_STATIC);
        }
        rows = 0;
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sum += sqlite3_column_double(st, c);
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["tiles"] = rows;
}
BENCHMARK(FilterFloor)->DenseRange(0, std::size(keystrokes) - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
