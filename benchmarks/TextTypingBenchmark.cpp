// Typing in the layout view: the headline text (HeadlineText.h, 1,500,550
// characters) set justified and hyphenated in English at 14/16.8 points
// through the headline chain of 500 linked two-column text frames, one on
// each A4 page of a document shown in the layout page editor in a real
// window, with the layout view and hyphenation plug-ins loaded from the
// build tree and the text edit mode typing in the first frame. Each
// iteration is one key press sent to the document view (a character typed
// at the insertion point), timed until the window has repainted what
// changed (the events the key press posted handled, its repaint among
// them, and not the idle turns after it, on which the rest of the chain
// settles); the next iteration takes the character back untimed, and lets
// the chain settle. Figure to reach: at most 16 ms at the 90th percentile
// ("p90ms"). Counters: the median and 90th percentile in milliseconds, the
// machine's load average over one minute ("load1"). A second benchmark
// types in the middle of the chain and takes each key back with the
// document's undo, timed as well: undoing a key neither copies nor lays
// out the whole text.
//
// Run it on an X server (xvfb-run): the window is a real one.

#include "BenchmarkMain.h"
#include "HeadlineDocument.h"
#include "HeadlineText.h"
#include "SteadyFigure.h"

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/BezierPath.h"
#include "Interface/Hosts.h"
#include "Interface/TextInputClient.h"
#include "Interface/Window.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

using headlinedocument::ColumnSize;
using headlinedocument::ColumnsPerFrame;
using headlinedocument::FrameCount;

struct TypingScene
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNTextStorage> storage;
    std::shared_ptr<KPLTextContainerView> firstView;
    VRNEditModePtr textMode;
    QWidget *canvas = nullptr;
};

// Settles the window: every posted event and paint done.
void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The document and its window, made once.
TypingScene *typingScene()
{
    static TypingScene *scene = []() -> TypingScene * {
        auto made = new TypingScene;
        if (!textbenchmarks::loadHyphenator())
            return nullptr;
        made->shown = layoutviewtests::openDocument(FrameCount);
        if (!made->shown || !made->shown->imposed(FrameCount))
            return nullptr;
        headlinedocument::ChainDocument chain;
        chain.document = made->shown->document;
        headlinedocument::addChainToDocument(chain, 1);
        if (!chain.pipe)
            return nullptr;
        const auto pipe = chain.pipe;
        made->storage = chain.storage;
        settle(20);

        // Typing in the first frame, through the text edit mode.
        const auto view = made->shown->view();
        const auto docView = view->documentView();
        const auto manager = VRNEditModeManager::sharedEditModeManager();
        made->shown->window->makeFirstResponder(view);
        manager->inspectDocument(made->shown->document);
        manager->inspectEditorViewController(made->shown->pane());
        manager->inspectedFirstResponderChanged(view);
        made->textMode =
            manager->editModeWithIdentifier(QStringLiteral("DDVTextEditModeIdentifier"));
        const auto textTool =
            manager->editModeWithIdentifier(QStringLiteral("DDVTextCreationToolIdentifier"));
        if (!made->textMode || !textTool || !manager->setBaseEditMode(textTool))
            return nullptr;
        const auto firstColumn =
            KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe).first();
        for (const KPLObjectPtr &owner : firstColumn->controllers())
            if (auto *controller = dynamic_cast<KPLTextContainerController *>(owner.get()))
                if (auto shownView =
                        std::dynamic_pointer_cast<KPLTextContainerView>(controller->view()))
                    if (shownView->documentView() == docView.get())
                        made->firstView = shownView;
        if (!made->firstView)
            return nullptr;
        // A click near the start of the first frame's text starts typing
        // there, as the user does with the text tool.
        const Rect bounds = made->firstView->pathBounds();
        const Point inDocument = made->firstView->convertPointToView(
            Point(bounds.minX() + 30, bounds.minY() + 8), nullptr);
        const Point inWindow =
            view->convertPointToView(docView->transformPoint(inDocument), nullptr);
        QWidget *content = made->shown->window->host()->contentArea();
        const QPoint at =
            content->mapTo(made->shown->window->widget(),
                           QPoint(int(inWindow.x), int(content->height() - inWindow.y)));
        QWindow *handle = made->shown->window->widget()->windowHandle();
        QTest::mouseMove(handle, at);
        settle(5);
        QTest::mouseClick(handle, Qt::LeftButton, {}, at);
        settle(20);
        if (manager->activeEditMode() != made->textMode)
            return nullptr;
        made->canvas = view->widget();
        made->canvas->setFocus();
        settle(20);
        return made;
    }();
    return scene;
}

