// Switching pages with the page selector of the layout page editor, in a
// window of a 500-page document shown on the X server: from the selector's
// action to the window painted with the new page in the middle. Figure to
// reach: under 30 ms per switch. The machine's load (1-minute average) is
// reported with the figure, as "load1".
//
// Run on an X server: QT_QPA_PLATFORM=xcb xvfb-run -a benchmarks/LayoutViewPageSwitchBenchmark
#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr quint64 kPages = 500;

struct PageSwitchWindow
{
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<Window> window;
    QString failure;

    std::shared_ptr<VRNSvDocumentEditorViewController> pane() const
    {
        return std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
            controller->currentEditorViewController());
    }
};

void spinUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool loadPlugIn(QString *failure)
{
    Application::sharedApplication();
    const auto bundle = Bundle::bundleWithPath(
        QStringLiteral(SORVINA_TREE_DIR "/PlugIns/StandardLayoutView.plugin"));
    Error error;
    if (!bundle || !bundle->load(&error)) {
        *failure = QStringLiteral("the layout view plug-in does not load: ") +
                   error.localizedDescription();
        return false;
    }
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    const Class *cls = bundle->principalClass();
    auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
    if (!side || !side->initializePlugIn(bundle)) {
        *failure = QStringLiteral("the layout view plug-in does not initialise");
        return false;
    }
    if (auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get()))
        plugIn->applicationDidFinishLoadingPlugIns();
    return true;
}

// A new 500-page document in the layout page editor, as File > New shows it.
PageSwitchWindow &bookWindow()
{
    static PageSwitchWindow shown = [] {
        PageSwitchWindow made;
        if (!loadPlugIn(&made.failure))
            return made;
        const auto defaults = UserDefaults::standardUserDefaults();
        defaults->registerDefaults(VRNSorvinaCore::defaultValues());
        auto documents = create<VRNSorvinaDocumentController>();
        DocumentType type;
        type.name = QStringLiteral("Sorvina Document");
        type.identifiers = {SorvinaDocumentType};
        type.extensions = {QStringLiteral("sorvina")};
        type.className = QStringLiteral("VRNSorvinaAppDocument");
        type.isPackage = true;
        documents->setDocumentTypes({type});
        QVariantMap settings = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        settings.insert(KPLDefaultDocPageNumber, kPages);
        defaults->setObject(settings, VRNSVDocumentDefaults);
        Error error;
        made.document = std::dynamic_pointer_cast<VRNDocument>(
            documents->makeUntitledDocumentOfType(SorvinaDocumentType, &error));
        const Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
        if (!made.document || !editor) {
            made.failure =
                QStringLiteral("no document or no page editor: ") + error.localizedDescription();
            return made;
        }
        made.controller = create<VRNSvDocumentEditorWindowController>(
            VRNEditorViewController::classSide(*editor).identifier());
        made.document->addWindowController(made.controller);
        made.window = made.controller->window();
        made.window->setFrame(Rect(30, 30, 900, 700));
        made.controller->showWindow(nullptr);
        made.window->makeKeyAndOrderFront(nullptr);
        spinUntil(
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

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
