// Saving and opening a document package of 500 A4 pages made from the
// user's defaults of the built-in domain: the package written by the
// program's own document (archive, metadata, package entries) and read back
// into a new document. The headline lines do the same with the headline
// document (HeadlineDocument.h: 1.5 M characters in 500 linked two-column
// frames): saving it (the archive and the pictures of the first sheet)
// under 0.5 s, and opening it until its first sheet is drawn under 1.5 s,
// at most 300 MiB peak ("peakMiB"). Saves in place after a small change
// write only what changed: a document of 58 MB of pictures writes under
// 1 MB ("writtenMiB"), and a package of 100,000 small files saves in under
// 2 s.

#include "BenchmarkMain.h"
#include "HeadlineDocument.h"
#include "SteadyFigure.h"

#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"
#include "Views/VRNDocThumbnailView/VRNDocThumbnailView.h"

#include "Foundation/ReplacedPackageRemovals.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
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

// The bytes the process has written through write calls so far.
double writtenMiB()
{
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return double(line.mid(6).trimmed().toLongLong()) / (1024.0 * 1024.0);
    return 0;
}

// A picture of noise (which no compression makes smaller) of about 2.9 MB.
QByteArray noisePicture(int seed)
{
    QImage image(1000, 1000, QImage::Format_RGB888);
    quint32 value = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            value = value * 1664525u + 1013904223u;
            line[x] = uchar(value >> 24);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return png;
}

// A one-page document showing the pictures, one frame each.
std::shared_ptr<MyDocument> makePictureDocument(const QTemporaryDir &folder, int pictures)
{
    const auto documents = controller();
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, 1);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    const auto document = std::dynamic_pointer_cast<MyDocument>(
        documents->makeUntitledDocumentOfType(SorvinaDocumentType, nullptr));
    if (!document)
        return nullptr;
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto layer = pages->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    for (int i = 0; i < pictures; ++i) {
        const QString path = folder.filePath(QStringLiteral("picture-%1.png").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(noisePicture(i)) < 0)
            return nullptr;
        file.close();
        auto content = KPLContent::contentOfContentType(
            document->model()->contentTypeForKey(KPLImageContentType));
        bool placed = false;
        content->contentTypeHandler()->contentReadDataAtURL(
            content.get(), QUrl::fromLocalFile(path), {},
            [&](bool success, const platform::Error &) { placed = success; });
        if (!placed)
            return nullptr;
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({20.0 + 20 * i, 20.0 + 20 * i, 100, 100}, nullptr, nullptr);
        layer->addSubRepresentation(frame);
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    }
    return document;
}

// Saving a document of 20 pictures (58 MB) in place after a one-word change:
// the pictures are carried over as they lie, and only the archive, the
// metadata and the Quick Look pictures are written ("writtenMiB" per save,
// under 1).
void BM_SaveAfterOneWordWithPictures(benchmark::State &state)
{
    QTemporaryDir folder;
    const auto document = makePictureDocument(folder, 20);
    const QString path = folder.filePath(QStringLiteral("Pictures.sorvina"));
    const QUrl url = QUrl::fromLocalFile(path);
    if (!savedOnce(state, document, url))
        return;
    const auto opened = std::dynamic_pointer_cast<MyDocument>(openedOrSkipped(state, url));
    if (!opened)
        return;
    double written = 0;
    qint64 turn = 0;
    for (auto _ : state) {
        opened->model()->layerManager()->layerAtIndex(0)->setName(
            QStringLiteral("Layer %1").arg(++turn));
        const double before = writtenMiB();
        platform::Error error;
        if (!opened->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::Save,
                               &error)) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
        written += writtenMiB() - before;
    }
    qint64 packageBytes = 0;
    QDirIterator files(path, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        packageBytes += QFileInfo(files.next()).size();
    state.counters["packageMiB"] = double(packageBytes) / (1024.0 * 1024.0);
    state.counters["writtenMiB"] = turn ? written / double(turn) : 0;
}
BENCHMARK(BM_SaveAfterOneWordWithPictures)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// Saving in place a document whose package holds 100,000 small files it
// carries over (100 folders of 1,000): under 2 s a save. Each save removes
// the package it replaced after it returns, while the next one is written.
void BM_SavePackageOfHundredThousandFiles(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Many.sorvina"));
    const QUrl url = QUrl::fromLocalFile(path);
    if (!savedOnce(state, makeDocument(), url))
        return;
    const QByteArray small(100, 'f');
    for (int i = 0; i < 100; ++i) {
        const QString sub = path + QStringLiteral("/Contents/Resources/Extra/%1").arg(i);
        QDir().mkpath(sub);
        for (int j = 0; j < 1000; ++j) {
            QFile file(sub + QStringLiteral("/%1.txt").arg(j));
            if (!file.open(QIODevice::WriteOnly) || file.write(small) != small.size()) {
                state.SkipWithError("the files could not be made");
                return;
            }
        }
    }
    const auto opened = std::dynamic_pointer_cast<MyDocument>(openedOrSkipped(state, url));
    if (!opened)
        return;
    for (auto _ : state) {
        platform::Error error;
        if (!opened->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::Save,
                               &error)) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
    }
    // The last save's old package goes before the folder does.
    platform::waitUntilReplacedPackagesAreRemoved();
}
BENCHMARK(BM_SavePackageOfHundredThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
