// What saving a two-line sale costs, as the editor saves it (Repo::saveDoc inside the editor's transaction),
// on a book of 2,000 and of 100,000 bills, in CPU time a save. The floor writes the same rows with plain
// statements on the same file: the document, its two lines, their stock moves (the database's triggers keep
// the search index, the stock and party totals and the order of entry in step, as for the save), the
// average's bookkeeping of those moves and the audit line, in one transaction. A sale's moves take units out
// and change no average, so the floor keeps the averages as they stand.
//
// Each save adds a new bill: the book grows by the few hundred bills the runs save. peak_rss_mb is the
// process's peak; rss_mb what it holds once the saves are done (run one size per process to read them
// apart). What giving memory back to the system costs a save shows against the same binary run with
// glibc's thresholds raised, e.g. MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=33554432
// MALLOC_TOP_PAD_=16777216: a save that keeps its memory runs as fast without them.
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"
#include "rawsqlite.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using rawsqlite::check;

constexpr int itemCount = 200;
constexpr int partyCount = 500;
constexpr int billsPerDay = 40;
constexpr int purchaseEvery = 10; // one bill in ten buys the goods the others sell

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double rssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A stored row as a template for the next: the keys Db::insert fills left out, the others kept.
Row templateOf(Row row)
{
    for (const char* key : {"id", "created_at", "updated_at"})
        row.remove(QString::fromLatin1(key));
    return row;
}

struct Book {
    explicit Book(int bills);
    void build(int bills);

    // The next sale as the editor hands it over: a party of the book, two of its items, not yet numbered.
    Doc nextSale();

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QStringList parties, partyNames, items, itemNames;
    int made = 0; // sales handed out, to vary their party and items
};

// The book, copied from the one an earlier run built and left in the system's temporary folder (a book of
// 100,000 bills takes minutes to write), or built and left there.
Book::Book(int bills)
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("book.db"));
    const QString kept = QDir::temp().filePath(QStringLiteral("kestrune-bench-sale-book-%1.db").arg(bills));
    if (!QFile::exists(kept)) {
        db = Db::open(path);
        repo = std::make_unique<Repo>(*db);
        build(bills);
        db->backupTo(kept);
        return;
    }
    if (!QFile::copy(kept, path))
        throw std::runtime_error("the kept book could not be copied");
    db = Db::open(path);
    repo = std::make_unique<Repo>(*db);
    db->tune();
    bizId = db->scalar(QStringLiteral("SELECT id FROM businesses")).toString();
    for (const Row& r : db->query(QStringLiteral("SELECT id, name FROM parties WHERE type = 'customer' ORDER BY rowid"))) {
        parties << r.value(u"id").toString();
        partyNames << r.value(u"name").toString();
    }
    for (const Row& r : db->query(QStringLiteral("SELECT id, name FROM items ORDER BY rowid"))) {
        items << r.value(u"id").toString();
        itemNames << r.value(u"name").toString();
    }
}

