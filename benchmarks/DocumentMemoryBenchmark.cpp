// Memory of documents as a user makes them in the layout view, each made in
// a fresh process (this program started again with an option) whose peak
// resident memory is the figure:
// - the pasted book: a story of 100,000 characters (the start of the
//   headline text, HeadlineText.h) in a chain of 10 linked text frames; the
//   first frame is selected, copied and pasted 148 times (Edit > Copy, then
//   Edit > Paste, through the window's responder chain), the window
//   repainted after each paste;
// - the long line: a text file of 20 MB on one line (no line break),
//   imported and placed with a click, as File > Import and Place does, and
//   its frame drawn.
// Figure to reach: the peak within a small multiple of what the document
// holds. Counters: "peakMiB" (the process's peak), "startMiB" (before the
// work, the window shown), "characters" (of every story of the document),
// "archiveMiB" (the document's archive, what its package holds),
// "peakBytesPerCharacter" (the peak above the start, by character), and the
// machine's load average over one minute ("load1"). Memory is counted, not
// time: one run is the figure, and a run is not repeated.
//
// Run it on an X server (xvfb-run): the window is a real one.

#include "BenchmarkMain.h"
#include "HeadlineText.h"

#include "LayoutViewWindow.h"
#include "PeakMemory.h"

#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementEditMode.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Geometry/BezierPath.h"
#include "Interface/Application.h"
#include "Interface/Hosts.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "Runtime/AllocatorSettings.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int StoryCharacters = 100000;
constexpr int ChainFrames = 10;
constexpr int Pastes = 148;
constexpr qint64 LongLineBytes = 20 * 1000 * 1000;

const char *const PastedBookOption = "--pasted-book-once";
const char *const LongLineOption = "--long-line-once";

// Every posted event and paint done.
void settleWindow(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double memoryLoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

qint64 charactersOfDocument(const VRNDocument &document)
{
    qint64 characters = 0;
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*document.model()))
        characters += storage->length();
    return characters;
}

// The chain of linked frames, one on each of the first pages, holding the
// story; the first frame.
KPLRepresentationPtr addStoryChain(const VRNDocument &document, const QString &story)
{
    const KPLDocPtr model = document.model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    KPLTextFrameTypeHandler &handler = *KPLTextFrameTypeHandler::sharedHandler();
    std::shared_ptr<KPLContentPipe> pipe;
    KPLRepresentationPtr first;
    QList<std::shared_ptr<KPLContentRepresentation>> following;
    for (const auto &spreadRepresentation : layout->pageContainerRepresentations()) {
        const auto spread = spreadRepresentation->pageContainer();
        const auto layer =
            spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
        for (const auto &page : spread->pageRepresentations()) {
            if (following.size() + 1 >= ChainFrames)
                break;
            const Rect pageBounds = page->transformedBounds();
            auto prefix = VRNTransformPrefix::prefix();
            prefix->translateRelativeBy({pageBounds.midX(), pageBounds.midY()});
            auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
                KPLVectorShape::shapeWithBezierPath(BezierPath::withRect({-200, -300, 400, 600})),
                prefix, model);
            auto content =
                KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
            auto table =
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
            frame->setContentRepresentation(table);
            layer->addSubRepresentation(frame);
            if (!pipe) {
                pipe = table->contentPipe();
                first = frame;
            } else {
                following.append(table);
            }
        }
    }
    if (!pipe)
        return nullptr;
    pipe->insertContentRepresentations(following, pipe->countOfPipedContentRepresentations());
    ParagraphStyle style;
    style.minimumLineHeight = 14;
    style.maximumLineHeight = 14;
    const auto storage = handler.textStorageOfContent(pipe->content().get());
    const Font font = *Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 12);
    storage->replaceCharactersInRange(
        Range(0, storage->length()),
        AttributedString(
            story, AttributeDictionary{{FontAttributeName, QVariant::fromValue(font)},
                                       {ParagraphStyleAttributeName, QVariant::fromValue(style)}}));
    return first;
}

// Prints the figures the benchmark reads: the start and the peak in KiB,
// the characters and the archive's bytes.
int reportFigures(qint64 startKiB, const std::shared_ptr<VRNDocument> &document)
{
    const qint64 peakKiB = testsupport::peakResidentKilobytes();
    const qint64 characters = charactersOfDocument(*document);
    const qint64 archive =
        VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document).size();
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(startKiB),
                static_cast<long long>(peakKiB), static_cast<long long>(characters),
                static_cast<long long>(archive));
    std::fflush(stdout);
    // The process ends here: what the document holds goes with it.
    std::_Exit(0);
}

