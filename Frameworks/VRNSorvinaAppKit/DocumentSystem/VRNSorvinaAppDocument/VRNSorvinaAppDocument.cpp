/*
 * Connects the document to the application's menu actions, its edit modes and its style shortcuts.
 * Printing and saving as PDF both build a fresh printing view from the document domain and hand it
 * to printDocumentWithView(), differing in whether the print panel is shown. They need a domain
 * with the UI protocol and a print imposing controller, and menu validation tests the same
 * conditions. Closing and reverting first end the edit modes that may work on this document, and
 * after the model is replaced the open editors are told to rebuild.
 */
#include "VRNSorvinaAppDocument.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNPageLayoutViewController/VRNPageLayoutViewController.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "Managers/VRNShortcutManager/VRNShortcutManager.h"

#include "VRNSorvinaAppKit.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Documents/WindowController.h"
#include "Interface/Alert.h"
#include "Interface/Responder.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"

// The action names must match the strings compared in validateUserInterfaceItem(), or an item
// would be validated by the base class instead. The bool results of the print actions are dropped
// here, so users learn of failures through the errors presented while printing.
PLATFORM_DEFINE_CLASS(VRNSorvinaAppDocument, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("printDocument:"),
                [](platform::Object &target, platform::Object *sender) {
                    static_cast<VRNSorvinaAppDocument &>(target).printDocument(sender);
                });
    c.addAction(QStringLiteral("runPageLayout:"),
                [](platform::Object &target, platform::Object *sender) {
                    static_cast<VRNSorvinaAppDocument &>(target).runPageLayout(sender);
                });
    c.addAction(QStringLiteral("saveDocumentAsPDFTo:"),
                [](platform::Object &target, platform::Object *sender) {
                    static_cast<VRNSorvinaAppDocument &>(target).saveDocumentAsPDFTo(sender);
                });
})

VRNSorvinaAppDocument::VRNSorvinaAppDocument()
{
    // Lays the sheets of printed canvases out for the running job.
    setPrintImposingController(platform::create<VRNPrintImposingController>());
}
VRNSorvinaAppDocument::~VRNSorvinaAppDocument() = default;

std::shared_ptr<VRNDocumentDomainUIProtocol> VRNSorvinaAppDocument::documentDomainUI() const
{
    // Null when there is no domain or it lacks the UI protocol. The other methods use this as the
    // test for whether page layout and printing are available.
    return std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(documentDomain());
}

bool VRNSorvinaAppDocument::preparePageLayout()
{
    return documentDomainUI() != nullptr;
}

void VRNSorvinaAppDocument::runPageLayout(platform::Object *)
{
    platform::WindowPtr window;
    // The assignment in the condition is intended: the loop stops at the first controller that has
    // a window, and window stays null if none has.
    for (const auto &controller : windowControllers())
        if ((window = controller->window()))
            break;
    const auto panel = VRNPageLayoutViewController::createForDocument(
        std::static_pointer_cast<VRNSorvinaAppDocument>(self()));
    // A sheet already attached to that window would clash with the new one, so the command just
    // beeps.
    if (!panel || (window && window->attachedSheet())) {
        platform::beep();
        return;
    }
    auto dialog = platform::create<VRNAbstractDialogWindowController>();
    dialog->setAccessoryViewController(panel);
    if (window)
        dialog->beginSheetModalForWindow(window, [dialog](long) {}); // kept until it ends
    else
        dialog->runModal();
}

// Builds a new view on each call, from the current model and print info; null means the document
// cannot be printed now.
platform::ObjectPtr VRNSorvinaAppDocument::createDocumentViewForPrinting() const
{
    const auto domain = documentDomain();
    const auto model = this->model();
    if (!domain || !model || !documentDomainUI())
        return nullptr;
    return domain->createDocumentViewForPrintingDocument(*model, printInfo());
}

bool VRNSorvinaAppDocument::canPrint() const
{
    // The view is built only to see whether that works and is then discarded. Menu validation
    // comes through here, so creating a printing view should stay cheap and free of side effects.
    return printImposingController() && createDocumentViewForPrinting();
}

bool VRNSorvinaAppDocument::printDocument(platform::Object *)
{
    if (!documentDomainUI())
        return false;
    if (!printImposingController()) {
        platform::log(QStringLiteral("Cannot print. Print imposing controller is missing."));
        return false;
    }
    const platform::ObjectPtr view = createDocumentViewForPrinting();
    if (!view)
        return false;
    platform::Error error;
    // The print path presents its errors itself, so the local error needs no further handling.
    // False is also returned when the user cancels the panel.
    return printDocumentWithView(view, printInfo(), true, &error);
}

