// Opening the recycle bin of two shops. The small one: 1,500 deleted bills (and 600 live ones), 9 of
// the deleted bills unable to come back because live bills took their numbers while they sat in the
// bin. The big one: the 100,000-bill book of the other benchmarks (bigshop) with 251 of its sales in the
// bin, each selling "Item 0" (which 10,000 live sales sell too) and a phone tracked by serial number
// (20,000 live purchase lines name its serial numbers); 9 of them, the newest, with their numbers taken.
//
//   OpenBin           the small bin's section built as its settings page builds it, shown at 900 × 800,
//                     until the 9 refusals are on screen (worked out off the window's thread); then one
//                     redraw after another window's save, until the refusals are on screen again.
//                     Counters: open_ms and redraw_ms (to the refusals shown), and freeze_ms, the longest
//                     the window's thread was held at once (building the section or one turn of its loop).
//   OpenBigBin        the same on the big book. Counters: reasons_ms (to the first page's reasons shown),
//                     freeze_ms, and rss_added_mb: what the open bin added to the process's resident memory
//                     (VmRSS of /proc/self/status before it was built and once its reasons showed; the
//                     first open, cold, as a shop owner meets it, and the largest of the runs).
//   LeaveBigBin       the big bin left (the section destroyed) while its reasons are worked out, with the
//                     first page drawn (arg 0) or after "Show more" to the last page (arg 1); arg 2 leaves
//                     that last one once every reason is on screen, the cost of taking its rows down.
//                     Counter: hold_ms, the longest the window's thread waited in leaving.
//   SaveBesideBigBin  another window's save (a bill of two lines, on its own connection) while the big
//                     bin works out its reasons again and again (arg 1) or with no bin open (arg 0).
//                     Counters: p50_ms, p99_ms and max_ms of the saves.
//   LookAhead         the restore's check for the drawn page alone, on a reader connection: the small
//                     shop (arg 0) or the big book (arg 1).
//   Floor, FloorBig   the same answers read by hand in plain SQL: the page of deleted bills newest first
//                     with every column the bin shows, the binned bills whose number a live bill of the
//                     same series and year holds, with that bill (the big book: for the drawn page).
#include "bigshop.h"
#include "core/calc.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/settings/miscsections.h"
#include "platform/fakes.h"
#include "rawsqlite.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/businesssource.h"
#include "ui/appcontext.h"
#include "ui/router.h"
#include "features/approutes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

constexpr int binned = 1500;
constexpr int live = 600;
constexpr int refused = 9;

// What a screen is handed, over a shop's database, as start-up builds it.
struct Screens {
    Screens(Db& db, Repo& repo, const QString& bizId, const QString& folder)
    {
        services = platform::fakes::makeServices(folder);
        source = std::make_unique<RepoBusinessSource>(repo);
        state = std::make_unique<AppState>(db, *services.prefs, *source, &repo);
        state->watchDatabase();
        state->businessId().select(bizId);
        files = files::makeFiles(services);
        router = std::make_unique<Router>(*state, services, *files, features::appRoutes());
    }
    [[nodiscard]] AppContext context() { return AppContext{*state, services, *files, *router}; }

    platform::Services services;
    std::unique_ptr<RepoBusinessSource> source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<Router> router;
};

struct Shop {
    Shop()
    {
        db = Db::open(dir.filePath(QStringLiteral("bin.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
        const QString party = repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Asha Stores")});
        const QString rice = repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Rice 5kg"), .salePrice = 300,
                                                 .purchasePrice = 250, .taxRate = 5});
        const QString soap = repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Soap"), .salePrice = 40,
                                                 .purchasePrice = 30, .taxRate = 18});
        const auto bill = [&](int i, const QString& number) {
            Doc doc(bizId, DocType::sale);
            doc.number = number;
            doc.date = QDate(2024, 4, 1).addDays(i % 360).startOfDay();
            doc.partyId = party;
            doc.partyName = QStringLiteral("Asha Stores");
            doc.lines = {DocLine{.itemId = rice, .name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 300},
                         DocLine{.itemId = soap, .name = QStringLiteral("Soap"), .qty = double(1 + i % 5), .rate = 40}};
            return repo->saveDoc(doc);
        };
        db->tx([&] {
            QStringList gone;
            for (int i = 0; i < binned + live; ++i) {
                const QString id = bill(i, QStringLiteral("INV-%1").arg(i + 1));
                if (i < binned)
                    gone << id;
            }
            // The last deleted come first in the bin: the refused ones are on its first page.
            for (int i = 0; i < binned; ++i)
                if (i % 5 != 0 || i >= refused * 5)
                    repo->deleteDoc(gone[i]);
            for (int i = 0; i < refused; ++i) {
                repo->deleteDoc(gone[i * 5]);
                bill(i * 5, QStringLiteral("INV-%1").arg(i * 5 + 1));
            }
        });
        screens = std::make_unique<Screens>(*db, *repo, bizId, dir.path());
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    std::unique_ptr<Screens> screens;
};

