// Export of documents to one PDF file, one page per page, through the export
// of document views: the views collected from the imposed document view,
// every spread drawn and cut to its page, the file written beside its name
// and moved into place.
// - The shapes document (500 A4 pages of 50 rectangles each). Figure to
//   reach: at most 0.1 s.
// - The headline document (HeadlineDocument.h: 1.5 M characters justified
//   and hyphenated through 500 linked two-column frames), laid out, with its
//   fonts embedded as subsets. Figure to reach: at most 1.5 s and 300 MiB.
//   The steady figure is the export of the laid-out document; the counter
//   "firstExportWithLayoutMs" is one export that lays the text out first.
//   BM_LayOutAndExportHeadlineDocument measures the whole road: each
//   iteration lays out a fresh copy of the document and exports it (making
//   the copy and imposing it on its view are not timed).
//   The file is read back after the measurement: qpdf --check ("qpdfClean"),
//   pdffonts ("subsetFontsWithToUnicode" of "fonts"), pdftotext
//   ("textInOrder": the text comes back in reading order).
//   BM_ExportHeadlineDocumentThroughNewView: the document laid out in one
//   view (the document window's), each iteration exports through a new view
//   (making and imposing it not timed). Figure to reach: at most 0.15 s more
//   than drawing alone ("drawingMs": the export through the laid-out view).
//   BM_ExportHeadlineDocumentAfterEdit: each iteration types a word into the
//   first paragraph (or takes it out again) and exports through the
//   laid-out view. Figure to reach: at most 0.15 s more than "drawingMs".
//   Both count the machine's load average over one minute ("load1").
// With SORVINA_EXPORT_BENCHMARK_PDFS set to a folder, the last file each
// benchmark wrote is copied there under the benchmark's name, to compare
// the output of two builds.
// - The shapes document exported by a fresh process
//   (BM_ExportShapesDocumentInFreshProcess): this program started again with
//   "--export-shapes-once FILE", which makes the document, exports it to FILE
//   and quits; each iteration is the whole process, from its start to its
//   exit. Figure to reach: at most 0.25 s. The same command writes the file
//   to compare with the one of an earlier build. The headline document the
//   same way (BM_ExportHeadlineDocumentInFreshProcess,
//   "--export-headline-once FILE"): the hyphenation plug-in loaded, the
//   fonts found, the text laid out and exported by a process of its own.
//   Figure to reach: at most 1.0 s on one core, 0.4 s on four.
// The pages are drawn on as many threads as SORVINA_EXPORT_DRAWING_THREADS
// says (1: on the exporting thread, straight into the file; unset or 0: the
// exporter's default, which starts up to four drawing threads once pages
// prove costly to draw); the PDF writer compresses the page streams on the
// other cores. Run the program under taskset to compare one core with four.
#include "BenchmarkMain.h"
#include "HeadlineDocument.h"
#include "ShapesDocument.h"
#include "SteadyFigure.h"

#include "Views/Export/VRNOffscreenDocumentView.h"
#include "Views/Export/VRNViewExporter.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"

