// Re-pairing a double-sided page sequence after a page is inserted at the
// front: every spread after it gives its first page to the one before.
// Compare the 2,000-page figure with the 500-page one: it must stay within
// 4.2 times (linear, not quadratic, in the page count).

#include "BenchmarkMain.h"
#include "ColdCaches.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

KPLDocPtr benchmarkModel()
{
    static coretests::TestDomainScope scope;
    static const KPLDocPtr model = KPLDoc::createForDocumentDomain(
        scope.domain()->docDomainIdentifier(), 1, KPLPageFormat::pageFormatWithStandardFormat(4),
        {{KPLDoublePageAttributeName, true}, {KPLRightFirstPageAttributeName, true}}, nullptr);
    return model;
}

// The measured step, apart so that a profiler can count it alone.
[[gnu::noinline]] void insertPageAtFront(KPLPageLayoutManager &manager,
                                         const std::shared_ptr<KPLPageFormat> &format)
{
    manager.beginPageTransaction();
    const auto spreads = manager.createNewPages(1, format, nullptr, {}, 0, {36, 36, 36, 36}, 2, 12);
    manager.insertPageContainerRepresentationsAtPageIndex(spreads, 0);
    manager.reformatPageContainers();
    manager.endPageTransaction();
}

void insertPagesAtFront(benchmark::State &state, ColdCaches *caches)
{
    const KPLDocPtr model = benchmarkModel();
    const auto format = KPLPageFormat::pageFormatWithStandardFormat(4);
    const auto manager = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
        quint64(state.range(0)), format, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage,
        nullptr, model, {36, 36, 36, 36}, 2, 12);
    for (auto _ : state) {
        insertPageAtFront(*manager, format);

        state.PauseTiming();
        manager->cutPageRepresentations({manager->pageRepresentations().first()}, true);
        manager->reformatPageContainers();
        if (caches)
            caches->evict();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(manager->countOfPageRepresentations());
}

void BM_InsertPageAtFront(benchmark::State &state)
{
    insertPagesAtFront(state, nullptr);
}
BENCHMARK(BM_InsertPageAtFront)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same from memory: the page taken out again in the untimed part walks
// every page, so the next insertion finds as much of the document in the
// caches as they hold, a larger share of a smaller document. Evicting them
// first (ColdCaches.h) measures each insertion as a user makes it, after
// other work.
void BM_InsertPageAtFrontCold(benchmark::State &state)
{
    ColdCaches caches;
    caches.evict();
    insertPagesAtFront(state, &caches);
}
BENCHMARK(BM_InsertPageAtFrontCold)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(150)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
