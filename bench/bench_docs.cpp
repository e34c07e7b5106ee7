// Cost of saving documents.
//
//   BM_SaveDoc_Purchase200   Repo::saveDoc of a new purchase of 200 stock lines (200 items, each with
//                            its opening stock), with everything posting does: numbering, item reads,
//                            lines, stock moves, average costs, audit.
//   BM_RawFloor_Purchase200  the floor: the same document row, 200 lines and 200 stock moves written
//                            with SQLite's C interface in one transaction, on the same kind of database.
//   BM_NextNumber            Repo::nextNumber in a business holding 100,000 documents.
//   BM_SaveDoc_SerialSale    Repo::saveDoc of a new one-line sale of a phone by its serial number, when
//                            the phone's model already has 1,000 or 10,000 sales by serial on the books:
//                            the save checks the serial against its history and settles its row.
//   BM_RawFloor_SerialSale   the floor: reading the serial's stored status, then the document row, its
//                            line, its stock move and the serial's row written by hand in one transaction.
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "rawsqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int lineCount = 200;

// A fresh database with a business and 200 items, each with an opening stock of 20.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString godownId;
    QStringList itemIds;

    // The database file sits in `dir`, which is declared first so it exists before `db` opens the
    // file and is removed only after `db` and `repo` are destroyed; `repo` holds `*db`, so it must
    // come after `db`.
    Shop() : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))), repo(std::make_unique<Repo>(*db))
    {
        // The state code matches the purchase's place of supply set below.
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
        // The optional is dereferenced unchecked, so `createBusiness` must already have given the
        // business a default godown.
        godownId = *repo->defaultGodownId(bizId);
        // All 200 item saves run in one transaction, so the setup commits once rather than 200
        // times.
        db->tx([&] {
            for (int i = 0; i < lineCount; ++i) {
                // Items are appended in loop order, so `itemIds[i]` is "Item i", the item that
                // line i of `purchase()` refers to.
                itemIds << repo->saveItem(Item{.businessId = bizId,
                                               .name = QStringLiteral("Item %1").arg(i),
                                               .hsn = QStringLiteral("3401"),
                                               .salePrice = 60.0 + i,
                                               .purchasePrice = 45.0 + i,
                                               .taxRate = 18},
                                          OpeningStock{.openingStock = 20});
            }
        });
    }

    // The purchase as the editor hands it over: party, godown, 200 lines, not yet numbered.
    [[nodiscard]] Doc purchase() const
    {
        Doc d(bizId, DocType::purchase);
        d.date = QDate(2024, 6, 10).startOfDay();
        d.partyName = QStringLiteral("Bharat Supplies");
        d.placeOfSupply = QStringLiteral("27");
        d.godownId = godownId;
        for (int i = 0; i < lineCount; ++i) {
            DocLine& line = d.lines.emplace_back();
            line.itemId = itemIds[i];
            line.name = QStringLiteral("Item %1").arg(i);
            line.hsn = QStringLiteral("3401");
            line.qty = 10;
            line.unit = QStringLiteral("PCS");
            line.rate = 50.0 + i;
            line.taxRate = 18;
        }
        return d;
    }
};

using rawsqlite::check;

// One prepared INSERT of every column of a row as Db writes it, values bound from a Row.
class RawInsert {
public:
    // Columns are the shape's keys followed by `id`, `created_at` and `updated_at`. An 11-key
    // shape gives 14 placeholders. Any row passed to `run` must hold the same keys in the same
    // order, because `run` binds by position.
    RawInsert(sqlite3* db, const QString& table, const Row& shape) : db_(db)
    {
        QStringList names = shape.keys();
        names << QStringLiteral("id") << QStringLiteral("created_at") << QStringLiteral("updated_at");
        const QString sql = u"INSERT INTO " + table + u" (" + names.join(u',') + u") VALUES (" +
                            QStringList(names.size(), QStringLiteral("?")).join(u',') + u')';
        // Prepared once here and reused by every `run`; the destructor finalizes it.
        check(db_, sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st_, nullptr));
    }
    ~RawInsert() { sqlite3_finalize(st_); }
    // Copying is deleted so exactly one object finalizes the statement.
    RawInsert(const RawInsert&) = delete;
    RawInsert& operator=(const RawInsert&) = delete;

    // Binds the row's values in order, then a new id and the timestamps; returns the id.
    QByteArray run(const Row& row)
    {
        // Parameters are numbered from 1 in SQLite, hence the pre-increment from 0.
        int i = 0;
        for (const auto& [key, value] : row.columns())
            bind(++i, value);
        // Each row gets a fresh id; created and updated share one timestamp.
        const QByteArray id = db::newId().toUtf8();
        const QByteArray now = db::nowIso().toUtf8();
        // `SQLITE_TRANSIENT` makes SQLite copy the text, which is needed because `id` and `now`
        // are locals gone after `run` returns.
        check(db_, sqlite3_bind_text(st_, ++i, id.constData(), int(id.size()), SQLITE_TRANSIENT));
        check(db_, sqlite3_bind_text(st_, ++i, now.constData(), int(now.size()), SQLITE_TRANSIENT));
        check(db_, sqlite3_bind_text(st_, ++i, now.constData(), int(now.size()), SQLITE_TRANSIENT));
        check(db_, sqlite3_step(st_), SQLITE_DONE);
        // Reset lets the next `run` rebind and step the same statement; every parameter is rebound
        // each time, so stale bindings never leak.
        sqlite3_reset(st_);
        return id;
    }

