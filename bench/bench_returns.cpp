// Cost of a return made from a bill, on the big shop's book (100,000 documents, 500,000 stock moves).
//
// The bill: a sale of three items (one with a rupee discount, one with a free unit), a line without an
// item ("Packing") and a delivery charge, with two live credit notes made from its offers, each cut to
// part of the goods (the first gives back neither the packing nor the charge, the second the packing).
//
//   Offer/0    Repo::deriveDoc(bill, "return"): the bill read, its live returns and their lines read,
//              what each line has left worked out (with what the returns left of its rupee discount),
//              the charges not given back yet, and the last return settled on what the bill has left.
//   Offer/1    the floor: two hand-written statements on the same file (the bill's and its live
//              returns' lines, then their charges through json_each), and what is left per line and
//              which charges are left worked out in plain C++ (item lines by item in the bill's order,
//              the discount share as the returns took it; the packing and the charge by name and
//              amount, each once). Before timing, its answer (every line's item or name, quantity,
//              free quantity and rupee discount, and the charges) is compared with the call's; a
//              difference fails the run.
//   Save       Repo::saveDoc of that last return as offered (it takes the last of the bill, so the
//              returns rule and the settling run in full), inside a transaction rolled back after each
//              iteration so that every iteration saves onto the same book.
//   BillEdit   Repo::saveDoc of the bill itself with its notes changed, rolled back alike: the edit is
//              checked against what its two live returns took (each of their lines and charges against
//              the bill's, and the bill discount's base) before it is written.
// Each reports the rise of the peak resident size over the timed loop (VmHWM reset before it) as
// peak_mb, and the process's peak as hwm_mb.
#include "bigshop.h"
#include "procmem.h"
#include "rawsqlite.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "data/repo.h"
#include "data/return_share.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rawsqlite::check;

// The two credit notes' cuts of the three item lines, in the bill's order: what each gives back.
constexpr double firstCut[] = {3, 2, 1};
constexpr double secondCut[] = {2, 2, 1};

// A return made from the bill's offer with its item lines cut to `cut` (free units not given back) and
// the packing and the charge kept or left off, priced as the editor prices a cut return.
Doc cutReturn(Repo& repo, const QString& billId, const double* cut, bool packing, bool gst)
{
    Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
    const QList<std::optional<returns::Offered>> lineDiscounts = returns::offeredLines(back);
    const std::optional<returns::Offered> billDiscount = returns::offeredBill(back, gst);
    QList<DocLine> lines;
    QList<std::optional<returns::Offered>> discounts;
    int item = 0;
    for (qsizetype i = 0; i < back.lines.size(); ++i) {
        DocLine line = back.lines[i];
        if (line.itemId) {
            line.qty = cut[item++];
            line.freeQty = 0;
        } else if (!packing) {
            continue;
        }
        lines << line;
        discounts << lineDiscounts.value(i);
    }
    back.lines = lines;
    back.charges.clear();
    returns::price(back, discounts, billDiscount, std::nullopt, false, gst);
    return back;
}

struct Book {
    bigshop::BigShop& shop = bigshop::tunedShop();
    QString billId;
    Doc offered{QString(), DocType::saleReturn};

