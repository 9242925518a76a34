// Switching the selection between two frames of a 500-page document in the
// layout view with the frame inspector shown in a real inspector panel:
// each iteration selects the other frame and is timed until the inspector
// has taken the new frame (its panes, their child view models) and the
// panel has repainted. Figure to reach: under 16 ms at the 90th percentile
// ("p90ms"). Counters: the median and 90th percentile in milliseconds, the
// machine's load average over one minute ("load1").
//
// Run it on an X server (xvfb-run): the windows are real ones.

#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "LayoutViewWindow.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/BezierPath.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr quint64 InspectorSwitchPages = 500;

struct InspectorScene
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    VRNInspectorPanelControllerPtr panel;
    KPLFrameRepresentationPtr frames[2];
};

KPLFrameRepresentationPtr addSwitchFrame(const layoutviewtests::LayoutWindow &shown,
                                         const Rect &rect)
{
    const auto model = shown.document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0);
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(Point(rect.midX(), rect.midY()));
    auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
            Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()))),
        prefix, model);
    frame->setSelectable(true);
    layer->pageContainerLayer()->addSubRepresentation(frame);
    return frame;
}

// Made once and kept to the end of the process: its windows must not be
// taken down after the application object has gone.
InspectorScene *inspectorScene()
{
    static InspectorScene *scene = nullptr;
    static bool tried = false;
    if (tried)
        return scene;
    tried = true;
    auto made = std::make_unique<InspectorScene>();
    made->shown = layoutviewtests::openDocument(InspectorSwitchPages);
    if (!made->shown)
        return nullptr;
    // Every page laid out (one sheet per page or per spread).
    const bool laidOut = QTest::qWaitFor(
        [&] {
            const auto view = made->shown->view();
            const auto root = view ? view->documentView() : nullptr;
            return root && quint64(root->countOfSheetViews()) * 2 >= InspectorSwitchPages &&
                   !view->scheduledImposingBlockOp();
        },
        120000);
    if (!laidOut)
        return nullptr;
    made->frames[0] = addSwitchFrame(*made->shown, Rect(100, 100, 120, 80));
    made->frames[1] = addSwitchFrame(*made->shown, Rect(300, 300, 80, 120));
    Error error;
    made->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!made->panel)
        return nullptr;
    const auto inspector = made->panel->inspectorControllerForIdentifier("FrameInspector");
    if (!inspector)
        return nullptr;
    made->panel->selectInspectorController(inspector);
    made->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(made->panel->window()->widget());
    made->shown->window->makeKeyAndOrderFront(nullptr);
    QTest::qWait(200);
    scene = made.release();
    return scene;
}

// Selects the frame alone, as a click into its spread does.
void selectOnly(const InspectorScene &scene, const KPLFrameRepresentationPtr &frame)
{
    const auto view = scene.shown->view();
    const auto root = view->documentView();
    const auto selected = view->selectionDescriptor()->selectedViews();
    for (const auto &shownView : selected)
        shownView->setSelected(false);
    for (const auto &shownView :
         KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get())) {
        for (auto outer = shownView->superview(); outer && outer->isSelectable();
             outer = outer->superview())
            outer->setEditState(KPXEditState::Open);
        shownView->setSelected(true);
    }
    view->selectionDescriptor()->update();
}

double timedSwitch(const InspectorScene &scene, int index)
{
    QElapsedTimer timer;
    timer.start();
    selectOnly(scene, scene.frames[index]);
    VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
    scene.panel->updateInspectorPanel();
    // The panes' child view models arrive on the next turns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    scene.panel->window()->widget()->repaint();
    return double(timer.nsecsElapsed()) * 1e-9;
}

double switchLoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_FrameInspectorSelectionSwitch(benchmark::State &state)
{
    InspectorScene *scene = inspectorScene();
    if (!scene) {
        state.SkipWithError("the layout view and the frame inspector cannot be shown");
        return;
    }
    std::vector<double> times;
    int next = 0;
    for (auto _ : state) {
        const double seconds = timedSwitch(*scene, next);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
        next = 1 - next;
        // What the switch scheduled for later runs untimed.
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["medianms"] = times[times.size() / 2];
        state.counters["p90ms"] = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    }
    state.counters["load1"] = switchLoadAverage();
}
BENCHMARK(BM_FrameInspectorSelectionSwitch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