private:
    void bind(int i, const QVariant& v) { rawsqlite::bind(db_, st_, i, v); }

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Only `saveDoc` is timed. Building the shop and the document, and tearing them down, run with the
// clock paused.
void BM_SaveDoc_Purchase200(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh shop each iteration makes every timed save the first purchase of an empty book.
        auto shop = std::make_unique<Shop>();
        Doc doc = shop->purchase();
        state.ResumeTiming();

        benchmark::DoNotOptimize(shop->repo->saveDoc(doc));

        state.PauseTiming();
        // Closing the database and removing the temporary directory stay untimed.
        shop.reset();
        state.ResumeTiming();
    }
    // Items are counted per line, so throughput reads as lines per second (iterations × 200).
    state.SetItemsProcessed(state.iterations() * lineCount);
}

// The timed part of the floor, apart so that a profiler can count it alone.
[[gnu::noinline]] void writeFloor(sqlite3* raw, const Shop& shop, const Doc& doc, const Row& docRow,
                                  std::vector<Row>& lineRows, const Row& moveShape)
{
    // The three statements are prepared inside the timed part, so preparation counts toward the
    // floor as it would for a save.
    RawInsert docs(raw, QStringLiteral("documents"), docRow);
    // The first line row serves as the shape for all; every row was built the same way with the
    // same keys.
    RawInsert lines(raw, QStringLiteral("document_lines"), lineRows.front());
    RawInsert moves(raw, QStringLiteral("stock_moves"), moveShape);
    // One explicit transaction around all 401 inserts: one document, 200 lines and 200 moves.
    check(raw, sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr));
    const QString docId = QString::fromUtf8(docs.run(docRow));
    for (int i = 0; i < lineCount; ++i) {
        Row& line = lineRows[std::size_t(i)];
        // `document_id` already exists in each row as an empty placeholder, so setting it keeps
        // the row's columns and order equal to the shape.
        line.set(QStringLiteral("document_id"), docId);
        const QString lineId = QString::fromUtf8(lines.run(line));
        // A per-line copy of the shape, so each move keeps the shape's key order before its five
        // fields are filled.
        Row move = moveShape;
        move.set(QStringLiteral("item_id"), shop.itemIds[i]);
        move.set(QStringLiteral("qty"), doc.lines[i].qty);
        // Cost per unit before tax. For example, a taxable 500 over a qty of 10 gives a rate of
        // 50.
        move.set(QStringLiteral("rate"), doc.lines[i].taxable / doc.lines[i].qty);
        move.set(QStringLiteral("doc_id"), docId);
        move.set(QStringLiteral("line_id"), lineId);
        moves.run(move);
    }
    check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
}

