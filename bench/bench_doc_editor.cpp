// The document editor's state on a stored sale of 500 lines (500 items, each with stock), for a
// wholesale-tier customer. Expected well inside one frame (16 ms).
//   Keystroke     one quantity typed in a line row, as the editor applies it: the line repriced by the
//                 party's tier, the whole document recalculated, the payment synced, then what the
//                 screen reads on its redraw (stock warnings, amount due and balance)
//   RecalcFloor   Doc::recalc of the same 500 lines alone: the arithmetic no keystroke can avoid
//   LoadForEdit   opening the stored sale for editing: the document, its lines, every line's item with
//                 its stock, the party and the recurring schedule
//   LoadFloor     the same rows read with plain sqlite3 prepared statements (document, lines, each item
//                 with its stock sum, the party), for comparison
// The item search box on the large shop of bigshop.h (10,000 items, 500,000 stock moves), for the k-th
// prefix of "Item 12" typed (ix 0: the application's own indexes, ix 1: with bigshop's covering indexes besides):
//   SuggestionRead/<k>/<ix>       what the box reads once per change of its text, after the pause in
//                                 typing: the first six matching items with their stock
//   SuggestionWholeList/<k>/<ix>  what it read before on every keystroke and redraw: every matching
//                                 item with its stock (six of them shown)
//   SuggestionFloor/<k>/<ix>      the six rows by plain sqlite3: the matching items chosen and ordered by
//                                 name first, then the stock summed for those six only
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/docs/doc_editor_model.h"
#include "bigshop.h"
#include "rawsqlite.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int lineCount = 500;

struct BigSale {
    BigSale()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop"), .stateCode = QStringLiteral("27")});
        partyId = repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Trade Buyer"),
                                        .stateCode = QStringLiteral("27"), .priceTier = QStringLiteral("wholesale")});
        Doc doc = repo->newDoc(bizId, DocType::sale);
        doc.partyId = partyId;
        doc.partyName = QStringLiteral("Trade Buyer");
        db->tx([&] {
            for (int i = 0; i < lineCount; ++i) {
                const Item item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i),
                                .salePrice = 10.0 + (i * 37 % 1000) / 10.0, .purchasePrice = 8, .mrp = 200,
                                .wholesalePrice = i % 3 == 0 ? 9.0 + i % 50 : 0.0, .wholesaleMinQty = i % 4 == 0 ? 5.0 : 0.0,
                                .taxRate = constants::gstRates[std::size_t(i % 13)], .cessRate = i % 9 == 0 ? 12.0 : 0.0};
                const QString id = repo->saveItem(item, OpeningStock{.openingStock = 1000});
                doc.lines << DocLine{.itemId = id, .name = item.name, .qty = double(1 + i % 7), .unit = item.unit,
                                     .rate = item.salePrice, .priceInclTax = i % 2 == 0, .discountPct = i % 5 == 0 ? 5.0 : 0.0,
                                     .taxRate = item.taxRate, .cessRate = item.cessRate};
            }
        });
        doc.billDiscountPct = 2.5;
        doc.charges << Charge{QStringLiteral("Freight"), 250, 18};
        docId = repo->saveDoc(doc);
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        business = *repo->business(bizId);
    }

    std::unique_ptr<docs::DocEditorScreenState> editor()
    {
        auto e = std::make_unique<docs::DocEditorScreenState>(*repo, business);
        e->load({.id = docId});
        if (!e->hasDoc())
            throw std::runtime_error("the sale did not load");
        return e;
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString partyId;
    QString docId;
    Business business;
};

BigSale& sale()
{
    static BigSale s;
    return s;
}

void Keystroke(benchmark::State& state)
{
    const auto e = sale().editor();
    // Stored lines keep their rates; the first item is put back as a line added now, whose rate follows
    // the tier, so the keystroke reprices it as well.
    const Item first = *sale().repo->item(*e->doc().lines[0].itemId);
    e->removeLine(0);
    const int typed = e->addItem(first).index;
    int step = 0;
    for (auto _ : state) {
        e->setLineQty(typed, double(4 + (++step % 3)));
        benchmark::DoNotOptimize(e->stockWarnings());
        benchmark::DoNotOptimize(e->balance());
        benchmark::DoNotOptimize(e->doc().total);
    }
    if (e->doc().lines.size() != lineCount)
        state.SkipWithError("lines lost");
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond);

void RecalcFloor(benchmark::State& state)
{
    Doc doc = sale().editor()->doc();
    for (auto _ : state) {
        doc.recalc(true);
        benchmark::DoNotOptimize(doc.total);
    }
}
BENCHMARK(RecalcFloor)->Unit(benchmark::kMillisecond);