#include "Runtime/AllocatorSettings.h"
#include "Runtime/KeptUntilExit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Copies the file into SORVINA_EXPORT_BENCHMARK_PDFS, when set, as name.pdf.
void keepExportedFile(const QString &path, const QString &name)
{
    const QString folder = qEnvironmentVariable("SORVINA_EXPORT_BENCHMARK_PDFS");
    if (folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    QFile::remove(target);
    QFile::copy(path, target);
}

double loadAverageOverOneMinute()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A document imposed on a document view that is never shown, and its pages
// exported into one file of a temporary folder.
class PageExport
{
public:
    explicit PageExport(const VRNDocumentPtr &document) : m_document(document)
    {
        document->undoManager()->removeAllActions();
        m_host = VRNOffscreenDocumentView::createForDocument(*document);
        if (m_host && !m_host->impose())
            m_host.reset();
        m_path = QDir(m_folder.path()).filePath("export.pdf");
    }
    bool isReady() const { return m_host != nullptr; }
    const QString &path() const { return m_path; }

    // Exports the pages numbered 0 to count - 1; false (the benchmark told
    // why) when the file cannot be written.
    bool exportPages(benchmark::State &state, qint64 count)
    {
        VRNViewExporter exporter(m_document->documentViewModel());
        const auto views = VRNViewExporter::viewsToExport(*m_host->documentView(), 0, 0, count - 1);
        platform::Error error;
        if (exporter.writePDF(views, 0, m_path, nullptr, &error))
            return true;
        state.SkipWithError(qPrintable(error.localizedDescription()));
        return false;
    }

private:
    VRNDocumentPtr m_document;
    std::shared_ptr<VRNOffscreenDocumentView> m_host;
    QTemporaryDir m_folder;
    QString m_path;
};

void BM_ExportShapesDocumentToPDF(benchmark::State &state)
{
    const VRNDocumentPtr document = shapesdocument::makeShapesDocument(quint64(state.range(0)));
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    PageExport pages(document);
    if (!pages.isReady()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    for (auto _ : state)
        if (!pages.exportPages(state, state.range(0)))
            break;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["PDF MiB"] = double(QFileInfo(pages.path()).size()) / (1 << 20);
    keepExportedFile(pages.path(), QStringLiteral("shapes"));
}
BENCHMARK(BM_ExportShapesDocumentToPDF)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// Imposes the document on a view that is never shown and exports the first
// count pages to path; 0 when written. Prints how long making the document
// (madeMs, measured by the caller) and the export took, in ms:
// "make <ms> export <ms>". The process ends right after: the document and its
// views are left to the exit rather than taken apart.
int exportOnceAndLeave(const VRNDocumentPtr &document, qint64 madeMs, qint64 count,
                       const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    document->undoManager()->removeAllActions();
    const auto host = VRNOffscreenDocumentView::createForDocument(*document);
    if (!host || !host->impose())
        return 3;
    VRNViewExporter exporter(document->documentViewModel());
    const auto views = VRNViewExporter::viewsToExport(*host->documentView(), 0, 0, count - 1);
    platform::Error error;
    const bool written = exporter.writePDF(views, 0, path, nullptr, &error);
    platform::keepUntilExit(host);
    platform::keepUntilExit(document);
    if (written) {
        std::printf("make %lld export %lld\n", madeMs, clock.elapsed());
        return 0;
    }
    qWarning("%s", qPrintable(error.localizedDescription()));
    return 1;
}

// The shapes document of 500 pages exported once to path.
int exportShapesOnce(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const VRNDocumentPtr document = shapesdocument::makeShapesDocument(500);
    if (!document)
        return 2;
    return exportOnceAndLeave(document, clock.elapsed(), 500, path);
}

// The headline document exported once to path, its text laid out on the
// way: the hyphenation plug-in loaded and the fonts found by this process.
int exportHeadlineOnce(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    if (!textbenchmarks::loadHyphenator())
        return 2;
    const headlinedocument::ChainDocument chain = headlinedocument::makeChainDocument(1);
    if (!chain.document)
        return 2;
    platform::keepUntilExit(chain.pipe);
    platform::keepUntilExit(chain.storage);
    return exportOnceAndLeave(chain.document, clock.elapsed(), headlinedocument::FrameCount, path);
}

// Each iteration starts this program again with option and a file, from its
// start to its exit. Counters: the process without making the document
// (which the program does not do when it opens one) and the export alone.
void exportInFreshProcess(benchmark::State &state, const QString &option)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("export.pdf");
    double processMs = 0;
    double exportMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(), {option, path});
        if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit ||
            program.exitCode() != 0) {
            state.SkipWithError("the export process failed");
            return;
        }
        const double wholeMs = double(clock.elapsed());
        const QStringList figures =
            QString::fromUtf8(program.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (figures.size() != 4) {
            state.SkipWithError("the export process printed no figures");
            return;
        }
        processMs += wholeMs - figures[1].toDouble();
        exportMs += figures[3].toDouble();
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["processWithoutMakingMs"] = processMs / runs;
    state.counters["firstExportMs"] = exportMs / runs;
    state.counters["PDF MiB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["load1"] = loadAverageOverOneMinute();
}

void BM_ExportShapesDocumentInFreshProcess(benchmark::State &state)
{
    exportInFreshProcess(state, QStringLiteral("--export-shapes-once"));
}
BENCHMARK(BM_ExportShapesDocumentInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(steadyFigure);

// The headline document's first export, layout included, in a fresh
// process; making the document (and laying out nothing) is not counted.
void BM_ExportHeadlineDocumentInFreshProcess(benchmark::State &state)
{
    exportInFreshProcess(state, QStringLiteral("--export-headline-once"));
}
BENCHMARK(BM_ExportHeadlineDocumentInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(steadyFigure);

// What a program prints on its standard output; empty when it fails.
QString outputOf(const QString &program, const QStringList &arguments, int *status = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    if (status)
        *status = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Words of a text, without the hyphens that break words at line ends.
QString normalizedText(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("-\\s*\\n\\s*")), QString());
    return text.simplified();
}

void BM_ExportHeadlineDocumentToPDF(benchmark::State &state)
{
    if (!textbenchmarks::loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    const headlinedocument::ChainDocument chain = headlinedocument::makeChainDocument(1);
    PageExport pages(chain.document);
    if (!pages.isReady()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const qint64 count = headlinedocument::FrameCount;
    QElapsedTimer first;
    first.start();
    if (!pages.exportPages(state, count))
        return;
    state.counters["firstExportWithLayoutMs"] = double(first.elapsed());
    for (auto _ : state)
        if (!pages.exportPages(state, count))
            return;
    const QString path = pages.path();
    keepExportedFile(path, QStringLiteral("headline"));
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["PDF MiB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["peakMiB"] = textbenchmarks::peakMiB();

    int status = -1;
    outputOf(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status);
    state.counters["qpdfClean"] = status == 0;
    // pdffonts: name, type, encoding, emb, sub, uni, object, generation.
    const QStringList fonts =
        outputOf(QStringLiteral("pdffonts"), {path}).split('\n', Qt::SkipEmptyParts).mid(2);
    int subsets = 0;
    for (const QString &line : fonts) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        subsets += fields.size() >= 6 && fields.first().contains('+') &&
                   fields[fields.size() - 4] == QLatin1String("yes") &&
                   fields[fields.size() - 3] == QLatin1String("yes");
    }
    state.counters["fonts"] = double(fonts.size());
    state.counters["subsetFontsWithToUnicode"] = subsets;
    const QString extracted =
        normalizedText(outputOf(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    const QString source = normalizedText(headlinedocument::chainText());
    state.counters["textInOrder"] = !extracted.isEmpty() && extracted == source;
    state.counters["charactersExtracted"] = double(extracted.size());
}
BENCHMARK(BM_ExportHeadlineDocumentToPDF)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_LayOutAndExportHeadlineDocument(benchmark::State &state)
{
    if (!textbenchmarks::loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    const qint64 count = headlinedocument::FrameCount;
    qint64 size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<headlinedocument::ChainDocument>(
            headlinedocument::makeChainDocument(1));
        auto pages = std::make_unique<PageExport>(chain->document);
        if (!pages->isReady()) {
            state.SkipWithError("nothing was imposed");
            return;
        }
        state.ResumeTiming();
        if (!pages->exportPages(state, count))
            return;
        state.PauseTiming();
        size = QFileInfo(pages->path()).size();
        pages.reset();
        chain.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["PDF MiB"] = double(size) / (1 << 20);
    state.counters["peakMiB"] = textbenchmarks::peakMiB();
}
BENCHMARK(BM_LayOutAndExportHeadlineDocument)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// The shortest of a few exports through a laid-out view: drawing alone, in
// milliseconds; negative when an export failed.
double drawingMilliseconds(benchmark::State &state, PageExport &pages, qint64 count)
{
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!pages.exportPages(state, count))
            return -1;
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    return best;
}

void BM_ExportHeadlineDocumentThroughNewView(benchmark::State &state)
{
    if (!textbenchmarks::loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    const headlinedocument::ChainDocument chain = headlinedocument::makeChainDocument(1);
    PageExport window(chain.document);
    if (!window.isReady()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const qint64 count = headlinedocument::FrameCount;
    const double drawing = drawingMilliseconds(state, window, count);
    if (drawing < 0)
        return;
    qint64 size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pages = std::make_unique<PageExport>(chain.document);
        if (!pages->isReady()) {
            state.SkipWithError("nothing was imposed");
            return;
        }
        state.ResumeTiming();
        if (!pages->exportPages(state, count))
            return;
        state.PauseTiming();
        size = QFileInfo(pages->path()).size();
        keepExportedFile(pages->path(), QStringLiteral("headline-new-view"));
        pages.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["drawingMs"] = drawing;
    state.counters["PDF MiB"] = double(size) / (1 << 20);
    state.counters["peakMiB"] = textbenchmarks::peakMiB();
    state.counters["load1"] = loadAverageOverOneMinute();
}
BENCHMARK(BM_ExportHeadlineDocumentThroughNewView)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

void BM_ExportHeadlineDocumentAfterEdit(benchmark::State &state)
{
    if (!textbenchmarks::loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    const headlinedocument::ChainDocument chain = headlinedocument::makeChainDocument(1);
    PageExport window(chain.document);
    if (!window.isReady()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const qint64 count = headlinedocument::FrameCount;
    const double drawing = drawingMilliseconds(state, window, count);
    if (drawing < 0)
        return;
    // After the first word of the first paragraph.
    const QString word = QStringLiteral("edited ");
    const qint64 at = headlinedocument::chainText().indexOf(QLatin1Char(' ')) + 1;
    bool inserted = false;
    for (auto _ : state) {
        if (inserted)
            chain.storage->replaceCharactersInRange(platform::Range(at, word.size()), QString());
        else
            chain.storage->replaceCharactersInRange(platform::Range(at, 0), word);
        inserted = !inserted;
        if (!window.exportPages(state, count))
            return;
        state.PauseTiming();
        chain.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
    if (inserted) {
        keepExportedFile(window.path(), QStringLiteral("headline-edited"));
        chain.storage->replaceCharactersInRange(platform::Range(at, word.size()), QString());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["drawingMs"] = drawing;
    state.counters["peakMiB"] = textbenchmarks::peakMiB();
    state.counters["load1"] = loadAverageOverOneMinute();
}
BENCHMARK(BM_ExportHeadlineDocumentAfterEdit)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    // As the program sets its allocator up.
    platform::setUpAllocator();
    if (qEnvironmentVariableIsSet("SORVINA_EXPORT_DRAWING_THREADS"))
        VRNViewExporter::setPDFDrawingThreads(
            qEnvironmentVariableIntValue("SORVINA_EXPORT_DRAWING_THREADS"));
    const bool shapes = argc == 3 && qstrcmp(argv[1], "--export-shapes-once") == 0;
    if (shapes || (argc == 3 && qstrcmp(argv[1], "--export-headline-once") == 0)) {
#ifdef SORVINA_TREE_DIR
        if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
            qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
#endif
        QApplication application(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[2]);
        return shapes ? exportShapesOnce(path) : exportHeadlineOnce(path);
    }
    return runBenchmarks(argc, argv);
}
