// Opening the GSTR-1 and GSTR-3B screens, for a month of 10,000 sales invoices (April 2024, 30,000 lines)
// and for a year of 100,000 (2024-25, 300,000 lines), each in a shop of its own (bench/gstshop.h).
//
//   OpenGstr1 / OpenGstr3b  the screen built as its route builds it, shown at 1200 × 800, its figures
//                           computed on the background reader and put on screen, and the window painted
//                           (grab): the first paint with figures. Arg 0 is the month, 1 the year.
//   ComputeGstr1 / ComputeGstr3b  the computation alone, on the calling thread: the GST book, the return
//                           (with the documents issued for GSTR-1) and the screen's tables and tiles.
//   BookFloor               the floor of both: the same rows read by hand-written plain sqlite3
//                           statements prepared once on the same connection and indexes (the days'
//                           documents, their lines joined to them, the expenses), every column stepped,
//                           nothing turned into records, no tables built.
#include "core/db.h"
#include "data/repo.h"
#include "features/approutes.h"
#include "features/gst/gst_period.h"
#include "features/gst/gst_reports.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "ui/appcontext.h"
#include "ui/router.h"

#include "gstshop.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Span {
    int invoices;
    QDate first;
    QDate last;
};
const Span spans[] = {{10000, QDate(2024, 4, 1), QDate(2024, 4, 30)}, {100000, QDate(2024, 4, 1), QDate(2025, 3, 31)}};

// The shop of a span with the application's state over it, as start-up builds it.
struct App {
    explicit App(const Span& span) : shop(span.invoices, span.first, span.last)
    {
        services = platform::fakes::makeServices(shop.dir.path());
        source = std::make_unique<RepoBusinessSource>(*shop.repo);
        state = std::make_unique<AppState>(*shop.db, *services.prefs, *source, shop.repo.get());
        state->watchDatabase();
        state->businessId().select(shop.bizId);
        files = files::makeFiles(services);
        router = std::make_unique<Router>(*state, services, *files, features::appRoutes());
        const bool year = span.first.daysTo(span.last) > 40;
        gst_period::gstPeriodProvider(*state).set(year ? GstPeriod::custom(span.first, span.last)
                                                       : GstPeriod::month(span.first));
    }

    gstshop::Shop shop;
    platform::Services services;
    std::unique_ptr<RepoBusinessSource> source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<Router> router;
};

App& app(int span)
{
    static std::unique_ptr<App> apps[2];
    if (!apps[span])
        apps[span] = std::make_unique<App>(spans[span]);
    return *apps[span];
}

template <class Screen>
void open(benchmark::State& state)
{
    App& a = app(int(state.range(0)));
    const AppContext ctx{*a.state, a.services, *a.files, *a.router};
    for (auto _ : state) {
        Screen screen(ctx);
        screen.resize(1200, 800);
        screen.show();
        QElapsedTimer limit;
        limit.start();
        while ((screen.busy() || screen.view().panel.tables.isEmpty()) && limit.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (screen.view().panel.tables.isEmpty())
            state.SkipWithError("no figures");
        benchmark::DoNotOptimize(screen.grab());
    }
}

void OpenGstr1(benchmark::State& state)
{
    open<Gstr1Screen>(state);
}
void OpenGstr3b(benchmark::State& state)
{
    open<Gstr3bScreen>(state);
}
BENCHMARK(OpenGstr1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGstr3b)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ComputeGstr1(benchmark::State& state)
{
    const Span& span = spans[state.range(0)];
    App& a = app(int(state.range(0)));
    for (auto _ : state) {
        auto book = std::make_shared<const GstBook>(gst_export::loadGstBook(*a.shop.repo, a.shop.bizId, span.first, span.last));
        const GstReportView view = gst_reports::gstr1View(
            gst_export::buildGstr1(book, gst_export::docSeries(*a.shop.repo, a.shop.bizId, span.first, span.last)));
        benchmark::DoNotOptimize(view.panel.tables.size());
    }
}
void ComputeGstr3b(benchmark::State& state)
{
    const Span& span = spans[state.range(0)];
    App& a = app(int(state.range(0)));
    for (auto _ : state) {
        const GstReportView view =
            gst_reports::gstr3bView(gst_export::loadGstBook(*a.shop.repo, a.shop.bizId, span.first, span.last));
        benchmark::DoNotOptimize(view.panel.tables.size());
    }
}
BENCHMARK(ComputeGstr1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeGstr3b)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BookFloor(benchmark::State& state)
{
    const Span& span = spans[state.range(0)];
    gstshop::runBookFloor(state, app(int(state.range(0))).shop, span.first, span.last);
}
BENCHMARK(BookFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
