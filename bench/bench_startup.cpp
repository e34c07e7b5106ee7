#include "core/business.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/approutes.h"
#include "platform/fakes.h"
#include "ui/app_main.h"

#include <QApplication>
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
// first route built, shown and painted.
void startToFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, int(state.range(0)));
    for (auto _ : state) {
        platform::Services services = platform::fakes::makeServices(dir.path());
        StartOptions options;
        options.dbPath = path;
        auto session = startApp(services, features::appRoutes(), std::move(options));
        session->rootView()->resize(1200, 800);
        session->rootView()->show();
        benchmark::DoNotOptimize(session->rootView()->grab());
    }
}
BENCHMARK(startToFirstFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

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
