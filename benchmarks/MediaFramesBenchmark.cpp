// Placed pictures: a document with 100 placed 24-megapixel JPEG pictures
// opened from its package and its first page drawn on the screen (previews,
// never full decodes), with the process's peak memory. Figures to reach:
// under 0.5 s and under 300 MiB. Exporting that page to PDF passes each
// JPEG's bytes through unchanged: its rate is reported beside the rate of
// copying the same bytes into one file, with the peak memory of opening and
// exporting.
#include "BenchmarkMain.h"

#include "DocumentTestSupport.h"
#include "HandMadePNG.h"
#include "MediaFixtures.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"
#include "MediaSystem/VRNMediaPreviewCache/VRNMediaPreviewCache.h"

#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

// Builds documents with placed pictures, then times opening, drawing, saving and exporting them.
// The open and export benchmarks share one package, which whichever runs first causes to be made;
// the large-picture benchmark makes its own file and document. Drawing takes the same path
// throughout: a context is made current, the first page's layer gives its frames, and each frame
// makes a view tree that is displayed into that context. Times come partly from the library's own
// clock and partly from timers reported as counters, next to the peak memory.
const QString PackageType = QStringLiteral("org.vrn.sorvina.document");
constexpr int PictureCount = 100;

// Goes from the model to its first page and from there to the first of the document layers.
// Neither list is checked for being empty, so the model must already have a page and a document
// layer, as it has to after a successful init.
KPLPageContainerLayerRepresentationPtr firstPageLayer(const KPLDoc &model)
{
    const auto pages = std::static_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    return pages->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationsOfDocumentLayers()
        .first();
}

