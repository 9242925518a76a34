// An inspector bound to a selection of 1,000 frames: a text field, a
// check box and a colour label bound to "selection.<key>" of an array
// controller holding the view models of the frames' styles, which the
// document keeps. One iteration changes
// one value through the field (one command for all 1,000 styles) and
// repaints the inspector window. Target: under 16 ms.

#include "BenchmarkMain.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "ViewModels/VRNKPLFrameStyleViewModel/VRNKPLFrameStyleViewModel.h"

#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Sets how many styles and view models are made, and is reported as the "frames" counter.
constexpr int frameCount = 1000;

// The constructor fills the controller before it binds the three controls, so each binding starts
// with the full selection in place. Building all this belongs to the setup of a benchmark, outside
// its timed loop.
struct BoundInspector
{
    // Must stay declared ahead of the document: members are initialised in this order and the next
    // initialiser calls the scope. Destruction runs in reverse, so the scope also outlives the
    // document.
    coretests::TestDomainScope scope;
    VRNDocumentPtr document = scope.makeDocument();
    QList<std::shared_ptr<KPLFrameStyle>> styles;
    std::shared_ptr<QORArrayController> controller = platform::create<QORArrayController>();
    std::shared_ptr<QORBinder> binder = platform::create<QORBinder>();
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::TextField> distance;
    std::shared_ptr<platform::Button> interior;
    std::shared_ptr<platform::TextField> name;

    BoundInspector()
    {
        QList<platform::ObjectPtr> viewModels;
        for (int i = 0; i < frameCount; ++i) {
            // The frames' own styles, kept by the document (told apart by
            // their top distance, as the manager keeps no two alike).
            auto style = KPLObject::createForDocument<KPLFrameStyle>(document->model());
            // Distances run from 0 to 999. The timed commits write the left distance, so the
            // styles stay distinct even when all of them share one left value.
            style->setTopContentFlowDistance(i);
            style->setName(QStringLiteral("Frame %1").arg(i));
            document->model()->frameStyleManager()->addStyle(style);
            styles.append(style);
            viewModels.append(
                VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFrameStyleViewModel>(style));
        }
        // Makes "selection" stand for all the view models, which the check on the last style after
        // the timed loop relies on.
        controller->setSelectsAll(true);
        controller->setContent(viewModels);
        platform::Application::sharedApplication();
        window = platform::create<platform::Window>(platform::Rect(0, 0, 260, 140),
                                                    platform::TitledWindowMask |
                                                        platform::ClosableWindowMask);
        window->setContentSize({260, 140});
        auto content = platform::create<platform::View>(platform::Rect(0, 0, 260, 140));
        window->setContentView(content);
        distance = platform::create<platform::TextField>(platform::Rect(10, 10, 240, 24));
        interior = platform::create<platform::Button>(platform::Rect(10, 50, 240, 24),
                                                      QStringLiteral("Interior"),
                                                      platform::ButtonType::Switch);
        name = platform::create<platform::TextField>(platform::Rect(10, 90, 240, 24));
        content->addSubview(distance);
        content->addSubview(interior);
        content->addSubview(name);
        binder->bind(distance, controller, QStringLiteral("selection.leftContentFlowDistance"));
        binder->bind(interior, controller, QStringLiteral("selection.interiorVisiblyState"));
        binder->bind(name, controller, QStringLiteral("selection.name"));
        window->makeKeyAndOrderFront(nullptr);
        // Handles the events of the first showing here, so that they do not fall into the first
        // timed iteration.
        QApplication::processEvents();
    }
    ~BoundInspector()
    {
        // Runs in the destructor body, while the controls, the controller and the window still
        // exist; the members go only afterwards.
        binder->unbindAll();
        window->close();
    }
};

void BM_ChangeOneValueOfAThousandFrames(benchmark::State &state)
{
    BoundInspector inspector;
    const auto undo = inspector.document->undoManager();
    // Grows by one per iteration, so each commit carries a value that differs from the one before.
    double value = 1;
    for (auto _ : state) {
        inspector.distance->setObjectValue(value);
        undo->beginUndoGrouping();
        // The field only holds the new number until this call sends it through the binding to the
        // styles; the undo group around it gathers the resulting changes.
        inspector.binder->commit(*inspector.distance);
        undo->endUndoGrouping();
        // Paints at once instead of queueing a paint event, so the drawing is part of the
        // iteration's time.
        inspector.window->widget()->repaint();
        QApplication::processEvents();
        value += 1;
    }
    // The value was raised once more after the last commit: after three iterations it is 4 and the
    // style must hold 3. Small whole numbers are exact in a double, so a plain comparison works.
    if (inspector.styles.last()->leftContentFlowDistance() != value - 1)
        state.SkipWithError("the value did not reach the frames");
    state.counters["frames"] = frameCount;
}
BENCHMARK(BM_ChangeOneValueOfAThousandFrames)->Unit(benchmark::kMillisecond);

// Binding the inspector to a new selection of 1,000 frames.
void BM_BindAThousandFrames(benchmark::State &state)
{
    BoundInspector inspector;
    // Keeps the list so that the same view models can be handed back after the controller is
    // emptied; making them is not measured.
    QList<platform::ObjectPtr> content = inspector.controller->content();
    for (auto _ : state) {
        // Emptying first makes the next call a real change from no selection to 1,000 frames. Both
        // calls are timed.
        inspector.controller->setContent({});
        inspector.controller->setContent(content);
        inspector.window->widget()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BindAThousandFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
