// Boolean operations on two closed outlines of 1,000 cubic segments each: the
// exact area engine and the polygon clipper.

#include "SteadyFigure.h"

#include "AppKit/Area/VRNBezierArea.h"
#include "AppKitExtensions/BezierPathClipper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// A closed wavy ring r(a) = radius + amplitude sin(waves a) about centre, drawn
// as `segments` cubic curves (Hermite segments with the exact tangents).
platform::BezierPath wavyRing(platform::Point centre, double radius, double amplitude, int waves,
                              int segments, double phase)
{
    const double step = 2 * std::numbers::pi / segments;
    auto point = [&](double a) {
        const double r = radius + amplitude * std::sin(waves * a + phase);
        return platform::Point(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    };
    // The derivative of point with respect to a, by the product rule on r(a) cos(a) and r(a)
    // sin(a). It must keep its full length, since the control points below scale it by the step.
    auto tangent = [&](double a) {
        const double r = radius + amplitude * std::sin(waves * a + phase);
        const double dr = amplitude * waves * std::cos(waves * a + phase);
        return platform::Point(dr * std::cos(a) - r * std::sin(a),
                               dr * std::sin(a) + r * std::cos(a));
    };
    platform::BezierPath path;
    path.moveTo(point(0));
    for (int i = 0; i < segments; ++i) {
        const double a0 = i * step;
        const double a1 = (i + 1) * step;
        // A cubic's control points lie a third of the parameter step along the end derivatives.
        // For first() at a = 0 the point is (400, 0) and the tangent (690, 400); with step / 3
        // about 0.0021 the first control point is about (401.45, 0.84). Neighbouring segments
        // share point and tangent, so the joints stay smooth.
        path.curveTo(point(a1), point(a0) + tangent(a0) * (step / 3),
                     point(a1) - tangent(a1) * (step / 3));
    }
    // With a whole number of waves the last curve ends at a = 2 pi, back on the start point but
    // for rounding.
    path.closePath();
    return path;
}

// Two rings that cross each other about 80 times.
const platform::BezierPath &first()
{
    // Built on the first call and then shared by the benchmarks; the radius runs between 370 and
    // 430.
    static const platform::BezierPath path = wavyRing({0, 0}, 400, 30, 23, 1000, 0);
    return path;
}

const platform::BezierPath &second()
{
    // The shifted centre and the different wave count and phase keep this ring from coinciding
    // with the first.
    static const platform::BezierPath path = wavyRing({60, 20}, 400, 30, 17, 1000, 1);
    return path;
}

void exactUnion(benchmark::State &state)
{
    for (auto _ : state) {
        // Both conversions from path to area, and the one back to a path, count in the time here.
        VRNBezierArea area(first());
        area.add(VRNBezierArea(second()));
        benchmark::DoNotOptimize(area.bezierPath());
    }
}
BENCHMARK(exactUnion)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void exactIntersection(benchmark::State &state)
{
    for (auto _ : state) {
        VRNBezierArea area(first());
        area.intersect(VRNBezierArea(second()));
        benchmark::DoNotOptimize(area.bezierPath());
    }
}
BENCHMARK(exactIntersection)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// The operation alone, on areas built beforehand.
void exactUnionOfAreas(benchmark::State &state)
{
    const VRNBezierArea a(first());
    const VRNBezierArea b(second());
    for (auto _ : state) {
        // A fresh copy for each iteration, because add changes the area in place; the copy is
        // timed too.
        VRNBezierArea area(a);
        area.add(b);
        benchmark::DoNotOptimize(area.curves().size());
        // Each iteration overwrites the counter with the same operation's result, so it reports
        // one result's size and not a sum.
        state.counters["pieces"] = static_cast<double>(area.curves().size());
    }
}
BENCHMARK(exactUnionOfAreas)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void exactIntersectionOfAreas(benchmark::State &state)
{
    const VRNBezierArea a(first());
    const VRNBezierArea b(second());
    for (auto _ : state) {
        VRNBezierArea area(a);
        area.intersect(b);
        benchmark::DoNotOptimize(area.curves().size());
        state.counters["pieces"] = static_cast<double>(area.curves().size());
    }
}
BENCHMARK(exactIntersectionOfAreas)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void clipperUnion(benchmark::State &state)
{
    // Path in, path out, so this compares with exactUnion and not with exactUnionOfAreas.
    for (auto _ : state)
        benchmark::DoNotOptimize(VRNAppKit::bezierPathByUnionWithPath(first(), second()));
}
BENCHMARK(clipperUnion)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void clipperIntersection(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VRNAppKit::bezierPathByIntersectingPath(first(), second()));
}
BENCHMARK(clipperIntersection)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

// Stands outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
