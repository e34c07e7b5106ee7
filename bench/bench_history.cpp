// The data layer on a shop after years of trade: 5,000 parties, 10,000 items, 100,000 documents over
// three financial years with 300,000 lines, 20,000 payments, 50,000 loyalty lines and 500,000 stock
// moves, all in one file.
//
// Each read is measured as a screen makes it (the first page of 50 with the count and the figures the
// list shows) beside its floor: the same rows and figures by hand in plain SQL (handsql.h and each
// benchmark's own statements: a page chosen first and summed for its rows alone, a whole list or a
// summary with each row's sums looked up through the covering indexes), prepared once and stepped on the same connection (so
// the same page cache, memory map and indexes), reading every column of every row with
// sqlite3_column_* and turning nothing into records.
//
// The argument picks the connection's set-up, so that each index and setting shows what it buys:
//   0  as the application runs: every lookup index and the larger page cache (Db::tune)
//   1…6  the same without one lookup index (in the order of schema::lookupIndexes)
//   7  every lookup index with SQLite's default page cache (2 MB)
//   8  the schema's own indexes only, default page cache
//   9  as 0 with a 256 MB memory map of the file (not used by the application)
//
// Saving: SaveDoc saves a new purchase of 200 stock lines; its floor (SaveFloor) writes the same rows
// with plain sqlite3 in one transaction: the document row, 200 lines, 200 stock moves, the audit row, and
// the 200 items' average cost and purchase price, weighed from their costs and stock sums read in one
// statement beforehand (what any save must know to weigh a receipt in). The Small pair does the same on
// a shop of 1,000 documents, the NewShop pair on a shop holding only the 200 items. Both sides start
// each round with the WAL checkpointed (untimed), so that neither pays the other's checkpoint.
//
// Memory: every benchmark reports the process's peak resident size so far (peak_rss_mb); run with the
// filter '/0/' (and KESTRUNE_BENCH_SHOP naming a kept file, so that seeding is not counted) for the
// application's own set-up alone.
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/schema.h"
#include "data/repo.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "handsql.h"
#include "rawsqlite.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The sizes of the large shop; the small shop of 1,000 documents holds a hundredth of each (items and
// parties a tenth, so that it still has its 200 items and a few hundred parties).
struct Size {
    int parties, items, documents, payments, loyalty, moves;
};
constexpr Size large{5000, 10000, 100000, 20000, 50000, 500000};
constexpr Size small{500, 1000, 1000, 200, 500, 5000};
constexpr int linesPerDoc = 3;
constexpr int saveLines = 200;
constexpr int pageSize = 50;

using rawsqlite::check;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The name of a lookup index from its CREATE statement.
QString indexName(const QString& statement)
{
    return statement.section(QLatin1Char(' '), 5, 5);
}