Shop& shop()
{
    static Shop s;
    return s;
}

// The big book with its bin.
constexpr int bigBinned = 251;
constexpr int bigRefused = 9;

struct BigBin {
    BigBin() : big(bigshop::tunedShop())
    {
        Db& db = *big.db;
        phone = big.repo->saveItem(Item{.businessId = big.bizId, .name = QStringLiteral("Phone"), .salePrice = 10000,
                                        .purchasePrice = 8000, .trackSerial = true});
        const QString item0 = db.scalar(QStringLiteral("SELECT id FROM items WHERE business_id = ? AND name = 'Item 0'"),
                                        {big.bizId})
                                  .toString();
        db.tx([&] {
            // Every bill in its financial year, as the application saves them.
            db.exec(QStringLiteral("UPDATE documents SET fy = CASE WHEN substr(date, 6, 2) < '04' "
                                   "THEN (substr(date, 1, 4) - 1) || '-' || substr(date, 3, 2) "
                                   "ELSE substr(date, 1, 4) || '-' || printf('%02d', substr(date, 3, 2) + 1) END "
                                   "WHERE fy IS NULL"));
            const QString stamp = QStringLiteral("'2024-04-01T10:00:00.000'");
            db.exec(QStringLiteral("INSERT INTO document_lines (id, created_at, updated_at, document_id, item_id, name, qty, "
                                   "rate, sort) SELECT 'i0-' || rowid, %1, %1, id, ?, 'Item 0', 1, 100, 0 FROM documents "
                                   "WHERE type = 'sale' ORDER BY rowid LIMIT 10000")
                        .arg(stamp),
                    {item0});
            db.exec(QStringLiteral("INSERT INTO document_lines (id, created_at, updated_at, document_id, item_id, name, qty, "
                                   "rate, serials, sort) SELECT 'ph-' || rowid, %1, %1, id, ?, 'Phone', 1, 8000, "
                                   "'IMEI' || rowid, 1 FROM documents WHERE type = 'purchase' ORDER BY rowid LIMIT 20000")
                        .arg(stamp),
                    {phone});
            const Rows sales = db.query(QStringLiteral("SELECT id, type, number, date FROM documents WHERE type = 'sale' "
                                                       "ORDER BY rowid DESC LIMIT %1")
                                            .arg(bigBinned));
            for (int k = 0; k < sales.size(); ++k) {
                const Row& sale = sales[k];
                const QString id = sale.value(u"id").toString();
                const QString fy = calc::finYear(calc::parseDate(sale.value(u"date").toString()).date());
                for (const auto& [item, name, serials] : {std::tuple{item0, QStringLiteral("Item 0"), QString()},
                                                          std::tuple{phone, QStringLiteral("Phone"), QString(u"BIN" + QString::number(k))}})
                    db.insert(QStringLiteral("document_lines"),
                              {{QStringLiteral("document_id"), id},
                               {QStringLiteral("item_id"), item},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("qty"), 1},
                               {QStringLiteral("rate"), 100},
                               {QStringLiteral("serials"), serials.isEmpty() ? QVariant() : QVariant(serials)}},
                              false);
                // The first rows are the newest deletions: the refused ones are on the first page.
                db.exec(QStringLiteral("UPDATE documents SET fy = ?, deleted_at = ? WHERE id = ?"),
                        {fy, QDateTime(QDate(2025, 3, 1), QTime(10, 0)).addSecs(-60 * k).toString(Qt::ISODateWithMs), id});
                if (k < bigRefused)
                    db.insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), big.bizId},
                                                            {QStringLiteral("type"), sale.value(u"type")},
                                                            {QStringLiteral("number"), sale.value(u"number")},
                                                            {QStringLiteral("fy"), fy},
                                                            {QStringLiteral("date"), sale.value(u"date")},
                                                            {QStringLiteral("total"), 100},
                                                            {QStringLiteral("status"), QStringLiteral("open")}},
                              false);
            }
        });
        db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        screens = std::make_unique<Screens>(db, *big.repo, big.bizId, big.dir.path());
    }

    bigshop::BigShop& big;
    QString phone;
    std::unique_ptr<Screens> screens;
};

BigBin& bigBin()
{
    static BigBin b;
    return b;
}

// The resident memory of the process, in MB.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

const auto letIn = [](QWidget*, const QString&, std::function<void(bool)> done) { done(true); };

