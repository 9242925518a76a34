// Saving and opening a document package of 500 A4 pages made from the
// user's defaults of the built-in domain: the package written by the
// program's own document (archive, metadata, package entries) and read back
// into a new document. The headline lines do the same with the headline
// document (HeadlineDocument.h: 1.5 M characters in 500 linked two-column
// frames): saving it (the archive and the pictures of the first sheet)
// under 0.5 s, and opening it until its first sheet is drawn under 1.5 s,
// at most 300 MiB peak ("peakMiB").

#include "BenchmarkMain.h"
#include "HeadlineDocument.h"
#include "SteadyFigure.h"

#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"
#include "Views/VRNDocThumbnailView/VRNDocThumbnailView.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

constexpr quint64 PageCount = 500;

std::shared_ptr<SorvinaDocumentController> controller()
{
    static const auto shared = [] {
        SorvinaApplication::initialize();
        platform::Application::sharedApplication();
        return SorvinaDocumentController::makeShared();
    }();
    return shared;
}

std::shared_ptr<MyDocument> makeDocument()
{
    const auto documents = controller();
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, PageCount);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    return std::dynamic_pointer_cast<MyDocument>(
        documents->makeUntitledDocumentOfType(SorvinaDocumentType, nullptr));
}

QString packagePath()
{
    static QTemporaryDir folder;
    return QDir(folder.path()).filePath(QStringLiteral("Book.sorvina"));
}

// Saves the document into the package at the path on every turn; false
// (the benchmark skipped with the error) when a save fails.
bool saveEachTurn(benchmark::State &state, const std::shared_ptr<MyDocument> &document,
                  const QString &path)
{
    if (!document) {
        state.SkipWithError("no document");
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    for (auto _ : state) {
        platform::Error error;
        if (!document->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::SaveAs,
                                 &error)) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return false;
        }
    }
    return true;
}

// The package the open benchmarks read, saved once; false (the benchmark
// skipped) when it cannot be saved.
bool savedOnce(benchmark::State &state, const std::shared_ptr<MyDocument> &document,
               const QUrl &url)
{
    if (document &&
        document->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::SaveAs, nullptr))
        return true;
    state.SkipWithError("no package");
    return false;
}

// The package opened as the program opens it; null (the benchmark skipped
// with the error) when it cannot be read.
std::shared_ptr<VRNDocument> openedOrSkipped(benchmark::State &state, const QUrl &url)
{
    platform::Error error;
    const auto opened = std::dynamic_pointer_cast<VRNDocument>(
        controller()->makeDocumentWithContentsOfURL(url, SorvinaDocumentType, &error));
    if (!opened)
        state.SkipWithError(error.localizedDescription().toStdString().c_str());
    return opened;
}

void BM_SaveDocumentPackage(benchmark::State &state)
{
    const auto document = makeDocument();
    saveEachTurn(state, document, packagePath());
}
BENCHMARK(BM_SaveDocumentPackage)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_OpenDocumentPackage(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(packagePath());
    if (!savedOnce(state, makeDocument(), url))
        return;
    for (auto _ : state) {
        const auto document = openedOrSkipped(state, url);
        if (!document)
            return;
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(BM_OpenDocumentPackage)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// The headline document made as the program makes a document, its text
// chain added; saved once into its own package.
std::shared_ptr<MyDocument> makeHeadlineDocument()
{
    const auto document = makeDocument();
    if (!document)
        return nullptr;
    headlinedocument::ChainDocument chain;
    chain.document = document;
    headlinedocument::addChainToDocument(chain, 1);
    return document;
}

QString headlinePackagePath()
{
    static QTemporaryDir folder;
    return QDir(folder.path()).filePath(QStringLiteral("Headline.sorvina"));
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_SaveHeadlineDocumentPackage(benchmark::State &state)
{
    const auto document = makeHeadlineDocument();
    if (!saveEachTurn(state, document, headlinePackagePath()))
        return;
    state.counters["peakMiB"] = peakMiB();
    // The archive holds the whole text.
    state.counters["archiveMiB"] =
        double(QFileInfo(headlinePackagePath() + QStringLiteral("/Contents/Resources/content.qdk"))
                   .size()) /
        (1024.0 * 1024.0);
}
BENCHMARK(BM_SaveHeadlineDocumentPackage)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_OpenHeadlineDocumentAndDrawFirstSheet(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(headlinePackagePath());
    if (!savedOnce(state, makeHeadlineDocument(), url))
        return;
    for (auto _ : state) {
        const auto opened = openedOrSkipped(state, url);
        if (!opened)
            return;
        // The first sheet drawn at screen resolution, its text laid out.
        const auto view = VRNOffscreenDocumentView::createForDocument<VRNDocThumbnailView>(*opened);
        if (!view || !view->impose()) {
            state.SkipWithError("nothing imposed");
            return;
        }
        const QByteArray picture =
            view->thumbnailImageDataWithFormat(QStringLiteral("PNG"), 72.0, false);
        if (picture.isEmpty()) {
            state.SkipWithError("no picture");
            return;
        }
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["peakMiB"] = peakMiB();
}
BENCHMARK(BM_OpenHeadlineDocumentAndDrawFirstSheet)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
