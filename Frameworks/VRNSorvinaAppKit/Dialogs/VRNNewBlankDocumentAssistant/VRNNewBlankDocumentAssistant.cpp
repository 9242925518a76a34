/*
 * Runs a modal panel in which the user picks a document domain, fills in that domain's own
 * parameter view and creates an untitled document. The selected domain is kept by the domain
 * server, not here: the list is set from it when the panel opens, and a user's selection is
 * written back to it. Each change of domain fetches its parameter view and resizes the panel to
 * fit. Creating ends open edits, stops the modal run, and then has the selected domain make the
 * document.
 */
#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "Interface/Panel.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Documents/ViewController.h"
#include "Documents/WindowController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ScrollView.h"
#include "Interface/TableColumn.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/IndexSet.h"
#include "Runtime/SharedInstance.h"

#include <QWidget>

#include <mutex>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNNewBlankDocumentAssistant, [](Class &c) {
    // The buttons refer to their actions by these strings, so a name changed here must be changed
    // in loadPanel() too.
    c.setVersion(1);
    c.addAction(QStringLiteral("createDocument:"), &VRNNewBlankDocumentAssistant::createDocument);
    c.addAction(QStringLiteral("cancel:"), &VRNNewBlankDocumentAssistant::cancel);
    c.addAction(QStringLiteral("documentServiceChanged:"),
                &VRNNewBlankDocumentAssistant::documentServiceChanged);
})

namespace {

constexpr double PanelWidth = 472;
constexpr double ButtonAreaHeight = 56;
constexpr double ListHeight = 132;

QString assistantText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key,
                                             QStringLiteral("VRNNewBlankDocAssistantAdditional"));
}

VRNDocumentDomainUIProtocol *userInterfaceSide(const VRNDocumentDomainPtr &domain)
{
    // Gives null for a null domain and for one without the interface. The pointer owns nothing, so
    // the domain has to outlive its use.
    return dynamic_cast<VRNDocumentDomainUIProtocol *>(domain.get());
}

} // namespace

std::shared_ptr<VRNNewBlankDocumentAssistant> VRNNewBlankDocumentAssistant::sharedAssistant()
{
    const auto &shared = platform::sharedInstance<VRNNewBlankDocumentAssistant>();
    // The panel is built at the first request and then reused. loadPanel() calls
    // shared_from_this(), which needs an object already owned by a shared pointer, so it cannot
    // move into the constructor.
    if (!shared->panel())
        shared->loadPanel();
    return shared;
}

std::shared_ptr<Window> VRNNewBlankDocumentAssistant::assistantPanel()
{
    return sharedAssistant()->panel();
}

std::shared_ptr<Window> VRNNewBlankDocumentAssistant::panel() const
{
    // Null until loadPanel() has made the window controller, which is how sharedAssistant() knows
    // that the panel still has to be built.
    return m_windowController ? m_windowController->window() : nullptr;
}

VRNDocumentDomainServer &VRNNewBlankDocumentAssistant::documentDomainServer() const
{
    return VRNDocumentDomainServer::sharedDocumentDomainServer();
}