int refusalsShown(const QWidget& section)
{
    int n = 0;
    for (const QLabel* label : section.findChildren<QLabel*>())
        if (label->objectName().startsWith(u"bin_blocked_") && label->isVisible())
            ++n;
    return n;
}

// Turns the event loop until the section shows the refusals; returns the longest turn in ms.
double untilShown(const QWidget& section, int expected = refused)
{
    double longest = 0;
    QElapsedTimer limit;
    limit.start();
    while (refusalsShown(section) < expected && limit.elapsed() < 20000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    return longest;
}

void OpenBin(benchmark::State& state)
{
    Shop& s = shop();
    const AppContext ctx = s.screens->context();
    double freeze = 0, open = 0, redraw = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        settings::RecycleBinSection section(ctx, s.bizId, letIn);
        section.resize(900, 800);
        section.show();
        freeze = std::max(freeze, clock.nsecsElapsed() / 1e6);
        freeze = std::max(freeze, untilShown(section));
        open = clock.nsecsElapsed() / 1e6;
        if (refusalsShown(section) != refused)
            state.SkipWithError("the refusals were not shown");
        // Another window saves: the bin reads again, and tries its page on a new copy.
        clock.restart();
        s.repo->saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Walk-in %1").arg(clock.msecsSinceReference())});
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        freeze = std::max(freeze, turn.nsecsElapsed() / 1e6);
        freeze = std::max(freeze, untilShown(section));
        redraw = clock.nsecsElapsed() / 1e6;
    }
    state.counters["open_ms"] = open;
    state.counters["redraw_ms"] = redraw;
    state.counters["freeze_ms"] = freeze;
}
BENCHMARK(OpenBin)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenBigBin(benchmark::State& state)
{
    BigBin& b = bigBin();
    const AppContext ctx = b.screens->context();
    double freeze = 0, reasons = 0, added = 0, first = -1;
    for (auto _ : state) {
        const double before = rssMb();
        QElapsedTimer clock;
        clock.start();
        settings::RecycleBinSection section(ctx, b.big.bizId, letIn);
        section.resize(900, 800);
        section.show();
        freeze = std::max(freeze, clock.nsecsElapsed() / 1e6);
        freeze = std::max(freeze, untilShown(section, bigRefused));
        reasons = std::max(reasons, clock.nsecsElapsed() / 1e6);
        if (refusalsShown(section) != bigRefused)
            state.SkipWithError("the refusals were not shown");
        const double now = rssMb() - before;
        if (first < 0)
            first = now;
        added = std::max(added, now);
    }
    state.counters["reasons_ms"] = reasons;
    state.counters["freeze_ms"] = freeze;
    state.counters["rss_added_first_mb"] = first;
    state.counters["rss_added_mb"] = added;
}
BENCHMARK(OpenBigBin)->Unit(benchmark::kMillisecond)->Iterations(3);

