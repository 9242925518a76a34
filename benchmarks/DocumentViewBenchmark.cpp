// The document view: a 500-page book opened and its first screen drawn
// (imposed as stacked sheets, one view tree per page made when first
// shown), and the busy spread (two A4 pages, 500 framed rectangles and 50
// text frames, 1600 x 1200 window at 100 %) repainted whole, hit by a click
// and dragged. Figures to reach: the book's first screen under 100 ms, a
// full repaint under 16 ms, a click's hit test under 50 microseconds, and
// each live step of a drag of 100 selected frames under 2 ms.
#include "BenchmarkMain.h"
#include "BusySpread.h"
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

#include <cmath>
#include <cstring>

#include <benchmark/benchmark.h>

namespace {

using busyspread::Host;

VRNDocumentPtr bookOfPages(quint64 pages, int framesOnFirstPage)
{
    VRNDocumentPtr document =
        busyspread::domainScope().makeDocument(coretests::defaultDocumentSettings(pages));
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

std::shared_ptr<Host> hostFor(const VRNDocumentPtr &document)
{
    auto host = platform::create<Host>();
    host->model = document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    return host;
}

// Opening the view of a 500-page book: the view made, the book imposed as
// stacked sheets and the first screen of 1600 x 1200 drawn.
void BM_OpenBookAndDrawFirstScreen(benchmark::State &state)
{
    const VRNDocumentPtr document = bookOfPages(quint64(state.range(0)), 0);
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    QImage image = busyspread::windowImage();
    for (auto _ : state) {
        const auto host = busyspread::showDocument(document);
        if (!host) {
            state.SkipWithError("nothing was imposed");
            return;
        }
        busyspread::drawVisibleArea(*host, image);
        benchmark::DoNotOptimize(host->docView->visibleSheetViews());
        host->docView->setDocumentViewModel(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Also with 50 pages: what the 450 sheets out of view add to opening.
BENCHMARK(BM_OpenBookAndDrawFirstScreen)
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// The busy spread, shown (made once).
struct ShownSpread
{
    busyspread::BusySpread spread;
    std::shared_ptr<Host> host;
};

const ShownSpread &shownSpread()
{
    static const ShownSpread shown = [] {
        ShownSpread made;
        made.spread = busyspread::makeBusySpread();
        if (made.spread.document)
            made.host = busyspread::showDocument(made.spread.document, true, made.spread.index);
        if (made.host && qEnvironmentVariableIsSet("SORVINA_BENCHMARK_IMAGE")) {
            // What the repaint draws, to look at.
            QImage image = busyspread::windowImage();
            busyspread::drawVisibleArea(*made.host, image);
            image.save(qEnvironmentVariable("SORVINA_BENCHMARK_IMAGE"));
        }
        return made;
    }();
    return shown;
}

// A full repaint of the window over the busy spread.
void BM_RepaintTheBusySpread(benchmark::State &state)
{
    const ShownSpread &shown = shownSpread();
    if (!shown.host) {
        state.SkipWithError("the spread could not be shown");
        return;
    }
    QImage image = busyspread::windowImage();
    for (auto _ : state) {
        busyspread::drawVisibleArea(*shown.host, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintTheBusySpread)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// A scroll of the busy spread by 10 points (to and fro): the window's pixels
// that stay in view are moved, as the window system moves them, and only
// the strip of 10 rows that comes into view is drawn. "whole" counts the
// times the view asked for a redisplay of everything (none is right).
void BM_ScrollTheBusySpreadBy10Points(benchmark::State &state)
{
    const ShownSpread &shown = shownSpread();
    if (!shown.host) {
        state.SkipWithError("the spread could not be shown");
        return;
    }
    Host &host = *shown.host;
    QImage image = busyspread::windowImage();
    busyspread::drawVisibleArea(host, image);
    const platform::Rect start = host.visible;
    host.clearDirt();
    int step = 0, whole = 0;
    for (auto _ : state) {
        const platform::Rect before = busyspread::visibleAreaInHost(host);
        host.visible.origin.y += step++ % 20 < 10 ? 10 : -10;
        host.docView->documentVisibleRectChanged(host.visible);
        const platform::Rect after = busyspread::visibleAreaInHost(host);
        // Rows the content moves up by (down when negative).
        const int rows = int(std::lround(after.minY() - before.minY()));
        const qsizetype line = image.bytesPerLine();
        const int kept = image.height() - std::abs(rows);
        uchar *bits = image.bits();
        if (rows > 0)
            std::memmove(bits, bits + rows * line, size_t(kept * line));
        else
            std::memmove(bits - rows * line, bits, size_t(kept * line));
        const platform::Rect strip =
            rows > 0 ? platform::Rect(after.minX(), after.maxY() - rows, after.width(), rows)
                     : platform::Rect(after.minX(), after.minY(), after.width(), -rows);
        busyspread::drawPartOfVisibleArea(host, image, strip);
        whole += host.wholeDirty ? 1 : 0;
        host.clearDirt();
    }
    host.visible = start;
    host.docView->documentVisibleRectChanged(start);
    state.counters["whole"] = whole;
}
BENCHMARK(BM_ScrollTheBusySpreadBy10Points)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// What the view draws while being edited (outline, stroke, handles and
// their pick margin), in host coordinates.
platform::Rect extentInHost(const Host &host, KPXAbstractView &view)
{
    const KPXAbstractView &shown = view;
    return host.docView->convertRectToHost(
        shown.toDocTransform()->transformRect(view.editOversize()));
}

// One step of a drag of one rectangle of a busy spread (a spread of its
// own): the move, then the redraw of what the view asked to redisplay,
// which must be the union of the frame's old and new extents. Counters: the
// area redrawn and that union, in square points, averaged over the steps
// that moved the frame (equal when nothing else is redrawn).
void BM_DragOneFrameOfTheBusySpread(benchmark::State &state)
{
    const busyspread::BusySpread spread = busyspread::makeBusySpread();
    const auto host =
        spread.document ? busyspread::showDocument(spread.document, true, spread.index) : nullptr;
    if (!host) {
        state.SkipWithError("the spread could not be shown");
        return;
    }
    // The fourth rectangle of the top row, which no text frame covers.
    const auto layer =
        spread.spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    const KPLRepresentationPtr frame = layer->subRepresentations().value(3);
    const QList<KPXAbstractViewPtr> views =
        frame ? KPXAbstractView::viewsOfControlledRepresentation(*frame, host->docView.get())
              : QList<KPXAbstractViewPtr>();
    if (views.isEmpty()) {
        state.SkipWithError("the frame has no view");
        return;
    }
    const KPXAbstractViewPtr view = views.first();
    view->setSelected(true);
    view->recreateGrabpoints();
    host->docView->selectionDescriptor()->update();
    VRNGrabpointRepresentationPtr mover;
    for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints())
        if (handle->identifier() == KPLRepresentationMoverGrab)
            mover = handle;
    platform::Error error;
    const auto operation =
        mover ? host->docView->prepareGrabpointDragging(mover, view, 0, &error) : nullptr;
    if (!operation) {
        state.SkipWithError("the drag could not start");
        return;
    }
    QImage image = busyspread::windowImage();
    busyspread::drawVisibleArea(*host, image);
    const platform::Point start = mover->transformedPosition();
    const platform::Rect visible = busyspread::visibleAreaInHost(*host);
    host->clearDirt();
    int step = 0, moves = 0;
    double redrawn = 0, extents = 0;
    for (auto _ : state) {
        const platform::Rect before = extentInHost(*host, *view);
        const double offset = (step++ % 20) * 1.5;
        host->docView->masterGrabpointOfOperationHasBeenMovedTo(
            *operation, {start.x + offset, start.y + offset});
        const platform::Rect dirty = host->wholeDirty ? visible : host->dirty.intersected(visible);
        if (!dirty.isEmpty())
            busyspread::drawPartOfVisibleArea(*host, image, dirty);
        const platform::Rect after = extentInHost(*host, *view);
        if (!(before == after)) {
            // A step that moved the frame (snapping may keep it in place).
            ++moves;
            redrawn += dirty.width() * dirty.height();
            const platform::Rect both = before.united(after);
            extents += both.width() * both.height();
        }
        host->clearDirt();
    }
    host->docView->abortGrabpointDragging(*operation);
    state.counters["redrawn"] = moves ? redrawn / moves : 0;
    state.counters["extents"] = moves ? extents / moves : 0;
    state.counters["moves"] = moves;
}
BENCHMARK(BM_DragOneFrameOfTheBusySpread)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

// A click on the busy spread: what lies under it, as the select tool asks.
void BM_HitTestOnTheBusySpread(benchmark::State &state)
{
    const ShownSpread &shown = shownSpread();
    if (!shown.host) {
        state.SkipWithError("the spread could not be shown");
        return;
    }
    // On a rectangle under a text frame, right of the spread's middle.
    const platform::Rect sheet =
        shown.host->docView->sheetViews().at(shown.spread.index)->transformedBounds();
    const platform::Point click{sheet.midX() + 30, sheet.midY() + 3};
    for (auto _ : state) {
        auto descriptor =
            shown.host->docView->createPosDescriptorForPoint(click, KPLSearchFlagsSelection);
        benchmark::DoNotOptimize(descriptor->topmostFrameViewOfType(nullptr));
    }
}
BENCHMARK(BM_HitTestOnTheBusySpread)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

void BM_HitTestOnABusyPage(benchmark::State &state)
{
    const VRNDocumentPtr document = bookOfPages(2, 500);
    if (!document) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const auto host = hostFor(document);
    if (!host->docView->impose()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    const platform::Rect page = host->docView->sheetViews().first()->transformedBounds();
    const platform::Point click{page.midX() + 3, page.midY() + 3};
    for (auto _ : state) {
        auto descriptor =
            host->docView->createPosDescriptorForPoint(click, KPLSearchFlagsSelection);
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
    if (!host->docView->impose()) {
        state.SkipWithError("nothing was imposed");
        return;
    }
    host->docView->documentVisibleRectChanged({-800, 0, 1600, 1200});
    QList<KPXAbstractViewPtr> views;
    for (const KPLRepresentationPtr &frame : frames)
        for (const KPXAbstractViewPtr &view :
             KPXAbstractView::viewsOfControlledRepresentation(*frame, host->docView.get()))
            views.append(view);
    for (const KPXAbstractViewPtr &view : views) {
        view->setSelected(true);
        view->recreateGrabpoints();
    }
    host->docView->selectionDescriptor()->update();
    VRNGrabpointRepresentationPtr mover;
    for (const VRNGrabpointRepresentationPtr &handle : views.first()->allGrabpoints())
        if (handle->identifier() == KPLRepresentationMoverGrab)
            mover = handle;
    platform::Error error;
    const auto operation =
        mover ? host->docView->prepareGrabpointDragging(mover, views.first(), 0, &error) : nullptr;
    if (!operation || operation->grabpoints().size() < 100) {
        state.SkipWithError("the drag could not start");
        return;
    }
    const platform::Point start = mover->transformedPosition();
    int step = 0;
    for (auto _ : state) {
        // To and fro by a few points, as a pointer at 60 events a second.
        const double offset = (step++ % 20) * 1.5;
        host->docView->masterGrabpointOfOperationHasBeenMovedTo(
            *operation, {start.x + offset, start.y + offset});
    }
    host->docView->abortGrabpointDragging(*operation);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DragHundredSelectedFrames)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