    Book()
    {
        Repo& repo = *shop.repo;
        const Business biz = *repo.business(shop.bizId);
        const bool gst = biz.isGst() && !biz.isComposition();
        QList<std::pair<QString, QString>> items;
        shop.db->each(QStringLiteral("SELECT id, name FROM items WHERE business_id = ? ORDER BY rowid LIMIT 3 OFFSET 500"),
                      {shop.bizId}, [&](const Row& row) {
                          items.append({row.value(u"id").toString(), row.value(u"name").toString()});
                      });
        if (items.size() != 3)
            throw std::runtime_error("the book has too few items");
        Doc sale(shop.bizId, DocType::sale);
        sale.date = QDate(2024, 6, 10).startOfDay();
        sale.partyId = shop.partyId;
        sale.partyName = QStringLiteral("Party 1234 Traders");
        sale.lines = {
            DocLine{.itemId = items[0].first, .name = items[0].second, .qty = 10, .unit = QStringLiteral("PCS"), .rate = 120,
                    .discountAmt = 50, .taxRate = 18},
            DocLine{.itemId = items[1].first, .name = items[1].second, .qty = 6, .freeQty = 1, .unit = QStringLiteral("PCS"),
                    .rate = 80, .taxRate = 5},
            DocLine{.itemId = items[2].first, .name = items[2].second, .qty = 4, .unit = QStringLiteral("PCS"), .rate = 250,
                    .taxRate = 18},
            DocLine{.name = QStringLiteral("Packing"), .qty = 1, .unit = QStringLiteral("PCS"), .rate = 40, .taxRate = 18},
        };
        sale.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 100, .taxRate = 18}};
        billId = repo.saveDoc(sale);
        Doc first = cutReturn(repo, billId, firstCut, false, gst);
        repo.saveDoc(first);
        Doc second = cutReturn(repo, billId, secondCut, true, gst);
        repo.saveDoc(second);
        offered = repo.deriveDoc(billId, QStringLiteral("return"));
        shop.db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
};

Book& book()
{
    static Book b;
    return b;
}

// One line a return is offered: its item (or its name when it has none), quantities and rupee discount.
struct LeftLine {
    std::string key;
    double qty = 0;
    double free = 0;
    double discount = 0;
    bool operator==(const LeftLine&) const = default;
};
struct LeftCharge {
    std::string name;
    double amount = 0;
    bool operator==(const LeftCharge&) const = default;
};
struct Offer {
    std::vector<LeftLine> lines;
    std::vector<LeftCharge> charges;
    bool operator==(const Offer&) const = default;
};

Offer offerOf(const Doc& back)
{
    Offer out;
    for (const DocLine& line : back.lines)
        out.lines.push_back({(line.itemId ? *line.itemId : line.name).toStdString(), line.qty, line.freeQty, line.discountAmt});
    for (const Charge& charge : back.charges)
        out.charges.push_back({charge.name.toStdString(), charge.amount});
    return out;
}

std::string text(sqlite3_stmt* st, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(st, col))) : std::string();
}

double round2(double v)
{
    return std::round(v * 100) / 100;
}

