/*
 * Shows the pages of the inspected document beside its master spreads and runs the page commands
 * on the selected rows. inspectDocument takes the model and its document domain; the domain's UI
 * protocol then decides whether pages may be added, removed or edited and carries those commands
 * out. The pull-down and the context menu are built from one item list and checked by
 * validateUserInterfaceItem, while updateUI renews the enabled states. Model notifications lead to
 * reloadPages, and the tables ask the two page managers for their rows instead of keeping copies.
 * A double click shows a page or spread, replacing the window's editor if it can't display it. A
 * drag ends in a confirmed VRNMovePageCmd.
 */
#include "DDVPageInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "DocumentEditors/LayoutPageEditor/DDVLayoutPageEditorViewController.h"
#include "DocumentEditors/MasterPageEditor/DDVMasterPageEditorViewController.h"
#include "Inspectors/DDVInspectedValues/DDVListPaneControls.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumberingDialog.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "VRNAppKit.h"

#include "Documents/WindowController.h"
#include "Foundation/PropertyList.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Event.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTimer>

using namespace platform;

const QString DDVPageInspectorPaneIdentifier = QStringLiteral("DDVPageInspectorPane");
const QString DDVPageInspectorMovePagesIdentifier =
    QStringLiteral("DDVPageInspectorMovePagesIdentifier");

// Menu items and buttons carry these action names as plain strings. A name changed here must also
// change in loadView, contextMenuItemsForPages, validateUserInterfaceItem and performPageAction,
// because no compiler check ties them together.
PLATFORM_DEFINE_CLASS(DDVPageInspectorPane, [](Class &c) {
    c.addProperty(QStringLiteral("modelObserverCount"), &DDVPageInspectorPane::modelObserverCount);
    c.addAction(QStringLiteral("newPage:"), &DDVPageInspectorPane::newPage);
    c.addAction(QStringLiteral("removePage:"), &DDVPageInspectorPane::removePage);
    c.addAction(QStringLiteral("removePageRange:"), &DDVPageInspectorPane::removePageRange);
    c.addAction(QStringLiteral("_editPages:"), &DDVPageInspectorPane::editPages);
    c.addAction(QStringLiteral("_editPageNumbering:"), &DDVPageInspectorPane::editPageNumbering);
    c.addAction(QStringLiteral("_editGlobalPageParameter:"),
                &DDVPageInspectorPane::editGlobalPageParameter);
    c.addAction(QStringLiteral("_selectAllPages:"), &DDVPageInspectorPane::selectAllPages);
    c.addAction(QStringLiteral("_deselectAllPages:"), &DDVPageInspectorPane::deselectAllPages);
    c.addAction(QStringLiteral("handleTableViewDoubleClick:"),
                &DDVPageInspectorPane::handleTableViewDoubleClick);
    c.addAction(QStringLiteral("handleMasterTableViewDoubleClick:"),
                &DDVPageInspectorPane::handleMasterTableViewDoubleClick);
    c.addAction(QStringLiteral("performPageAction:"), &DDVPageInspectorPane::performPageAction);
})

namespace {

constexpr double PagePaneHeight = 200;
constexpr double PageButtonRow = 28;
// The master spreads beside the pages, at the right: the pane keeps its
// height, and the panes below it their places.
constexpr double MasterTableWidth = 96;
// Written by writeRowsWithIndexes and read by acceptDrop. The data holds row numbers and no page
// objects, so it has a meaning just for the list it was dragged from.
const QString DraggedPagesType = QStringLiteral("DDVPageInspectorPanePagePboardType");

QString pagePaneString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

QString pagePaneKitString(const QString &key)
{
    return ddveditor::appKitString(key);
}

} // namespace

DDVPageInspectorPane::DDVPageInspectorPane() = default;

// The observations end while the center and the tokens are still members, as endObserving needs
// both to remove them.
DDVPageInspectorPane::~DDVPageInspectorPane()
{
    endObserving();
    ddveditor::detachTable(m_table.get());
}

void DDVPageInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(pagePaneString("DDVPageInspectorTitle", "Pages"));
}

QString DDVPageInspectorPane::paneIdentifier() const
{
    return DDVPageInspectorPaneIdentifier;
}