// The package of a document whose first page holds the pictures, made once.
const QString &packageWithPictures()
{
    // Both statics last until the process ends: the folder keeps the JPEG files and the package on
    // disk for every later caller, and the lambda below runs just once.
    static QTemporaryDir folder;
    static const QString package = [] {
        QImage picture(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&picture);
        // 40 bands of 100 rows fill the 4000 rows. The hue goes up by 9 a band, from 0 to 351, and
        // so stays inside the 0 to 359 that fromHsv() takes.
        for (int band = 0; band < 40; ++band)
            painter.fillRect(0, band * 100, 6000, 100, QColor::fromHsv(band * 9, 160, 220));
        // Painting is finished before the image is encoded below.
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 85);
        coretests::TestDomainScope scope;
        auto document = platform::create<mediatests::PackageDocument>();
        platform::Error error;
        document->initWithType(PackageType, coretests::TestDocumentDomain::Identifier,
                               coretests::defaultDocumentSettings(), &error);
        const auto layer = firstPageLayer(*document->model());
        const auto type = document->model()->contentTypeForKey(KPLImageContentType);
        // The picture is encoded once, but its bytes go into 100 separate files, each with a
        // content and a frame of its own.
        for (int i = 0; i < PictureCount; ++i) {
            const QString path = folder.filePath(QStringLiteral("photo-%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(jpeg);
            file.close();
            auto content = KPLContent::contentOfContentType(type);
            content->contentTypeHandler()->contentReadDataAtURL(content.get(),
                                                                QUrl::fromLocalFile(path), {}, {});
            auto frame = platform::create<KPLShapeRepresentation>();
            // The bounds are centred on the origin and then moved into a grid of ten columns.
            // Picture 0 goes to (30, 30), picture 37 to (415, 150) and picture 99 to (525, 390).
            // Steps of 55 and 40 leave gaps of 5 and 6 between frames of 50 by 34.
            frame->initWithBounds({-25, -17, 50, 34}, nullptr, nullptr);
            frame->translateTo({30 + 55.0 * (i % 10), 30 + 40.0 * (i / 10)},
                               KPLTransformMode::Carry);
            layer->addSubRepresentation(frame);
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        }
        const QString path = folder.filePath(QStringLiteral("Pictures.sorvina"));
        document->saveToURL(QUrl::fromLocalFile(path), PackageType,
                            platform::SaveOperationType::SaveAs, &error);
        document->close();
        return path;
    }();
    return package;
}

void BM_OpenAndDrawFirstPage(benchmark::State &state)
{
    // Fetched before the loop, so that making the pictures never counts as opening time.
    const QString package = packageWithPictures();
    coretests::TestDomainScope scope;
    QImage screen(600, 450, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto document = platform::create<mediatests::PackageDocument>();
        platform::Error error;
        if (!document->initWithContentsOfURL(QUrl::fromLocalFile(package), PackageType, &error)) {
            // SkipWithError() marks the run as failed but does not leave the function, so the
            // return has to follow it.
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
        screen.fill(Qt::white);
        platform::CairoContext context(screen, 1.0, true, true);
        // displayWithFlags() is handed no context, so this scope has to stand while the views
        // draw.
        platform::GraphicsContextScope current(context);
        for (const auto &frame : firstPageLayer(*document->model())->subRepresentations())
            if (const auto view = frame->createViewTreeForDocumentView(nullptr))
                view->displayWithFlags(0);
        // Closing is no part of opening and drawing, so the clock stands still for it.
        state.PauseTiming();
        document->close();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, as the highest value of the process and not of this loop
    // alone.
    state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_OpenAndDrawFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A picture of 16,000 × 16,000 pixels (a 256-megapixel PNG of a few
// megabytes) placed ("place_s": its header and a thumbnail read by rows),
// its first screen preview drawn ("preview_s": decoded by rows at 1,024
// pixels, off the main thread), and the document saved with a 144 dpi
// picture of its page ("save_s": the file copied into the package, the
// page's picture drawn from a decode of what shows). Targets: place and
// save under 20 s and 1.5 GB ("peak MiB"); the whole picture is never
// decoded.
void BM_PlaceDrawAndSaveALargePicture(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("Large.png"));
    {
        // A checkerboard of 500-pixel squares: odd squares are 200, even ones vary from 40 to 46
        // with x + y. Pixel (500, 0) gives 200, (3, 2) gives 45 and (500, 500) gives 46. The
        // enclosing block lets go of the encoded bytes before the timed loop starts.
        const QByteArray png = testsupport::handMadePNG(16000, 16000, [](quint32 x, quint32 y) {
            return quint8(((x / 500 + y / 500) % 2) ? 200 : 40 + (x + y) % 7);
        });
        QFile file(picture);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
            state.SkipWithError("no picture");
            return;
        }
    }
    coretests::TestDomainScope scope;
    double placeSeconds = 0, previewSeconds = 0, saveSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        // The placing time starts here, so it also takes in making the document.
        timer.start();
        auto document = platform::create<mediatests::PackageDocument>();
        platform::Error error;
        document->initWithType(PackageType, coretests::TestDocumentDomain::Identifier,
                               coretests::defaultDocumentSettings(), &error);
        const auto layer = firstPageLayer(*document->model());
        auto content = KPLContent::contentOfContentType(
            document->model()->contentTypeForKey(KPLImageContentType));
        bool placed = false;
        // The result is checked straight after this call without running the event loop, so the
        // callback has to have run by then; a later answer would count as not placed.
        content->contentTypeHandler()->contentReadDataAtURL(
            content.get(), QUrl::fromLocalFile(picture), {},
            [&placed](bool success, const platform::Error &) { placed = success; });
        if (!placed) {
            state.SkipWithError("not placed");
            return;
        }
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({20, 20, 500, 500}, nullptr, nullptr);
        layer->addSubRepresentation(frame);
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        placeSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        const auto handler =
            dynamic_cast<KPLMediaFrameTypeHandler *>(content->contentTypeHandler());
        bool previewed = false;
        // Emptied first, so that the request cannot be answered with a preview the cache already
        // holds.
        VRNMediaPreviewCache::sharedCache().removeAllPreviews();
        VRNMediaPreviewCache::sharedCache().previewForMediaProxy(
            handler->mediaProxyOfContent(content.get()), 1024,
            [&previewed](const QImage &made) { previewed = !made.isNull(); });
        QElapsedTimer waited;
        waited.start();
        // Runs the event loop while waiting, so that a result delivered through it can arrive. A
        // null image leaves the flag false, so a failed preview also ends here, after the full 120
        // seconds.
        while (!previewed && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!previewed) {
            state.SkipWithError("no preview");
            return;
        }
        previewSeconds += double(timer.nsecsElapsed()) / 1e9;

        // The saving time covers both drawing the page picture and writing the package. The page
        // image is released at the end of the block, before saveToURL() runs.
        timer.restart();
        {
            // The page at 144 dpi, as a save draws its preview.
            QImage page(1190, 1684, QImage::Format_ARGB32_Premultiplied);
            page.fill(Qt::white);
            // A scale of 2 turns the 72 points of an inch into 144 pixels: a page of 595 by 842
            // points fills 1190 by 1684.
            platform::CairoContext context(page, 2.0, true, false);
            platform::GraphicsContextScope current(context);
            for (const auto &shown : layer->subRepresentations())
                if (const auto view = shown->createViewTreeForDocumentView(nullptr))
                    view->displayWithFlags(0);
        }
        if (!document->saveToURL(
                QUrl::fromLocalFile(folder.filePath(QStringLiteral("Large.sorvina"))), PackageType,
                platform::SaveOperationType::SaveAs, &error)) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
        saveSeconds += double(timer.nsecsElapsed()) / 1e9;
        document->close();
    }
    // The three sums run over all turns, so each is divided by their number; the counters stay
    // averages if the iteration count is raised.
    const double turns = double(state.iterations());
    state.counters["place_s"] = placeSeconds / turns;
    state.counters["preview_s"] = previewSeconds / turns;
    state.counters["save_s"] = saveSeconds / turns;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PlaceDrawAndSaveALargePicture)->Unit(benchmark::kSecond)->Iterations(1);

// The process's peak resident memory is set back to what it holds now, so
// that a later residentPeakMiB() leaves out the pictures' making.
void resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened, the old peak stays, and a later reading still includes
    // whatever came before.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double residentPeakMiB()
{
    // Finds the peak's line and converts its kB: "VmHWM: 204800 kB" loses its six-character label,
    // is cut at the space and gives 200. The result is 0 when the file does not open or has no
    // such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_ExportFirstPageToPDF(benchmark::State &state)
{
    // The order matters: the package is made first, then the peak is reset, and only then is the
    // document opened, so the peak covers opening and exporting but not the making of the
    // pictures.
    const QString package = packageWithPictures();
    resetResidentPeak();
    coretests::TestDomainScope scope;
    auto document = platform::create<mediatests::PackageDocument>();
    platform::Error error;
    if (!document->initWithContentsOfURL(QUrl::fromLocalFile(package), PackageType, &error)) {
        state.SkipWithError(error.localizedDescription().toStdString().c_str());
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pictures.pdf"));
    // The document stays open across turns, so its opening is not timed; each turn writes a whole
    // PDF to the same path.
    for (auto _ : state) {
        platform::PDFContext pdf(platform::PDFDataConsumer::forFile(path));
        pdf.beginPage(platform::Rect(0, 0, 595, 842));
        {
            platform::GraphicsContextScope current(pdf);
            // Turns the page's downward y axis into PDF's upward one: y becomes 842 - y, so a
            // point at (30, 30) lands at (30, 812).
            pdf.translateCTM(0, 842);
            pdf.scaleCTM(1, -1);
            for (const auto &frame : firstPageLayer(*document->model())->subRepresentations())
                if (const auto view = frame->createViewTreeForDocumentView(nullptr))
                    view->displayWithFlags(KPLDrawNotOnScreen);
        }
        pdf.endPage();
        // Closed inside the loop, so finishing the file is part of the timed export and its size
        // can be read afterwards.
        pdf.close();
    }
    // This is the size of the last PDF. Multiplying it by the iterations gives the total for the
    // byte rate, which takes the PDFs of all turns to be equally large.
    const double pdfBytes = double(QFileInfo(path).size());
    state.SetBytesProcessed(qint64(state.iterations() * pdfBytes));
    state.counters["pdfMiB"] = pdfBytes / (1024.0 * 1024.0);
    // Opening the document and exporting it, the pictures' making left out.
    state.counters["peak MiB"] = residentPeakMiB();
    // The same bytes copied into one file: the disk's own rate here.
    const QDir pictures(QFileInfo(package).absolutePath());
    // The copy has its own clock and comes after the loop and the peak reading, so it affects
    // neither the export time nor the reported memory.
    QElapsedTimer clock;
    clock.start();
    qint64 copied = 0;
    {
        QFile out(folder.filePath(QStringLiteral("copy.bin")));
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < PictureCount; ++i) {
            // The photos lie beside the package, so the name pattern here has to be the one
            // packageWithPictures() writes. One picture at a time is held in memory, and a file
            // that does not open adds nothing to the count.
            QFile in(pictures.filePath(QStringLiteral("photo-%1.jpg").arg(i)));
            if (in.open(QIODevice::ReadOnly))
                copied += out.write(in.readAll());
        }
    }
    // The output file has been closed by the end of the block, so its last buffered bytes are in
    // the time. 52,428,800 bytes in 0.5 seconds would give 100.
    state.counters["copyMiBps"] = double(copied) / (1024.0 * 1024.0) / (clock.nsecsElapsed() / 1e9);
    document->close();
}
BENCHMARK(BM_ExportFirstPageToPDF)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