void LoadForEdit(benchmark::State& state)
{
    BigSale& s = sale();
    for (auto _ : state) {
        docs::DocEditorScreenState e(*s.repo, s.business);
        e.load({.id = s.docId});
        benchmark::DoNotOptimize(e.doc().total);
    }
}
BENCHMARK(LoadForEdit)->Unit(benchmark::kMillisecond);

// Steps a prepared statement with one text argument and adds up every column, so each value is read.
double readAll(sqlite3* raw, sqlite3_stmt* st, const QString& arg)
{
    rawsqlite::bind(raw, st, 1, arg);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            sum += sqlite3_column_double(st, c);
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
    }
    sqlite3_reset(st);
    return sum;
}

void LoadFloor(benchmark::State& state)
{
    BigSale& s = sale();
    sqlite3* raw = s.db->raw();
    const auto prepare = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        rawsqlite::check(raw, sqlite3_prepare_v2(raw, sql, -1, &st, nullptr));
        return st;
    };
    sqlite3_stmt* docSt = prepare("SELECT * FROM documents WHERE id = ?");
    sqlite3_stmt* linesSt = prepare("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL ORDER BY sort");
    sqlite3_stmt* itemSt = prepare("SELECT i.*, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) / 1000000.0 "
                                   "AS stock FROM items i WHERE i.id = ?");
    sqlite3_stmt* partySt = prepare("SELECT * FROM parties WHERE id = ?");
    QStringList itemIds;
    const Doc stored = *s.repo->doc(s.docId);
    for (const DocLine& line : stored.lines)
        itemIds << *line.itemId;
    for (auto _ : state) {
        double sum = readAll(raw, docSt, s.docId) + readAll(raw, linesSt, s.docId) + readAll(raw, partySt, s.partyId);
        for (const QString& id : std::as_const(itemIds))
            sum += readAll(raw, itemSt, id);
        benchmark::DoNotOptimize(sum);
    }
    for (sqlite3_stmt* st : {docSt, linesSt, itemSt, partySt})
        sqlite3_finalize(st);
}
BENCHMARK(LoadFloor)->Unit(benchmark::kMillisecond);

// ---- item suggestions on a large shop ----

const char* const itemWord = "Item 12";

void typedItem(benchmark::internal::Benchmark* b)
{
    for (int ix : {0, 1})
        for (int k = 1; k <= 7; ++k)
            b->Args({k, ix});
    b->Unit(benchmark::kMillisecond);
}

QString itemPrefix(const benchmark::State& state)
{
    return QString::fromLatin1(itemWord).left(static_cast<int>(state.range(0)));
}

// A new sale's editor on the large shop.
struct ShopEditor {
    explicit ShopEditor(bigshop::BigShop& s) : business(*s.repo->business(s.bizId)), editor(*s.repo, business)
    {
        editor.load({.type = QStringLiteral("sale")});
        if (!editor.hasDoc())
            throw std::runtime_error("the editor did not open");
    }
    Business business;
    docs::DocEditorScreenState editor;
};

void SuggestionRead(benchmark::State& state)
{
    ShopEditor e(bigshop::shop(state.range(1) != 0));
    const QString text = itemPrefix(state);
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<Item> found = e.editor.suggestions(text);
        shown = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(SuggestionRead)->Apply(typedItem);

void SuggestionWholeList(benchmark::State& state)
{
    bigshop::BigShop& s = bigshop::shop(state.range(1) != 0);
    const QString text = itemPrefix(state);
    qsizetype read = 0;
    for (auto _ : state) {
        const QList<Item> found = s.repo->items(s.bizId, ItemQuery{.search = text});
        read = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["read"] = double(read);
}
BENCHMARK(SuggestionWholeList)->Apply(typedItem);

void SuggestionFloor(benchmark::State& state)
{
    bigshop::BigShop& s = bigshop::shop(state.range(1) != 0);
    const QString text = itemPrefix(state);
    const std::string sql =
        "SELECT i.*, COALESCE((SELECT micros FROM item_stock WHERE item_id = i.id), 0) / 1000000.0 "
        "FROM (SELECT * FROM items WHERE business_id = ?1 AND deleted_at IS NULL AND is_active = 1 AND (name LIKE ?2 "
        "OR code LIKE ?2 OR hsn LIKE ?2 OR brand LIKE ?2 OR barcode = ?3) ORDER BY name COLLATE NOCASE, rowid LIMIT 6) i "
        "ORDER BY name COLLATE NOCASE, i.rowid";
    int rows = 0;
    for (auto _ : state)
        rows = rawsqlite::readAll(s.db->raw(), sql, {s.bizId, QString(u'%' + text + u'%'), text});
    state.counters["shown"] = rows;
}
BENCHMARK(SuggestionFloor)->Apply(typedItem);

} // namespace

BENCHMARK_MAIN();
