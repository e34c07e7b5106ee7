// Start-up to the first painted frame of the root view, against its floor: an empty Qt window with one
// label, built, shown and painted the same way (what any Qt program pays before its first frame). The
// start-up cases run with the daily automatic backup on, as the application does:
// - laterStartOfTheDay: today's automatic backup exists, so nothing is copied;
// - firstStartOfTheDay: it does not, so the whole database is copied, on a worker thread once the first
//   frame is out. The clock stops at the first frame; each iteration then waits (untimed) for the copy
//   to end, so the next one starts on a quiet machine.
#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/approutes.h"
#include "platform/fakes.h"
#include "services/backup.h"
#include "ui/app_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QEventLoop>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A database with one business and `documents` sales spread over three years.
QString makeDatabase(const QTemporaryDir& dir, int documents)
{
    const QString path = dir.filePath(QStringLiteral("kestrune-%1.db").arg(documents));
    auto db = Db::open(path);
    Repo repo(*db);
    const QString bizId = repo.createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
    db->tx([&] {
        const QDate first(2022, 4, 1);
        for (int i = 0; i < documents; ++i)
            db->insert(QStringLiteral("documents"),
                       Row{{QStringLiteral("business_id"), bizId},
                           {QStringLiteral("type"), QStringLiteral("sale")},
                           {QStringLiteral("number"), QStringLiteral("INV-%1").arg(i + 1)},
                           {QStringLiteral("seq"), i + 1},
                           {QStringLiteral("date"), first.addDays(i % 1095).toString(Qt::ISODate)},
                           {QStringLiteral("total"), 100.0 + i % 977}},
                       false);
    });
    return path;
}

// From start-up to the first frame of the root view: preferences, database, state, recurring run, the
// first route built, shown and painted. firstOfTheDay: today's
// automatic backup is missing, so it is made.
void startToFirstFrame(benchmark::State& state, bool firstOfTheDay)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, int(state.range(0)));
    const QString folder = dir.filePath(QStringLiteral("backups"));
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    const QString todays = QDir(folder).filePath(QStringLiteral("auto-%1.ksx").arg(today.toString(Qt::ISODate)));
    {
        auto db = Db::open(path);
        backup::autoBackup(*db, folder, today);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (firstOfTheDay)
            QFile::remove(todays);
        state.ResumeTiming();
        platform::Services services = platform::fakes::makeServices(dir.path());
        StartOptions options;
        options.dbPath = path;
        options.autoBackup = [&](const QString& dbFile, const std::function<bool(double)>& keepGoing) {
            backup::autoBackupFile(dbFile, folder, today, keepGoing);
        };
        auto session = startApp(services, features::appRoutes(), std::move(options));
        session->rootView()->resize(1200, 800);
        session->rootView()->show();
        benchmark::DoNotOptimize(session->rootView()->grab());
        state.PauseTiming();
        QEventLoop loop;
        QString error = QStringLiteral("timed out");
        QObject::connect(session.get(), &AppSession::autoBackupFinished, &loop, [&](const QString& e) {
            error = e;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!error.isEmpty() || !QFile::exists(todays))
            state.SkipWithError("the daily backup did not finish");
        session.reset();
        state.ResumeTiming();
    }
}
void laterStartOfTheDay(benchmark::State& state)
{
    startToFirstFrame(state, false);
}
void firstStartOfTheDay(benchmark::State& state)
{
    startToFirstFrame(state, true);
}
BENCHMARK(laterStartOfTheDay)->Arg(0)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(firstStartOfTheDay)->Arg(0)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The floor: an empty window with one label, shown and painted.
void emptyWindowWithLabel(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Kestrune"), &window);
        label->move(20, 20);
        window.resize(1200, 800);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(emptyWindowWithLabel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
