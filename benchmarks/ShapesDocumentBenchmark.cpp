// A book of shapes: 500 A4 pages, each with 50 rectangles in shape
// representations that share the document's first fill and line styles
// (25,000 shapes), made through the model's own calls with undo registration
// on; then the model root archived and unarchived through the document
// archiver, alone and with one pipe (a chain of a text frame per page)
// through the document. A second creation figure has each rectangle make styles of its
// own, as a shape does when no style is given. The same at 2,000 pages with 100,000 rectangles must
// stay within 4.2 times the 500-page figures (linear in the page count). Figures to reach: creation
// under 0.25 s at 500 pages; archiving and unarchiving 1,000,000 objects per second or more each
// way; peak memory of the whole run under 200 MiB (measure with /usr/bin/time -v).
#include "BenchmarkMain.h"
#include "ColdCaches.h"
#include "SteadyFigure.h"

#include "ShapesDocument.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/PropertyList.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace shapesdocument;

// The number of objects an archive holds (its object table).
qsizetype archivedObjectCount(const QByteArray &data)
{
    const QVariant plist = platform::PropertyList::read(data);
    return plist.toMap().value(QStringLiteral("$objects")).toList().size();
}

void createShapesDocument(benchmark::State &state, Styles styles, ColdCaches *caches = nullptr)
{
    const quint64 pages = quint64(state.range(0));
    for (auto _ : state) {
        if (caches) {
            state.PauseTiming();
            caches->evict();
            state.ResumeTiming();
        }
        VRNDocumentPtr document = makeShapesDocument(pages, styles);
        if (!document)
            state.SkipWithError("the document could not be made");
        state.PauseTiming();
        document->undoManager()->removeAllActions();
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(pages) * RectanglesPerPage);
}

void BM_CreateShapesDocument(benchmark::State &state)
{
    createShapesDocument(state, Styles::Shared);
}
BENCHMARK(BM_CreateShapesDocument)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// The same from memory: the caches evicted before each iteration (see
// ColdCaches.h), as for the archive and unarchive figures below.
void BM_CreateShapesDocumentCold(benchmark::State &state)
{
    ColdCaches caches;
    createShapesDocument(state, Styles::Shared, &caches);
}
BENCHMARK(BM_CreateShapesDocumentCold)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(12)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void BM_CreateShapesWithTheirOwnStyles(benchmark::State &state)
{
    createShapesDocument(state, Styles::OwnEach);
}
BENCHMARK(BM_CreateShapesWithTheirOwnStyles)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// Closing: the document and its shapes let go, every shape leaving the
// styles it shares with all the others.
void BM_CloseShapesDocument(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        VRNDocumentPtr document = makeShapesDocument(quint64(state.range(0)));
        document->undoManager()->removeAllActions();
        state.ResumeTiming();
        document.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * RectanglesPerPage);
}
BENCHMARK(BM_CloseShapesDocument)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// Archiving and unarchiving a document's model; objects are those of the
// archive's object table.
void archiveDocument(benchmark::State &state, const VRNDocumentPtr &document,
                     ColdCaches *caches = nullptr)
{
    document->undoManager()->removeAllActions();
    QByteArray data;
    for (auto _ : state) {
        if (caches) {
            state.PauseTiming();
            data.clear();
            caches->evict();
            state.ResumeTiming();
        }
        data = VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * archivedObjectCount(data));
    state.counters["archive MiB"] = double(data.size()) / (1 << 20);
}

void unarchiveDocument(benchmark::State &state, const VRNDocumentPtr &document,
                       ColdCaches *caches = nullptr)
{
    document->undoManager()->removeAllActions();
    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
    for (auto _ : state) {
        if (caches) {
            state.PauseTiming();
            caches->evict();
            state.ResumeTiming();
        }
        platform::Error error;
        platform::ObjectPtr decoded =
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error);
        if (!decoded) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            break;
        }
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * archivedObjectCount(data));
}

void BM_ArchiveShapesDocument(benchmark::State &state)
{
    archiveDocument(state, makeShapesDocument(quint64(state.range(0))));
}
BENCHMARK(BM_ArchiveShapesDocument)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

void BM_UnarchiveShapesDocument(benchmark::State &state)
{
    unarchiveDocument(state, makeShapesDocument(quint64(state.range(0))));
}
BENCHMARK(BM_UnarchiveShapesDocument)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

void BM_ArchiveShapesDocumentCold(benchmark::State &state)
{
    ColdCaches caches;
    archiveDocument(state, makeShapesDocument(quint64(state.range(0))), &caches);
}
BENCHMARK(BM_ArchiveShapesDocumentCold)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(20)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void BM_UnarchiveShapesDocumentCold(benchmark::State &state)
{
    ColdCaches caches;
    unarchiveDocument(state, makeShapesDocument(quint64(state.range(0))), &caches);
}
BENCHMARK(BM_UnarchiveShapesDocumentCold)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(12)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The same with one pipe of a text frame per page through the document:
// 500 pages, 25,000 framed rectangles and a chain of 500 frames.
void BM_ArchiveShapesDocumentWithPipe(benchmark::State &state)
{
    archiveDocument(state, makeShapesDocumentWithPipe(quint64(state.range(0))));
}
BENCHMARK(BM_ArchiveShapesDocumentWithPipe)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

void BM_UnarchiveShapesDocumentWithPipe(benchmark::State &state)
{
    unarchiveDocument(state, makeShapesDocumentWithPipe(quint64(state.range(0))));
}
BENCHMARK(BM_UnarchiveShapesDocumentWithPipe)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// The whole run that the peak-memory figure is of, once: the document
// made, archived and unarchived while it is still open. Run it alone under /usr/bin/time -v
// (--benchmark_filter=BM_ShapesDocumentRoundTrip/500) and read the maximum
// resident set size.
void BM_ShapesDocumentRoundTrip(benchmark::State &state)
{
    for (auto _ : state) {
        VRNDocumentPtr document = makeShapesDocument(quint64(state.range(0)));
        document->undoManager()->removeAllActions();
        QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
        platform::Error error;
        platform::ObjectPtr decoded =
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error);
        if (!decoded)
            state.SkipWithError(qPrintable(error.localizedDescription()));
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ShapesDocumentRoundTrip)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same run as a user makes it: the document saved (archived) and
// closed, then opened (its model unarchived for a new document), so that
// the two models are never alive at once.
void BM_ShapesDocumentSaveCloseAndOpen(benchmark::State &state)
{
    for (auto _ : state) {
        VRNDocumentPtr document = makeShapesDocument(quint64(state.range(0)));
        document->undoManager()->removeAllActions();
        QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
        document.reset();
        const VRNDocumentPtr opened =
            domainScope().makeDocument(coretests::defaultDocumentSettings(1));
        platform::Error error;
        platform::ObjectPtr decoded =
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, opened, &error);
        if (!decoded)
            state.SkipWithError(qPrintable(error.localizedDescription()));
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ShapesDocumentSaveCloseAndOpen)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