// Builds the controls in code. The pane itself is the target of the buttons and the pull-down, and
// the data source and delegate of the master table.
void DDVPageInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, PagePaneHeight));
    // The button row and a margin of 4 are taken off the pane height: 200 - 28 - 4 leaves 168 for
    // both tables.
    const double tableHeight = PagePaneHeight - PageButtonRow - 4;
    // The list gets what the master table leaves: it runs from 8 to PaneWidth - 110, and the
    // master table starts at PaneWidth - 104, which keeps a gap of 6 between them.
    m_table = ddveditor::listTable(
        Rect(8, PageButtonRow, PaneWidth - 16 - MasterTableWidth - 6, tableHeight), self(), this,
        this);
    auto column = create<TableColumn>(QStringLiteral("page"));
    column->setTitle(pagePaneString("DDVPageInspectorPageColumn", "Page"));
    m_table->addTableColumn(column);
    view->addSubview(m_table);
    const auto addButton = [&](double x, const QString &title, const QString &action,
                               const QString &tip) {
        return ddveditor::addListButton(*view, x, 2, title, action, tip, self());
    };
    m_addButton = addButton(8, QStringLiteral("+"), QStringLiteral("newPage:"),
                            pagePaneString("DDVPageInspectorNewPageToolTip", "New pages"));
    m_removeButton =
        addButton(38, QStringLiteral("\u2212"), QStringLiteral("removePage:"),
                  pagePaneString("DDVPageInspectorRemovePageToolTip", "Remove the selected pages"));
    // A pull-down: its first item is the title, the others act.
    m_actionButton = create<PopUpButton>(Rect(PaneWidth - 8 - 140, 2, 140, 22));
    // performPageAction reads the chosen item and calls the matching method itself.
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("performPageAction:"));
    view->addSubview(m_actionButton);
    // The master spreads, by name.
    m_masterTable = create<TableView>(
        Rect(PaneWidth - 8 - MasterTableWidth, PageButtonRow, MasterTableWidth, tableHeight));
    auto masterColumn = create<TableColumn>(QStringLiteral("master"));
    masterColumn->setTitle(pagePaneString("DDVPageInspectorMasterColumn", "Master Pages"));
    m_masterTable->addTableColumn(masterColumn);
    // The pane answers for both tables, so the data source methods compare the table's address
    // with m_masterTable to know which rows are asked for.
    m_masterTable->setDataSource(this);
    m_masterTable->setDelegate(this);
    m_masterTable->setTarget(self());
    m_masterTable->setDoubleAction(QStringLiteral("handleMasterTableViewDoubleClick:"));
    view->addSubview(m_masterTable);
    setView(view);
    updateUI();
}

// The domain is stored by its general protocol, and its UI part is found by a cast. The result is
// null without a domain or when the domain has no UI part, so callers must test it. The pointer
// belongs to m_domain and should not be kept across a change of document.
VRNDocumentDomainUIProtocol *DDVPageInspectorPane::domainUI() const
{
    return dynamic_cast<VRNDocumentDomainUIProtocol *>(m_domain.get());
}

// Makes new items at each call, because the callers change them and put them into menus of their
// own. The separators matter to the context menu; updateUI leaves them out of the pull-down.
QList<MenuItemPtr> DDVPageInspectorPane::contextMenuItemsForPages()
{
    QList<MenuItemPtr> items;
    const auto add = [&](const char *key, const char *fallback, const char *action) {
        auto item = create<MenuItem>(pagePaneString(key, fallback), QString::fromLatin1(action));
        item->setTarget(self());
        items.append(item);
    };
    const auto separator = [&] { items.append(MenuItem::separatorItem()); };
    add("DDVPageInspectorNewPage", "New Pages", "newPage:");
    add("DDVPageInspectorRemovePage", "Remove Pages", "removePage:");
    separator();
    add("DDVPageInspectorRemovePageRange", "Remove Page Range", "removePageRange:");
    separator();
    add("DDVPageInspectorEditPages", "Edit Pages", "_editPages:");
    separator();
    add("DDVPageInspectorEditNumbering", "Page Numbering", "_editPageNumbering:");
    add("DDVPageInspectorEditGlobalPageParameter", "Document Parameters",
        "_editGlobalPageParameter:");
    separator();
    add("DDVPageInspectorSelectAllPages", "Select All Pages", "_selectAllPages:");
    add("DDVPageInspectorDeselectAllPages", "Deselect All Pages", "_deselectAllPages:");
    return items;
}

