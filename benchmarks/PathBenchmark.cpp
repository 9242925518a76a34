// Arc length of a long path of cubic segments and hit-testing against it.

#include "SteadyFigure.h"

#include "AppKitExtensions/BezierPathHitTesting.h"
#include "AppKitExtensions/BezierPathMeasurement.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A wavy path of `segments` cubic curves, each about 20 points long.
platform::BezierPath wavyPath(int segments)
{
    platform::BezierPath path;
    path.moveTo({0, 0});
    for (int i = 0; i < segments; ++i) {
        const double x = i * 20.0;
        const double y = (i % 2 ? -1 : 1) * 15.0;
        path.curveTo({x + 20, 0}, {x + 5, y}, {x + 15, y});
    }
    return path;
}

void lengthOfTenThousandCubics(benchmark::State &state)
{
    const platform::BezierPath path = wavyPath(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(VRNAppKit::length(path));
}
BENCHMARK(lengthOfTenThousandCubics)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void elementHitOnTenThousandCubics(benchmark::State &state)
{
    const platform::BezierPath path = wavyPath(10000);
    // Near the middle of the path, on a curve.
    const platform::Point p{100010, 5};
    for (auto _ : state) {
        double t = 0;
        benchmark::DoNotOptimize(VRNAppKit::elementHitByPoint(path, p, 4, &t));
    }
}
BENCHMARK(elementHitOnTenThousandCubics)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void partcodeHitOnTenThousandCubics(benchmark::State &state)
{
    const platform::BezierPath path = wavyPath(10000);
    const platform::Point p{199990, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(VRNAppKit::partcodeHitByPoint(path, p, 4));
}
BENCHMARK(partcodeHitOnTenThousandCubics)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

BENCHMARK_MAIN();