void VRNNewBlankDocumentAssistant::loadPanel()
{
    // 56 for the buttons, 132 for the list and 40 for the heading give 228. The list then spans 64
    // to 188 and the heading 196 to 216, measured from the bottom.
    const double height = ButtonAreaHeight + ListHeight + 40;
    // A panel: it never becomes main, so it carries no menu bar.
    auto window = create<Panel>(Rect(0, 0, PanelWidth, height), TitledWindowMask);
    window->setContentSize({PanelWidth, height});
    // The same panel is run again later, so closing must not release it.
    window->setReleasedWhenClosed(false);
    window->setTitle(assistantText(QStringLiteral("NewBlankDocumentTitle")));
    const auto content = window->contentView();
    const auto self = shared_from_this();

    auto heading = create<TextField>(Rect(16, height - 32, PanelWidth - 32, 20));
    heading->setStringValue(assistantText(QStringLiteral("ChooseDocumentKind")));
    heading->setEditable(false);
    heading->setBezeled(false);
    heading->setDrawsBackground(false);
    // The flexible bottom margin keeps the heading at its distance from the top when the panel
    // grows for a parameter view; the list below uses it too.
    heading->setAutoresizingMask(ViewMinYMargin);
    content->addSubview(heading);

    m_domainList =
        create<TableView>(Rect(16, ButtonAreaHeight + 8, PanelWidth - 32, ListHeight - 8));
    auto column = create<TableColumn>(QStringLiteral("docDomainName"));
    column->setTitle(assistantText(QStringLiteral("DocumentKindColumn")));
    column->setWidth(PanelWidth - 40);
    m_domainList->addTableColumn(column);
    m_domainList->setDataSource(this);
    m_domainList->setDelegate(this);
    m_domainList->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    content->addSubview(m_domainList);

    // Empty until a domain offers its view; sits between the list and the
    // buttons.
    m_accessoryView = create<View>(Rect(0, ButtonAreaHeight, PanelWidth, 0));
    content->addSubview(m_accessoryView);

    // Cancel spans 260 to 356 and Create 360 to 456, which leaves 16 at the right edge. The
    // flexible left margin set below keeps them there when the panel gets wider.
    m_cancelButton =
        create<Button>(Rect(PanelWidth - 212, 14, 96, 30), assistantText(QStringLiteral("Cancel")));
    m_cancelButton->setTarget(self);
    m_cancelButton->setAction(QStringLiteral("cancel:"));
    m_createButton =
        create<Button>(Rect(PanelWidth - 112, 14, 96, 30), assistantText(QStringLiteral("Create")));
    m_createButton->setTarget(self);
    m_createButton->setAction(QStringLiteral("createDocument:"));
    m_createButton->setKeyEquivalentReturn(true);
    for (const auto &button : {m_cancelButton, m_createButton}) {
        button->setAutoresizingMask(ViewMinXMargin);
        content->addSubview(button);
    }

    // Return creates and Escape cancels wherever the keyboard is in the
    // panel, a field being edited included (the field takes its text first).
    m_cancelButton->setKeyEquivalentEscape(true);
    m_windowController = create<WindowController>(window);
}

int VRNNewBlankDocumentAssistant::numberOfRowsInTableView(TableView &)
{
    return int(documentDomainServer().allDomains().size());
}

QVariant VRNNewBlankDocumentAssistant::objectValueForTableColumn(TableView &, TableColumn *,
                                                                 int row)
{
    // A row is an index into the server's domain list, read again at each call, and a row outside
    // it shows an empty string.
    const auto domains = documentDomainServer().allDomains();
    return row >= 0 && row < domains.size() ? domains[row]->docDomainName() : QString();
}

void VRNNewBlankDocumentAssistant::selectionDidChange(TableView &)
{
    // A selection made by selectDomainInList() came from the server, so it must not be written
    // back as if the user had made it.
    if (!m_selectingFromServer)
        documentServiceChanged(m_domainList.get());
}

void VRNNewBlankDocumentAssistant::selectDomainInList()
{
    // The rows are reloaded first so that they match the domain list searched below. If the
    // server's domain is not in that list, no row is selected here.
    m_domainList->reloadData();
    const auto domains = documentDomainServer().allDomains();
    const auto selected = documentDomainServer().selectedDomain();
    m_selectingFromServer = true;
    for (int row = 0; row < domains.size(); ++row)
        if (domains[row] == selected)
            m_domainList->selectRowIndexes(IndexSet(row), false);
    m_selectingFromServer = false;
}

long VRNNewBlankDocumentAssistant::runModal()
{
    const auto window = panel();
    selectDomainInList();
    // updateUI() may resize the panel, so centering comes after it. The value returned is the code
    // given by createDocument() or cancel().
    updateUI();
    window->center();
    return Application::sharedApplication()->runModalForWindow(window);
}

void VRNNewBlankDocumentAssistant::documentServiceChanged(Object *)
{
    const IndexSet rows = m_domainList->selectedRowIndexes();
    const auto domains = documentDomainServer().allDomains();
    if (rows.count() == 0)
        return;
    // Should several rows be selected, the last one counts. With no row selected, the server keeps
    // its domain.
    const int last = int(rows.lastIndex());
    if (last >= 0 && last < domains.size())
        documentDomainServer().setSelectedDomain(domains[last]);
    updateUI();
}

