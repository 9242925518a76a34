/*
 * Gives a document window its customisable toolbar and hands the canvas's selected views to the
 * inspectors. Once the window has loaded, setupToolbar builds the toolbar and makes this object
 * its delegate; the toolbar then asks back for allowed identifiers, default identifiers and the
 * item behind an identifier. The answers come from the shared toolbar manager and the shared
 * document controller, so no item list is kept here. The toolbar pointer is the only state this
 * class adds.
 */
#include "VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"

#include "Interface/Toolbar.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNSvDocumentEditorWindowController, [](Class &) {})

const QString VRNSvDocumentToolbarIdentifier = QStringLiteral("SorvinaDocumentToolbar");

namespace {

// The platform's option that hides the toolbar in full screen until the
// pointer reaches the top.
constexpr unsigned long long AutoHideToolbarOption = 0x800;

} // namespace

VRNSvDocumentEditorWindowController::~VRNSvDocumentEditorWindowController()
{
    // The window may keep the toolbar a while longer.
    if (m_toolbar)
        m_toolbar->setDelegate(nullptr);
}

void VRNSvDocumentEditorWindowController::editorWindowDidLoad()
{
    VRNDocumentEditorWindowController::editorWindowDidLoad();
    setupToolbar();
}

void VRNSvDocumentEditorWindowController::setupToolbar()
{
    const auto window = this->window();
    // A repeated call stops here, so a controller never replaces its toolbar; without a window
    // nothing is created and a later call can still do the work.
    if (!window || m_toolbar)
        return;
    m_toolbar = create<Toolbar>(VRNSvDocumentToolbarIdentifier);
    m_toolbar->setAllowsUserCustomization(true);
    m_toolbar->setDisplayMode(ToolbarDisplayMode::IconOnly);
    // Autosaving and the member itself are set before the delegate, because choosing the items can
    // call back into toolbarDefaultItemIdentifiers, which passes m_toolbar on.
    m_toolbar->setAutosavesConfiguration(true);
    // The saved configuration, else the domain's default items.
    m_toolbar->setDelegate(this);
    window->setToolbar(m_toolbar);
}

QStringList VRNSvDocumentEditorWindowController::toolbarAllowedItemIdentifiers() const
{
    return VRNGUIToolbarManager::sharedGUIToolbarManager()->allowedIdentifiers();
}

QStringList VRNSvDocumentEditorWindowController::toolbarDefaultItemIdentifiers() const
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(this->document());
    const auto controller = VRNSorvinaDocumentController::sharedSorvinaDocumentController();
    // A document of another kind casts to null and counts as no document: the toolbar then gets no
    // default items.
    if (!document || !controller)
        return {};
    return controller->defaultToolbarItemIdentifiersForDocument(*document, m_toolbar);
}

std::shared_ptr<ToolbarItem>
VRNSvDocumentEditorWindowController::toolbarItemForIdentifier(const QString &identifier) const
{
    // The cast gives null both for a null element and for an element that is not a toolbar
    // element, so either way the caller receives no item.
    const auto element = std::dynamic_pointer_cast<VRNGUIToolbarElement>(
        VRNGUIToolbarManager::sharedGUIToolbarManager()->elementForIdentifier(identifier));
    return element ? element->toolbarItem() : nullptr;
}

unsigned long long
VRNSvDocumentEditorWindowController::fullScreenPresentationOptions(unsigned long long proposed)
{
    // The OR keeps the proposed bits and may be applied twice: 0x4 becomes 0x804, while 0x800
    // stays 0x800.
    return proposed | AutoHideToolbarOption;
}

void VRNSvDocumentEditorWindowController::addInspectedObjects(VRNInspectionSet &set)
{
    // Any link of the chain from pane to canvas to selection descriptor may be null, for instance
    // when another kind of editor fills the window; the set is then left as it was.
    const auto pane = std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        const_cast<VRNSvDocumentEditorWindowController *>(this)->currentEditorViewController());
    const auto canvas = pane ? pane->sorvinaDocumentView() : nullptr;
    const auto descriptor = canvas ? canvas->selectionDescriptor() : nullptr;
    if (!descriptor)
        return;
    QList<ObjectPtr> views;
    for (const auto &view : descriptor->inspectableViews())
        views.append(view);
    set.addObjectsFromArray(views);
}
