#include "state/pin.h"

#include <benchmark/benchmark.h>

// What the lock screen waits for after the last digit: one check of a typed PIN against its stored form.
static void BM_CheckPin(benchmark::State& state)
{
    const QString stored = providers::hashPin(QStringLiteral("482615"));
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::checkPin(stored, QStringLiteral("482615")));
}
BENCHMARK(BM_CheckPin)->Unit(benchmark::kMillisecond);

// Setting a PIN: a new salt and a hash.
static void BM_HashPin(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::hashPin(QStringLiteral("482615")));
}
BENCHMARK(BM_HashPin)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
