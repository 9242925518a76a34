// How long every benchmark of this folder runs, so that its figure is the
// same from one run to the next: an uncounted warm-up (first allocations,
// caches, fonts and files the first iteration would otherwise pay for), then
// timed iterations for at least three seconds, so that even a benchmark
// whose iteration takes half a second is measured over several. Apply it to
// each benchmark: BENCHMARK(name)->Apply(steadyFigure).
#pragma once

#include <benchmark/benchmark.h>

inline void steadyFigure(benchmark::internal::Benchmark *benchmark)
{
    benchmark->MinWarmUpTime(1.0)->MinTime(3.0);
}