// Preparing the rows is untimed; only `writeFloor` is measured.
void BM_RawFloor_Purchase200(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        // The rows as saveDoc stores them: the totals already worked out, the number known.
        Doc doc = shop->purchase();
        // Totals are worked out here, outside the timing, so the rows carry the values that
        // `saveDoc` would store.
        doc.recalc(true);
        // The number is fixed because each iteration starts from an empty shop, so `PUR-1` never
        // repeats within a database.
        doc.number = QStringLiteral("PUR-1");
        doc.seq = 1;
        doc.fy = QStringLiteral("2024-25");
        Row docRow = doc.toMap();
        docRow.remove(u"paid");
        std::vector<Row> lineRows;
        for (int i = 0; i < lineCount; ++i) {
            Row line = doc.lines[i].toMap();
            // Placeholder so `document_id` is part of the shape; `writeFloor` fills it once the
            // document id exists.
            line.set(QStringLiteral("document_id"), QString());
            // Sort keeps the editor's line order, 0 to 199.
            line.set(QStringLiteral("sort"), i);
            lineRows.push_back(std::move(line));
        }
        // The shape of every move. Item, qty, rate, `doc_id` and `line_id` are filled per line;
        // the date matches the document's date and the note carries its number.
        const Row moveShape{{QStringLiteral("business_id"), doc.businessId}, {QStringLiteral("item_id"), QString()},
                            {QStringLiteral("godown_id"), shop->godownId},  {QStringLiteral("batch_id"), QVariant()},
                            {QStringLiteral("qty"), 0.0},                   {QStringLiteral("rate"), 0.0},
                            {QStringLiteral("date"), QStringLiteral("2024-06-10")},
                            {QStringLiteral("kind"), QStringLiteral("purchase")},
                            {QStringLiteral("doc_id"), QString()},          {QStringLiteral("line_id"), QString()},
                            {QStringLiteral("note"), doc.number}};
        // The connection under `Db`, so the floor writes to the same database that `saveDoc` uses.
        sqlite3* raw = shop->db->raw();
        state.ResumeTiming();

        writeFloor(raw, *shop, doc, docRow, lineRows, moveShape);

        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}

// A business with 100,000 documents: five types over three financial years.
struct BigBusiness {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;

    BigBusiness() : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))), repo(std::make_unique<Repo>(*db))
    {
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Traders")});
        // Sale appears three times in five, so 60,000 rows are sales. Years cycle by i % 3, which
        // puts exactly 20,000 sales in 2024-25.
        static const char* const types[] = {"sale", "sale", "sale", "purchase", "quotation"};
        static const char* const years[] = {"2022-23", "2023-24", "2024-25"};
        db->tx([&] {
            // `seq` is i / 15 + 1, so each block of 15 consecutive rows shares one seq. Rows 0 to
            // 14 get 1, and row 99,999 gets 6,667.
            for (int i = 0; i < 100000; ++i) {
                const int year = i % 3;
                db->insert(QStringLiteral("documents"),
                           Row{{QStringLiteral("business_id"), bizId},
                               {QStringLiteral("type"), QString::fromLatin1(types[i % 5])},
                               {QStringLiteral("seq"), i / 15 + 1},
                               {QStringLiteral("fy"), QString::fromLatin1(years[year])},
                               {QStringLiteral("number"), QStringLiteral("N-%1").arg(i)},
                               {QStringLiteral("date"), QStringLiteral("%1-06-10").arg(2022 + year)}},
                           false);
            }
        });
    }
};

void BM_NextNumber(benchmark::State& state)
{
    // Built once, on the first call, before the timed loop, and kept for the rest of the process,
    // so the 100,000-row setup is never timed.
    static BigBusiness big;
    for (auto _ : state)
        benchmark::DoNotOptimize(big.repo->nextNumber(big.bizId, DocType::sale, QDate(2024, 6, 10)));
}

// A phone model with `pastSales` sales by serial number on the books (rows written directly: a
// history, not what is measured) and a purchase of 2,000 more phones, saved, whose serials the timed
// sales take one by one.
struct PhoneShop {
    // Phones bought for the timed sales; each sale uses one serial, and `nextSale` throws once all
    // 2,000 are gone.
    static constexpr int pool = 2000;
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString godownId;
    QString phoneId;
    // Count of serials handed out so far, which is also the index of the next `NEW-` serial.
    int sold = 0;