// May run before loadView has made the controls, for example from inspectDocument, so each control
// is tested first. It must run after every change of model or selection, as the enabled states are
// not worked out anywhere else.
void DDVPageInspectorPane::updateUI()
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    if (m_addButton)
        m_addButton->setEnabled(m_model && m_model->masterPageManager() && ui && document &&
                                ui->allowAddingPagesToDocument(*document));
    if (m_removeButton)
        m_removeButton->setEnabled(canRemovePages());
    if (m_actionButton) {
        // The action menu is made anew with what may be done now.
        m_actionButton->removeAllItems();
        m_actionButton->addItemWithTitle(pagePaneString("DDVPageInspectorActions", "Actions"));
        for (const MenuItemPtr &item : contextMenuItemsForPages()) {
            if (item->isSeparatorItem())
                continue;
            // An item that can't be used now stays in the pull-down but is disabled, whereas
            // showContextMenuAt leaves it out.
            item->setEnabled(validateUserInterfaceItem(*item));
            m_actionButton->addItem(item);
        }
        // Rebuilding the items loses the old choice, so the title is selected again and is what
        // the button shows.
        m_actionButton->selectItemAtIndex(0);
    }
}

void DDVPageInspectorPane::performPageAction(Object *)
{
    // The chosen item must be read before the selection goes back to the title, or the title would
    // be taken for the choice.
    const auto item = m_actionButton ? m_actionButton->selectedItem() : nullptr;
    if (m_actionButton)
        m_actionButton->selectItemAtIndex(0);
    // An item without an action does nothing. The rest are validated again, because the document
    // or the selection may have changed since updateUI last set the enabled states.
    if (!item || item->action().isEmpty() || !validateUserInterfaceItem(*item))
        return;
    // The name is kept apart from the menu: selectAllPages and deselectAllPages end in updateUI,
    // which empties this pull-down and fills it again.
    const QString action = item->action();
    if (action == QStringLiteral("newPage:"))
        newPage(nullptr);
    else if (action == QStringLiteral("removePage:"))
        removePage(nullptr);
    else if (action == QStringLiteral("removePageRange:"))
        removePageRange(nullptr);
    else if (action == QStringLiteral("_editPages:"))
        editPages(nullptr);
    else if (action == QStringLiteral("_editPageNumbering:"))
        editPageNumbering(nullptr);
    else if (action == QStringLiteral("_editGlobalPageParameter:"))
        editGlobalPageParameter(nullptr);
    else if (action == QStringLiteral("_selectAllPages:"))
        selectAllPages(nullptr);
    else if (action == QStringLiteral("_deselectAllPages:"))
        deselectAllPages(nullptr);
}

// Decides for both menus whether an action can be used now. Without a model, a domain or a
// document everything is refused; after that the domain's UI part decides, except for the
// selection commands and page numbering.
bool DDVPageInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    if (!m_model || !m_domain || !document)
        return false;
    const QString action = item.action();
    if (action == QStringLiteral("removePage:"))
        return canRemovePages();
    if (action == QStringLiteral("removePageRange:"))
        return ui && ui->allowRemovingPageRangeFromDocument(*document);
    if (action == QStringLiteral("newPage:"))
        return ui && ui->allowAddingPagesToDocument(*document);
    if (action == QStringLiteral("_editGlobalPageParameter:"))
        return ui && ui->allowEditingDocumentParametersOfDocument(*document);
    const auto selected = selectedPages();
    if (action == QStringLiteral("_editPages:")) {
        // The UI protocol takes lists of general objects, so the typed pages are copied into such
        // a list before the call.
        QList<ObjectPtr> pages(selected.cbegin(), selected.cend());
        return ui && !pages.isEmpty() && ui->allowEditingPages(pages, *document);
    }
    const auto manager = layoutPageManager();
    // Offered while some page is still unselected: 3 of 5 pages selected allows it, 5 of 5 does
    // not, and a document without pages gives 0 < 0 and refuses it.
    if (action == QStringLiteral("_selectAllPages:"))
        return manager && selected.size() < manager->countOfPageRepresentations();
    if (action == QStringLiteral("_deselectAllPages:"))
        return !selected.isEmpty();
    // Actions not named above, such as "_editPageNumbering:", need no more than the model, domain
    // and document tested at the top.
    return true;
}

