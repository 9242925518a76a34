// Interaction costs the user feels while dragging: an event's way through the
// window and the responder chain to a view's needs-display, and a full
// repaint of a large view through Cairo into the window.
#include "SteadyFigure.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/GuardedApplication.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace platform;

namespace {

// What an edit mode does with a drag: the point in document coordinates and
// the rectangle to redraw around it.
class DragHandler : public Responder
{
    PLATFORM_OBJECT(DragHandler, Responder)
    void mouseDragged(const Event &event) override
    {
        auto document = view.lock();
        const Point p = event.locationInView(*document);
        document->setNeedsDisplayInRect(Rect(p.x - 8, p.y - 8, 16, 16));
    }
    std::weak_ptr<View> view;
};
PLATFORM_DEFINE_CLASS(DragHandler, [](Class &) {})

// The document view hands its drags to the handler spliced in after it.
class DocumentView : public View
{
    PLATFORM_OBJECT(DocumentView, View)
    DocumentView() = default;
    explicit DocumentView(const Rect &frame) : View(frame) {}
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void mouseDown(const Event &) override {}
    void mouseDragged(const Event &event) override { nextResponder()->mouseDragged(event); }
    void drawRect(const Rect &dirty, GraphicsContext &context) override
    {
        context.setFillColor(Color::deviceRGB(1, 1, 1));
        context.beginPath();
        context.moveTo(dirty.minX(), dirty.minY());
        context.lineTo(dirty.maxX(), dirty.minY());
        context.lineTo(dirty.maxX(), dirty.maxY());
        context.lineTo(dirty.minX(), dirty.maxY());
        context.closePath();
        context.fillPath();
        // A page-like drawing: frames outlined every 50 points.
        context.setStrokeColor(Color::deviceRGB(0.2, 0.4, 0.8));
        context.setLineWidth(1);
        for (double y = std::floor(dirty.minY() / 50) * 50; y < dirty.maxY(); y += 50)
            for (double x = std::floor(dirty.minX() / 50) * 50; x < dirty.maxX(); x += 50) {
                context.beginPath();
                context.moveTo(x + 5, y + 5);
                context.lineTo(x + 45, y + 5);
                context.lineTo(x + 45, y + 45);
                context.lineTo(x + 5, y + 45);
                context.closePath();
                context.strokePath();
            }
    }
};
PLATFORM_DEFINE_CLASS(DocumentView, [](Class &) {})

struct Setup
{
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<DocumentView> document;
    std::shared_ptr<DragHandler> handler;

    Setup(double width, double height)
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, width, height), TitledWindowMask);
        scrollView = create<ScrollView>(Rect(0, 0, width, height));
        window->setContentView(scrollView);
        window->setContentSize({width, height});
        document = create<DocumentView>(Rect(0, 0, width * 2, height * 2));
        scrollView->setDocumentView(document);
        handler = create<DragHandler>();
        handler->view = document;
        handler->setNextResponder(document->nextResponder());
        document->setNextResponder(handler);
        window->makeKeyAndOrderFront(nullptr);
        QCoreApplication::processEvents();
    }
};

void BM_DragEventToNeedsDisplay(benchmark::State &state)
{
    Setup setup(800, 600);
    setup.window->sendEvent(
        Event::mouseEvent(EventType::LeftMouseDown, {100, 100}, 0, 0, setup.window));
    double x = 100;
    for (auto _ : state) {
        x = x > 700 ? 100 : x + 1;
        setup.window->sendEvent(
            Event::mouseEvent(EventType::LeftMouseDragged, {x, 300}, 0, 0, setup.window));
        benchmark::DoNotOptimize(setup.document->needsDisplay());
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_DragEventToNeedsDisplay)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

// The document view of an editor: clicks go on to the edit-mode manager
// linked behind it.
class EditedDocumentView : public DocumentView
{
    PLATFORM_OBJECT(EditedDocumentView, DocumentView)
    EditedDocumentView() = default;
    explicit EditedDocumentView(const Rect &frame) : DocumentView(frame) {}
    void mouseDown(const Event &event) override { Responder::mouseDown(event); }
};
PLATFORM_DEFINE_CLASS(EditedDocumentView, [](Class &) {})

// A mode that redraws around the dragged point. Its click is dated a second
// back, so that the drag starts at the first dragged event.
class DragMode : public VRNEditMode
{
    PLATFORM_OBJECT(DragMode, VRNEditMode)
    void mouseDown(const Event &) override { mouseDescriptor()->clickDate -= 1; }
    bool prepareDragging(const Event &, Error *) override { return true; }
    void mouseDragged(const Event &) override
    {
        const Point p = draggingDescriptor()->mouseDraggedPoint;
        view.lock()->setNeedsDisplayInRect(Rect(p.x - 8, p.y - 8, 16, 16));
    }
    std::weak_ptr<View> view;
};
PLATFORM_DEFINE_CLASS(DragMode, [](Class &) {})

// Each iteration is one click: the mouse-down and the first drag go through
// the window and the responder chain (document view, manager, mode); the
// first drag runs the manager's drag loop, which takes the queued drags and
// the mouse-up from the application's queue and feeds the mode. The
// "per_event" counter is the time per mouse-dragged event.
void BM_DragEventThroughEditMode(benchmark::State &state)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 800, 600), TitledWindowMask);
    auto scrollView = create<ScrollView>(Rect(0, 0, 800, 600));
    window->setContentView(scrollView);
    window->setContentSize({800, 600});
    auto document = create<EditedDocumentView>(Rect(0, 0, 1600, 1200));
    scrollView->setDocumentView(document);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocumentView(document);
    auto mode = VRNEditMode::tool<DragMode>();
    mode->view = document;
    manager->pushEditModeToStack(mode, nullptr);

    constexpr int queuedDrags = 64;
    auto app = Application::sharedApplication();
    for (auto _ : state) {
        for (int i = 0; i < queuedDrags; ++i)
            app->postEvent(
                Event::mouseEvent(EventType::LeftMouseDragged, {110.0 + i * 8, 300}, 0, 0, window),
                false);
        app->postEvent(Event::mouseEvent(EventType::LeftMouseUp, {620, 300}, 0, 0, window), false);
        window->sendEvent(Event::mouseEvent(EventType::LeftMouseDown, {100, 300}, 0, 0, window));
        window->sendEvent(Event::mouseEvent(EventType::LeftMouseDragged, {105, 300}, 0, 0, window));
        benchmark::DoNotOptimize(document->needsDisplay());
    }
    state.counters["per_event"] =
        benchmark::Counter(double(state.iterations()) * (queuedDrags + 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    manager->inspectDocumentView(nullptr);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_DragEventThroughEditMode)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

void BM_Repaint1600x1200(benchmark::State &state)
{
    Setup setup(1600, 1200);
    // The clip view shows the document at its full content size.
    for (auto _ : state) {
        setup.document->setNeedsDisplay(true);
        setup.document->displayIfNeeded();
    }
    state.counters["pixels"] = double(setup.document->visibleRect().size.width *
                                      setup.document->visibleRect().size.height);
}
BENCHMARK(BM_Repaint1600x1200)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::GuardedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