    explicit PhoneShop(int pastSales)
        : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))), repo(std::make_unique<Repo>(*db))
    {
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Bench Mobiles"), .stateCode = QStringLiteral("27")});
        godownId = *repo->defaultGodownId(bizId);
        phoneId = repo->saveItem(Item{.businessId = bizId,
                                      .name = QStringLiteral("Phone X"),
                                      .hsn = QStringLiteral("8517"),
                                      .salePrice = 12000,
                                      .purchasePrice = 10000,
                                      .taxRate = 18});
        // The history is written straight to the tables in one transaction. Its serials run from
        // `OLD-0` and never equal a `NEW-` serial, so no timed sale collides with them.
        db->tx([&] {
            for (int i = 0; i < pastSales; ++i) {
                const QString docId = db->insert(QStringLiteral("documents"),
                                                 Row{{QStringLiteral("business_id"), bizId},
                                                     {QStringLiteral("type"), QStringLiteral("sale")},
                                                     {QStringLiteral("seq"), i + 1},
                                                     {QStringLiteral("fy"), QStringLiteral("2023-24")},
                                                     {QStringLiteral("number"), QStringLiteral("OLD-%1").arg(i + 1)},
                                                     {QStringLiteral("date"), QStringLiteral("2023-06-10")},
                                                     {QStringLiteral("total"), 12000.0}},
                                                 false);
                db->insert(QStringLiteral("document_lines"),
                           Row{{QStringLiteral("document_id"), docId},
                               {QStringLiteral("item_id"), phoneId},
                               {QStringLiteral("name"), QStringLiteral("Phone X")},
                               {QStringLiteral("qty"), 1.0},
                               {QStringLiteral("rate"), 12000.0},
                               {QStringLiteral("serials"), QStringLiteral("OLD-%1").arg(i)},
                               {QStringLiteral("sort"), 0}},
                           false);
            }
        });
        // The purchase goes through `saveDoc`, so the serials rows exist as the application
        // creates them. The raw floor expects a row marked `in_stock` for each `NEW-` serial.
        Doc purchase(bizId, DocType::purchase);
        purchase.date = QDate(2024, 6, 1).startOfDay();
        purchase.partyName = QStringLiteral("Bharat Telecom");
        purchase.godownId = godownId;
        QStringList serials;
        for (int i = 0; i < pool; ++i)
            serials << QStringLiteral("NEW-%1").arg(i);
        // A single line holding all 2,000 phones: qty equals the number of comma-joined serials.
        purchase.lines.append(DocLine{.itemId = phoneId,
                                      .name = QStringLiteral("Phone X"),
                                      .qty = double(pool),
                                      .unit = QStringLiteral("PCS"),
                                      .rate = 10000,
                                      .taxRate = 18,
                                      .serials = serials.join(u',')});
        repo->saveDoc(purchase);
    }

    // The next sale as the editor hands it over: one phone, picked by its serial number.
    [[nodiscard]] Doc nextSale()
    {
        // Guards the pool: after 2,000 sales no unsold serial is left.
        if (sold == pool)
            throw std::runtime_error("the phones of the bench ran out");
        // The number is left empty for `saveDoc` to assign; no party is set.
        Doc d(bizId, DocType::sale);
        d.date = QDate(2024, 6, 10).startOfDay();
        d.placeOfSupply = QStringLiteral("27");
        d.godownId = godownId;
        d.lines.append(DocLine{.itemId = phoneId,
                               .name = QStringLiteral("Phone X"),
                               .qty = 1,
                               .unit = QStringLiteral("PCS"),
                               .rate = 12000,
                               .taxRate = 18,
                               .serials = QStringLiteral("NEW-%1").arg(sold++)});
        return d;
    }
};

void BM_SaveDoc_SerialSale(benchmark::State& state)
{
    // One shop per run, with 1,000 or 10,000 past sales from the argument. It is not rebuilt per
    // iteration, so the book grows by one sale each time: the 300th save sees 299 more sales than
    // the first.
    PhoneShop shop(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Building the document is untimed; only the save is measured.
        Doc doc = shop.nextSale();
        state.ResumeTiming();
        benchmark::DoNotOptimize(shop.repo->saveDoc(doc));
    }
}

