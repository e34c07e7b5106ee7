// Item import and bulk price change at a large shop's sizes.
//
//   ImportWorkbook   the import of a 100,000-row item workbook (a header row and 99,999 items) of the
//                    twelve import columns (the sample file's layout, written by the app's own XLSX
//                    writer, without a title row): the file read from disk and
//                    unpacked into the compact table, the header found and the columns guessed, and
//                    items::importItems into an empty business (99,999 new items with their opening
//                    stock moves, audit lines and 20 new categories) in one transaction. Counters: the
//                    workbook's unpacked XML size, the rise of the process's peak memory (VmHWM reset
//                    before the call) and that rise as a multiple of the XML size.
//   FloorReadXml     the same workbook's parts unpacked and their XML walked to the end, keeping nothing.
//   FloorWriteSql    the same 99,999 items, stock moves and audit lines (and the categories) written
//                    with plain prepared sqlite3 INSERTs in one transaction, on the same schema, indexes
//                    and page cache; the values come from the parsed table, so no reading is counted.
//   BulkPrice/0      ItemQueries::bulkPriceUpdate: −10 % (then +10 %) on the sale price of 10,000 items.
//   BulkPrice/1      its floor: one plain UPDATE … MAX(0, ROUND(…, 2)) over the ids given as a JSON array
//                    (json_each), and the one audit INSERT, in one transaction.
// Build in Release and run: bench_items --benchmark_counters_tabular=true
#include "core/db.h"
#include "data/repo.h"
#include "features/items/item_import.h"
#include "features/items/item_queries.h"
#include "procmem.h"
#include "rawsqlite.h"
#include "xmlfloor.h"
#include "services/table_import.h"
#include "services/xlsx_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

// The sheet holds 100,000 rows in all, the most an import takes: the header row and 99,999 items.
constexpr int importRows = 99999;
constexpr int priceItems = 10000;

struct Workbook {
    Workbook()
    {
        QList<QVariantList> rows;
        rows.reserve(importRows);
        for (int r = 0; r < importRows; ++r) {
            const QString barcode = QStringLiteral("2%1").arg(r, 12, 10, QLatin1Char('0'));
            rows.append({QStringLiteral("Item %1 %2").arg(r).arg(QStringLiteral("Masala Pack")),
                         QStringLiteral("ITM-%1").arg(r + 1, 6, 10, QLatin1Char('0')), barcode,
                         QString::number(1000 + r % 300), QStringLiteral("Category %1").arg(r % 20),
                         r % 3 == 0 ? QStringLiteral("kg") : QStringLiteral("PCS"), double(10 + r % 500) + 0.5,
                         double(8 + r % 400), double(12 + r % 500), qlonglong((r % 4) * 6), qlonglong(r % 90),
                         qlonglong(r % 7)});
        }
        const QByteArray bytes = files::toWorkbook({files::Sheet{QStringLiteral("Items"), items::sampleHeaders(), rows}});
        path = dir.filePath(QStringLiteral("items.xlsx"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("could not write the workbook");
        fileBytes = bytes.size();
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(zip, zip_uint64_t(i), 0, &st);
            if (QByteArray(st.name).endsWith(".xml") || QByteArray(st.name).endsWith(".rels"))
                xmlBytes += qint64(st.size);
        }
        zip_discard(zip);
        zip_error_fini(&error);
    }

    [[nodiscard]] QByteArray read() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("could not read the workbook");
        return file.readAll();
    }

    QTemporaryDir dir;
    QString path;
    qint64 fileBytes = 0;
    qint64 xmlBytes = 0;
};

const Workbook& workbook()
{
    static const Workbook book;
    return book;
}

// An empty business on a fresh database file, set up as the application runs it.
struct Shop {
    Shop()
    {
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
    }
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
};

void ImportWorkbook(benchmark::State& state)
{
    const Workbook& book = workbook();
    double rise = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        procmem::resetPeak();
        const double before = procmem::statusMb("VmRSS");
        state.ResumeTiming();

        const files::Table file = files::readTableCompact(book.read(), book.path);
        const std::optional<files::ImportTable> table = items::itemImportTable(file);
        const items::ImportCounts counts = items::importItems(
            *shop->repo, *shop->repo->business(shop->bizId), table->rows, {items::guessItemColumns(table->headers), true});
        if (counts.added != importRows)
            state.SkipWithError("not every row was added");

        state.PauseTiming();
        rise = procmem::statusMb("VmHWM") - before;
        shop.reset();
        state.ResumeTiming();
    }
    const double xmlMb = double(book.xmlBytes) / (1024.0 * 1024.0);
    state.counters["file_mb"] = double(book.fileBytes) / (1024.0 * 1024.0);
    state.counters["xml_mb"] = xmlMb;
    state.counters["peak_rise_mb"] = rise;
    state.counters["peak_per_xml"] = rise / xmlMb;
}
BENCHMARK(ImportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);