// Shared by the remove button, the menu validation and removePage, so that they agree. An empty
// selection is refused before the domain is asked.
bool DDVPageInspectorPane::canRemovePages() const
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    const auto selected = selectedPages();
    if (!m_model || !ui || !document || selected.isEmpty())
        return false;
    const QList<ObjectPtr> pages(selected.cbegin(), selected.cend());
    return ui->allowRemovingPages(pages, *document);
}

// Checks the permission itself, as the action can arrive without a validated menu item. The beep
// stands both for a refusal and for a failed call.
void DDVPageInspectorPane::newPage(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    const auto manager = layoutPageManager();
    auto *ui = domainUI();
    if (!document || !manager || !ui || !ui->allowAddingPagesToDocument(*document)) {
        beep();
        return;
    }
    // At the first selected page, else at the last page.
    const IndexSet rows = m_table ? m_table->selectedRowIndexes() : IndexSet();
    const qint64 count = manager->countOfPageRepresentations();
    // With rows 2 and 4 selected the index is 2. With no selection and 5 pages it is 4, and in a
    // document without pages the -1 is raised to 0, so the conversion to unsigned can't wrap
    // round.
    const quint64 index =
        quint64(rows.isEmpty() ? std::max<qint64>(count - 1, 0) : rows.firstIndex());
    if (!ui->addPagesToDocument(*document, index, this))
        beep();
}

void DDVPageInspectorPane::removePage(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // canRemovePages has also tested the model, the selection and the UI part, which is why
    // domainUI() is used below without a test of its own.
    if (!document || !canRemovePages()) {
        beep();
        return;
    }
    const auto selected = selectedPages();
    const QList<ObjectPtr> pages(selected.cbegin(), selected.cend());
    if (!domainUI()->removePages(pages, *document, this))
        beep();
}

void DDVPageInspectorPane::removePageRange(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    // The removal is the last operand of the chain, so it runs after all the checks have passed. A
    // refused check and a failed removal end in the same beep.
    if (!document || !m_model || !ui || !ui->allowRemovingPageRangeFromDocument(*document) ||
        !ui->removePageRangeFromDocument(*document, this))
        beep();
}

void DDVPageInspectorPane::editPages(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    const auto selected = selectedPages();
    const QList<ObjectPtr> pages(selected.cbegin(), selected.cend());
    // Returns without a beep where editing isn't possible, unlike newPage and removePage.
    if (!document || !m_model || !ui || pages.isEmpty() || !ui->allowEditingPages(pages, *document))
        return;
    ui->editPages(pages, *document, this);
}

void DDVPageInspectorPane::editGlobalPageParameter(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    auto *ui = domainUI();
    if (!document || !m_model || !ui || !ui->allowEditingDocumentParametersOfDocument(*document))
        return;
    ui->editParametersOfDocument(*document, this);
}

void DDVPageInspectorPane::editPageNumbering(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (!document || !layoutPageManager())
        return;
    // The numbering form as a sheet on the document's window; its OK sets
    // the first number and the style as one undo step.
    const auto form = VRNKPLPageNumberingDialog::createForDocument(document);
    // The first window controller that has a window supplies the parent of the sheet. If none has
    // one, the last assignment leaves the pointer null and the test below refuses.
    WindowPtr window;
    for (const auto &windowController : document->windowControllers())
        if ((window = windowController->window()))
            break;
    // A window that already shows a sheet is refused, so that the numbering sheet doesn't compete
    // with it.
    if (!form || !window || window->attachedSheet()) {
        beep();
        return;
    }
    auto dialog = create<VRNAbstractDialogWindowController>();
    dialog->setAccessoryViewController(form);
    dialog->beginSheetModalForWindow(window, [dialog](long) {}); // kept until it ends
}

void DDVPageInspectorPane::selectAllPages(Object *)
{
    if (!m_table)
        return;
    const int rows = m_table->numberOfRows();
    // Five rows give the range from 0 with length 5, that is rows 0 to 4. An empty table gets an
    // empty index set in place of a range of length 0.
    m_table->selectRowIndexes(rows > 0 ? IndexSet(Range(0, quint64(rows))) : IndexSet(), false);
    updateUI();
}

void DDVPageInspectorPane::deselectAllPages(Object *)
{
    if (m_table)
        m_table->deselectAll(nullptr);
    updateUI();
}