void BM_RawFloor_SerialSale(benchmark::State& state)
{
    PhoneShop shop(int(state.range(0)));
    sqlite3* raw = shop.db->raw();
    sqlite3_stmt* status = nullptr;
    sqlite3_stmt* mark = nullptr;
    // Both statements are prepared once, before the loop; item and serial are rebound on every
    // iteration.
    check(raw, sqlite3_prepare_v2(raw, "SELECT id, status FROM serials WHERE item_id = ? AND serial = ? AND deleted_at IS NULL",
                                  -1, &status, nullptr));
    check(raw, sqlite3_prepare_v2(raw, "UPDATE serials SET status = 'sold', out_doc_id = ?, updated_at = ? WHERE id = ?", -1,
                                  &mark, nullptr));
    // Numbers this floor's own invoices `INV-1`, `INV-2`, and so on.
    int seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Doc doc = shop.nextSale();
        doc.recalc(true);
        doc.number = QStringLiteral("INV-%1").arg(++seq);
        doc.seq = seq;
        doc.fy = QStringLiteral("2024-25");
        Row docRow = doc.toMap();
        docRow.remove(u"paid");
        Row lineRow = doc.lines[0].toMap();
        // `RawInsert` appends its own `id` column, so the line's own id key is dropped to avoid
        // naming it twice.
        lineRow.remove(u"id");
        lineRow.set(QStringLiteral("document_id"), QString());
        lineRow.set(QStringLiteral("sort"), 0);
        const QByteArray item = shop.phoneId.toUtf8();
        const QByteArray serial = doc.lines[0].serials->toUtf8();
        state.ResumeTiming();

        // As in the purchase floor, preparing the three inserts is part of the timed work.
        RawInsert docs(raw, QStringLiteral("documents"), docRow);
        RawInsert lines(raw, QStringLiteral("document_lines"), lineRow);
        const Row moveRow{{QStringLiteral("business_id"), doc.businessId}, {QStringLiteral("item_id"), shop.phoneId},
                          {QStringLiteral("godown_id"), shop.godownId},    {QStringLiteral("qty"), -1.0},
                          {QStringLiteral("rate"), 12000.0},               {QStringLiteral("date"), QStringLiteral("2024-06-10")},
                          {QStringLiteral("kind"), QStringLiteral("sale")}, {QStringLiteral("doc_id"), QString()},
                          {QStringLiteral("line_id"), QString()},           {QStringLiteral("note"), doc.number}};
        RawInsert moves(raw, QStringLiteral("stock_moves"), moveRow);
        // `IMMEDIATE` takes the write lock before the serial is read, so the status check and the
        // update that marks it sold fall in one write transaction.
        check(raw, sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        sqlite3_bind_text(status, 1, item.constData(), int(item.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(status, 2, serial.constData(), int(serial.size()), SQLITE_TRANSIENT);
        // A missing row means the serial was never stocked, and `check` sees a result other than
        // `SQLITE_ROW`.
        check(raw, sqlite3_step(status), SQLITE_ROW);
        // The id text is copied now, because the pointer from `sqlite3_column_text` becomes
        // invalid once the statement is reset.
        const QByteArray serialId(reinterpret_cast<const char*>(sqlite3_column_text(status, 0)));
        if (QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(status, 1))) != "in_stock")
            throw std::runtime_error("the serial is not in stock");
        // Reset releases the read statement before the writes, and readies it for the next
        // iteration's binds.
        sqlite3_reset(status);
        const QByteArray docId = docs.run(docRow);
        // The line must point at the document just inserted, so its id is set only after
        // `docs.run`.
        lineRow.set(QStringLiteral("document_id"), QString::fromUtf8(docId));
        const QByteArray lineId = lines.run(lineRow);
        Row move = moveRow;
        move.set(QStringLiteral("doc_id"), QString::fromUtf8(docId));
        move.set(QStringLiteral("line_id"), QString::fromUtf8(lineId));
        moves.run(move);
        const QByteArray now = db::nowIso().toUtf8();
        // Marks the serial sold by the new document. `serialId` is the row id read above, not the
        // serial text.
        sqlite3_bind_text(mark, 1, docId.constData(), int(docId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(mark, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(mark, 3, serialId.constData(), int(serialId.size()), SQLITE_TRANSIENT);
        check(raw, sqlite3_step(mark), SQLITE_DONE);
        sqlite3_reset(mark);
        // A single commit covers the read, the three inserts and the update.
        check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
    }
    // Finalized only after the loop, since both statements serve every iteration.
    sqlite3_finalize(status);
    sqlite3_finalize(mark);
}

// With --benchmark_repetitions, "min" is the figure least disturbed by other work on the machine.
double fastest(const std::vector<double>& v)
{
    // An empty list yields 0 rather than dereferencing an end iterator.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

} // namespace

// The extra "min" statistic shows only with repetitions, where it sits beside mean and median.
BENCHMARK(BM_SaveDoc_Purchase200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RawFloor_Purchase200)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_NextNumber)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The argument is the count of past sales. A fixed 300 iterations keeps well inside the pool of
// 2,000 serials that each run's shop holds.
BENCHMARK(BM_SaveDoc_SerialSale)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMillisecond);
// The floor uses the same arguments and iteration count, so each figure pairs with its `saveDoc`
// counterpart.
BENCHMARK(BM_RawFloor_SerialSale)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