void Book::build(int bills)
{
    bizId = repo->createBusiness(Business{.name = QStringLiteral("Sharma General Store"), .stateCode = QStringLiteral("27")});
    db->tx([&] {
        for (int i = 0; i < partyCount; ++i) {
            partyNames << QStringLiteral("Customer %1").arg(i);
            parties << repo->saveParty(Party{.businessId = bizId, .name = partyNames.back(),
                                             .phone = QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'))});
        }
        for (int i = 0; i < itemCount; ++i) {
            itemNames << QStringLiteral("Item %1").arg(i);
            items << repo->saveItem(Item{.businessId = bizId, .name = itemNames.back(), .hsn = QStringLiteral("3401"),
                                         .salePrice = 60.0 + i % 40, .purchasePrice = 45.0 + i % 30, .taxRate = 18});
        }
    });
    const QString supplier = repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Wholesale Traders"),
                                                   .type = QStringLiteral("supplier")});

    // One sale and one purchase saved as the application saves them; the rest of the book copies their rows.
    Doc sale = nextSale();
    repo->saveDoc(sale);
    Doc purchase(bizId, DocType::purchase);
    purchase.partyId = supplier;
    purchase.number = QStringLiteral("W-1");
    purchase.lines = {DocLine{.itemId = items[0], .name = itemNames[0], .qty = 50, .rate = 40, .taxRate = 18},
                      DocLine{.itemId = items[1], .name = itemNames[1], .qty = 50, .rate = 40, .taxRate = 18}};
    repo->saveDoc(purchase);

    struct Kind {
        Row doc, audit;
        std::vector<Row> lines, moves;
        int seq = 0;
    };
    const auto read = [&](const QString& id) {
        Kind k;
        k.doc = templateOf(*db->one(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {id}));
        k.audit = templateOf(*db->one(QStringLiteral("SELECT * FROM audit_log WHERE entity_id = ?"), {id}));
        for (const Row& r : db->query(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? ORDER BY sort"), {id}))
            k.lines.push_back(templateOf(r));
        for (const Row& r : db->query(QStringLiteral("SELECT * FROM stock_moves WHERE doc_id = ? ORDER BY rowid"), {id}))
            k.moves.push_back(templateOf(r));
        k.seq = int(k.doc.value(u"seq").toLongLong());
        return k;
    };
    Kind sales = read(sale.id), purchases = read(purchase.id);
    if (sales.lines.size() != 2 || sales.moves.size() != 2 || purchases.moves.size() != 2)
        throw std::runtime_error("the template bills did not save two lines and two moves");

    const QDate today = QDate::currentDate();
    db->tx([&] {
        for (int i = 2; i < bills; ++i) {
            const bool buys = i % purchaseEvery == 0;
            Kind& k = buys ? purchases : sales;
            const QString day = calc::ymd(today.addDays(-(bills - 1 - i) / billsPerDay));
            const QString number = buys ? QStringLiteral("W-%1").arg(++k.seq)
                                        : k.doc.value(u"prefix").toString() + u'-' + QString::number(++k.seq);
            Row doc = k.doc;
            doc.set(QStringLiteral("number"), number);
            doc.set(QStringLiteral("seq"), k.seq);
            doc.set(QStringLiteral("date"), day);
            doc.set(QStringLiteral("fy"), calc::finYear(today.addDays(-(bills - 1 - i) / billsPerDay)));
            if (!buys) {
                doc.set(QStringLiteral("party_id"), parties[i % partyCount]);
                doc.set(QStringLiteral("party_name"), partyNames[i % partyCount]);
            }
            const QString docId = db->insert(QStringLiteral("documents"), doc, false);
            for (int l = 0; l < 2; ++l) {
                // Purchases go round every item in turn, so that each has units and an average to sell from.
                const int item = (2 * (buys ? i / purchaseEvery : i) + l) % itemCount;
                Row line = k.lines[std::size_t(l)];
                line.set(QStringLiteral("document_id"), docId);
                line.set(QStringLiteral("item_id"), items[item]);
                line.set(QStringLiteral("name"), itemNames[item]);
                const QString lineId = db->insert(QStringLiteral("document_lines"), line, false);
                Row move = k.moves[std::size_t(l)];
                move.set(QStringLiteral("doc_id"), docId);
                move.set(QStringLiteral("line_id"), lineId);
                move.set(QStringLiteral("item_id"), items[item]);
                move.set(QStringLiteral("date"), day);
                move.set(QStringLiteral("note"), number);
                db->insert(QStringLiteral("stock_moves"), move, false);
            }
            Row audit = k.audit;
            audit.set(QStringLiteral("entity_id"), docId);
            db->insert(QStringLiteral("audit_log"), audit, false);
        }
    });
    db->tune();
    db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

Doc Book::nextSale()
{
    const int n = made++;
    Doc doc(bizId, DocType::sale);
    doc.partyId = parties[(n * 7) % partyCount];
    doc.partyName = partyNames[(n * 7) % partyCount];
    const int a = (n * 2) % itemCount, b = (n * 2 + 1) % itemCount;
    doc.lines = {DocLine{.itemId = items[a], .name = itemNames[a], .qty = 2, .rate = 60, .taxRate = 18},
                 DocLine{.itemId = items[b], .name = itemNames[b], .qty = 1, .rate = 75, .taxRate = 18}};
    return doc;
}

Book& book(int bills)
{
    static std::map<int, std::unique_ptr<Book>> made;
    auto& b = made[bills];
    if (!b)
        b = std::make_unique<Book>(bills);
    return *b;
}

void counters(benchmark::State& state)
{
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["rss_mb"] = rssMb();
}

// A new two-line sale saved as the editor saves it.
void SaveSale(benchmark::State& state)
{
    Book& b = book(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Doc doc = b.nextSale();
        state.ResumeTiming();
        b.db->tx([&] { b.repo->saveDoc(doc); });
    }
    counters(state);
}

// The floor: the rows of the same sale written with plain statements, its figures worked out beforehand as
// the editor works them out before it saves.
class Floor {
public:
    explicit Floor(Book& b) : b_(b), raw_(b.db->raw())
    {
        number_ = prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM documents WHERE business_id = ?1 AND type = 'sale' AND fy = ?2");
        // The moves join the order of entry through the triggers, which mark their items to weigh again; a
        // move out leaves the average as it is, so only the item's stock and average after every 256th move
        // of it are kept, as the weighing keeps them.
        mark_ = prepare("INSERT INTO cost_marks(item_id, seq, move, stock, average) "
                        "SELECT c.item_id, c.seq, c.move, COALESCE(l.stock, 0) + (SELECT TOTAL(qty) FROM cost_moves WHERE "
                        "item_id = ?1 AND (seq, move) > (COALESCE(l.seq, -1), COALESCE(l.move, -1))), "
                        "(SELECT avg_cost FROM items WHERE id = ?1) FROM cost_moves c "
                        "LEFT JOIN (SELECT seq, move, stock FROM cost_marks WHERE item_id = ?1 ORDER BY seq DESC, move DESC "
                        "LIMIT 1) l WHERE c.move = ?2 AND (SELECT COUNT(*) FROM cost_moves WHERE item_id = ?1 AND (seq, move) > "
                        "(COALESCE(l.seq, -1), COALESCE(l.move, -1))) = 256");
        clean_ = prepare("DELETE FROM cost_dirty");
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;
    ~Floor()
    {
        for (sqlite3_stmt* st : {number_, insertDoc_, insertLine_, insertMove_, insertAudit_, mark_, clean_})
            sqlite3_finalize(st);
    }

    // The document's figures, number prefix and costs, as the editor has them before it saves: the columns
    // of its row.
    Row prepareDoc(Doc& doc)
    {
        const std::optional<Business> business = b_.repo->business(doc.businessId);
        doc.prefix = business->prefixFor(doc.type);
        doc.fy = calc::finYear(doc.date.date());
        for (DocLine& line : doc.lines)
            line.cost = Repo::unitCost(*b_.repo->item(*line.itemId));
        doc.recalc(business->roundOff(), business->isGst() && !business->isComposition());
        // The points a sale to a party earns, kept with the bill (none redeemed here).
        const double earned = business->loyaltyEarnPct() > 0 ? calc::round2(doc.total * business->loyaltyEarnPct() / 100) : 0;
        doc.extra.insert(QStringLiteral("loyalty_points"),
                         QJsonObject{{QStringLiteral("earned"), earned}, {QStringLiteral("redeemed"), 0.0}});
        if (godown_.isEmpty())
            godown_ = *b_.repo->defaultGodownId(doc.businessId);
        Row row = doc.toMap();
        row.remove(u"paid");
        return row;
    }

    void save(Doc& doc, Row docRow)
    {
        check(raw_, sqlite3_exec(raw_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        bindText(number_, 1, b_.bizId);
        bindText(number_, 2, doc.fy);
        check(raw_, sqlite3_step(number_), SQLITE_ROW);
        const qint64 seq = sqlite3_column_int64(number_, 0);
        sqlite3_reset(number_);
        const QString number = doc.prefix.isEmpty() ? QString::number(seq) : doc.prefix + u'-' + QString::number(seq);
        doc.id = db::newId();
        const QString now = db::nowIso();
        docRow.set(QStringLiteral("id"), doc.id);
        docRow.set(QStringLiteral("number"), number);
        docRow.set(QStringLiteral("seq"), seq);
        stamp(docRow, now);
        insert(insertDoc_, "documents", docRow);
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const DocLine& line = doc.lines[i];
            Row lineRow = line.toMap();
            const QString lineId = db::newId();
            lineRow.set(QStringLiteral("id"), lineId);
            lineRow.set(QStringLiteral("document_id"), doc.id);
            lineRow.set(QStringLiteral("sort"), qlonglong(i));
            stamp(lineRow, now);
            insert(insertLine_, "document_lines", lineRow);
            Row move{{QStringLiteral("id"), db::newId()},
                     {QStringLiteral("business_id"), b_.bizId},
                     {QStringLiteral("item_id"), *line.itemId},
                     {QStringLiteral("godown_id"), godown_},
                     {QStringLiteral("batch_id"), QVariant()},
                     {QStringLiteral("qty"), -(line.qty + line.freeQty)},
                     {QStringLiteral("rate"), line.rate},
                     {QStringLiteral("date"), calc::ymd(doc.date.date())},
                     {QStringLiteral("kind"), QStringLiteral("sale")},
                     {QStringLiteral("doc_id"), doc.id},
                     {QStringLiteral("line_id"), lineId},
                     {QStringLiteral("note"), number}};
            stamp(move, now);
            insert(insertMove_, "stock_moves", move);
            bindText(mark_, 1, *line.itemId);
            sqlite3_bind_int64(mark_, 2, sqlite3_last_insert_rowid(raw_));
            check(raw_, sqlite3_step(mark_), SQLITE_DONE);
            sqlite3_reset(mark_);
        }
        check(raw_, sqlite3_step(clean_), SQLITE_DONE);
        sqlite3_reset(clean_);
        Row audit{{QStringLiteral("id"), db::newId()},
                  {QStringLiteral("business_id"), b_.bizId},
                  {QStringLiteral("entity"), QStringLiteral("document")},
                  {QStringLiteral("entity_id"), doc.id},
                  {QStringLiteral("action"), QStringLiteral("create")},
                  {QStringLiteral("summary"), QString(doc.type.shortLabel() + u" " + number + u" · " + calc::inr(doc.total))}};
        stamp(audit, now);
        insert(insertAudit_, "audit_log", audit);
        check(raw_, sqlite3_exec(raw_, "COMMIT", nullptr, nullptr, nullptr));
    }

private:
    sqlite3_stmt* prepare(const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        check(raw_, sqlite3_prepare_v3(raw_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr));
        return st;
    }
    sqlite3_stmt* prepare(const char* sql) { return prepare(QString::fromLatin1(sql)); }

    static void stamp(Row& row, const QString& now)
    {
        row.set(QStringLiteral("created_at"), now);
        row.set(QStringLiteral("updated_at"), now);
    }

    void bindText(sqlite3_stmt* st, int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        check(raw_, sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }

    // Inserts the row, its statement prepared on first use for the row's columns (the same at every call).
    void insert(sqlite3_stmt*& st, const char* table, const Row& row)
    {
        if (!st)
            st = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(QLatin1StringView(table), row.keys().join(u','),
                                  QStringLiteral("?,").repeated(int(row.size())).chopped(1)));
        int i = 0;
        for (const auto& [key, value] : row.columns())
            rawsqlite::bind(raw_, st, ++i, value);
        check(raw_, sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }

    Book& b_;
    sqlite3* raw_;
    QString godown_;
    sqlite3_stmt *number_ = nullptr, *insertDoc_ = nullptr, *insertLine_ = nullptr, *insertMove_ = nullptr,
                 *insertAudit_ = nullptr, *mark_ = nullptr, *clean_ = nullptr;
};

// How many rows each table the save writes holds, and the figures the triggers keep.
QList<qint64> tally(Db& db)
{
    QList<qint64> out;
    for (const char* table : {"documents", "document_lines", "stock_moves", "audit_log", "cost_moves", "cost_dirty",
                              "loyalty_txns", "payments", "payment_allocations", "doc_search_docsize"})
        out << db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1StringView(table))).toLongLong();
    out << db.scalar(QStringLiteral("SELECT SUM(micros) FROM item_stock")).toLongLong()
        << db.scalar(QStringLiteral("SELECT SUM(micros) FROM party_totals")).toLongLong();
    return out;
}

// The stored row of a document and of its lines and moves, without what differs from one save to the next.
QString stored(Db& db, const QString& docId)
{
    QString out;
    const auto add = [&out](const Rows& rows) {
        for (Row r : rows) {
            for (const char* key : {"id", "created_at", "updated_at", "number", "seq", "document_id", "doc_id", "line_id",
                                    "note", "summary", "entity_id", "entry_seq"})
                r.remove(QString::fromLatin1(key));
            for (const auto& [key, value] : r.columns())
                out += key + u'=' + value.toString() + u' ';
            out += u'\n';
        }
    };
    add(db.query(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {docId}));
    add(db.query(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? ORDER BY sort"), {docId}));
    add(db.query(QStringLiteral("SELECT * FROM stock_moves WHERE doc_id = ? ORDER BY rowid"), {docId}));
    add(db.query(QStringLiteral("SELECT * FROM audit_log WHERE entity_id = ?"), {docId}));
    return out;
}

void FloorSale(benchmark::State& state)
{
    Book& b = book(int(state.range(0)));
    Floor floor(b);
    {
        // Before timing: the floor writes what the save writes, one sale of the same party and items each.
        Doc saved = b.nextSale();
        Doc hand = saved;
        const QList<qint64> before = tally(*b.db);
        b.db->tx([&] { b.repo->saveDoc(saved); });
        const QList<qint64> middle = tally(*b.db);
        floor.save(hand, floor.prepareDoc(hand));
        const QList<qint64> after = tally(*b.db);
        for (qsizetype i = 0; i < before.size(); ++i)
            if (middle[i] - before[i] != after[i] - middle[i])
                throw std::runtime_error("the floor and the save changed a table differently");
        if (stored(*b.db, saved.id) != stored(*b.db, hand.id))
            throw std::runtime_error(QString(u"the floor wrote other rows than the save:\n" + stored(*b.db, saved.id) + u"\n"
                                             + stored(*b.db, hand.id)).toStdString());
    }
    for (auto _ : state) {
        state.PauseTiming();
        Doc doc = b.nextSale();
        Row row = floor.prepareDoc(doc);
        state.ResumeTiming();
        floor.save(doc, std::move(row));
    }
    counters(state);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(2000)->Arg(100000)->Iterations(300)->Repetitions(3)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(SaveSale)->Apply(sizes);
BENCHMARK(FloorSale)->Apply(sizes);

BENCHMARK_MAIN();