// Called for both tables without telling them apart. A selection among the masters just repeats
// the update, because selectedPages reads the page list alone.
void DDVPageInspectorPane::selectionDidChange(TableView &)
{
    updateUI();
}

void DDVPageInspectorPane::handleTableViewDoubleClick(Object *)
{
    const auto manager = layoutPageManager();
    const int row = m_table ? m_table->clickedRow() : -1;
    // Without a table the row is -1 and fails here. The upper bound matters because the row comes
    // from the table and the pages from the model, which may have fewer by now.
    if (!manager || row < 0 || row >= manager->countOfPageRepresentations())
        return;
    const auto *event = Application::sharedApplication()->currentEvent();
    // Option zooms to fit; the table's double click may come without an
    // event of the application, then the keys held now count.
    const bool zoomToFit = event ? (event->modifierFlags() & AlternateKeyMask) != 0
                                 : QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    showPageInDocumentWindow(manager->pageRepresentations().at(row), zoomToFit);
}

// Masters and layout pages are both managed by a KPLPageLayoutManager. The result is null without
// a model or when its manager is of another type.
std::shared_ptr<KPLPageLayoutManager> DDVPageInspectorPane::masterPageManager() const
{
    return m_model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->masterPageManager())
                   : nullptr;
}

// Takes the first selected row of the sending table, where the page list uses the clicked row.
// With rows 1 and 3 selected, the spread at 1 is shown.
void DDVPageInspectorPane::handleMasterTableViewDoubleClick(Object *sender)
{
    auto *table = dynamic_cast<TableView *>(sender);
    const auto masters = masterPageManager();
    const auto rows = table ? table->selectedRowIndexes() : IndexSet();
    if (!table || !masters || rows.count() == 0) {
        beep();
        return;
    }
    const qint64 row = rows.firstIndex();
    if (row < 0 || row >= masters->countPageContainerRepresentations()) {
        beep();
        return;
    }
    const KPLPageContainerRepresentationPtr spread =
        masters->pageContainerRepresentationAtIndex(row);
    const auto *event = Application::sharedApplication()->currentEvent();
    const bool zoomToFit = event ? (event->modifierFlags() & AlternateKeyMask) != 0
                                 : QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    const auto editor = inspectedDocumentEditorViewController();
    if (!editor || !spread)
        return;
    // The cast gives null when the window's editor has another kind of document view; the editor
    // is then replaced in the same way as when the view can't display the spread.
    const auto shown = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(editor->documentView());
    // Asked first so that an editor that can show the spread stays in place and is not built anew.
    if (shown && shown->shouldDisplayItems({toVariant(spread)})) {
        shown->setCurrentEditorObject(spread, zoomToFit);
        return;
    }
    // The window shows the layout pages: the master page editor takes its
    // place and shows the spread once it has been built.
    const auto windowController = editor->editorWindowController();
    if (!windowController)
        return;
    // The window controller makes the new editor from an identifier, which is taken from the
    // editor class so that it isn't repeated here as a string.
    const QString masterEditor =
        VRNEditorViewController::classSide(DDVMasterPageEditorViewController::staticClass())
            .identifier();
    const auto replaced = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(
        windowController->replaceEditorViewController(editor, masterEditor));
    if (!replaced)
        return;
    // The new view can't take the spread before its layout is done, so this step is put off. The
    // lambda holds the spread by shared pointer, which keeps it alive until then, and relies on
    // this editor's view being a VRNSorvinaDocumentView.
    ddveditor::whenEditorIsLaidOut(
        replaced, [spread, zoomToFit](VRNDocumentEditorDocumentView &view) {
            static_cast<VRNSorvinaDocumentView &>(view).setCurrentEditorObject(spread, zoomToFit);
        });
}