int pastedBookOnce()
{
    auto shown = layoutviewtests::openDocument(ChainFrames);
    if (!shown || !shown->imposed(ChainFrames))
        return 2;
    const QString story = headline::text().left(StoryCharacters);
    const KPLRepresentationPtr first = addStoryChain(*shown->document, story);
    if (!first)
        return 3;
    settleWindow(20);
    const auto view = shown->view();
    const auto docView = view->documentView();
    for (const auto &frameView :
         KPXAbstractView::viewsOfControlledRepresentation(*first, docView.get()))
        frameView->setSelected(true);
    if (const auto selection = docView->selectionDescriptor())
        selection->update();
    shown->window->makeFirstResponder(view);
    settleWindow(5);
    const auto application = Application::sharedApplication();
    if (!application->sendAction(QStringLiteral("copy:"), nullptr, nullptr) ||
        !Pasteboard::generalPasteboard()->types().contains(
            VRNSorvinaFrameRepresentationsPboardType))
        return 4;
    shown->document->undoManager()->removeAllActions();
    settleWindow(5);
    const qint64 startKiB = testsupport::peakResidentKilobytes();
    for (int i = 0; i < Pastes; ++i) {
        if (!application->sendAction(QStringLiteral("paste:"), nullptr, nullptr))
            return 5;
        settleWindow(3);
    }
    settleWindow(20);
    return reportFigures(startKiB, shown->document);
}

int longLineOnce(const QString &folder)
{
    auto shown = layoutviewtests::openDocument(1);
    if (!shown || !shown->imposed(1))
        return 2;
    // Words of the headline text with spaces for its line breaks, repeated.
    QString line = headline::text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray bytes;
    bytes.reserve(LongLineBytes);
    const QByteArray words = line.toUtf8();
    while (bytes.size() < LongLineBytes)
        bytes.append(words.left(LongLineBytes - bytes.size()));
    const QString path = QDir(folder).filePath(QStringLiteral("Long line.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 3;
    file.close();
    bytes = QByteArray();
    settleWindow(20);
    const auto view = shown->view();
    shown->window->makeFirstResponder(view);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto placement = std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        manager->editModeWithIdentifier(VRNContentPlacementEditModeIdentifier));
    if (!placement)
        return 4;
    const qint64 startKiB = testsupport::peakResidentKilobytes();
    placement->setupWithContentURLs({QUrl::fromLocalFile(path)}, {});
    manager->pushEditModeToStack(placement, nullptr);
    settleWindow(5);
    // A click in the middle of the window places the text there.
    QWidget *content = shown->window->host()->contentArea();
    const QPoint at = content->mapTo(shown->window->widget(), content->rect().center());
    QWindow *handle = shown->window->widget()->windowHandle();
    QTest::mouseMove(handle, at);
    settleWindow(5);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    QElapsedTimer limit;
    limit.start();
    while (charactersOfDocument(*shown->document) == 0 && limit.elapsed() < 600000)
        settleWindow(1);
    settleWindow(40);
    if (charactersOfDocument(*shown->document) == 0)
        return 5;
    return reportFigures(startKiB, shown->document);
}

// Starts this program again with the option; its figures become the
// counters.
void measureInFreshProcess(benchmark::State &state, const char *option)
{
    QTemporaryDir folder;
    QStringList figures;
    for (auto _ : state) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(option), folder.path()});
        if (!program.waitForFinished(1800000) || program.exitStatus() != QProcess::NormalExit ||
            program.exitCode() != 0) {
            state.SkipWithError(QStringLiteral("the measuring process failed (%1)")
                                    .arg(program.exitCode())
                                    .toStdString()
                                    .c_str());
            return;
        }
        figures = QString::fromUtf8(program.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    }
    if (figures.size() != 4) {
        state.SkipWithError("the measuring process printed no figures");
        return;
    }
    const double startKiB = figures[0].toDouble();
    const double peakKiB = figures[1].toDouble();
    const double characters = figures[2].toDouble();
    state.counters["startMiB"] = startKiB / 1024;
    state.counters["peakMiB"] = peakKiB / 1024;
    state.counters["characters"] = characters;
    state.counters["archiveMiB"] = figures[3].toDouble() / (1024 * 1024);
    state.counters["peakBytesPerCharacter"] =
        characters > 0 ? (peakKiB - startKiB) * 1024 / characters : 0;
    state.counters["load1"] = memoryLoadAverage();
}

void BM_PeakMemoryOfPastedBook(benchmark::State &state)
{
    measureInFreshProcess(state, PastedBookOption);
}
BENCHMARK(BM_PeakMemoryOfPastedBook)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_PeakMemoryOfPlacedLongLine(benchmark::State &state)
{
    measureInFreshProcess(state, LongLineOption);
}
BENCHMARK(BM_PeakMemoryOfPlacedLongLine)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // As the program sets its allocator up.
    platform::setUpAllocator();
    const bool book = argc == 3 && qstrcmp(argv[1], PastedBookOption) == 0;
    if (book || (argc == 3 && qstrcmp(argv[1], LongLineOption) == 0)) {
#ifdef SORVINA_TREE_DIR
        if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
            qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
#endif
        QApplication application(argc, argv);
        return book ? pastedBookOnce() : longLineOnce(QString::fromLocal8Bit(argv[2]));
    }
    return runBenchmarks(argc, argv);
}
