// Opening the recycle bin of a shop with 1,500 deleted bills (and 600 live ones), 9 of the deleted
// bills unable to come back because live bills took their numbers while they sat in the bin.
//
//   OpenBin           the bin section built as its settings page builds it, shown at 900 × 800, until the
//                     9 refusals are on screen (their restores tried on a copy of the data, off the
//                     window's thread); then one redraw after another window's save, until the refusals
//                     are on screen again. Counters: open_ms and redraw_ms (to the refusals shown), and
//                     freeze_ms, the longest the window's thread was held at once (building the section
//                     or one turn of its event loop).
//   LookAheadOnCopy   the trials alone for the drawn page (50 bills), on the reader's thread: the copy of
//                     the data taken anew (arg 0) or re-used (arg 1).
//   LookAheadOnFile   the same 50 trials as the bin made them before, each restore tried on the file and
//                     rolled back, under the write lock, on the window's thread (arg 0: the page; arg 1:
//                     all 1,500 bills, as every redraw paid).
//   Floor             reading those rows by hand in plain SQL, twice (open and redraw): the deleted
//                     bills of the business newest first, every column the bin shows, and the binned bills
//                     whose number a live bill of the same series and year holds, with that bill.
#include "core/db.h"
#include "data/repo.h"
#include "data/restoretrials.h"
#include "features/settings/miscsections.h"
#include "platform/fakes.h"
#include "rawsqlite.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "ui/appcontext.h"
#include "ui/router.h"
#include "features/approutes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int binned = 1500;
constexpr int live = 600;
constexpr int refused = 9;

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
        services = platform::fakes::makeServices(dir.path());
        source = std::make_unique<RepoBusinessSource>(*repo);
        state = std::make_unique<AppState>(*db, *services.prefs, *source, repo.get());
        state->watchDatabase();
        state->businessId().select(bizId);
        files = files::makeFiles(services);
        router = std::make_unique<Router>(*state, services, *files, features::appRoutes());
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    platform::Services services;
    std::unique_ptr<RepoBusinessSource> source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<Router> router;
};

Shop& shop()
{
    static Shop s;
    return s;
}

int refusalsShown(const QWidget& section)
{
    int n = 0;
    for (const QLabel* label : section.findChildren<QLabel*>())
        if (label->objectName().startsWith(u"bin_blocked_") && label->isVisible())
            ++n;
    return n;
}

// Turns the event loop until the section shows the refusals; returns the longest turn in ms.
double untilShown(const QWidget& section)
{
    double longest = 0;
    QElapsedTimer limit;
    limit.start();
    while (refusalsShown(section) < refused && limit.elapsed() < 20000) {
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
    const AppContext ctx{*s.state, s.services, *s.files, *s.router};
    double freeze = 0, open = 0, redraw = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        settings::RecycleBinSection section(ctx, s.bizId, [](QWidget*, const QString&, std::function<void(bool)> done) {
            done(true);
        });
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

QStringList pageOfBills(Shop& s, int n)
{
    QStringList ids;
    for (const Row& entry : s.repo->recycleBin(s.bizId))
        if (ids.size() < n)
            ids << entry.value(u"id").toString();
    return ids;
}

void LookAheadOnCopy(benchmark::State& state)
{
    Shop& s = shop();
    const QStringList ids = pageOfBills(s, int(settings::RecycleBinSection::pageSize));
    std::unique_ptr<Db> reader = Db::openReader(s.db->fileName());
    RestoreTrials trials;
    qint64 stamp = 0;
    qsizetype found = 0;
    for (auto _ : state)
        found = trials.refusals(*reader, state.range(0) == 0 ? ++stamp : stamp, ids).size();
    state.counters["refused"] = double(found);
}
BENCHMARK(LookAheadOnCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LookAheadOnFile(benchmark::State& state)
{
    Shop& s = shop();
    const QStringList ids = pageOfBills(s, state.range(0) == 0 ? int(settings::RecycleBinSection::pageSize) : binned);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& id : ids)
            found += s.repo->restoreRefusal(id).has_value();
    }
    state.counters["refused"] = found;
}
BENCHMARK(LookAheadOnFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The read the section makes on the window's thread at every redraw: every entry of the bin with its
// title and subtitle.
void ReadBin(benchmark::State& state)
{
    Shop& s = shop();
    qsizetype rows = 0;
    for (auto _ : state)
        rows = s.repo->recycleBin(s.bizId).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(ReadBin)->Unit(benchmark::kMillisecond);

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

} // namespace