// Takes the same path as the double click on a master, but with the layout page editor as the
// replacement. It does nothing without an editor or a page.
void DDVPageInspectorPane::showPageInDocumentWindow(const KPLPageRepresentationPtr &page,
                                                    bool zoomToFit)
{
    const auto editor = inspectedDocumentEditorViewController();
    if (!editor || !page)
        return;
    const auto shown = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(editor->documentView());
    if (shown && shown->shouldDisplayItems({toVariant(page)})) {
        shown->setCurrentEditorObject(page, zoomToFit);
        return;
    }
    // The window shows other pages: the layout page editor takes its place
    // and shows the page once it has been built.
    const auto windowController = editor->editorWindowController();
    if (!windowController)
        return;
    const QString layoutEditor =
        VRNEditorViewController::classSide(DDVLayoutPageEditorViewController::staticClass())
            .identifier();
    const auto replaced = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(
        windowController->replaceEditorViewController(editor, layoutEditor));
    if (!replaced)
        return;
    ddveditor::whenEditorIsLaidOut(
        replaced, [page, zoomToFit](VRNDocumentEditorDocumentView &view) {
            static_cast<VRNSorvinaDocumentView &>(view).setCurrentEditorObject(page, zoomToFit);
        });
}

void DDVPageInspectorPane::hookTableWidget()
{
    auto *view = m_table ? qobject_cast<QTableView *>(m_table->controlWidget()) : nullptr;
    // Runs at each reload, so a widget already connected is left alone; a second connection would
    // open the menu twice for one click. If the table has a new widget, that one is connected.
    if (!view || m_hookedWidget == view)
        return;
    m_hookedWidget = view;
    // With this policy Qt emits customContextMenuRequested in place of handling the event in the
    // widget.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The connection lives as long as the widget, which may be longer than the pane, so the lambda
    // holds the pane weakly and does nothing once it is gone.
    const std::weak_ptr<Object> weakPane = self();
    QObject::connect(
        view, &QWidget::customContextMenuRequested, view, [weakPane](const QPoint &point) {
            if (auto pane = std::static_pointer_cast<DDVPageInspectorPane>(weakPane.lock()))
                pane->showContextMenuAt(point);
        });
}

void DDVPageInspectorPane::showContextMenuAt(const QPoint &point)
{
    auto *view = m_table ? qobject_cast<QTableView *>(m_table->controlWidget()) : nullptr;
    if (!view)
        return;
    // The page menu with what may be done now; separators only between
    // shown items.
    m_contextMenu = create<Menu>();
    // The items have been validated one by one below, so the menu must not work out their enabled
    // states a second time.
    m_contextMenu->setAutoenablesItems(false);
    bool separate = false;
    for (const MenuItemPtr &item : contextMenuItemsForPages()) {
        if (item->isSeparatorItem()) {
            // A separator is only remembered here and added before the next shown item. It is
            // dropped when nothing stands above it, several in a row become one, and none is left
            // at the end. If "Remove Page Range" is hidden, the separators on both sides of it
            // make a single line.
            separate = m_contextMenu->numberOfItems() > 0;
            continue;
        }
        if (!validateUserInterfaceItem(*item))
            continue;
        if (separate)
            m_contextMenu->addItem(MenuItem::separatorItem());
        separate = false;
        m_contextMenu->addItem(item);
    }
    // popup() returns at once, so the menu has to be kept in m_contextMenu while it is open. Qt
    // reports the point of a scroll area in viewport coordinates, hence the mapping through the
    // viewport.
    if (QMenu *shown = m_contextMenu->qMenu(); shown && m_contextMenu->numberOfItems() > 0)
        shown->popup(view->viewport()->mapToGlobal(point));
}

// Asked of the model at each use and not stored, so there is no manager of an earlier document to
// go stale. It is null without a model.
std::shared_ptr<KPLPageLayoutManager> DDVPageInspectorPane::layoutPageManager() const
{
    return m_model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager())
                   : nullptr;
}

void DDVPageInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    // The observations of the previous document end before anything else,
    // so that a switch never leaves a second set behind.
    endObserving();
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = sorvina ? sorvina->model() : nullptr;
    // The models are compared, so inspecting the same document again doesn't count as a change and
    // the list keeps its selection.
    const bool changed = model != m_model;
    m_model = model;
    if (changed) {
        // The domain is looked up again just when the model changes. A model without a domain
        // identifier leaves m_domain null, which makes validateUserInterfaceItem refuse every
        // action.
        const QString identifier = model ? model->documentDomainIdentifier() : QString();
        m_domain = identifier.isEmpty()
                       ? nullptr
                       : VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                             identifier);
    }
    // Needed even for an unchanged model, because endObserving above has already removed the
    // observers. It must follow the assignment of m_model, without which it returns at once.
    beginObserving();
    // The list (and the user's selection in it) stays while the document
    // does.
    if (changed)
        reloadPages();
    else
        updateUI();
}

