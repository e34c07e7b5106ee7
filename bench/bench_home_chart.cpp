// The home page's 30-day sales chart when the largest day jumps, as the page redraws it after a save:
// the chart shown 900 px wide on the offscreen platform at a month whose last day is ₹10, then handed
// the same month with that day at the jump's amount, timed until the frame is drawn (setDays and one
// paint of the chart). The month goes back to ₹10 between runs, untimed.
//
//   Jump/<amount>   from ₹10 to ₹1,000, ₹10,000, ₹1,00,000 and ₹10,00,000.
//   Floor/<amount>  the month handed again to a chart already showing it: the same frame with no jump,
//                   what a jump should cost.
#include "features/home/dashboard_parts.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDate>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QList<DaySales> month(double today)
{
    QList<DaySales> days;
    const QDate now = QDate::currentDate();
    for (int i = 0; i < 30; ++i)
        days.append({now.addDays(i - 29), i == 29 ? today : 0.0});
    return days;
}

// The chart shown at the width the two-column page gives it, at a month whose last day is `today`.
std::unique_ptr<home::SalesChart> shownChart(double today)
{
    theme::applyMode(theme::Mode::light);
    auto chart = std::make_unique<home::SalesChart>();
    chart->resize(900, 260);
    chart->setDays(month(today));
    chart->show();
    QApplication::processEvents();
    (void)chart->grab();
    return chart;
}

void BM_Jump(benchmark::State& state)
{
    const double amount = double(state.range(0));
    const QList<DaySales> small = month(10);
    const QList<DaySales> big = month(amount);
    const std::unique_ptr<home::SalesChart> chart = shownChart(10);
    for (auto _ : state) {
        chart->setDays(big);
        QApplication::processEvents();
        benchmark::DoNotOptimize(chart->grab());
        state.PauseTiming();
        chart->setDays(small);
        QApplication::processEvents();
        (void)chart->grab();
        state.ResumeTiming();
    }
}

void BM_Floor(benchmark::State& state)
{
    const QList<DaySales> big = month(double(state.range(0)));
    const std::unique_ptr<home::SalesChart> chart = shownChart(double(state.range(0)));
    for (auto _ : state) {
        chart->setDays(big);
        QApplication::processEvents();
        benchmark::DoNotOptimize(chart->grab());
    }
}

} // namespace

BENCHMARK(BM_Jump)->Name("Jump")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Name("Floor")->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
