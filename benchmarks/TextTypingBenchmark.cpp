// Typing in the layout view: the headline text (HeadlineText.h, 1,500,550
// characters) set in 14/16.8 points through a chain of linked text frames,
// one on each page of a document shown in the layout page editor in a real
// window, with the layout view plug-in loaded from the build tree and the
// text edit mode typing in the first frame. Each iteration is one key press
// sent to the document view (a character typed at the insertion point),
// timed until the window has repainted what changed; the next iteration
// takes the character back untimed. Figure to reach: at most 16 ms at the
// 90th percentile ("p90ms"). Counters: the median and 90th percentile in
// milliseconds, the machine's load average over one minute ("load1").
//
// Run it on an X server (xvfb-run): the window is a real one.

#include "BenchmarkMain.h"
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

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int Pages = 100;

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
        made->shown = layoutviewtests::openDocument(Pages);
        if (!made->shown || !made->shown->imposed(Pages))
            return nullptr;
        const auto model = made->shown->document->model();
        const auto pages =
            std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        const auto type = model->contentTypeForKey(KPLTextContentType);
        std::shared_ptr<KPLContentPipe> pipe;
        for (const auto &spread : pages->pageContainerRepresentations()) {
            const auto container = spread->pageContainer();
            const auto layer =
                container->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
            for (const auto &page : container->pageRepresentations()) {
                const Rect paper = page->transformedBounds();
                auto prefix = VRNTransformPrefix::prefix();
                prefix->translateRelativeBy({paper.midX(), paper.midY()});
                auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
                    KPLVectorShape::shapeWithBezierPath(
                        BezierPath::withRect({-(paper.width() - 80) / 2, -(paper.height() - 80) / 2,
                                              paper.width() - 80, paper.height() - 80})),
                    prefix, model);
                frame->setContentRepresentation(
                    KPLContentRepresentation::contentRepresentationOfContent(
                        KPLContent::contentOfContentType(type), frame.get()));
                layer->addSubRepresentation(frame);
                if (!pipe)
                    pipe = frame->contentRepresentation()->contentPipe();
                else
                    pipe->insertContentRepresentation(frame->contentRepresentation(),
                                                      pipe->countOfPipedContentRepresentations());
            }
        }
        if (!pipe)
            return nullptr;
        ParagraphStyle style;
        style.minimumLineHeight = 16.8;
        style.maximumLineHeight = 16.8;
        const auto font = Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 14);
        made->storage =
            KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(pipe->content().get());
        made->storage->replaceCharactersInRange(
            Range(0, made->storage->length()),
            AttributedString(
                headline::text(),
                AttributeDictionary{{FontAttributeName, QVariant::fromValue(font ? *font : Font())},
                                    {ParagraphStyleAttributeName, QVariant::fromValue(style)}}));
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
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(scene->canvas, Qt::Key_X);
        settle(1);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
        // Back to the same text, untimed.
        QTest::keyClick(scene->canvas, Qt::Key_Backspace);
        settle(1);
    }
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

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
