/*
 * Times Doc::recalc on one synthetic sale bill of 10 or 500 lines, recalculating the same document
 * on every pass.
 */
#include "core/doc.h"

#include <benchmark/benchmark.h>

namespace {

// A counter-sized bill: lines with mixed rates, inclusive prices, discounts and cess, a bill
// discount, two charges and a loyalty redemption.
Doc bigBill(int lineCount)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    for (int i = 0; i < lineCount; ++i) {
        doc.lines << DocLine{
            .name = QStringLiteral("Item %1").arg(i),
            .qty = double(1 + i % 7),
            .freeQty = i % 11 == 0 ? 1.0 : 0.0,
            .rate = 10.0 + (i * 37 % 1000) / 10.0,
            .priceInclTax = i % 2 == 0,
            .discountPct = i % 5 == 0 ? 5.0 : 0.0,
            .taxRate = constants::gstRates[std::size_t(i % 13)],
            .cessRate = i % 9 == 0 ? 12.0 : 0.0,
            .cost = 8.0 + i % 50,
        };
    }
    doc.billDiscountPct = 2.5;
    doc.charges << Charge{QStringLiteral("Freight"), 250, 18} << Charge{QStringLiteral("Packing"), 40, 12};
    doc.loyaltyRedeemed = 25;
    return doc;
}

void recalc(benchmark::State& state)
{
    Doc doc = bigBill(int(state.range(0)));
    for (auto _ : state) {
        doc.recalc(true);
        benchmark::DoNotOptimize(doc.total);
    }
    // Counting lines rather than bills makes both sizes report a per-line rate.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(recalc)->Arg(10)->Arg(500);

BENCHMARK_MAIN();
