// Vector paths where a document of many frames waits on them: making 25,000
// rectangle outlines with a point transform, archiving and unarchiving them
// (each path is three archive entries: the path object, its transform and
// the platform path), editing their elements, and joining two overlapping
// areas, 50 paths to a page. The model's own figures to reach are 1,000,000 objects per second
// each way for archiving; the counters give paths per second.
#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int pathCount = 25000;

// 500 pages of 50 paths, as a document holds them.
KPLObjectPtr makePaths()
{
    auto root = platform::create<KPLData>();
    KPLObjectPtr page;
    for (int i = 0; i < pathCount; ++i) {
        if (i % 50 == 0) {
            page = platform::create<KPLData>();
            root->addObject(page);
        }
        auto path = KPLVectorPath::vectorPathWithRect({0, 0, 100, 50});
        path->setBounds({0, 0, double(120 + i % 7), 60});
        page->addObject(path);
    }
    return root;
}

void BM_MakeRectanglePaths(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makePaths());
    state.SetItemsProcessed(state.iterations() * pathCount);
}
BENCHMARK(BM_MakeRectanglePaths)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_ArchivePaths(benchmark::State &state)
{
    const KPLObjectPtr root = makePaths();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::KeyedArchiver::archivedData(root));
    state.SetItemsProcessed(state.iterations() * pathCount);
}
BENCHMARK(BM_ArchivePaths)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_UnarchivePaths(benchmark::State &state)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(makePaths());
    const QList<const platform::Class *> allowed = {&KPLData::staticClass(),
                                                    &VRNAffineTransform::staticClass()};
    for (auto _ : state) {
        platform::Error error;
        const platform::ObjectPtr root =
            platform::KeyedUnarchiver::unarchivedObject(data, allowed, &error);
        if (!root)
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * pathCount);
}
BENCHMARK(BM_UnarchivePaths)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// Insert and remove one element of a 200-element outline in shown
// coordinates (each rebuilds the path).
void BM_InsertAndRemoveElement(benchmark::State &state)
{
    auto path = KPLVectorPath::vectorPath();
    path->moveToPoint({0, 0});
    for (int i = 1; i < 200; ++i)
        path->lineToPoint({double(i), double(i % 13)});
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 5, 5}));
    for (auto _ : state) {
        path->insertPathElementDesc({1, {{50, 50}, {}, {}}}, 100);
        path->removePathElementAtIndex(100);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_InsertAndRemoveElement)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

void BM_UnionOfTwoOvals(benchmark::State &state)
{
    for (auto _ : state) {
        auto path = KPLVectorPath::vectorPath();
        path->appendPathWithOvalInRect({0, 0, 100, 80});
        auto other = KPLVectorPath::vectorPath();
        other->appendPathWithOvalInRect({40, 30, 100, 80});
        path->areaOperation(KPLAreaOperationAdd, *other, {});
        benchmark::DoNotOptimize(path->elementCount());
    }
}
BENCHMARK(BM_UnionOfTwoOvals)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