// A shop with its history. The purchase saved by the benchmarks is dated in the last year.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString godownId;
    QStringList itemIds;
    QStringList partyIds;
    int variant = 0;

    // A shop of that size, or (without one) a new shop holding only the 200 items it buys.
    explicit Shop(std::optional<Size> history)
    {
        const bool withHistory = history.has_value();
        // KESTRUNE_BENCH_SHOP names a file that keeps the large shop between runs (seeded when missing).
        const QString kept = withHistory && history->documents == large.documents ? qEnvironmentVariable("KESTRUNE_BENCH_SHOP") : QString();
        const bool reuse = !kept.isEmpty() && QFileInfo::exists(kept);
        db = Db::open(kept.isEmpty() ? dir.filePath(QStringLiteral("kestrune.db")) : kept);
        repo = std::make_unique<Repo>(*db);
        if (reuse) {
            bizId = db->scalar(QStringLiteral("SELECT id FROM businesses")).toString();
            godownId = *repo->defaultGodownId(bizId);
            for (const Row& r : db->query(QStringLiteral("SELECT id FROM items ORDER BY rowid")))
                itemIds << r.columns().front().second.toString();
            for (const Row& r : db->query(QStringLiteral("SELECT id FROM parties ORDER BY rowid")))
                partyIds << r.columns().front().second.toString();
            return;
        }
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Old Traders"), .stateCode = QStringLiteral("27")});
        godownId = *repo->defaultGodownId(bizId);
        db->tx([&] {
            const int items = withHistory ? history->items : saveLines;
            for (int i = 0; i < items; ++i)
                itemIds << db->insert(QStringLiteral("items"),
                                      {{QStringLiteral("business_id"), bizId},
                                       {QStringLiteral("name"), QStringLiteral("Item %1").arg(i, 5, 10, QLatin1Char('0'))},
                                       {QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                                       {QStringLiteral("barcode"), QStringLiteral("890%1").arg(i, 10, 10, QLatin1Char('0'))},
                                       {QStringLiteral("hsn"), QStringLiteral("3401")},
                                       {QStringLiteral("brand"), QStringLiteral("Brand %1").arg(i % 40)},
                                       {QStringLiteral("category"), QStringLiteral("Cat %1").arg(i % 12)},
                                       {QStringLiteral("sale_price"), 60.0 + i % 200},
                                       {QStringLiteral("purchase_price"), 45.0 + i % 200},
                                       {QStringLiteral("avg_cost"), 45.0 + i % 200},
                                       {QStringLiteral("tax_rate"), 18.0},
                                       {QStringLiteral("low_stock"), 5.0}},
                                      false);
            if (!withHistory) {
                for (const QString& item : std::as_const(itemIds))
                    repo->addMove(bizId, item, QDate(2024, 4, 1), QStringLiteral("opening"), QString(), 20,
                                  {.godownId = godownId, .rate = 45});
                return;
            }
            seedHistory(*history);
        });
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    void seedHistory(const Size& size)
    {
        for (int i = 0; i < size.parties; ++i)
            partyIds << db->insert(QStringLiteral("parties"),
                                   {{QStringLiteral("business_id"), bizId},
                                    {QStringLiteral("name"), QStringLiteral("Party %1 Traders").arg(i)},
                                    {QStringLiteral("type"), i % 4 ? QStringLiteral("customer") : QStringLiteral("supplier")},
                                    {QStringLiteral("phone"), QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'))},
                                    {QStringLiteral("opening_balance"), double(i % 50) * 10}},
                                   false);
        // Documents day by day over three financial years, each series numbered within its year.
        static const char* const types[] = {"sale", "sale", "sale", "sale", "sale", "sale", "sale", "sale",
                                            "sale", "sale", "sale", "sale", "purchase", "purchase", "purchase",
                                            "sale_return", "quotation", "delivery_challan", "purchase_return",
                                            "sale_order"};
        QHash<QString, int> seqs;
        const QDate first(2022, 4, 1);
        QStringList docIds;
        docIds.reserve(size.documents);
        for (int i = 0; i < size.documents; ++i) {
            const QDate date = first.addDays(qint64(i) * 1095 / size.documents);
            const QString type = QString::fromLatin1(types[(i * 7) % 20]);
            const QString fy = calc::finYear(date);
            const int seq = ++seqs[type + fy];
            const double total = double(100 + (i * 37) % 9000);
            const QString prefix = DocType::of(type).prefix();
            const QString id = db->insert(
                QStringLiteral("documents"),
                {{QStringLiteral("business_id"), bizId},
                 {QStringLiteral("type"), type},
                 {QStringLiteral("prefix"), prefix},
                 {QStringLiteral("seq"), seq},
                 {QStringLiteral("number"), QString(prefix + u'-' + QString::number(seq))},
                 {QStringLiteral("fy"), fy},
                 {QStringLiteral("date"), calc::ymd(date)},
                 {QStringLiteral("due_date"), calc::ymd(date.addDays(15))},
                 {QStringLiteral("party_id"), i % 10 ? QVariant(partyIds[(i * 7) % size.parties]) : QVariant()},
                 {QStringLiteral("party_name"), QStringLiteral("Party %1 Traders").arg((i * 7) % size.parties)},
                 {QStringLiteral("party_phone"), QStringLiteral("98%1").arg((i * 7) % size.parties, 8, 10, QLatin1Char('0'))},
                 {QStringLiteral("place_of_supply"), QStringLiteral("27")},
                 {QStringLiteral("subtotal"), total / 1.18},
                 {QStringLiteral("taxable"), total / 1.18},
                 {QStringLiteral("cgst"), total * 0.09 / 1.18},
                 {QStringLiteral("sgst"), total * 0.09 / 1.18},
                 {QStringLiteral("tax_total"), total * 0.18 / 1.18},
                 {QStringLiteral("total"), total},
                 {QStringLiteral("paid"), i % 3 == 0 ? 0.0 : i % 3 == 1 ? total : total / 2},
                 {QStringLiteral("status"), i % 50 ? QStringLiteral("open") : QStringLiteral("cancelled")},
                 {QStringLiteral("godown_id"), godownId}},
                false);
            docIds << id;
            for (int k = 0; k < linesPerDoc; ++k) {
                const int item = (i * 3 + k * 101) % size.items;
                db->insert(QStringLiteral("document_lines"),
                           {{QStringLiteral("document_id"), id},
                            {QStringLiteral("item_id"), itemIds[item]},
                            {QStringLiteral("name"), QStringLiteral("Item %1").arg(item, 5, 10, QLatin1Char('0'))},
                            {QStringLiteral("hsn"), QStringLiteral("3401")},
                            {QStringLiteral("qty"), 2.0},
                            {QStringLiteral("unit"), QStringLiteral("PCS")},
                            {QStringLiteral("rate"), total / 6},
                            {QStringLiteral("tax_rate"), 18.0},
                            {QStringLiteral("taxable"), total / 3 / 1.18},
                            {QStringLiteral("total"), total / 3},
                            {QStringLiteral("sort"), k}},
                           false);
            }
        }
        for (int i = 0; i < size.payments; ++i)
            db->insert(QStringLiteral("payments"),
                       {{QStringLiteral("business_id"), bizId},
                        {QStringLiteral("direction"), i % 5 ? QStringLiteral("in") : QStringLiteral("out")},
                        {QStringLiteral("number"), QStringLiteral("RCPT-%1").arg(i)},
                        {QStringLiteral("date"), calc::ymd(first.addDays(i % 1095))},
                        {QStringLiteral("party_id"), partyIds[(i * 13) % size.parties]},
                        {QStringLiteral("amount"), double(50 + i % 400)},
                        {QStringLiteral("mode"), QStringLiteral("cash")}},
                       false);
        for (int i = 0; i < size.loyalty; ++i)
            db->insert(QStringLiteral("loyalty_txns"),
                       {{QStringLiteral("business_id"), bizId},
                        {QStringLiteral("party_id"), partyIds[(i * 11) % size.parties]},
                        {QStringLiteral("date"), calc::ymd(first.addDays(i % 1095))},
                        {QStringLiteral("points"), double(i % 20)},
                        {QStringLiteral("doc_id"), docIds[(i * 2) % size.documents]}},
                       false);
        // Fifty moves per item: receipts of 10 from purchases, sales of 2, now and then an adjustment.
        for (int i = 0; i < size.moves; ++i) {
            const int kind = i % 10;
            const QString docId = docIds[(i * 7) % size.documents];
            db->insert(QStringLiteral("stock_moves"),
                       {{QStringLiteral("business_id"), bizId},
                        {QStringLiteral("item_id"), itemIds[(i * 17) % size.items]},
                        {QStringLiteral("godown_id"), godownId},
                        {QStringLiteral("qty"), kind < 3 ? 10.0 : kind == 9 ? -1.0 : -2.0},
                        {QStringLiteral("rate"), 45.0},
                        {QStringLiteral("date"), calc::ymd(first.addDays(i % 1095))},
                        {QStringLiteral("kind"), kind < 3    ? QStringLiteral("purchase")
                                                 : kind == 9 ? QStringLiteral("adjust")
                                                             : QStringLiteral("sale")},
                        {QStringLiteral("doc_id"), kind == 9 ? QVariant() : QVariant(docId)},
                        {QStringLiteral("note"), QStringLiteral("N")}},
                       false);
        }
    }

    // Sets the connection up as the argument says (see the top of the file).
    void use(int wanted)
    {
        if (wanted == variant)
            return;
        const QStringList& indexes = schema::lookupIndexes();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const bool present = wanted != 8 && wanted != int(i) + 1;
            if (present)
                db->exec(indexes[i]);
            else
                db->exec(QStringLiteral("DROP INDEX IF EXISTS ") + indexName(indexes[i]));
        }
        db->exec(QStringLiteral("PRAGMA mmap_size = 0"));
        if (wanted == 7 || wanted == 8)
            db->exec(QStringLiteral("PRAGMA cache_size = -2000"));
        else
            db->tune();
        if (wanted == 9)
            db->exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
        variant = wanted;
    }

    // A purchase of one unit of 200 items as the editor hands it over, not yet numbered.
    [[nodiscard]] Doc purchase(int round) const
    {
        Doc d(bizId, DocType::purchase);
        d.date = QDate(2025, 3, 20).startOfDay();
        d.partyName = QStringLiteral("Bharat Supplies");
        d.placeOfSupply = QStringLiteral("27");
        d.godownId = godownId;
        for (int i = 0; i < saveLines; ++i) {
            const int item = (round * saveLines + i * 37) % int(itemIds.size());
            DocLine& line = d.lines.emplace_back();
            line.itemId = itemIds[item];
            line.name = QStringLiteral("Item %1").arg(item);
            line.hsn = QStringLiteral("3401");
            line.qty = 10;
            line.unit = QStringLiteral("PCS");
            line.rate = 50.0 + i;
            line.taxRate = 18;
        }
        return d;
    }
};

Shop& bigShop()
{
    static Shop shop(large);
    return shop;
}

Shop& smallShop()
{
    static Shop shop(small);
    return shop;
}

Shop& newShop()
{
    static Shop shop(std::nullopt);
    return shop;
}

// ---- reads and their floors ------------------------------------------------------------------

using rawsqlite::Sql;

// Runs the call (arg 1 = 0) or its hand-written floor (arg 1 = 1) in the set-up of arg 0.
template <class Call>
void readBench(benchmark::State& state, Call call, const std::vector<Sql>& floor = {})
{
    Shop& shop = bigShop();
    shop.use(int(state.range(0)));
    if (state.range(1) == 1) {
        rawsqlite::measureFloor(state, shop.db->raw(), floor);
    } else {
        call(shop); // warms the cache and the statement cache alike
        for (auto _ : state)
            call(shop);
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

const QDate monthFrom(2024, 11, 1);
const QDate monthTo(2024, 11, 30);

std::vector<QVariant> biz()
{
    return {bigShop().bizId};
}

// The count of a list: its rows on the table's own columns.
Sql countOf(const std::string& table, const std::string& where, std::vector<QVariant> values)
{
    return {"SELECT COUNT(*) FROM " + table + " WHERE business_id = ?1 AND deleted_at IS NULL" + where, std::move(values)};
}

void PartiesFirstPage(benchmark::State& state)
{
    readBench(
        state,
        [](Shop& s) {
            benchmark::DoNotOptimize(s.repo->partiesPage(s.bizId, {}, 0, pageSize));
            benchmark::DoNotOptimize(s.repo->partiesCount(s.bizId, {}));
        },
        {{handsql::partyPage({}, pageSize), biz()}, countOf("parties", {}, biz())});
}

void PartiesSummary(benchmark::State& state)
{
    // Who owes and whom the shop owes, with how much.
    readBench(state, [](Shop& s) { benchmark::DoNotOptimize(s.repo->partiesSummary(s.bizId)); },
              {{handsql::partySummary(), biz()}});
}

void PartySearchPage(benchmark::State& state)
{
    const QString text = QStringLiteral("Party 12");
    const std::vector<QVariant> values{bigShop().bizId, QString(u'%' + text + u'%')};
    readBench(
        state,
        [&](Shop& s) {
            const PartyQuery query{.search = text};
            benchmark::DoNotOptimize(s.repo->partiesPage(s.bizId, query, 0, pageSize));
            benchmark::DoNotOptimize(s.repo->partiesCount(s.bizId, query));
        },
        {{handsql::partyPage(handsql::partySearch, pageSize), values}, countOf("parties", handsql::partySearch, values)});
}

void PartyListWhole(benchmark::State& state)
{
    readBench(state, [](Shop& s) { benchmark::DoNotOptimize(s.repo->parties(s.bizId)); }, {{handsql::partyList(), biz()}});
}

void ItemsFirstPage(benchmark::State& state)
{
    readBench(
        state,
        [](Shop& s) {
            benchmark::DoNotOptimize(s.repo->itemsPage(s.bizId, {}, 0, pageSize));
            benchmark::DoNotOptimize(s.repo->itemsCount(s.bizId, {}));
        },
        {{handsql::itemPage({}, pageSize), biz()}, countOf("items", " AND is_active = 1", biz())});
}

void ItemsSummary(benchmark::State& state)
{
    // The active items, the value of what is in stock at each item's unit cost (its average cost, else
    // its purchase price without tax) and the items at or under their low mark, in one pass (materialized,
    // so that each stock is summed once however often the figures name it).
    readBench(state, [](Shop& s) { benchmark::DoNotOptimize(s.repo->itemsSummary(s.bizId)); },
              {{"WITH x AS MATERIALIZED (SELECT i.avg_cost, i.purchase_price, i.purchase_incl_tax, i.tax_rate, "
                "i.cess_rate, i.low_stock, i.track_stock = 1 AND i.type != 'service' AS tracked, "
                "CASE WHEN i.track_stock = 1 AND i.type != 'service' THEN " + handsql::itemStock("i") + " ELSE 0 END AS stock "
                "FROM items i WHERE i.business_id = ?1 AND i.deleted_at IS NULL AND i.is_active = 1) "
                "SELECT COUNT(*), TOTAL(CASE WHEN tracked AND stock > 0 THEN stock * CASE WHEN avg_cost > 0 THEN avg_cost "
                "WHEN purchase_incl_tax THEN purchase_price / (1 + (tax_rate + cess_rate) / 100.0) ELSE purchase_price END END), "
                "SUM(tracked AND stock <= low_stock) FROM x",
                biz()}});
}

void ItemSearchPage(benchmark::State& state)
{
    const QString text = QStringLiteral("Item 012");
    const std::vector<QVariant> values{bigShop().bizId, QString(u'%' + text + u'%'), text};
    readBench(
        state,
        [&](Shop& s) {
            const ItemQuery query{.search = text};
            benchmark::DoNotOptimize(s.repo->itemsPage(s.bizId, query, 0, pageSize));
            benchmark::DoNotOptimize(s.repo->itemsCount(s.bizId, query));
        },
        {{handsql::itemPage(handsql::itemSearch, pageSize), values},
         countOf("items", " AND is_active = 1" + handsql::itemSearch, values)});
}

void ItemListWhole(benchmark::State& state)
{
    readBench(state, [](Shop& s) { benchmark::DoNotOptimize(s.repo->items(s.bizId)); }, {{handsql::itemList(), biz()}});
}

void DocsMonthPage(benchmark::State& state)
{
    // The page in list order; the count (cancelled ones too) and the per-type figures (without them)
    // in one grouped pass over the month.
    const std::string month = " AND type IN ('sale', 'sale_return') AND date BETWEEN ?2 AND ?3";
    const std::vector<QVariant> values{bigShop().bizId, calc::ymd(monthFrom), calc::ymd(monthTo)};
    readBench(
        state,
        [](Shop& s) {
            const DocQuery query{.types = {DocType::sale, DocType::saleReturn}, .from = monthFrom, .to = monthTo};
            benchmark::DoNotOptimize(s.repo->docsPage(s.bizId, query, 0, pageSize));
            benchmark::DoNotOptimize(s.repo->docsCount(s.bizId, query));
            benchmark::DoNotOptimize(s.repo->docsTotals(s.bizId, query));
        },
        {{"SELECT * FROM documents WHERE business_id = ?1 AND deleted_at IS NULL" + month
              + " ORDER BY date DESC, seq DESC, rowid DESC LIMIT " + std::to_string(pageSize),
          values},
         {"SELECT type, COUNT(*), SUM(status != 'cancelled'), TOTAL(CASE WHEN status != 'cancelled' THEN total END), "
          "TOTAL(CASE WHEN status != 'cancelled' THEN paid END), TOTAL(CASE WHEN status != 'cancelled' THEN "
          "ROUND(total - paid, 2) END) FROM documents WHERE business_id = ?1 AND deleted_at IS NULL" + month + " GROUP BY type",
          values}});
}

void DocsMonthWhole(benchmark::State& state)
{
    readBench(
        state,
        [](Shop& s) {
            const QList<Doc> docs = s.repo->docs(s.bizId, {.from = monthFrom, .to = monthTo});
            if (docs.size() < 2000)
                throw std::runtime_error("the month holds too few documents");
            benchmark::DoNotOptimize(docs);
        },
        {{"SELECT * FROM documents WHERE business_id = ?1 AND deleted_at IS NULL AND date BETWEEN ?2 AND ?3 "
          "ORDER BY date DESC, seq DESC, rowid DESC",
          {bigShop().bizId, calc::ymd(monthFrom), calc::ymd(monthTo)}}});
}

void NextNumber(benchmark::State& state)
{
    // The business's prefixes (in its settings) and the highest position of the year's sales series.
    readBench(
        state,
        [](Shop& s) { benchmark::DoNotOptimize(s.repo->nextNumber(s.bizId, DocType::sale, QDate(2025, 3, 20))); },
        {{"SELECT settings FROM businesses WHERE id = ?1", biz()},
         {"SELECT MAX(seq) FROM documents WHERE business_id = ?1 AND type = 'sale' AND fy = '2024-25'", biz()}});
}

// ---- saving ----------------------------------------------------------------------------------

void SaveDoc(benchmark::State& state, Shop& shop)
{
    shop.use(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Doc doc = shop.purchase(++round);
        sqlite3_wal_checkpoint_v2(shop.db->raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(shop.repo->saveDoc(doc));
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

void SaveDocBig(benchmark::State& state)
{
    SaveDoc(state, bigShop());
}

void SaveDocSmall(benchmark::State& state)
{
    SaveDoc(state, smallShop());
}

void SaveDocNewShop(benchmark::State& state)
{
    SaveDoc(state, newShop());
}

// One prepared statement of the floor, its values bound in order.
class RawStatement {
public:
    RawStatement(sqlite3* db, const QString& sql) : db_(db)
    {
        check(db_, sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st_, nullptr));
    }
    ~RawStatement() { sqlite3_finalize(st_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void run(const QVariantList& values)
    {
        int i = 0;
        for (const QVariant& v : values) {
            ++i;
            rawsqlite::bind(db_, st_, i, v);
        }
        check(db_, sqlite3_step(st_), SQLITE_DONE);
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// INSERT of the row's columns plus id, created_at and updated_at.
QString insertSql(const QString& table, const Row& shape)
{
    QStringList names = shape.keys();
    names << QStringLiteral("id") << QStringLiteral("created_at") << QStringLiteral("updated_at");
    return u"INSERT INTO " + table + u" (" + names.join(u',') + u") VALUES ("
           + QStringList(names.size(), QStringLiteral("?")).join(u',') + u')';
}

QVariantList withStamps(const Row& row, const QString& id, const QString& now)
{
    QVariantList out;
    for (const auto& [key, value] : row.columns())
        out << value;
    out << id << now << now;
    return out;
}

void SaveFloor(benchmark::State& state, Shop& shop)
{
    shop.use(int(state.range(0)));
    sqlite3* raw = shop.db->raw();
    int round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        // The rows as saveDoc stores them: totals worked out, the number known.
        Doc doc = shop.purchase(++round);
        doc.recalc(true);
        doc.number = QStringLiteral("PUR-F%1").arg(round);
        doc.fy = QStringLiteral("2024-25");
        Row docRow = doc.toMap();
        docRow.remove(u"paid");
        std::vector<Row> lineRows;
        for (int i = 0; i < saveLines; ++i) {
            Row line = doc.lines[i].toMap();
            line.set(QStringLiteral("document_id"), QString());
            line.set(QStringLiteral("sort"), i);
            lineRows.push_back(std::move(line));
        }
        const Row moveShape{{QStringLiteral("business_id"), doc.businessId}, {QStringLiteral("item_id"), QString()},
                            {QStringLiteral("godown_id"), shop.godownId},   {QStringLiteral("batch_id"), QVariant()},
                            {QStringLiteral("qty"), 0.0},                   {QStringLiteral("rate"), 0.0},
                            {QStringLiteral("date"), QStringLiteral("2025-03-20")},
                            {QStringLiteral("kind"), QStringLiteral("purchase")},
                            {QStringLiteral("doc_id"), QString()},          {QStringLiteral("line_id"), QString()},
                            {QStringLiteral("note"), doc.number}};
        const Row auditRow{{QStringLiteral("business_id"), doc.businessId}, {QStringLiteral("entity"), QStringLiteral("document")},
                           {QStringLiteral("entity_id"), QString()},       {QStringLiteral("action"), QStringLiteral("create")},
                           {QStringLiteral("summary"), doc.number}};
        RawStatement docs(raw, insertSql(QStringLiteral("documents"), docRow));
        RawStatement lines(raw, insertSql(QStringLiteral("document_lines"), lineRows.front()));
        RawStatement moves(raw, insertSql(QStringLiteral("stock_moves"), moveShape));
        RawStatement items(raw, QStringLiteral("UPDATE items SET avg_cost = ?, purchase_price = ?, updated_at = ? WHERE id = ?"));
        RawStatement audit(raw, insertSql(QStringLiteral("audit_log"), auditRow));
        sqlite3_stmt* costs = nullptr;
        check(raw, sqlite3_prepare_v2(raw,
                                      "SELECT i.id, i.avg_cost, i.purchase_price, i.purchase_incl_tax, i.tax_rate, "
                                      "i.cess_rate, COALESCE(s.micros, 0) / 1000000.0 FROM items i LEFT JOIN item_stock s "
                                      "ON s.item_id = i.id WHERE i.id IN (SELECT value FROM json_each(?1))",
                                      -1, &costs, nullptr));
        QStringList ids;
        for (int i = 0; i < saveLines; ++i)
            ids << u'"' + *doc.lines[i].itemId + u'"';
        const QByteArray idList = QString(u'[' + ids.join(u',') + u']').toUtf8();
        sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        state.ResumeTiming();

        check(raw, sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr));
        // Every row of one save carries the one moment it was written.
        const QString now = db::nowIso();
        // The weighting: each item's costs and stock in one read, the new average worked out here.
        struct Weighed {
            double cost, stock; // the unit cost before, and the stock before this receipt
        };
        QHash<QString, Weighed> weighed;
        check(raw, sqlite3_bind_text(costs, 1, idList.constData(), int(idList.size()), SQLITE_STATIC));
        while (sqlite3_step(costs) == SQLITE_ROW) {
            const QString id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(costs, 0)));
            const double avg = sqlite3_column_double(costs, 1);
            const double price = sqlite3_column_double(costs, 2);
            const double factor = 1 + (sqlite3_column_double(costs, 4) + sqlite3_column_double(costs, 5)) / 100;
            const bool incl = sqlite3_column_int(costs, 3) != 0;
            const double cost = avg > 0 ? avg : (incl ? price / factor : price);
            const double stock = std::max(sqlite3_column_double(costs, 6), 0.0);
            weighed.insert(id, {cost, stock});
        }
        sqlite3_finalize(costs);
        const QString docId = db::newId();
        docs.run(withStamps(docRow, docId, now));
        for (int i = 0; i < saveLines; ++i) {
            Row& line = lineRows[std::size_t(i)];
            line.set(QStringLiteral("document_id"), docId);
            const QString lineId = db::newId();
            lines.run(withStamps(line, lineId, now));
            Row move = moveShape;
            move.set(QStringLiteral("item_id"), *doc.lines[i].itemId);
            move.set(QStringLiteral("qty"), doc.lines[i].qty);
            move.set(QStringLiteral("rate"), doc.lines[i].taxable / doc.lines[i].qty);
            move.set(QStringLiteral("doc_id"), docId);
            move.set(QStringLiteral("line_id"), lineId);
            moves.run(withStamps(move, db::newId(), now));
            const double qty = doc.lines[i].qty;
            const double unit = doc.lines[i].taxable / qty;
            const Weighed w = weighed.value(*doc.lines[i].itemId);
            const double average = Repo::weightedAverage(w.stock, w.cost, qty, unit);
            items.run({average, calc::round2(unit), now, *doc.lines[i].itemId});
        }
        Row a = auditRow;
        a.set(QStringLiteral("entity_id"), docId);
        audit.run(withStamps(a, db::newId(), now));
        check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

void SaveFloorBig(benchmark::State& state)
{
    SaveFloor(state, bigShop());
}

void SaveFloorSmall(benchmark::State& state)
{
    SaveFloor(state, smallShop());
}

void SaveFloorNewShop(benchmark::State& state)
{
    SaveFloor(state, newShop());
}

double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// The call and its floor in the application's set-up, then the call in the set-ups that show what an
// index or setting buys it.
void reads(benchmark::internal::Benchmark* b, std::initializer_list<int> without)
{
    b->Args({0, 0})->Args({0, 1});
    for (const int v : without)
        b->Args({v, 0});
    b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
}

} // namespace

// Index positions: 1 moves_item_sum, 2 docs_party_sum, 3 pay_party_sum, 4 loyalty_party, 5 docs_biz_date,
// 6 docs_series; 7 default page cache; 8 none of these; 9 a memory map besides.
BENCHMARK(PartiesFirstPage)->Apply([](auto* b) { reads(b, {2, 3, 4, 7, 8, 9}); });
BENCHMARK(PartiesSummary)->Apply([](auto* b) { reads(b, {2, 3, 7, 8, 9}); });
BENCHMARK(PartySearchPage)->Apply([](auto* b) { reads(b, {4, 8}); });
BENCHMARK(PartyListWhole)->Apply([](auto* b) { reads(b, {4, 8}); });
BENCHMARK(ItemsFirstPage)->Apply([](auto* b) { reads(b, {1, 7, 8, 9}); });
BENCHMARK(ItemsSummary)->Apply([](auto* b) { reads(b, {1, 7, 8, 9}); });
BENCHMARK(ItemSearchPage)->Apply([](auto* b) { reads(b, {1, 8}); });
BENCHMARK(ItemListWhole)->Apply([](auto* b) { reads(b, {1, 8}); });
BENCHMARK(DocsMonthPage)->Apply([](auto* b) { reads(b, {5, 6, 7, 8}); });
BENCHMARK(DocsMonthWhole)->Apply([](auto* b) { reads(b, {5, 6, 7, 8, 9}); });
BENCHMARK(NextNumber)->Apply([](auto* b) { reads(b, {6, 8}); });
BENCHMARK(SaveDocBig)->Arg(0)->Arg(1)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(SaveFloorBig)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(SaveDocSmall)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(SaveFloorSmall)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(SaveDocNewShop)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(SaveFloorNewShop)->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