void LeaveBigBin(benchmark::State& state)
{
    BigBin& b = bigBin();
    const AppContext ctx = b.screens->context();
    double hold = 0;
    int left = 0;
    for (auto _ : state) {
        int started = BackgroundReader::jobsStarted();
        auto* section = new settings::RecycleBinSection(ctx, b.big.bizId, letIn);
        section->resize(900, 800);
        section->show();
        if (state.range(0) >= 1) {
            while (section->shownCount() < section->entries().size()) {
                started = BackgroundReader::jobsStarted();
                section->showMore();
                // The rows each "Show more" replaced go as the window's loop turns between presses.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        // Left once the reasons are being worked out; arg 2, once they are all on screen, shows what
        // taking the drawn rows down costs by itself.
        while (BackgroundReader::jobsStarted() == started)
            QThread::yieldCurrentThread();
        QThread::msleep(3);
        // What the window's loop would have done since the last press (layouts, paints) is not leaving.
        QCoreApplication::sendPostedEvents();
        if (state.range(0) == 2)
            while (section->findChildren<QLabel*>(QStringLiteral("bin_blocked_0")).isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer clock;
        clock.start();
        delete section;
        hold = std::max(hold, clock.nsecsElapsed() / 1e6);
        ++left;
    }
    state.counters["hold_ms"] = hold;
    state.counters["left"] = left;
}
BENCHMARK(LeaveBigBin)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

void SaveBesideBigBin(benchmark::State& state)
{
    BigBin& b = bigBin();
    const AppContext ctx = b.screens->context();
    std::unique_ptr<settings::RecycleBinSection> section;
    if (state.range(0) == 1) {
        section = std::make_unique<settings::RecycleBinSection>(ctx, b.big.bizId, letIn);
        section->show();
    }
    // The other window saves on a thread of its own while this one turns its event loop.
    std::atomic<bool> done{false};
    std::vector<double> waits;
    std::thread other([&] {
        std::unique_ptr<Db> db = Db::open(b.big.db->fileName());
        Repo repo(*db);
        for (int i = 0; i < 60; ++i) {
            Doc bill(b.big.bizId, DocType::sale);
            bill.partyName = QStringLiteral("Walk-in");
            bill.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300},
                          DocLine{.name = QStringLiteral("Soap"), .qty = 2, .rate = 40}};
            QElapsedTimer clock;
            clock.start();
            repo.saveDoc(bill);
            waits.push_back(clock.nsecsElapsed() / 1e6);
            db->exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ?"), {bill.id});
            db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {bill.id});
            QThread::msleep(5);
        }
        done = true;
    });
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        while (!done) {
            // The bin reads again and works out its reasons anew, as after a save in this window.
            if (section && since.elapsed() > 50) {
                b.screens->state->rev().bump();
                since.restart();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    other.join();
    std::sort(waits.begin(), waits.end());
    state.counters["p50_ms"] = waits[waits.size() / 2];
    state.counters["p99_ms"] = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
    state.counters["max_ms"] = waits.back();
}
BENCHMARK(SaveBesideBigBin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The drawn page's entries.
QList<std::pair<QString, QString>> pageOf(Repo& repo, const QString& bizId)
{
    QList<std::pair<QString, QString>> out;
    for (const Row& entry : repo.recycleBin(bizId))
        if (out.size() < settings::RecycleBinSection::pageSize)
            out.append({entry.value(u"table").toString(), entry.value(u"id").toString()});
    return out;
}

void LookAhead(benchmark::State& state)
{
    Db& db = state.range(0) == 0 ? *shop().db : *bigBin().big.db;
    Repo& repo = state.range(0) == 0 ? *shop().repo : *bigBin().big.repo;
    const QString bizId = state.range(0) == 0 ? shop().bizId : bigBin().big.bizId;
    const auto page = pageOf(repo, bizId);
    std::unique_ptr<Db> reader = Db::openReader(db.fileName());
    Repo readerRepo(*reader);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& [table, id] : page)
            found += readerRepo.restoreOutlook(table, id).refusal.has_value();
    }
    state.counters["refused"] = found;
}
BENCHMARK(LookAhead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The read the section makes on the window's thread at every redraw: every entry of the bin with its
// title and subtitle.
void ReadBin(benchmark::State& state)
{
    Repo& repo = state.range(0) == 0 ? *shop().repo : *bigBin().big.repo;
    const QString bizId = state.range(0) == 0 ? shop().bizId : bigBin().big.bizId;
    qsizetype rows = 0;
    for (auto _ : state)
        rows = repo.recycleBin(bizId).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(ReadBin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Floor(benchmark::State& state)
{
    Shop& s = shop();
    rawsqlite::Statements floor(
        s.db->raw(),
        {{"SELECT id, type, number, party_name, total, deleted_at FROM documents WHERE business_id = ?1 "
          "AND deleted_at IS NOT NULL ORDER BY deleted_at DESC",
          {s.bizId}},
         {"SELECT b.id, o.id, o.type, o.number, o.party_name, o.date FROM documents b JOIN documents o "
          "ON o.business_id = b.business_id AND o.type = b.type AND o.fy = b.fy AND o.seq = b.seq AND o.number = b.number "
          "AND o.deleted_at IS NULL WHERE b.business_id = ?1 AND b.deleted_at IS NOT NULL",
          {s.bizId}}});
    long rows = 0;
    for (auto _ : state) {
        rows = floor.run();
        rows += floor.run();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(Floor)->Unit(benchmark::kMillisecond);

void FloorBig(benchmark::State& state)
{
    BigBin& b = bigBin();
    rawsqlite::Statements floor(
        b.big.db->raw(),
        {{"SELECT id, type, number, party_name, total, deleted_at FROM documents WHERE business_id = ?1 "
          "AND deleted_at IS NOT NULL ORDER BY deleted_at DESC LIMIT 20",
          {b.big.bizId}},
         {"SELECT b.id, o.id, o.type, o.number, o.party_name, o.date FROM (SELECT * FROM documents WHERE business_id = ?1 "
          "AND deleted_at IS NOT NULL ORDER BY deleted_at DESC LIMIT 20) b JOIN documents o "
          "ON o.business_id = b.business_id AND o.type = b.type AND o.fy = b.fy AND o.number = b.number "
          "AND o.deleted_at IS NULL AND o.id != b.id",
          {b.big.bizId}}});
    long rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["rows"] = double(rows);
}
BENCHMARK(FloorBig)->Unit(benchmark::kMillisecond);

} // namespace
