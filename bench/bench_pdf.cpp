/*
 * Times the table report at 100 and 1,000 rows. tablePdf turns the rows into PDF bytes and reports
 * the size of the last one. tableLayout only builds the document and lays it out, reporting the
 * page count. Both use the same generated rows, business and headers. main starts a
 * QGuiApplication before running the benchmarks.
 */
#include "services/table_pdf.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Each row has six columns. The days cycle through 01 to 28, zero-padded, so i = 30 gives "03 Apr
// 2024". Every ninth row from i = 4 (4, 13, 22, …) carries a Devanagari party name, so the layout
// meets non-Latin text too.
QList<QStringList> reportRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{QStringLiteral("%1 Apr 2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("INV-%1").arg(1000 + i),
                            i % 9 == 4 ? QStringLiteral("राम कुमार ट्रेडर्स") : QStringLiteral("Customer %1 Traders").arg(i),
                            QStringLiteral("12,345.00"), QStringLiteral("2,222.10"), QStringLiteral("14,567.10")};
    return rows;
}

const table_pdf::ReportBusiness kBusiness{QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"),
                                          QStringLiteral("Shop 12, Market Yard, Pune 411037")};
const QStringList kHeaders{QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Party"),
                           QStringLiteral("Taxable"), QStringLiteral("GST"), QStringLiteral("Total")};

// The whole pipeline: build the nodes, measure, paginate twice for the page count, paint, finish.
void tablePdf(benchmark::State& state)
{
    const QList<QStringList> rows = reportRows(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = table_pdf::buildTablePdf(kBusiness, kHeaders, {3, 4, 5}, rows, QStringLiteral("FY 2024-25"),
                                                        {{QStringLiteral("Sales"), QStringLiteral("₹1,23,45,678.00")}},
                                                        QStringLiteral("Sales Report"));
        // Only the last iteration's size survives to the kB counter.
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["kB"] = double(bytes) / 1024;
}
BENCHMARK(tablePdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Measure and paginate only (no painting, no PDF writing).
void tableLayout(benchmark::State& state)
{
    const QList<QStringList> rows = reportRows(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        const pdf::Document doc = table_pdf::buildTableDocument(kBusiness, kHeaders, {3, 4, 5}, rows, {}, {}, QStringLiteral("Sales"));
        // As with bytes above, the counter reports the last iteration's page count.
        pages = doc.layout().pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(tableLayout)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the application start without a display; a platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
