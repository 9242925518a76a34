#include "LayoutViewWindow.h"

#include "AppKitTestDocuments.h"
#include "VRNSorvinaCore.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleProvider.h"
#include "Views/VRNStyleProviders/VRNStockStrokeStyles.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace layoutviewtests {

bool loadLayoutViewPlugIn()
{
    static const bool loaded = [] {
        Application::sharedApplication();
        // As at launch: the plain stroke and shadow before the plug-ins.
        VRNStockStrokeStyles::sharedProvider();
        VRNDefaultShadowStyleProvider::sharedProvider();
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StandardLayoutView.plugin"));
        Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        VRNSvDocumentEditorViewController::registerAsDefaultEditor();
        const Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle) || side->flags() != VRNPlugInAlwaysLoaded)
            return false;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn || side->sharedPlugInInstance() != side->sharedPlugInInstance())
            return false;
        plugIn->applicationDidFinishLoadingPlugIns();
        return true;
    }();
    return loaded;
}

bool loadStockStrokeStylesPlugIn()
{
    static const bool loaded = [] {
        if (!loadLayoutViewPlugIn())
            return false;
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StockStrokeStyles.plugin"));
        Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        const Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle))
            return false;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn)
            return false;
        plugIn->applicationDidFinishLoadingPlugIns();
        return true;
    }();
    return loaded;
}

LayoutWindow::~LayoutWindow()
{
    if (window)
        window->close();
}

std::shared_ptr<VRNSvDocumentEditorViewController> LayoutWindow::pane() const
{
    return std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        controller->currentEditorViewController());
}

std::shared_ptr<VRNSorvinaDocumentView> LayoutWindow::view() const
{
    const auto current = pane();
    return current ? current->sorvinaDocumentView() : nullptr;
}

bool LayoutWindow::imposed(quint64 sheets) const
{
    return testsupport::spinUntil([&] {
        const auto shown = view();
        const auto root = shown ? shown->documentView() : nullptr;
        return root && quint64(root->countOfSheetViews()) == sheets &&
               !shown->scheduledImposingBlockOp();
    });
}

std::unique_ptr<LayoutWindow> openDocument(quint64 pages, quint64 coverPages)
{
    if (!loadLayoutViewPlugIn())
        return nullptr;
    auto shown = std::make_unique<LayoutWindow>();
    appkittests::documentController(); // registers the defaults
    const auto defaults = UserDefaults::standardUserDefaults();
    const QVariantMap before = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    QVariantMap withCover = before;
    withCover.insert(KPLDefaultDocHasCover, coverPages > 0);
    if (coverPages > 0)
        withCover.insert(KPLDefaultCoverPageNumber, coverPages);
    defaults->setObject(withCover, VRNSVDocumentDefaults);
    shown->document = appkittests::untitledDocumentWithPages(pages);
    defaults->setObject(before, VRNSVDocumentDefaults);
    const Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    if (!shown->document || !editor)
        return nullptr;
    shown->controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(*editor).identifier());
    shown->document->addWindowController(shown->controller);
    shown->window = shown->controller->window();
    shown->window->setFrame(Rect(30, 30, 900, 700));
    shown->controller->showWindow(nullptr);
    shown->window->makeKeyAndOrderFront(nullptr);
    testsupport::spinUntil([&] { return shown->window->isMainWindow(); });
    // The edit-mode manager follows the inspected (main) window.
    VRNInspectorRegistry::sharedRegistry()->inspectWindow(shown->window, false, false, true);
    return shown;
}

} // namespace layoutviewtests