bool VRNSorvinaAppDocument::saveDocumentAsPDFTo(platform::Object *)
{
    if (!documentDomainUI() || !printImposingController())
        return false;
    const platform::ObjectPtr view = createDocumentViewForPrinting();
    platform::Error error;
    // Without the print panel, the target is the preset PDF destination or, if that is empty, the
    // answer of a save panel. The error must be passed here: on this path a failure is presented
    // only when the pointer is not null.
    return view && printDocumentWithView(view, printInfo(), false, &error);
}

bool VRNSorvinaAppDocument::validateUserInterfaceItem(const platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("printDocument:") ||
        action == QLatin1String("saveDocumentAsPDFTo:"))
        return canPrint();
    if (action == QLatin1String("runPageLayout:")) {
        if (!documentDomainUI())
            return false;
        // Stricter than runPageLayout(), which looks at one window: a sheet on any window of the
        // document disables the item.
        for (const auto &controller : windowControllers())
            if (const auto window = controller->window(); window && window->attachedSheet())
                return false;
        return true;
    }
    return VRNDocument::validateUserInterfaceItem(item);
}

namespace {

// Ends every edit mode above the tool when the shared manager follows the
// document (it is the current document, or its window holds the current
// document view): what the modes work on is going away.
void endEditModesOf(const platform::Document &document)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // The current document view is consulted only if the current document is another one. It then
    // counts when its window belongs to one of this document's controllers whose window is loaded.
    bool follows = manager->currentDocument().get() == &document;
    if (const auto view = manager->currentDocumentView(); !follows && view)
        if (const auto window = view->window())
            for (const auto &controller : document.windowControllers())
                if (controller && controller->isWindowLoaded() && controller->window() == window)
                    follows = true;
    if (follows)
        manager->fallbackToTool();
}

} // namespace

void VRNSorvinaAppDocument::close()
{
    // Must come before the base class closes the document, because the check reads the document's
    // window controllers.
    endEditModesOf(*this);
    VRNDocument::close();
}

bool VRNSorvinaAppDocument::revertToContentsOfURL(const QUrl &url, const QString &typeName,
                                                  platform::Error *error)
{
    // The modes end before the outcome is known, so they stay ended even if the revert fails.
    endEditModesOf(*this);
    return VRNDocument::revertToContentsOfURL(url, typeName, error);
}

void VRNSorvinaAppDocument::documentModelWasReplaced()
{
    // A copy: a rebuilding editor may change the document's controllers.
    const std::vector<platform::WindowControllerPtr> controllers = windowControllers();
    for (const auto &controller : controllers) {
        // Controllers of other windows have no editor panes to tell and are skipped.
        const auto editorWindow = std::dynamic_pointer_cast<VRNEditorWindowController>(controller);
        if (!editorWindow)
            continue;
        for (const auto &pane : editorWindow->editorViewControllers())
            if (const auto editor =
                    std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
                editor->documentHasBeenRevertedToSaved();
    }
}

std::optional<QString> VRNSorvinaAppDocument::styleNameWithShortcut(quint16 keyCode,
                                                                    quint64 modifierFlags) const
{
    const auto model = this->model();
    const auto registry = model ? model->styleManagerRegistry() : nullptr;
    // No model or no registry gives the same answer as a shortcut no style uses, so
    // isKeyCodeTaken() then reports the key as free.
    if (!registry)
        return std::nullopt;
    return VRNShortcutManager::styleNameWithShortcut(*registry, keyCode, modifierFlags);
}

bool VRNSorvinaAppDocument::isKeyCodeTaken(quint16 keyCode, quint64 modifierFlags) const
{
    return styleNameWithShortcut(keyCode, modifierFlags).has_value();
}

bool VRNSorvinaAppDocument::canRecordShortcut(const QVariantMap &shortcut,
                                              platform::Error *error) const
{
    // A missing entry reads as 0. The cast keeps the low 16 bits, so 65537 would be looked up as
    // key code 1.
    const quint16 keyCode = quint16(shortcut.value(VRNShortcutKeyCodeKey).toUInt());
    const quint64 flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong();
    const std::optional<QString> style = styleNameWithShortcut(keyCode, flags);
    // A free shortcut leaves the error untouched; it is set only together with a false result.
    if (!style)
        return true;
    platform::setError(error,
                       platform::Error::withDescription(
                           VRNSorvinaAppKitErrorDomain, 3,
                           QStringLiteral("The shortcut is used by the style “%1”.").arg(*style)));
    return false;
}