// The floor's statements: the bill's lines and its live credit notes' lines (the bill first, then the
// notes as saved), and the same documents' charges.
class Floor {
public:
    Floor(sqlite3* db, const QString& billId) : db_(db), bill_(billId.toStdString())
    {
        const char* docs = "SELECT 1 AS bill, id, rowid FROM documents WHERE id = ?1 "
                           "UNION ALL SELECT 0, id, rowid FROM documents WHERE ref_doc_id = ?1 AND type = 'sale_return' "
                           "AND deleted_at IS NULL AND status != 'cancelled'";
        const std::string lines = std::string("WITH d AS (") + docs +
                                  ") SELECT d.bill, l.item_id, l.name, l.qty, l.free_qty, l.rate, l.discount_amt "
                                  "FROM d JOIN document_lines l ON l.document_id = d.id AND l.deleted_at IS NULL "
                                  "ORDER BY d.bill DESC, d.rowid, l.sort";
        const std::string charges = std::string("WITH d AS (") + docs +
                                    ") SELECT d.bill, json_extract(c.value, '$.name'), json_extract(c.value, '$.amount') "
                                    "FROM d JOIN documents x ON x.id = d.id, json_each(x.charges) c "
                                    "WHERE json_valid(x.charges) ORDER BY d.bill DESC, d.rowid, c.key";
        check(db_, sqlite3_prepare_v3(db_, lines.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &lines_, nullptr));
        check(db_, sqlite3_prepare_v3(db_, charges.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &charges_, nullptr));
        for (sqlite3_stmt* st : {lines_, charges_})
            check(db_, sqlite3_bind_text(st, 1, bill_.c_str(), int(bill_.size()), SQLITE_STATIC));
    }
    ~Floor()
    {
        sqlite3_finalize(lines_);
        sqlite3_finalize(charges_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    Offer run()
    {
        struct Room {
            std::string item; // empty for a line without an item
            std::string name;
            double rate = 0;
            double paid = 0;
            double free = 0;
            double discount = 0;
            double discountTaken = 0;
        };
        std::vector<Room> rooms;
        // Lines without an item and charges given back, by kind, name and amount.
        std::map<std::string, int> extrasBack;
        const auto extraKey = [](char kind, const std::string& name, double amount) {
            return kind + QString::fromStdString(name).simplified().toCaseFolded().toStdString() + '\x1f' + std::to_string(std::llround(amount * 100));
        };
        int rc;
        while ((rc = sqlite3_step(lines_)) == SQLITE_ROW) {
            const bool isBill = sqlite3_column_int(lines_, 0) != 0;
            const bool hasItem = sqlite3_column_type(lines_, 1) != SQLITE_NULL;
            const std::string item = hasItem ? text(lines_, 1) : std::string();
            const double qty = sqlite3_column_double(lines_, 3);
            const double free = sqlite3_column_double(lines_, 4);
            const double rate = sqlite3_column_double(lines_, 5);
            if (isBill) {
                rooms.push_back({item, text(lines_, 2), rate, qty, free, sqlite3_column_double(lines_, 6), 0});
                continue;
            }
            if (!hasItem) {
                ++extrasBack[extraKey('l', text(lines_, 2), rate)];
                continue;
            }
            // A returned line comes off the bill's lines of its item in their order: free units first
            // off their free units, the rest off what was paid for, each taking its share of the
            // line's rupee discount.
            double freeBack = free;
            for (Room& room : rooms)
                if (room.item == item) {
                    const double t = std::min(freeBack, room.free);
                    room.free -= t;
                    freeBack -= t;
                }
            double paidBack = qty + freeBack;
            for (Room& room : rooms) {
                if (room.item != item || paidBack <= 0 || room.paid <= 0)
                    continue;
                const double t = std::min(paidBack, room.paid);
                const double discountLeft = std::max(0.0, room.discount - room.discountTaken);
                if (discountLeft > 0)
                    room.discountTaken += t >= room.paid - 1e-6 ? discountLeft : round2(discountLeft * t / room.paid);
                room.paid -= t;
                paidBack -= t;
            }
        }
        check(db_, rc, SQLITE_DONE);
        sqlite3_reset(lines_);

        Offer out;
        std::vector<LeftCharge> billCharges;
        while ((rc = sqlite3_step(charges_)) == SQLITE_ROW) {
            LeftCharge charge{text(charges_, 1), sqlite3_column_double(charges_, 2)};
            if (sqlite3_column_int(charges_, 0) != 0)
                billCharges.push_back(std::move(charge));
            else
                ++extrasBack[extraKey('c', charge.name, charge.amount)];
        }
        check(db_, rc, SQLITE_DONE);
        sqlite3_reset(charges_);

        for (const Room& room : rooms) {
            if (room.item.empty()) {
                if (--extrasBack[extraKey('l', room.name, room.rate)] < 0)
                    out.lines.push_back({room.name, room.paid, room.free, 0});
                continue;
            }
            if (room.paid + room.free <= 1e-6)
                continue;
            out.lines.push_back({room.item, room.paid, room.free,
                                 room.discount > 0 ? round2(std::max(0.0, room.discount - room.discountTaken)) : 0});
        }
        for (LeftCharge& charge : billCharges)
            if (--extrasBack[extraKey('c', charge.name, charge.amount)] < 0)
                out.charges.push_back(std::move(charge));
        return out;
    }

private:
    sqlite3* db_;
    std::string bill_;
    sqlite3_stmt* lines_ = nullptr;
    sqlite3_stmt* charges_ = nullptr;
};

// Starts the peak memory count of a timed loop: the rise is read by endPeak.
double startPeak()
{
    procmem::resetPeak();
    return procmem::statusMb("VmRSS");
}

void endPeak(benchmark::State& state, double before)
{
    state.counters["peak_mb"] = procmem::statusMb("VmHWM") - before;
    state.counters["hwm_mb"] = procmem::statusMb("VmHWM");
}

void BM_ReturnOffer(benchmark::State& state)
{
    Book& b = book();
    Repo& repo = *b.shop.repo;
    const Offer expected = offerOf(repo.deriveDoc(b.billId, QStringLiteral("return")));
    if (!(expected == offerOf(b.offered))) {
        state.SkipWithError("the offer changed between two calls");
        return;
    }
    long rows = 0;
    if (state.range(0) == 1) {
        const rawsqlite::Connection raw(b.shop.dir.filePath(QStringLiteral("bench.db")));
        Floor floor(raw.db, b.billId);
        if (!(floor.run() == expected)) {
            state.SkipWithError("the floor offers something else than the call");
            return;
        }
        const double before = startPeak();
        for (auto _ : state) {
            Offer offer = floor.run();
            rows = long(offer.lines.size() + offer.charges.size());
            benchmark::DoNotOptimize(offer);
        }
        endPeak(state, before);
    } else {
        const double before = startPeak();
        for (auto _ : state) {
            Doc back = repo.deriveDoc(b.billId, QStringLiteral("return"));
            rows = long(back.lines.size() + back.charges.size());
            benchmark::DoNotOptimize(back);
        }
        endPeak(state, before);
    }
    state.counters["rows"] = double(rows);
}

struct RolledBack {};

void BM_ReturnSave(benchmark::State& state)
{
    Book& b = book();
    Repo& repo = *b.shop.repo;
    Db& db = *b.shop.db;
    const auto saveOnce = [&](Doc back) {
        try {
            db.tx([&] {
                benchmark::DoNotOptimize(repo.saveDoc(back));
                throw RolledBack{};
            });
        } catch (const RolledBack&) {
        }
    };
    saveOnce(b.offered); // warms the page and statement caches
    const double before = startPeak();
    for (auto _ : state) {
        state.PauseTiming();
        Doc back = b.offered;
        state.ResumeTiming();
        saveOnce(std::move(back));
    }
    endPeak(state, before);
    const qlonglong live = db.scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL"),
                                     {b.billId})
                               .toLongLong();
    if (live != 2)
        state.SkipWithError("a saved return outlived its iteration");
}

void BM_BillEdit(benchmark::State& state)
{
    Book& b = book();
    Repo& repo = *b.shop.repo;
    Db& db = *b.shop.db;
    const std::optional<Doc> stored = repo.doc(b.billId);
    if (!stored) {
        state.SkipWithError("the bill is gone");
        return;
    }
    const auto saveOnce = [&](Doc bill) {
        try {
            db.tx([&] {
                benchmark::DoNotOptimize(repo.saveDoc(bill));
                throw RolledBack{};
            });
        } catch (const RolledBack&) {
        }
    };
    Doc edited = *stored;
    edited.notes = QStringLiteral("Delivered to the back door");
    saveOnce(edited); // warms the page and statement caches
    const double before = startPeak();
    for (auto _ : state) {
        state.PauseTiming();
        Doc bill = edited;
        state.ResumeTiming();
        saveOnce(std::move(bill));
    }
    endPeak(state, before);
    if (repo.doc(b.billId)->notes != stored->notes)
        state.SkipWithError("an edit outlived its iteration");
}

} // namespace

BENCHMARK(BM_ReturnOffer)->ArgName("floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillEdit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
