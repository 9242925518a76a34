// The layout view's select tool dragging 100 selected frames in a real
// document window: one drag step (the tool moves the selection to the new
// mouse position live) and the window repainted at once. Figure to reach:
// at most 16 ms from the drag event to the repainted window. A second figure
// times the move alone, without painting.
// Runs on an X server (xvfb-run).
#include "BenchmarkMain.h"
#include "LayoutViewBenchmarkWindow.h"
#include "SteadyFigure.h"

#include "EditModes/VRNSelectEditMode/VRNSelectEditMode.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Interface/Window.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

struct DragScene
{
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<Window> window;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    std::shared_ptr<VRNSelectEditMode> tool;
    std::shared_ptr<VRNGrabpointRepresentation> grabpoint;
    Point start;
};

// A window showing one page with 100 frames in a 10 x 10 grid, all selected
// and a drag of them prepared by the select tool; the reason when it cannot
// be made.
const char *makeScene(DragScene &scene)
{
    static QByteArray failure;
    failure = layoutviewwindow::loadLayoutView().toUtf8();
    if (!failure.isEmpty())
        return failure.constData();
    Error made;
    scene.document = layoutviewwindow::untitledDocument(1, &made);
    if (!scene.document)
        return "no document";
    scene.document->undoManager()->disableUndoRegistration();
    const auto model = scene.document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const Rect page = layout->pageRepresentations().first()->transformedBounds();
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0)
                           ->pageContainerLayer();
    const double width = page.width() / 10, height = page.height() / 10;
    for (int i = 0; i < 100; ++i) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy(
            {page.minX() + (i % 10 + 0.5) * width, page.minY() + (i / 10 + 0.5) * height});
        layer->addSubRepresentation(KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(
                BezierPath::withRect({-width * 0.35, -height * 0.35, width * 0.7, height * 0.7})),
            prefix, model));
    }
    layoutviewwindow::DocumentWindow shown;
    if (!layoutviewwindow::showDocument(shown, scene.document, Rect(30, 30, 1000, 900)))
        return "no default editor";
    scene.controller = shown.controller;
    scene.window = shown.window;
    VRNInspectorRegistry::sharedRegistry()->inspectWindow(scene.window, false, false, true);
    layoutviewwindow::spinFor(500);
    const auto pane = shown.pane();
    scene.canvas = pane ? pane->sorvinaDocumentView() : nullptr;
    const auto docView = scene.canvas ? scene.canvas->documentView() : nullptr;
    if (!docView)
        return "no document view";
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    scene.window->makeFirstResponder(scene.canvas);
    manager->inspectDocument(scene.document);
    manager->inspectEditorViewController(pane);
    manager->inspectedFirstResponderChanged(scene.canvas);
    scene.tool = std::dynamic_pointer_cast<VRNSelectEditMode>(manager->defaultTool());
    if (!scene.tool || scene.tool->objectClass().name() != QStringLiteral("DDVSelectTool"))
        return "the select tool is not the default tool";
    layoutviewwindow::spinFor(200);
    scene.tool->selectAll(nullptr);
    docView->selectionDescriptor()->update();
    if (docView->selectionDescriptor()->selectedFrameViews().size() != 100)
        return "the 100 frames are not selected";
    // Press on the first frame's middle and start dragging there.
    const auto first = docView->selectionDescriptor()->selectedFrameViews().first();
    const Rect bounds = first->pathBounds();
    scene.start = first->toDocTransform().transformPoint(Point(bounds.midX(), bounds.midY()));
    auto position = docView->createPosDescriptorForPoint(scene.start, 17);
    if (auto sheet = position->sheetViewWithRelPos(); sheet && !sheet->isSelected()) {
        docView->setCurrentSheet(sheet.get());
        position->updateForPoint(scene.start, 17);
    }
    Point bias;
    KPXAbstractViewPtr owner;
    scene.grabpoint = position->grabpointWithBiasOffset(&bias, &owner);
    if (!scene.grabpoint || !owner)
        return "no handle under the first frame";
    const Event press = Event::mouseEvent(EventType::LeftMouseDown, Point(), 0,
                                          Event::currentTimestamp(), scene.window, 1);
    Error error;
    if (!scene.tool->prepareForDraggingGrabpoint(scene.grabpoint, owner, press, &error))
        return "the drag could not be prepared";
    return nullptr;
}

// One drag event: the tool moves the selection to the new position, then
// the window paints what changed (with `paint` false only the move is
// timed, which tells the model's share from the drawing's).
void dragOf100Frames(benchmark::State &state, bool paint)
{
    DragScene scene;
    if (const char *failure = makeScene(scene)) {
        state.SkipWithError(failure);
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 40 points, a new position each event.
        ++step;
        const double offset = (step % 40) < 20 ? step % 20 : 20 - step % 20;
        scene.tool->handleDraggingOfGrabpoint(scene.grabpoint,
                                              scene.start + Point(offset * 2, offset));
        if (paint) {
            // The pending update of the dirty area, painted and flushed to
            // the X server before the next event.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    scene.tool->abortGrabpointDragging(nullptr);
    scene.window->close();
    state.counters["frames"] = 100;
}

void BM_SelectToolDragOf100FramesToRepaintedWindow(benchmark::State &state)
{
    dragOf100Frames(state, true);
}
BENCHMARK(BM_SelectToolDragOf100FramesToRepaintedWindow)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

void BM_SelectToolDragOf100FramesModelOnly(benchmark::State &state)
{
    dragOf100Frames(state, false);
}
BENCHMARK(BM_SelectToolDragOf100FramesModelOnly)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
