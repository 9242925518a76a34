// Export of the shapes document (500 A4 pages of 50 rectangles each) to one
// PDF file, one page per page, through the export of document views: the
// views collected from the imposed document view, every spread drawn and
// cut to its page, the file written beside its name and moved into place.
// Figure to reach: at most 0.1 s. The PDF context writes from one thread,
// so the figure is the same on one core and on four.
#include "BenchmarkMain.h"
#include "ShapesDocument.h"
#include "SteadyFigure.h"

#include "Views/Export/VRNOffscreenDocumentView.h"
#include "Views/Export/VRNViewExporter.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ExportShapesDocumentToPDF(benchmark::State &state)
{
    const VRNDocumentPtr document = shapesdocument::makeShapesDocument(quint64(state.range(0)));
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    document->undoManager()->removeAllActions();
    const auto host = VRNOffscreenDocumentView::createForDocument(*document);
    if (!host || !host->impose()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("shapes.pdf");
    VRNViewExporter exporter(document->documentViewModel());
    for (auto _ : state) {
        const auto views =
            VRNViewExporter::viewsToExport(*host->documentView(), 0, 0, state.range(0) - 1);
        platform::Error error;
        if (!exporter.writePDF(views, 0, path, nullptr, &error)) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["PDF MiB"] = double(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_ExportShapesDocumentToPDF)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
