#include "services/invoice_pdf/invoice_pdf.h"
#include "services/pdf_fonts.h"
#include "services/table_pdf.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

Business shop()
{
    return Business{.name = QStringLiteral("Sharma General Store"),
                    .phone = QStringLiteral("9876543210"),
                    .gstin = QStringLiteral("27AAPFU0939F1ZV"),
                    .stateCode = QStringLiteral("27"),
                    .address = QStringLiteral("Shop 12, Market Yard"),
                    .city = QStringLiteral("Pune"),
                    .upiId = QStringLiteral("sharma@upi"),
                    .bankAccount = QStringLiteral("001234567890")};
}

// A sale of n lines at mixed rates, each with a one-line description (about 20 lines a page).
Doc sale(int n)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.number = QStringLiteral("INV-%1").arg(n);
    d.partyName = QStringLiteral("राम कुमार ट्रेडर्स");
    d.billingAddress = QStringLiteral("4 Station Road, Pune 411001");
    for (int i = 1; i <= n; ++i)
        d.lines << DocLine{.name = QStringLiteral("Item %1 Basmati Rice Premium").arg(i),
                           .description = QStringLiteral("Pack of %1, carton %2").arg(i % 6 + 1).arg(i % 4 + 10),
                           .hsn = QStringLiteral("1006"), .qty = double(1 + i % 3), .unit = QStringLiteral("PCS"),
                           .rate = 10.0 + i, .discountPct = i % 5 == 0 ? 5.0 : 0.0, .taxRate = i % 2 ? 18.0 : 5.0};
    d.paid = 100;
    d.recalc(true);
    return d;
}

// The whole render: state, blocks, measure, paginate twice for the page count, paint, finish.
// Second argument: 0 "modern" A4, 1 "gst" A4, 2 "classic" A5 (a short bill there lays out its closing
// part up to three times before it fits the first page).
void invoicePdf(benchmark::State& state)
{
    const Business b = shop();
    const Doc d = sale(int(state.range(0)));
    const QString theme = state.range(1) == 0 ? QStringLiteral("modern") : state.range(1) == 1 ? QStringLiteral("gst") : QStringLiteral("classic");
    const QString paper = state.range(1) == 2 ? QStringLiteral("A5") : QStringLiteral("A4");
    qsizetype bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const QByteArray pdf = invoice_pdf::renderDocPdf(b, d, std::nullopt, {.theme = theme, .paper = paper});
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    const invoice_pdf::Inv inv = invoice_pdf::makeInv(b, d, std::nullopt, {.theme = theme, .paper = paper});
    pages = invoice_pdf::docDocument(inv).layout().pageCount();
    state.counters["kB"] = double(bytes) / 1024;
    state.counters["pages"] = pages;
}
BENCHMARK(invoicePdf)->Args({60, 0})->Args({60, 1})->Args({300, 0})->Args({5, 2})->Unit(benchmark::kMillisecond);

// Floor: the report table of the same number of rows, the plainest PDF the same layer makes.
void floorTablePdf(benchmark::State& state)
{
    const Business b = shop();
    const Doc d = sale(int(state.range(0)));
    QList<QStringList> rows;
    for (const DocLine& l : d.lines)
        rows << QStringList{l.name, calc::qtyStr(l.qty), calc::num2(l.rate), calc::num2(l.taxable), calc::num2(l.total)};
    const QStringList headers{QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Taxable"),
                              QStringLiteral("Total")};
    for (auto _ : state) {
        const QByteArray pdf = table_pdf::buildTablePdf(b, headers, {1, 2, 3, 4}, rows, {}, {}, QStringLiteral("Items"));
        benchmark::DoNotOptimize(pdf.constData());
    }
}
BENCHMARK(floorTablePdf)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