void VRNNewBlankDocumentAssistant::updateUI()
{
    VRNDocumentDomainUIProtocol *domain =
        userInterfaceSide(documentDomainServer().selectedDomain());
    const ViewControllerPtr controller =
        domain ? domain->docDomainCreationParameterViewController() : nullptr;
    if (!controller)
        return;
    // The view is put in place before the domain prepares it. The domain cannot be null at this
    // point, because the controller came from it.
    setAccessoryViewController(controller);
    domain->docDomainPrepareCreationParameterViewController();
}

void VRNNewBlankDocumentAssistant::setAccessoryViewController(
    const std::shared_ptr<ViewController> &controller)
{
    // The loop runs over a copy of the list, because removing a subview changes the list it is in.
    for (const ViewPtr &subview : std::vector<ViewPtr>(m_accessoryView->subviews()))
        subview->removeFromSuperview();
    m_accessoryViewController = nullptr;
    const auto window = panel();
    const ViewPtr view = controller ? controller->view() : nullptr;
    // With a null controller the accessory area is left empty and the panel keeps its size.
    if (!controller || !window || !view)
        return;
    m_accessoryViewController = controller;
    // The top edge stays; the accessory area fits the new view exactly.
    const Rect panelFrame = window->frame();
    const Rect area = m_accessoryView->frame();
    const Rect viewFrame = view->frame();
    // The origin moves down by as much as the height grows. Going from an area 0 high to a view
    // 100 high lowers the origin by 100 and adds 100 to the height; going from 100 to 60 raises it
    // by 40 and takes 40 off. The width changes by the difference between view and area.
    window->setFrame(Rect(panelFrame.origin.x,
                          panelFrame.origin.y + area.size.height - viewFrame.size.height,
                          panelFrame.size.width - area.size.width + viewFrame.size.width,
                          panelFrame.size.height - area.size.height + viewFrame.size.height));
    m_accessoryView->setFrame(
        Rect(area.origin.x, area.origin.y, viewFrame.size.width, viewFrame.size.height));
    view->setFrameOrigin(Point(0, 0));
    m_accessoryView->addSubview(view);
}

void VRNNewBlankDocumentAssistant::createDocument(Object *)
{
    // Making the window its own first responder ends the edit in an open field. If the field
    // refuses, the panel stays up and nothing is created.
    const auto window = panel();
    if (!window->makeFirstResponder(window))
        return;
    // Any domain's parameter view may hold an edit to end first.
    auto *parameters = dynamic_cast<VRNDialogEditing *>(m_accessoryViewController.get());
    // Without a parameter view there is nothing to create from. A controller that does not
    // implement VRNDialogEditing has no say and passes; one that does can keep the panel open by
    // returning false.
    if (!m_accessoryViewController || (parameters && !parameters->commitEditing()))
        return;
    window->orderOut(nullptr);
    // The code is set before the document is made, so CreateResponse means that the input was
    // accepted, not that a document exists.
    Application::sharedApplication()->stopModalWithCode(CreateResponse);

    const auto domainPtr = documentDomainServer().selectedDomain();
    VRNDocumentDomainUIProtocol *domain = userInterfaceSide(domainPtr);
    if (!domain || !domain->docDomainCreationParameterViewController())
        return;
    const auto controller = DocumentController::sharedDocumentController();
    if (!controller)
        return;
    Error error;
    const DocumentPtr document =
        domainPtr->makeUntitledDocumentOfType(controller->defaultType(), &error);
    // On failure the error is presented and no document is added to the controller.
    if (!document) {
        controller->presentError(error);
        return;
    }
    controller->addDocument(document);
    // The window controllers have to be made before showWindows() has windows to show.
    document->makeWindowControllers();
    document->showWindows();
}

void VRNNewBlankDocumentAssistant::cancel(Object *)
{
    // A domain picked in the list has already been set on the server and stays selected there
    // after Cancel.
    panel()->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(CancelResponse);
}