void DDVPageInspectorPane::beginObserving()
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (!document || !m_model)
        return;
    // The center is kept as a member so that endObserving removes the tokens from the center that
    // issued them, even when another document is inspected by then.
    m_observedCenter = document->lazyNotificationCenter();
    if (!m_observedCenter)
        return;
    const std::weak_ptr<Object> weakPane = self();
    // One closure serves all the names, as each change is answered by a full reload. It holds the
    // pane weakly, so an observer doesn't keep the pane alive.
    const auto reload = [weakPane](const NotificationPtr &) {
        if (auto pane = std::static_pointer_cast<DDVPageInspectorPane>(weakPane.lock()))
            pane->reloadPages();
    };
    for (const QString &name :
         {KPLPageContainerDidChangeNotificationName, KPLPageRepresentationDidChangeNotificationName,
          KPLPageLayoutManagerDidChangeNotificationName})
        m_modelObservers.append(m_observedCenter->addObserver(name, nullptr, reload, this));
}

// Can be called at any time, also twice in a row: without a center the loop is skipped and
// clearing an empty list changes nothing. The tokens must be removed before the center is let go.
void DDVPageInspectorPane::endObserving()
{
    if (m_observedCenter)
        for (const auto &token : std::as_const(m_modelObservers))
            m_observedCenter->removeObserver(token);
    m_modelObservers.clear();
    m_observedCenter.reset();
}

void DDVPageInspectorPane::reloadPages()
{
    if (m_table) {
        // Tried at every reload, since the hook does nothing as long as the table has no
        // QTableView.
        hookTableWidget();
        m_table->reloadData();
    }
    if (m_masterTable)
        m_masterTable->reloadData();
    // Comes last because the reload can change which rows exist and are selected, and the enabled
    // states depend on them.
    updateUI();
}

// Turns the selected rows into pages of the current model. Rows past the end are skipped: with
// rows 3 and 7 selected and 5 pages left, just the page at 3 is returned. Without a manager or a
// table the list is empty.
QList<std::shared_ptr<KPLPageRepresentation>> DDVPageInspectorPane::selectedPages() const
{
    QList<std::shared_ptr<KPLPageRepresentation>> pages;
    const auto manager = layoutPageManager();
    if (!manager || !m_table)
        return pages;
    const auto all = manager->pageRepresentations();
    for (qint64 row : m_table->selectedRowIndexes().indexes())
        if (row >= 0 && row < all.size())
            pages.append(all.at(row));
    return pages;
}

// The index is the row the pages are dropped at, counted before the move. For rows 2 to 4 the
// range is location 2 and length 3, so drops at 2, 3, 4 and 5 end here, while 1 or 6 brings up the
// alert.
void DDVPageInspectorPane::movePages(const QList<std::shared_ptr<KPLPageRepresentation>> &pages,
                                     const Range &selectedRange, qint64 index)
{
    // Dropped inside the pages or right after them: they would not move.
    if (pages.isEmpty() || (index >= qint64(selectedRange.location) &&
                            index <= qint64(selectedRange.location + selectedRange.length)))
        return;
    const auto manager = layoutPageManager();
    if (!manager)
        return;
    // The answer's callback holds the document, the manager and the pages itself and doesn't use
    // the pane, so it still works if the pane has gone when the answer comes.
    const auto document = inspectedDocument();
    VRNBeginModalAlert(
        pagePaneString("DDVPageInspectorMovePageAlertTitle", "Move the pages?"),
        pagePaneString("DDVPageInspectorMovePageAlertButtonDo", "Move"),
        pagePaneKitString(QStringLiteral("Cancel")), QString(), DDVPageInspectorMovePagesIdentifier,
        1000,
        [manager, pages, index, document](const VRNAlertPtr &, int answer) {
            // Any answer but 1000 leaves the pages where they are.
            if (answer != 1000)
                return;
            // Filled in when the command can't be prepared or processed, and then shown through
            // the presentError hook if one is set.
            Error error;
            if (!VRNAppKit::createAndProcessCommandOfClass(
                    VRNMovePageCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *e) {
                        // The target is set before the command is prepared, so it is in place when
                        // prepareWithPageLayoutManager runs.
                        if (document)
                            command->setTarget(document);
                        return std::static_pointer_cast<VRNMovePageCmd>(command)
                            ->prepareWithPageLayoutManager(manager, pages, index, e);
                    },
                    &error))
                if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                    present(error);
        },
        pagePaneString("DDVPageInspectorMovePageAlertText",
                       "Moving pages can change the layout of the document."));
}

