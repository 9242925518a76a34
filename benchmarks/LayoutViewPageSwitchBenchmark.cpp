// Switching pages with the page selector of the layout page editor, in a
// window of a 500-page document shown on the X server: from the selector's
// action to the window painted with the new page in the middle. Figure to
// reach: under 30 ms per switch. Also a scroll by 10 points, which draws only
// the strip that comes into view. The machine's load (1-minute average) is
// reported with the figures, as "load1".
//
// Run on an X server: QT_QPA_PLATFORM=xcb xvfb-run -a benchmarks/LayoutViewPageSwitchBenchmark
#include "BenchmarkMain.h"
#include "LayoutViewBenchmarkWindow.h"
#include "SteadyFigure.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"

#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"

#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <QFile>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr quint64 kPages = 500;

// A new 500-page document in the layout page editor, as File > New shows it;
// the reason in failure when it cannot be shown.
struct PageSwitchWindow : layoutviewwindow::DocumentWindow
{
    QString failure;
};

PageSwitchWindow &bookWindow()
{
    static PageSwitchWindow shown = [] {
        PageSwitchWindow made;
        made.failure = layoutviewwindow::loadLayoutView();
        if (!made.failure.isEmpty())
            return made;
        Error error;
        if (!layoutviewwindow::showDocument(
                made, layoutviewwindow::untitledDocument(kPages, &error), Rect(30, 30, 900, 700))) {
            made.failure =
                QStringLiteral("no document or no page editor: ") + error.localizedDescription();
            return made;
        }
        layoutviewwindow::spinUntil(
            [&] {
                const auto pane = made.pane();
                const auto view = pane ? pane->sorvinaDocumentView() : nullptr;
                const auto root = view ? view->documentView() : nullptr;
                return root && quint64(root->countOfSheetViews()) == kPages &&
                       !view->scheduledImposingBlockOp();
            },
            60000);
        if (!made.pane() || made.pane()->sorvinaDocumentView()->numberOfEditorObjects() != kPages)
            made.failure = QStringLiteral("the document was not shown with all its pages");
        return made;
    }();
    return shown;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

void BM_LayoutViewSwitchPageInPageSelector(benchmark::State &state)
{
    PageSwitchWindow &shown = bookWindow();
    if (!shown.failure.isEmpty()) {
        state.SkipWithError(qPrintable(shown.failure));
        return;
    }
    const auto pane = shown.pane();
    const auto selector = pane->objectSelector();
    const auto view = pane->sorvinaDocumentView();
    QWidget *widget = shown.window->widget();
    // Jumps across the whole document, never to a page just shown.
    quint64 page = 0;
    for (auto _ : state) {
        page = (page + 137) % kPages;
        selector->setObjectIndex(page);
        pane->objectSelectorAction(selector.get());
        QCoreApplication::processEvents();
        widget->repaint(); // painted now, the new page in the window
    }
    if (view->indexOfCurrentEditorObject() != page)
        state.SkipWithError("the selector did not bring the page");
    state.counters["pages"] = double(kPages);
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_LayoutViewSwitchPageInPageSelector)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// A scroll of the layout view by 10 points (to and fro), as a scroller step
// makes it: from the move of the visible area to the window painted. The
// canvas is opaque, so the window system moves what stays in view and only
// the strip that comes into view is drawn; compare with the window painted
// whole below.
void BM_LayoutViewScrollBy10Points(benchmark::State &state)
{
    PageSwitchWindow &shown = bookWindow();
    if (!shown.failure.isEmpty()) {
        state.SkipWithError(qPrintable(shown.failure));
        return;
    }
    ScrollView *scroll = shown.pane()->sorvinaDocumentView()->enclosingScrollView();
    const auto clip = scroll ? scroll->contentView() : nullptr;
    if (!clip) {
        state.SkipWithError("the canvas is not in a scroll view");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const Rect shownArea = clip->bounds();
        clip->scrollToPoint(
            {shownArea.minX(), shownArea.minY() + (step++ % 20 < 10 ? 10.0 : -10.0)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_LayoutViewScrollBy10Points)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// The same window painted whole, for comparison.
void BM_LayoutViewRepaintWholeWindow(benchmark::State &state)
{
    PageSwitchWindow &shown = bookWindow();
    if (!shown.failure.isEmpty()) {
        state.SkipWithError(qPrintable(shown.failure));
        return;
    }
    QWidget *widget = shown.window->widget();
    for (auto _ : state)
        widget->repaint();
    state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_LayoutViewRepaintWholeWindow)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