void FloorReadXml(benchmark::State& state)
{
    const Workbook& book = workbook();
    for (auto _ : state) {
        const QByteArray bytes = book.read();
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        qint64 elements = 0;
        for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"})
            elements += xmlfloor::walk(zip, part);
        zip_discard(zip);
        zip_error_fini(&error);
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(FloorReadXml)->Unit(benchmark::kMillisecond)->Iterations(1);

// One prepared statement, stepped once per row.
class Insert {
public:
    Insert(sqlite3* db, const QString& table, const QStringList& columns) : db_(db)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = (QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',')
                                + QStringLiteral(") VALUES (") + marks.join(u',') + u')')
                                   .toUtf8();
        rawsqlite::check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr));
    }
    ~Insert() { sqlite3_finalize(st_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    void run(const QVariantList& values)
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            rawsqlite::bind(db_, st_, int(i + 1), values.at(i));
        rawsqlite::check(db_, sqlite3_step(st_), SQLITE_DONE);
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void FloorWriteSql(benchmark::State& state)
{
    const Workbook& book = workbook();
    const files::Table file = files::readTableCompact(book.read(), book.path);
    const files::ImportTable table = *items::itemImportTable(file);
    const QStringList itemColumns{"id", "business_id", "name", "type", "code", "barcode", "hsn", "category", "unit",
                                  "sale_price", "purchase_price", "mrp", "tax_rate", "low_stock", "price_incl_tax",
                                  "purchase_incl_tax", "track_stock", "avg_cost", "is_active", "created_at", "updated_at"};
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        const QString godown = *shop->repo->defaultGodownId(shop->bizId);
        sqlite3* db = shop->db->raw();
        state.ResumeTiming();

        rawsqlite::check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        {
            Insert item(db, QStringLiteral("items"), itemColumns);
            Insert move(db, QStringLiteral("stock_moves"),
                        {"id", "business_id", "item_id", "godown_id", "qty", "rate", "date", "kind", "note", "created_at",
                         "updated_at"});
            Insert audit(db, QStringLiteral("audit_log"),
                         {"id", "business_id", "entity", "entity_id", "action", "summary", "created_at", "updated_at"});
            Insert category(db, QStringLiteral("item_categories"), {"id", "business_id", "name", "created_at", "updated_at"});
            QSet<QString> categories;
            const QString today = QDate::currentDate().toString(Qt::ISODate);
            for (qsizetype r = 0; r < table.rows.size(); ++r) {
                const auto cell = [&](int c) { return table.rows.cell(r, c).toString(); };
                const QString now = db::nowIso();
                const QString id = db::newId();
                if (!categories.contains(cell(4))) {
                    categories.insert(cell(4));
                    category.run({db::newId(), shop->bizId, cell(4), now, now});
                }
                const double purchase = cell(7).toDouble();
                item.run({id, shop->bizId, cell(0), QStringLiteral("product"), cell(1), cell(2), cell(3), cell(4),
                          cell(5).toUpper() == u"KG" ? QStringLiteral("KGS") : cell(5), cell(6).toDouble(), purchase,
                          cell(8).toDouble(), cell(9).toDouble(), cell(11).toDouble(), 1, 0, 1, purchase, 1, now, now});
                if (const double qty = cell(10).toDouble(); qty != 0)
                    move.run({db::newId(), shop->bizId, id, godown, qty, purchase, today, QStringLiteral("opening"),
                              QStringLiteral("Opening stock"), now, now});
                audit.run({db::newId(), shop->bizId, QStringLiteral("item"), id, QStringLiteral("create"), cell(0), now, now});
            }
        }
        rawsqlite::check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));

        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FloorWriteSql)->Unit(benchmark::kMillisecond)->Iterations(1);

struct PriceShop : Shop {
    PriceShop()
    {
        db->tx([&] {
            for (int i = 0; i < priceItems; ++i)
                ids << repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Item %1").arg(i),
                                           .salePrice = double(10 + i % 300), .purchasePrice = 8});
        });
        idsJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    }
    QStringList ids;
    QString idsJson;
};

void BulkPrice(benchmark::State& state)
{
    static PriceShop shop;
    items::ItemQueries queries(*shop.repo);
    int step = 0;
    if (state.range(0) == 0) {
        for (auto _ : state)
            queries.bulkPriceUpdate(shop.bizId, shop.ids, QStringLiteral("sale_price"), true, ++step % 2 ? -10 : 10);
        return;
    }
    sqlite3* db = shop.db->raw();
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* audit = nullptr;
    rawsqlite::check(db, sqlite3_prepare_v2(db,
                                            "UPDATE items SET sale_price = MAX(0, ROUND(sale_price * (1 + ?1 / 100.0), 2)), "
                                            "updated_at = ?2 WHERE id IN (SELECT value FROM json_each(?3))",
                                            -1, &update, nullptr));
    rawsqlite::check(db, sqlite3_prepare_v2(db,
                                            "INSERT INTO audit_log (id, business_id, entity, entity_id, action, summary, "
                                            "created_at, updated_at) VALUES (?, ?, 'item', ?, 'edit', ?, ?, ?)",
                                            -1, &audit, nullptr));
    for (auto _ : state) {
        const double value = ++step % 2 ? -10 : 10;
        const QString now = db::nowIso();
        rawsqlite::check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        rawsqlite::bind(db, update, 1, value);
        rawsqlite::bind(db, update, 2, now);
        rawsqlite::bind(db, update, 3, shop.idsJson);
        rawsqlite::check(db, sqlite3_step(update), SQLITE_DONE);
        sqlite3_reset(update);
        const QVariantList values{db::newId(), shop.bizId, shop.ids.first(),
                                  QStringLiteral("Bulk price update on 10000 items: sale_price -10%"), now, now};
        for (int i = 0; i < int(values.size()); ++i)
            rawsqlite::bind(db, audit, i + 1, values.at(i));
        rawsqlite::check(db, sqlite3_step(audit), SQLITE_DONE);
        sqlite3_reset(audit);
        rawsqlite::check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    sqlite3_finalize(update);
    sqlite3_finalize(audit);
}
BENCHMARK(BulkPrice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
