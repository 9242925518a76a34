// The document view of a book: imposing a 500-page document onto stacked
// sheets (one view tree per page), and hit testing a click on a page holding
// 500 frames. Figures to reach (issue of the document view): the view of a
// 500-page document ready with its first screen under 100 ms, a click's
// hit test under 50 microseconds, and each live step of a drag of 100
// selected frames under 2 ms.
#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

coretests::TestDomainScope &viewDomainScope()
{
    static coretests::TestDomainScope scope;
    return scope;
}

// A host without a window: it imposes through the document's controller.
class BenchmarkHost : public platform::Object,
                      public VRNKPLDocViewProtocol,
                      public VRNKPLDocViewImposingProtocol
{
    PLATFORM_OBJECT(BenchmarkHost, platform::Object)
public:
    std::shared_ptr<KPLDocController> model;
    KPLDocViewPtr view;
    std::shared_ptr<VRNImposingController> imposing =
        platform::create<VRNPrintImposingController>();

    void invalidateTrackingAreas() override {}
    double magnification() const override { return 1; }
    double effectiveMagnification() const override { return 1; }
    void rulerOriginDidChange() override {}
    void textSelectionDidChange(platform::Object *) override {}
    void selectionDidChange() override {}
    void currentTransformDidChange() override {}
    void currentGeometryDidChange() override {}
    void currentPageLayoutDidChange() override {}
    void currentSheetDidChange() override {}
    KPLDocViewPtr documentView() const override { return view; }
    void setDocumentView(const KPLDocViewPtr &v) override { view = v; }
    std::shared_ptr<KPLDocController> documentViewModel() const override { return model; }
    std::shared_ptr<VRNImposingController> imposingController() const override { return imposing; }
    void setImposingController(const std::shared_ptr<VRNImposingController> &c) override
    {
        imposing = c;
    }
    void setNeedsDisplay() override {}
    void setNeedsDisplayInRect(const platform::Rect &) override {}
    platform::Point convertPointToWindow(const platform::Point &p) const override { return p; }
    std::optional<platform::Rect> visibleRect() const override
    {
        return platform::Rect{0, 0, 1600, 1200};
    }
    quint64 numberOfViewsToImpose() override
    {
        return imposing->numberOfViewsToImposeForDocView(*this);
    }
    std::shared_ptr<KPXAbstractView> viewToBeImposedForIndex(quint64 index,
                                                             const KPLDocViewPtr &root) override
    {
        return imposing->viewToBeImposedForIndex(index, root, *this);
    }
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet,
                                                                    quint64 index) override
    {
        return imposing->printMarksInfoForImposedObject(*this, sheet, index);
    }
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64 index) override
    {
        return imposing->boundsOfViewToBeImposedForIndex(index, *this);
    }
};

PLATFORM_DEFINE_CLASS(BenchmarkHost, [](platform::Class &) {})

VRNDocumentPtr bookOfPages(quint64 pages, int framesOnFirstPage)
{
    VRNDocumentPtr document =
        viewDomainScope().makeDocument(coretests::defaultDocumentSettings(pages));
    if (!document || framesOnFirstPage == 0)
        return document;
    const KPLDocPtr model = document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const platform::Rect page = layout->pageRepresentations().first()->transformedBounds();
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0);
    // A grid of 20 x 25 frames over the page.
    const double width = page.width() / 20, height = page.height() / 25;
    for (int i = 0; i < framesOnFirstPage; ++i) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy(
            {page.minX() + (i % 20 + 0.5) * width, page.minY() + (i / 20 % 25 + 0.5) * height});
        layer->addSubRepresentation(KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
                {-width * 0.4, -height * 0.4, width * 0.8, height * 0.8})),
            prefix, model));
    }
    return document;
}

std::shared_ptr<BenchmarkHost> hostFor(const VRNDocumentPtr &document)
{
    auto host = platform::create<BenchmarkHost>();
    host->model = document->documentViewModel();
    host->view = KPLDocView::createForSystemView(host, host->model);
    return host;
}

void BM_ImposeBook(benchmark::State &state)
{
    const VRNDocumentPtr document = bookOfPages(quint64(state.range(0)), 0);
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    for (auto _ : state) {
        const auto host = hostFor(document);
        benchmark::DoNotOptimize(host->view->impose());
        host->view->documentVisibleRectChanged({-800, 0, 1600, 1200});
        benchmark::DoNotOptimize(host->view->visibleSheetViews());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImposeBook)->Arg(500)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_HitTestOnABusyPage(benchmark::State &state)
{
    const VRNDocumentPtr document = bookOfPages(2, 500);
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const auto host = hostFor(document);
    if (!host->view->impose()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const platform::Rect page = host->view->sheetViews().first()->transformedBounds();
    const platform::Point click{page.midX() + 3, page.midY() + 3};
    for (auto _ : state) {
        auto descriptor = host->view->createPosDescriptorForPoint(click, KPLSearchFlagsSelection);
        benchmark::DoNotOptimize(descriptor->topmostFrameViewOfType(nullptr));
    }
}
BENCHMARK(BM_HitTestOnABusyPage)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

// One step of a drag of 100 selected frames (in the layer's content, as the
// user places them): the move of every frame, its live update and the
// snapping of the dragged handle.
void BM_DragHundredSelectedFrames(benchmark::State &state)
{
    const VRNDocumentPtr document = bookOfPages(2, 0);
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const KPLDocPtr model = document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const platform::Rect page = layout->pageRepresentations().first()->transformedBounds();
    const auto content = layout->pageContainerRepresentations()
                             .first()
                             ->pageContainer()
                             ->containerLayerRepresentationForLayerIndex(0)
                             ->pageContainerLayer();
    QList<KPLRepresentationPtr> frames;
    for (int i = 0; i < 100; ++i) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy(
            {page.minX() + 60 + i % 10 * 45, page.minY() + 80 + i / 10 * 60});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-15, -20, 30, 40})),
            prefix, model);
        content->addSubRepresentation(frame);
        frames.append(frame);
    }
    const auto host = hostFor(document);
    if (!host->view->impose()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    host->view->documentVisibleRectChanged({-800, 0, 1600, 1200});
    QList<KPXAbstractViewPtr> views;
    for (const KPLRepresentationPtr &frame : frames)
        for (const KPXAbstractViewPtr &view :
             KPXAbstractView::viewsOfControlledRepresentation(*frame, host->view.get()))
            views.append(view);
    for (const KPXAbstractViewPtr &view : views) {
        view->setSelected(true);
        view->recreateGrabpoints();
    }
    host->view->selectionDescriptor()->update();
    VRNGrabpointRepresentationPtr mover;
    for (const VRNGrabpointRepresentationPtr &handle : views.first()->allGrabpoints())
        if (handle->identifier() == KPLRepresentationMoverGrab)
            mover = handle;
    platform::Error error;
    const auto operation =
        mover ? host->view->prepareGrabpointDragging(mover, views.first(), 0, &error) : nullptr;
    if (!operation || operation->grabpoints().size() < 100) {
        state.SkipWithError("the drag could not start");
        return;
    }
    const platform::Point start = mover->transformedPosition();
    int step = 0;
    for (auto _ : state) {
        // To and fro by a few points, as a pointer at 60 events a second.
        const double offset = (step++ % 20) * 1.5;
        host->view->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                             {start.x + offset, start.y + offset});
    }
    host->view->abortGrabpointDragging(*operation);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DragHundredSelectedFrames)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