int DDVPageInspectorPane::numberOfRowsInTableView(TableView &table)
{
    if (&table == m_masterTable.get()) {
        const auto masters = masterPageManager();
        return masters ? int(masters->countPageContainerRepresentations()) : 0;
    }
    const auto manager = layoutPageManager();
    return manager ? int(manager->countOfPageRepresentations()) : 0;
}

// The column isn't looked at, as each table is given a single one. A row outside the model's
// current range gives an empty value.
QVariant DDVPageInspectorPane::objectValueForTableColumn(TableView &table, TableColumn *, int row)
{
    if (&table == m_masterTable.get()) {
        const auto masters = masterPageManager();
        if (!masters || row < 0 || row >= masters->countPageContainerRepresentations())
            return {};
        const auto spread = masters->pageContainerRepresentationAtIndex(row);
        const auto container = spread ? spread->pageContainer() : nullptr;
        // A spread without a container shows as an empty name, and its row stays, so the row
        // numbers still match the manager's indexes.
        return container ? container->name() : QString();
    }
    const auto manager = layoutPageManager();
    if (!manager || row < 0 || row >= manager->countOfPageRepresentations())
        return {};
    // Rows count from 0 and labels from 1, so row 0 reads "Page 1". The label gives the position
    // in the document and doesn't follow the page numbering set by the user.
    return pagePaneString("DDVPageInspectorPageLabel", "Page %1").arg(row + 1);
}

bool DDVPageInspectorPane::writeRowsWithIndexes(TableView &table, const IndexSet &rows,
                                                Pasteboard &pasteboard)
{
    // Masters can't be dragged; refusing here stops the drag before anything is written to the
    // pasteboard.
    if (&table == m_masterTable.get())
        return false;
    QVariantList list;
    for (qint64 row : rows.indexes())
        list.append(row);
    pasteboard.clearContents();
    pasteboard.setData(PropertyList::write(list, PropertyListFormat::XML), DraggedPagesType);
    return true;
}

unsigned DDVPageInspectorPane::validateDrop(TableView &table, const DraggingInfo &,
                                            TableView *source, int)
{
    // A move is allowed within the page list only. The second comparison is needed because a drag
    // inside the master table would also have itself as its source.
    return source == &table && &table == m_table.get() ? DragOperationMove : DragOperationNone;
}

bool DDVPageInspectorPane::acceptDrop(TableView &table, const DraggingInfo &info, TableView *source,
                                      int row)
{
    const auto manager = layoutPageManager();
    if (source != &table || &table != m_table.get() || row < 0 || !manager)
        return false;
    // Data that isn't a list gives no values in the loop, and the drop is then refused because no
    // page was found.
    const QVariant read = PropertyList::read(info.dataForType(DraggedPagesType));
    const auto all = manager->pageRepresentations();
    QList<std::shared_ptr<KPLPageRepresentation>> pages;
    IndexSet rows;
    for (const QVariant &value : read.toList()) {
        const qint64 index = value.toLongLong();
        // The row numbers were written when the drag began, so they are checked against the pages
        // that exist now. Pages and rows are added together and so stay in step.
        if (index >= 0 && index < all.size()) {
            pages.append(all.at(index));
            rows.add(index);
        }
    }
    if (pages.isEmpty())
        return false;
    // Spans the first to the last dragged row, with any gaps between them: rows 1 and 4 give
    // location 1 and length 4 - 1 + 1 = 4. movePages then ignores drops from 1 to 5.
    const Range range(rows.firstIndex(), rows.lastIndex() - rows.firstIndex() + 1);
    // The alert runs modally: not inside the table's own drop handling.
    const QPointer<QObject> guard(table.controlWidget());
    // The pane may be gone before the timer fires; the move is then dropped without a message.
    const std::weak_ptr<Object> weakPane = self();
    QTimer::singleShot(0, [weakPane, pages, range, row] {
        if (auto pane = std::static_pointer_cast<DDVPageInspectorPane>(weakPane.lock()))
            pane->movePages(pages, range, row);
    });
    // True means that the drop was taken, not that pages have moved: the alert is still to come
    // and can be declined.
    return true;
}