// Notes each paint of the canvas.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The events the key press posted (its repaint among them) handled, as the
// event loop handles them before it waits again; false when the canvas was
// not repainted within a second.
bool waitForRepaint(PaintWatch &watch)
{
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 1000) {
        QCoreApplication::sendPostedEvents();
        if (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return watch.painted;
}

// Idle turns until the whole chain is laid out again.
void settleChain(TypingScene &scene)
{
    VRNLayoutManager *manager = scene.firstView->textLayoutManager();
    QElapsedTimer limit;
    limit.start();
    while (manager && manager->firstUnlaidCharacterIndex() < scene.storage->length() &&
           limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle(1);
}

// One timed key press: a character typed, until the canvas is repainted;
// the time in seconds, negative when it was not repainted. Kept out of line
// so that a profiler can collect this alone
// (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*timedKeyPress*').
[[gnu::noinline]] double timedKeyPress(TypingScene &scene, PaintWatch &watch)
{
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(scene.canvas, Qt::Key_X);
    const bool repainted = waitForRepaint(watch);
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    return repainted ? seconds : -seconds;
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_KeyPressToRepaintedFrame(benchmark::State &state)
{
    TypingScene *scene = typingScene();
    if (!scene || !dynamic_cast<TextInputClient *>(scene->textMode.get())) {
        state.SkipWithError("the layout view and its text edit mode cannot be shown");
        return;
    }
    // The key must reach the text: one character more, then back.
    const qint64 length = scene->storage->length();
    QTest::keyClick(scene->canvas, Qt::Key_X);
    settle(2);
    const bool typed = scene->storage->length() == length + 1;
    QTest::keyClick(scene->canvas, Qt::Key_Backspace);
    settle(2);
    if (!typed || scene->storage->length() != length) {
        state.SkipWithError("a key press does not reach the text being edited");
        return;
    }
    settleChain(*scene);
    PaintWatch watch;
    scene->canvas->installEventFilter(&watch);
    std::vector<double> times;
    for (auto _ : state) {
        const double timed = timedKeyPress(*scene, watch);
        const double seconds = std::abs(timed);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
        if (timed < 0) {
            state.SkipWithError("the canvas is not repainted after a key press");
            break;
        }
        // Back to the same text, untimed, and the chain settled.
        QTest::keyClick(scene->canvas, Qt::Key_Backspace);
        settleChain(*scene);
    }
    scene->canvas->removeEventFilter(&watch);
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["medianms"] = times[times.size() / 2];
        state.counters["p90ms"] = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    }
    state.counters["load1"] = loadAverage();
    state.counters["characters"] = double(scene->storage->length());
}
BENCHMARK(BM_KeyPressToRepaintedFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// The heap in use, in bytes.
double heapInUse()
{
    return double(mallinfo2().uordblks);
}

// The insertion point in the middle of the chain's text, in the frame that
// shows it (about frame 250), scrolled into view: a character selected
// there is found as find does it, which makes that frame the one edited.
bool caretInTheMiddle(TypingScene &scene, qint64 middle)
{
    const auto sharing = scene.firstView->sharedData();
    const auto textView = scene.firstView->textView();
    if (!sharing || !textView)
        return false;
    textView->setSelectedRange(Range(middle, 1));
    scene.firstView->scrollRangeToVisible(Range(middle, 1));
    settle(20);
    KPLTextContainerView *current = sharing->currentTextContainerView();
    if (!current || current == scene.firstView.get() || !current->textView())
        return false;
    current->textView()->setSelectedRange(Range(middle, 0));
    settle(20);
    return true;
}

// One key typed in the middle of the 500-frame chain, until the canvas is
// repainted; then its undo, through the document's undo manager, until the
// canvas is repainted again. Counters besides the key's median and 90th
// percentile: the undo's ("undoMedianms", "undoP90ms"), and what one typed
// key leaves on the heap with its undo step ("keptKiB", the median): the
// undo step keeps the characters it took out and the runs of the rest of
// the paragraph, never a copy of the whole text (about 3,000 KiB).
void BM_KeyPressInTheMiddleOfTheChain(benchmark::State &state)
{
    TypingScene *scene = typingScene();
    if (!scene || !dynamic_cast<TextInputClient *>(scene->textMode.get())) {
        state.SkipWithError("the layout view and its text edit mode cannot be shown");
        return;
    }
    const qint64 length = scene->storage->length();
    const qint64 middle = scene->storage->string().indexOf(u' ', length / 2) + 1;
    if (middle <= 0 || !caretInTheMiddle(*scene, middle)) {
        state.SkipWithError("the insertion point cannot be placed in the middle of the chain");
        return;
    }
    const auto undoManager = scene->shown->document->undoManager();
    QTest::keyClick(scene->canvas, Qt::Key_X);
    settle(2);
    const bool typed = scene->storage->length() == length + 1 &&
                       scene->storage->string().at(middle).toLower() == u'x';
    undoManager->undo();
    settle(2);
    if (!typed || scene->storage->length() != length) {
        state.SkipWithError("a key press does not reach the middle of the text");
        return;
    }
    settleChain(*scene);
    PaintWatch watch;
    scene->canvas->installEventFilter(&watch);
    std::vector<double> times, undoTimes, kept;
    for (auto _ : state) {
        const double heapBefore = heapInUse();
        const double timed = timedKeyPress(*scene, watch);
        const double seconds = std::abs(timed);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
        if (timed < 0) {
            state.SkipWithError("the canvas is not repainted after a key press");
            break;
        }
        // The undo step is made once the typing ends: the key's heap is
        // read after the events it posted are handled.
        settle(2);
        kept.push_back((heapInUse() - heapBefore) / 1024);
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        undoManager->undo();
        const bool repainted = waitForRepaint(watch);
        undoTimes.push_back(double(timer.nsecsElapsed()) * 1e-6);
        if (!repainted || scene->storage->length() != length) {
            state.SkipWithError("undo does not take the key back");
            break;
        }
        settleChain(*scene);
    }
    scene->canvas->removeEventFilter(&watch);
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const auto p90 = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[std::min(values.size() - 1, values.size() * 9 / 10)];
    };
    state.counters["medianms"] = median(times);
    state.counters["p90ms"] = p90(times);
    state.counters["undoMedianms"] = median(undoTimes);
    state.counters["undoP90ms"] = p90(undoTimes);
    state.counters["keptKiB"] = median(kept);
    state.counters["load1"] = loadAverage();
    state.counters["characters"] = double(scene->storage->length());
}
BENCHMARK(BM_KeyPressInTheMiddleOfTheChain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
