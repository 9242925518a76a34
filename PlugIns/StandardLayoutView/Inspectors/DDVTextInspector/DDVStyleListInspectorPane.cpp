/*
 * Runs a list of document styles beside the edited text. inspectDocument picks the model and its
 * style manager, whose view model supplies the table's rows; commands change the manager through
 * undoable commands and then reload those rows. From the other side, text notifications set
 * m_sharing, and its attribute runs decide which rows are selected and marked as overridden. What
 * differs between sorts of style comes from kind() and strings(). Observers belong to one manager
 * view model and one document, so endObserving has to run before either is replaced and
 * beginObserving after.
 */
#include "DDVStyleListInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"
#include "Inspectors/DDVInspectedValues/DDVListPaneControls.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"
#include "Styles/VRNStyleLists/StyleManagerViewModelStyleLists.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNDuplicateStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNMoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNSortStylesCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/Pasteboard.h"
#include "Interface/TableColumn.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QHash>
#include <QTableView>

#include <stdexcept>
#include <utility>
#include <vector>

using namespace platform;

// Controls and menu items name their action by string, so a name used in loadView has to be
// registered here to reach its method.
PLATFORM_DEFINE_CLASS(DDVStyleListInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("handleTableViewItemClick:"),
                &DDVStyleListInspectorPane::handleTableViewItemClick);
    c.addAction(QStringLiteral("handleTableViewDoubleClick:"),
                &DDVStyleListInspectorPane::handleTableViewDoubleClick);
    c.addAction(QStringLiteral("newStyle:"), &DDVStyleListInspectorPane::newStyle);
    c.addAction(QStringLiteral("editStyle:"), &DDVStyleListInspectorPane::editStyle);
    c.addAction(QStringLiteral("removeStyle:"), &DDVStyleListInspectorPane::removeStyle);
    c.addAction(QStringLiteral("renameStyle:"), &DDVStyleListInspectorPane::renameStyle);
    c.addAction(QStringLiteral("duplicateStyle:"), &DDVStyleListInspectorPane::duplicateStyle);
    c.addAction(QStringLiteral("sortStylesByName:"), &DDVStyleListInspectorPane::sortStylesByName);
    c.addAction(QStringLiteral("sortStylesByValue:"),
                &DDVStyleListInspectorPane::sortStylesByValue);
    c.addAction(QStringLiteral("openStyleList:"), &DDVStyleListInspectorPane::openStyleList);
    c.addAction(QStringLiteral("saveStyleList:"), &DDVStyleListInspectorPane::saveStyleList);
    c.addAction(QStringLiteral("createStyleFromSelection:"),
                &DDVStyleListInspectorPane::createStyleFromSelection);
    c.addAction(QStringLiteral("createAndApplyStyles:"),
                &DDVStyleListInspectorPane::createAndApplyStyles);
})

namespace {

constexpr double StyleListPaneHeight = 220;
constexpr double ShortcutColumnWidth = 76;
const QString StyleListViewModelsKey = QStringLiteral("styleViewModels");

QString styleListPaneString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

} // namespace

DDVStyleListInspectorPane::~DDVStyleListInspectorPane()
{
    // Goes first, while the manager view model and the notification centre that hold the
    // registrations are still members of the pane.
    endObserving();
    for (const auto &token : std::as_const(m_observers))
        NotificationCenter::defaultCenter()->removeObserver(token);
    // loadView gave the table plain pointers to this pane, and others may still hold the table, so
    // the tie is cut before the pane is gone.
    ddveditor::detachTable(m_table.get());
}

void DDVStyleListInspectorPane::init()
{
    VRNInspectorPaneController::init();
    // strings() is virtual. In a constructor of this class the derived pane's version could not be
    // reached yet, so the title waits for init.
    setTitle(text(strings().title));
}

QString DDVStyleListInspectorPane::text(const DDVStyleListStrings::Text &entry) const
{
    return styleListPaneString(entry.key, entry.fallback);
}

const Class &DDVStyleListInspectorPane::inspectsClass() const
{
    return staticClass();
}

// Null until a document with a style manager is followed. The commands test this first and do
// nothing without it.
std::shared_ptr<KPLGenericStyleManager> DDVStyleListInspectorPane::styleManager() const
{
    return m_managerViewModel ? m_managerViewModel->styleManager() : nullptr;
}

void DDVStyleListInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, StyleListPaneHeight));
    constexpr double ButtonRow = 28;
    constexpr double ApplyRow = 30;
    // Along y, the wide button takes 2 to 28, the small buttons start at 32 and the table starts
    // at 28 + 30 = 58. The table is 220 - 58 - 4 = 158 high, so it ends at 216 and leaves a margin
    // of 4.
    const double tableBottom = ButtonRow + ApplyRow;
    m_table = ddveditor::listTable(
        Rect(8, tableBottom, PaneWidth - 16, StyleListPaneHeight - tableBottom - 4), self(), this,
        this);
    // The identifiers carry meaning: the data methods below test for "shortcut" and treat any
    // other column as the name.
    auto column = create<TableColumn>(QStringLiteral("name"));
    column->setTitle(styleListPaneString("DDVTextStyleInspectorStyleColumn", "Style"));
    // The table is PaneWidth - 16 wide, so the two columns together fill it exactly.
    column->setWidth(PaneWidth - 16 - ShortcutColumnWidth);
    m_table->addTableColumn(column);
    // Each style's keyboard shortcut beside its name.
    auto shortcut = create<TableColumn>(QStringLiteral("shortcut"));
    shortcut->setTitle(styleListPaneString("DDVTextStyleInspectorShortcutColumn", "Shortcut"));
    shortcut->setWidth(ShortcutColumnWidth);
    m_table->addTableColumn(shortcut);
    m_table->setAction(QStringLiteral("handleTableViewItemClick:"));
    view->addSubview(m_table);

    const auto addButton = [&](double x, const QString &title, const QString &action,
                               const char *tipKey, const char *tip) {
        ddveditor::addListButton(*view, x, ApplyRow + 2, title, action,
                                 styleListPaneString(tipKey, tip), self());
    };
    addButton(8, QStringLiteral("+"), QStringLiteral("newStyle:"),
              "DDVTextStyleInspectorNewToolTip", "New style");
    addButton(38, QStringLiteral("\u2212"), QStringLiteral("removeStyle:"),
              "DDVTextStyleInspectorRemoveToolTip", "Remove styles");
    addButton(68, QStringLiteral("\u270e"), QStringLiteral("editStyle:"),
              "DDVTextStyleInspectorEditToolTip", "Edit styles");
    addButton(98, QStringLiteral("\u2750"), QStringLiteral("duplicateStyle:"),
              "DDVTextStyleInspectorDuplicateToolTip", "Duplicate styles");
    // Kept in a member, unlike the small buttons, because updateButtons switches it on and off as
    // the text and the document change.
    m_createAndApplyButton = create<Button>(
        Rect(8, 2, PaneWidth - 16, 26),
        styleListPaneString("DDVTextStyleInspectorCreateAndApply", "Create and Apply Styles"));
    m_createAndApplyButton->setTarget(self());
    m_createAndApplyButton->setAction(QStringLiteral("createAndApplyStyles:"));
    view->addSubview(m_createAndApplyButton);

    // The table's context menu holds every command of the list.
    m_menu = create<Menu>(text(strings().title));
    const auto addItem = [&](const char *key, const char *fallback, const char *action) {
        // The sender of these actions is a MenuItem, and indexesToProcess relies on that to tell a
        // command of the context menu from a click on a button.
        auto item =
            create<MenuItem>(styleListPaneString(key, fallback), QString::fromLatin1(action));
        item->setTarget(self());
        m_menu->addItem(item);
    };
    addItem("DDVTextStyleInspectorCTNew", "New Style", "newStyle:");
    addItem("DDVTextStyleInspectorCTEdit", "Edit\u2026", "editStyle:");
    addItem("DDVTextStyleInspectorCTRename", "Rename", "renameStyle:");
    addItem("DDVTextStyleInspectorCTDuplicate", "Duplicate", "duplicateStyle:");
    addItem("DDVTextStyleInspectorCTRemove", "Remove\u2026", "removeStyle:");
    m_menu->addItem(MenuItem::separatorItem());
    addItem("DDVTextStyleInspectorCreateFromSelection", "Create from Selection",
            "createStyleFromSelection:");
    addItem("DDVTextStyleInspectorCreateAndApplyStyles", "Create and Apply Styles",
            "createAndApplyStyles:");
    m_menu->addItem(MenuItem::separatorItem());
    addItem("DDVTextStyleInspectorSortName", "Sort by Name", "sortStylesByName:");
    addItem("DDVTextStyleInspectorSortValue", "Sort by Value", "sortStylesByValue:");
    m_menu->addItem(MenuItem::separatorItem());
    addItem("DDVTextStyleInspectorCTLoadStyleList", "Load Style List\u2026", "openStyleList:");
    addItem("DDVTextStyleInspectorCTSaveStyleList", "Save Style List\u2026", "saveStyleList:");
    m_table->setMenu(m_menu);
    setView(view);
}

void DDVStyleListInspectorPane::viewDidLoad()
{
    VRNInspectorPaneController::viewDidLoad();
    // The blocks hold the pane weakly: they don't keep it alive, and a notification that arrives
    // after its end does nothing.
    const std::weak_ptr<Object> weakPane = self();
    const auto paneOf = [](const std::weak_ptr<Object> &weak) {
        return std::static_pointer_cast<DDVStyleListInspectorPane>(weak.lock());
    };
    // No sender is given, so selection changes of any document view arrive. The handler looks at
    // the notification's object to find the text concerned.
    m_observers.append(NotificationCenter::defaultCenter()->addObserver(
        VRNSorvinaDocumentViewTextSelectionDidChangeNotification, nullptr,
        [weakPane, paneOf](const NotificationPtr &notification) {
            if (const auto pane = paneOf(weakPane))
                pane->handleTextSelectionChange(notification);
        }));
    m_observers.append(NotificationCenter::defaultCenter()->addObserver(
        KPLTextContainerViewDidChangeAttributeRunProxiesNotification, nullptr,
        [weakPane, paneOf](const NotificationPtr &) {
            if (const auto pane = paneOf(weakPane))
                pane->updateAttributeRunProxies();
        }));
    registerInspectorControls({{QStringLiteral("styleTable"), m_table},
                               {QStringLiteral("createAndApplyButton"), m_createAndApplyButton}});
    // A document may have been set before the view existed, when reloadRows had no table to fill.
    // Rows, selection and buttons are therefore brought up to date once more.
    reloadRows();
    updateAttributeRunProxies();
}

void DDVStyleListInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    // The old observers go while m_managerViewModel is still the one they were added to;
    // followModel may replace it two lines below.
    endObserving();
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    // A document of another class is followed as a null model, so the former document's styles
    // don't stay in the list.
    followModel(sorvina ? sorvina->model() : nullptr);
    beginObserving();
    reloadRows();
    updateAttributeRunProxies();
}

void DDVStyleListInspectorPane::followModel(const std::shared_ptr<KPLDoc> &model)
{
    // m_model starts as null, so the comparison alone would take a first null model for one
    // already followed. The flag tells "nothing followed yet" from "followed, and null". With an
    // unchanged model the view model and the followed text are kept.
    if (m_followed && model == m_model)
        return;
    m_followed = true;
    m_model = model;
    // The text followed so far belongs to the former model. It is dropped so that a click in the
    // new list can't change it; the next selection notification brings another.
    m_sharing.reset();
    m_managerViewModel = kind().makeManagerViewModel(kind().managerOfModel(model));
}

void DDVStyleListInspectorPane::observeRows()
{
    if (!m_managerViewModel)
        return;
    ddveditor::observeRowNamesAndLabels(this, m_managerViewModel->styleViewModels(),
                                        m_observedRows);
}

void DDVStyleListInspectorPane::forgetRows()
{
    // Works from m_observedRows, the rows registered earlier, and not from the present list, which
    // may have lost some of them by now.
    ddveditor::forgetRowNamesAndLabels(this, m_observedRows);
}

// Must be paired with endObserving. A second call without it would register the pane twice and
// overwrite m_styleObserver, leaving the first token impossible to remove.
void DDVStyleListInspectorPane::beginObserving()
{
    if (m_managerViewModel) {
        m_managerViewModel->addObserver(this, StyleListViewModelsKey);
        observeRows();
    }
    // Changes of a style's values (made anywhere) redraw the list.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // The centre belongs to the document, and it is kept because the token has to be handed back
    // to the same centre even when the pane inspects another document by then.
    m_observedCenter = document ? document->lazyNotificationCenter() : nullptr;
    if (m_observedCenter) {
        const std::weak_ptr<Object> weakPane = self();
        m_styleObserver = m_observedCenter->addObserver(
            kind().styleChangeNotificationName, nullptr,
            [weakPane](const NotificationPtr &) {
                if (const auto pane =
                        std::static_pointer_cast<DDVStyleListInspectorPane>(weakPane.lock()))
                    if (pane->m_table)
                        pane->m_table->setNeedsDisplay(true);
            },
            this);
    }
}

// Also runs before the first document is set, when there is no manager view model and no centre
// and hence nothing to remove.
void DDVStyleListInspectorPane::endObserving()
{
    forgetRows();
    if (m_managerViewModel && m_followed)
        m_managerViewModel->removeObserver(this, StyleListViewModelsKey);
    if (m_observedCenter)
        m_observedCenter->removeObserver(m_styleObserver);
    m_styleObserver.reset();
    m_observedCenter.reset();
}

// Handles two sorts of change: the list of rows itself, and the name or label of one row. Other
// key paths go on to the base class.
void DDVStyleListInspectorPane::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                       const KeyValueChange &change, void *context)
{
    if (object == m_managerViewModel.get() && keyPath == StyleListViewModelsKey) {
        // Rows came or went: observe the rows shown now.
        forgetRows();
        observeRows();
        reloadRows();
        return;
    }
    if (ddveditor::isRowNameOrLabelKey(keyPath)) {
        // Only the row whose view model sent the change is reloaded. The sender is found by
        // comparing pointers, so two styles that look alike can't be confused.
        const auto rows = arrangedViewModels();
        for (qsizetype row = 0; row < rows.size(); ++row)
            if (rows.at(row).get() == object && m_table)
                m_table->reloadDataForRow(int(row));
        return;
    }
    VRNInspectorPaneController::observeValueForKeyPath(keyPath, object, change, context);
}

void DDVStyleListInspectorPane::handleTextSelectionChange(const NotificationPtr &notification)
{
    auto sharing = std::dynamic_pointer_cast<KPLTextContainerViewSharing>(notification->object());
    // A text counts as followed only while its current container has a text view and a selected
    // range. Otherwise the pane behaves as if no text were edited, and the user's own row
    // selection is left alone.
    if (sharing) {
        KPLTextContainerView *view = sharing->currentTextContainerView();
        if (!view || !view->hasTextView() || view->selectedRange().location == Range::NotFound)
            sharing.reset();
    }
    // A selection that moves within the same text ends here. The notification about changed
    // attribute runs, observed in viewDidLoad, brings the update in that case.
    if (sharing == m_sharing)
        return;
    m_sharing = sharing;
    updateAttributeRunProxies();
}

void DDVStyleListInspectorPane::updateAttributeRunProxies()
{
    // Without a followed text the list becomes empty, which also clears old override marks in the
    // loop below.
    m_proxies = m_sharing ? m_sharing->attributeRunProxies()
                          : QList<std::shared_ptr<VRNTextAttributeRunProxy>>();
    const auto rows = arrangedViewModels();
    // Only one selected run marks its style: " (+)" while the text
    // overrides some of the style's attributes.
    KPLGenericStylePtr overriddenStyle;
    bool overridden = false;
    if (m_proxies.size() == 1)
        if (const auto representation = kind().representationOfProxy(*m_proxies.first())) {
            overriddenStyle = representation->style();
            overridden = !representation->overrideHints().isEmpty();
        }
    // The mark is written to all rows, so the one set last time goes away. If the single selected
    // run uses the style of row 1 and overrides one attribute, row 1 gets true and the others
    // false. With two selected runs all get false. A kind without a marksOverrides function allows
    // the mark on any row.
    for (const auto &row : rows)
        row->setIsOverridden(overridden && overriddenStyle && row->style() == overriddenStyle &&
                             (!kind().marksOverrides || kind().marksOverrides(*row)));
    // While text is edited, the styles of its selected runs are the
    // selected rows; otherwise the user's own choice stays.
    if (m_table) {
        // Collects the rows of all selected runs: three runs with the styles of rows 0, 2 and 0
        // give the set 0 and 2. Runs without a listed style add nothing, so the selection may
        // become empty.
        IndexSet selected;
        for (const auto &proxy : std::as_const(m_proxies))
            if (const auto representation = kind().representationOfProxy(*proxy))
                for (qsizetype row = 0; row < rows.size(); ++row)
                    if (rows.at(row)->style() == representation->style())
                        selected.add(row);
        const IndexSet keep = m_sharing ? selected : m_table->selectedRowIndexes();
        // The first click of a double click applies the style, and the
        // text's new runs come back here before the second click: a full
        // reload would forget the pressed row, and the double click that
        // edits the style would be lost. The same rows are refreshed in
        // place.
        if (m_table->numberOfRows() == rows.size())
            for (qsizetype row = 0; row < rows.size(); ++row)
                m_table->reloadDataForRow(int(row));
        else
            m_table->reloadData();
        // The selection set here mirrors the text. Should it come back as a row click,
        // handleTableViewItemClick sees the flag and returns instead of applying the style to the
        // text again.
        m_followingText = true;
        m_table->selectRowIndexes(keep, false);
        m_followingText = false;
    }
    updateButtons();
}

void DDVStyleListInspectorPane::updateButtons()
{
    if (!m_createAndApplyButton)
        return;
    // The button needs a text view to work on, a manager to add styles to and a model to make them
    // for. Both the document and the text can change this, so reloadRows and
    // updateAttributeRunProxies both end here.
    KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
    m_createAndApplyButton->setEnabled(view && view->hasTextView() && styleManager() && m_model);
}

// The one source of rows: table row n is entry n of this list. It is asked for again at each use,
// so an index must not be kept across a command that adds, removes or moves styles.
QList<std::shared_ptr<VRNKPLGenericStyleViewModel>>
DDVStyleListInspectorPane::arrangedViewModels() const
{
    return ddveditor::styleRows<VRNKPLGenericStyleViewModel>(m_managerViewModel.get());
}

QList<std::shared_ptr<VRNKPLGenericStyleViewModel>>
DDVStyleListInspectorPane::viewModelsAtRows(const IndexSet &rows) const
{
    return ddveditor::itemsAtRows(arrangedViewModels(), rows);
}

void DDVStyleListInspectorPane::reloadRows()
{
    // inspectDocument may come here before the view is loaded; viewDidLoad then repeats the call.
    if (!m_table)
        return;
    ddveditor::reloadKeepingSelection(*m_table);
    updateButtons();
}

void DDVStyleListInspectorPane::selectStyle(const std::shared_ptr<KPLGenericStyle> &style)
{
    // A style just added has no row in the table until it is reloaded, so this comes before the
    // search. A style that isn't listed leaves the selection as it was.
    reloadRows();
    const auto rows = arrangedViewModels();
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (rows.at(row)->style() == style && m_table) {
            m_table->selectRowIndexes(IndexSet(row), false);
            m_table->scrollRowToVisible(int(row));
        }
}

// Chooses the rows a command works on. With rows 1 and 2 selected, the context menu opened on row
// 4 gives row 4 alone, while opened on row 2 it gives both selected rows. A button, or a menu
// opened beside the rows, gives the selection.
IndexSet DDVStyleListInspectorPane::indexesToProcess(const Object *sender) const
{
    if (!m_table)
        return {};
    const IndexSet selected = m_table->selectedRowIndexes();
    const int clicked = dynamic_cast<const MenuItem *>(sender) ? m_table->clickedRow() : -1;
    if (clicked >= 0 && clicked < m_table->numberOfRows() && !selected.contains(clicked))
        return IndexSet(clicked);
    return selected;
}

void DDVStyleListInspectorPane::presentError(const Error &error) const
{
    // Some methods here return false without filling in the error, for instance when no manager
    // exists. Such a failure shows nothing.
    if (error.isNull())
        return;
    // An installed hook takes precedence over the document's own way of showing errors. With
    // neither of them the error is dropped.
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(error);
    else if (const auto document = inspectedDocument())
        document->presentError(error);
}

bool DDVStyleListInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const auto manager = styleManager();
    // Without a manager everything is refused, including items that the base class would otherwise
    // judge.
    if (!manager)
        return false;
    // The text style pane's own names of the list's actions.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("newTextStyle:"), QStringLiteral("newStyle:")},
        {QStringLiteral("newParagraphStyle:"), QStringLiteral("newStyle:")},
        {QStringLiteral("sortTextStylesByName:"), QStringLiteral("sortStylesByName:")},
        {QStringLiteral("sortTextStylesByValue:"), QStringLiteral("sortStylesByValue:")},
        {QStringLiteral("openTextStyles:"), QStringLiteral("openStyleList:")},
        {QStringLiteral("saveTextStyles:"), QStringLiteral("saveStyleList:")},
        {QStringLiteral("createTextStyleFromSelection:"),
         QStringLiteral("createStyleFromSelection:")},
        {QStringLiteral("createAndApplyTextStyles:"), QStringLiteral("createAndApplyStyles:")},
        {QStringLiteral("createAndApplyParagraphStylesFromText:"),
         QStringLiteral("createAndApplyStyles:")}};
    // A name without an alias stands for itself, so the tests below need only the general names.
    const QString action = aliases.value(item.action(), item.action());
    // Asks for the same rows that the command itself will use, so an item is enabled for a clicked
    // row even when nothing is selected. An item that isn't a MenuItem is passed on as null and
    // means the selection.
    if (action == QStringLiteral("editStyle:") || action == QStringLiteral("removeStyle:") ||
        action == QStringLiteral("renameStyle:") || action == QStringLiteral("duplicateStyle:"))
        return !indexesToProcess(dynamic_cast<const MenuItem *>(&item)).isEmpty();
    if (action == QStringLiteral("newStyle:"))
        return bool(m_model);
    // One style alone is already in order, so sorting needs at least two.
    if (action == QStringLiteral("sortStylesByName:") ||
        action == QStringLiteral("sortStylesByValue:"))
        return manager->countOfStyles() > 1;
    if (action == QStringLiteral("openStyleList:"))
        return true;
    if (action == QStringLiteral("saveStyleList:"))
        return manager->countOfStyles() > 0;
    if (action == QStringLiteral("createStyleFromSelection:") ||
        action == QStringLiteral("createAndApplyStyles:")) {
        KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
        return view && view->hasTextView() && m_sharing->textStorage() &&
               view->selectedRange().location != Range::NotFound;
    }
    return VRNInspectorPaneController::validateUserInterfaceItem(item);
}

// ---- applying

void DDVStyleListInspectorPane::applyStyleToSelection(const std::shared_ptr<KPLGenericStyle> &style)
{
    const auto manager = styleManager();
    if (!style || !manager)
        return;
    // The runs are asked for anew and not taken from m_proxies, because applying a style can send
    // the notification upon which updateAttributeRunProxies replaces that list.
    if (m_sharing)
        for (const auto &proxy : m_sharing->attributeRunProxies())
            kind().applyStyleToProxy(*proxy, style);
    // Happens without an edited text too: the click then only makes the style the manager's
    // current one.
    manager->setCurrentStyleIdenticalTo(style.get());
}

void DDVStyleListInspectorPane::handleTableViewItemClick(Object *)
{
    // Exactly one row must be selected. Several selected rows are a choice for a command such as
    // remove or duplicate, and no single style could be applied from them.
    if (!m_table || m_followingText || m_table->selectedRowIndexes().count() != 1)
        return;
    const auto rows = viewModelsAtRows(m_table->selectedRowIndexes());
    if (!rows.isEmpty())
        applyStyleToSelection(rows.first()->style());
}

// ---- new

qint64 DDVStyleListInspectorPane::insertionIndex() const
{
    const auto manager = styleManager();
    if (!manager)
        return 0;
    // The place is looked up in the manager's own list, since that is the list the add command
    // inserts into. If the last selected style stands at index 2 of five, the new one goes to 3;
    // with nothing selected it goes to 5, the end.
    const QList<KPLGenericStylePtr> styles = manager->styles();
    const auto selected = viewModelsAtRows(m_table ? m_table->selectedRowIndexes() : IndexSet());
    if (!selected.isEmpty()) {
        const KPLGenericStylePtr last = selected.last()->style();
        for (qsizetype index = 0; index < styles.size(); ++index)
            if (styles.at(index).get() == last.get())
                return index + 1;
    }
    return styles.size();
}

bool DDVStyleListInspectorPane::addStyle(const std::shared_ptr<KPLGenericStyle> &style,
                                         qint64 index, Error *error)
{
    const auto manager = styleManager();
    if (!manager || !style)
        return false;
    const auto document = inspectedDocument();
    // The new style and its use in the selected text are one undo step.
    const auto undo = undoManager();
    // Opened before the command runs, so the steps recorded by the command and by applying the
    // style fall into one group.
    if (undo)
        undo->beginUndoGrouping();
    const bool added =
        ddveditor::processStyleCommand<VRNAddStyleCmd>(document, error, manager, style, index);
    if (added) {
        // Selecting comes after the command, for only then does the style have a row. With a text
        // followed, applying it changes the selected runs as well.
        selectStyle(style);
        applyStyleToSelection(style);
    }
    // The group is closed after a failure too; left open, it would swallow the user's next edits.
    // Only a successful addition gives it a name.
    if (undo) {
        if (added)
            undo->setActionName(text(strings().added));
        undo->endUndoGrouping();
    }
    return added;
}

void DDVStyleListInspectorPane::newStyle(Object *)
{
    const auto manager = styleManager();
    if (!manager || !m_model)
        return;
    const KPLGenericStylePtr style = kind().makeFreshStyle(m_model);
    if (!style)
        return;
    // The name is made unique among the manager's styles before the dialog opens, so the dialog
    // starts with one that is free.
    style->setName(QORFoundation::uniqueStringWithString(text(strings().newStyleName),
                                                         manager->arrayOfStyleNames()));
    // A cancelled dialog ends here, before addStyle has been reached, so there is nothing to take
    // back.
    if (!showNewStyleDialogWithStyle(style))
        return;
    Error error;
    if (!addStyle(style, insertionIndex(), &error))
        presentError(error);
}

bool DDVStyleListInspectorPane::showNewStyleDialogWithStyle(
    const std::shared_ptr<KPLGenericStyle> &style)
{
    // A null style is a programming error here; both callers in this class test for it beforehand.
    if (!style)
        throw std::invalid_argument("Invalid parameter not satisfying: newStyle != nil");
    // The dialog works on view models, so the style gets one of its own although it isn't in the
    // manager's list yet. Any answer but 1 counts as cancelled.
    return runStyleDialog({kind().makeViewModel(style)}) == 1;
}

bool DDVStyleListInspectorPane::showEditStyleDialogWithViewModels(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels, Error *error)
{
    // The sequence is opened before the dialog so that the commands run while it is up are
    // gathered. Answer 1 ends the sequence and keeps them under one name; any other answer aborts
    // it. Each path through the dialog has to close the sequence one way or the other.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    sequence->setName(text(strings().changed));
    const long response = runStyleDialog(viewModels);
    const bool ended = response == 1 ? VRNAppKit::endCommandSequence(sequence, error)
                                     : VRNAppKit::abortCommandSequence(sequence, error);
    // Done after a cancelled dialog as well, because rows may have changed while it was open.
    reloadRows();
    return ended;
}

// ---- edit

void DDVStyleListInspectorPane::editViewModels(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &rows)
{
    // Cancelling isn't an error: the result is false only if the sequence couldn't be begun, ended
    // or aborted.
    Error error;
    if (!showEditStyleDialogWithViewModels(rows, &error))
        presentError(error);
}

void DDVStyleListInspectorPane::editStyle(Object *sender)
{
    if (!styleManager())
        return;
    const auto rows = viewModelsAtRows(indexesToProcess(sender));
    if (rows.isEmpty()) {
        beep();
        return;
    }
    editViewModels(rows);
}

void DDVStyleListInspectorPane::handleTableViewDoubleClick(Object *)
{
    // A clicked row below zero means the double click fell outside the rows, for instance below
    // the last one; the selection must not be edited then.
    if (!m_table || m_table->clickedRow() < 0 || !styleManager())
        return;
    const auto rows = viewModelsAtRows(m_table->selectedRowIndexes());
    if (rows.isEmpty())
        return;
    // One protected style among the selected rows stops the whole edit, before the dialog opens.
    for (const auto &row : rows)
        if (row->isProtected()) {
            beep();
            return;
        }
    editViewModels(rows);
}

// ---- remove, rename, duplicate

void DDVStyleListInspectorPane::removeStyle(Object *sender)
{
    const auto manager = styleManager();
    if (!manager)
        return;
    const auto rows = viewModelsAtRows(indexesToProcess(sender));
    // Styles are gathered instead of row numbers, since the dialog takes styles and the numbers
    // would shift as soon as one is removed.
    QList<KPLGenericStylePtr> styles;
    for (const auto &row : rows)
        if (const auto style = row->style())
            styles.append(style);
    if (styles.isEmpty()) {
        beep();
        return;
    }
    // The shared dialog confirms, offers a replacement for styles in use and
    // removes them as one undo step; protected styles stay.
    const std::weak_ptr<Object> weakPane = self();
    // The result comes in a callback. It holds the pane weakly, because the pane may be gone by
    // the time the callback runs.
    VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog().removeStyles(
        styles, manager, inspectedDocument(), undoManager(), text(strings().removed),
        [weakPane](bool success, const Error &error) {
            const auto pane = std::static_pointer_cast<DDVStyleListInspectorPane>(weakPane.lock());
            if (!pane)
                return;
            if (!success)
                pane->presentError(error);
            // Row numbers mean other styles after a removal: with row 1 of four removed, number 1
            // would stand for the former row 2. The selection is cleared so that a following
            // command doesn't hit the wrong style. This is done after a failure too.
            if (pane->m_table)
                pane->m_table->deselectAll(nullptr);
            pane->reloadRows();
        });
}

// Only opens the name for editing in the table; the typed text comes back through setObjectValue.
// The beep tells that no name could be edited.
void DDVStyleListInspectorPane::renameStyle(Object *sender)
{
    if (!m_table || !ddveditor::editNameInPlace(*m_table, indexesToProcess(sender)))
        beep();
}

void DDVStyleListInspectorPane::setObjectValue(TableView &, const QVariant &value, TableColumn *,
                                               int row)
{
    // The view model refuses an empty name and one another style bears.
    const auto rows = arrangedViewModels();
    if (row < 0 || row >= rows.size())
        return;
    // Outer spaces are cut off before the comparison, so " Body " typed over "Body" counts as
    // unchanged.
    const QString name = value.toString().trimmed();
    const auto style = rows.at(row);
    if (name.isEmpty() || name == style->name() || !style->validateName(name)) {
        // An empty or unchanged name is dropped quietly, and only a name that validation refuses
        // gives a beep. In all three cases the row is reloaded, so the old name replaces the typed
        // text.
        if (!name.isEmpty() && name != style->name())
            beep();
        m_table->reloadDataForRow(row);
        return;
    }
    Error error;
    if (!style->setName(name, &error))
        presentError(error);
}

void DDVStyleListInspectorPane::duplicateStyle(Object *sender)
{
    const auto manager = styleManager();
    if (!manager)
        return;
    const auto rows = viewModelsAtRows(indexesToProcess(sender));
    QList<KPLGenericStylePtr> styles;
    for (const auto &row : rows)
        if (const auto style = row->style())
            styles.append(style);
    if (styles.isEmpty()) {
        beep();
        return;
    }
    Error error;
    // The styles go to the command together, so several selected styles are duplicated in one
    // call.
    const bool done = VRNDuplicateStyleCmd::processDuplicatingStyles(manager, styles,
                                                                     inspectedDocument(), &error);
    if (done) {
        // Set only on success, since a failed command leaves no step of its own to name.
        if (const auto undo = undoManager())
            undo->setActionName(text(strings().duplicated));
    } else {
        presentError(error);
    }
    reloadRows();
}

// ---- sort, lists

bool DDVStyleListInspectorPane::sortStyles(bool byValue, Error *error)
{
    const auto manager = styleManager();
    if (!manager)
        return false;
    const auto document = inspectedDocument();
    // The sort is a command on the manager and changes the order of the styles in the document,
    // not just their display. It can therefore be undone like a move.
    const bool sorted = ddveditor::processStyleCommand<VRNSortStylesCmd>(
        document, error, manager,
        byValue ? KPLGenericStyleManager::styleValueComparator()
                : KPLGenericStyleManager::styleNameComparator());
    if (sorted)
        if (const auto undo = undoManager())
            undo->setActionName(text(byValue ? strings().sortedByValue : strings().sortedByName));
    reloadRows();
    return sorted;
}

void DDVStyleListInspectorPane::sortStylesByName(Object *)
{
    Error error;
    if (styleManager() && !sortStyles(false, &error))
        presentError(error);
}

void DDVStyleListInspectorPane::sortStylesByValue(Object *)
{
    Error error;
    if (styleManager() && !sortStyles(true, &error))
        presentError(error);
}

void DDVStyleListInspectorPane::openStyleList(Object *)
{
    if (m_managerViewModel)
        VRNSorvinaAppKit::loadStyleListModalForWindow(*m_managerViewModel, nullptr);
    // The outcome of loading isn't known here, so the rows are reloaded in any case, even if the
    // user cancelled.
    reloadRows();
}

void DDVStyleListInspectorPane::saveStyleList(Object *)
{
    if (m_managerViewModel)
        VRNSorvinaAppKit::saveStyleListModalForWindow(*m_managerViewModel, nullptr);
}

// ---- styles from text

void DDVStyleListInspectorPane::createStyleFromSelection(Object *)
{
    if (!styleManager())
        return;
    Error error;
    if (!createStyleFromTextSelection(&error))
        presentError(error);
}

// True also means that there was nothing to do or that the user cancelled. False comes only from
// addStyle, so the caller shows an error only when adding the style failed.
bool DDVStyleListInspectorPane::createStyleFromTextSelection(Error *error)
{
    const auto manager = styleManager();
    KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
    VRNTextStorage *storage = m_sharing ? m_sharing->textStorage() : nullptr;
    if (!manager || !m_model || !view || !view->hasTextView() || !storage)
        return true;
    const Range selected = view->selectedRange();
    if (selected.location == Range::NotFound)
        return true;
    // A selection gives the attributes at its start; an insertion point
    // the attributes typed next.
    AttributeDictionary attributes;
    // In a text of 10 characters, a selection from 3 to 5 reads the attributes at 3, whereas an
    // insertion point at 3 takes the typing attributes. The test against the length keeps the
    // index inside the storage.
    if (selected.length > 0 && selected.location < storage->length()) {
        Range effective;
        attributes = storage->attributesAtIndex(selected.location, &effective);
    } else {
        attributes = view->textView()->typingAttributes();
    }
    const KPLGenericStylePtr style =
        m_model ? kind().styleFromAttributes(attributes, m_model) : nullptr;
    // The kind may find no style in these attributes; the command then ends without opening the
    // dialog.
    if (!style)
        return true;
    style->setName(QORFoundation::uniqueStringWithString(text(strings().newStyleName),
                                                         manager->arrayOfStyleNames()));
    if (!showNewStyleDialogWithStyle(style))
        return true;
    // addStyle also applies the new style to the selected text, so the text it was taken from ends
    // up using it.
    return addStyle(style, insertionIndex(), error);
}

void DDVStyleListInspectorPane::createAndApplyStyles(Object *)
{
    if (!styleManager())
        return;
    Error error;
    if (!createAndApplyStylesFromText(&error))
        presentError(error);
    reloadRows();
}

// Goes through the whole text of the followed view, not only the selection, and gives a style to
// the runs that have none. A run takes the style found for equal attributes earlier in the pass,
// else an equal style of the manager, else a new one. For runs A, B, A with no matching styles in
// the document, two styles are added and the third run reuses the first.
bool DDVStyleListInspectorPane::createAndApplyStylesFromText(Error *error)
{
    const DDVStyleListKind &kind = this->kind();
    KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
    const auto manager = styleManager();
    if (!view || !view->hasTextView() || !manager || !m_model)
        return true;
    VRNTextStorage *storage = m_sharing->textStorage();
    const qint64 length = storage ? storage->length() : 0;
    if (length == 0)
        return true;
    const auto undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // Ends the typing step in progress so that it doesn't merge with this one. The same call after
    // the loop keeps later typing out.
    view->textView()->breakUndoCoalescing();
    // Stays false when no run was given a style, and the undo group then gets no name.
    bool handled = false;
    // The loop sits in a function of its own so that its early return still passes through the
    // closing of the undo group below.
    const bool done = [&] {
        // Runs of equal attributes share one style.
        std::vector<std::pair<AttributeDictionary, KPLGenericStylePtr>> made;
        // The length can be read once up front: applying a style changes attributes, not the
        // number of characters.
        for (qint64 index = 0; index < length;) {
            Range run;
            const AttributeDictionary attributes =
                storage->realAttributesAtIndex(index, &run, Range(0, length));
            // Moves on to the end of the run. A run from 0 to 12 sets the index to 12; should an
            // empty run come back there, the index still goes to 13, so the loop can't stand
            // still.
            index = run.max() > index ? run.max() : index + 1;
            // Runs that already have a style of this kind are left as they are, even if the text
            // overrides parts of it.
            if (attributes.contains(kind.styleAttributeName))
                continue;
            // A kind may narrow the run to the attributes its styles hold. Runs that differ only
            // in other attributes then have equal keys and share a style.
            const AttributeDictionary key =
                kind.styleAttributesOfRun ? kind.styleAttributesOfRun(attributes) : attributes;
            KPLGenericStylePtr style;
            for (const auto &[known, knownStyle] : made)
                if (known == key)
                    style = knownStyle;
            if (!style) {
                const auto candidate = kind.styleFromAttributes(key, m_model);
                // The candidate serves as a pattern at first. If the manager has a matching style,
                // that one is used and the candidate is dropped, so running the command twice
                // doesn't fill the list with copies.
                style = candidate ? manager->findStyleMatchingObject(candidate.get()) : nullptr;
                if (!style && candidate) {
                    // Names are compared with the manager's present list, which includes styles
                    // added earlier in this pass, so two new styles can't get the same name.
                    candidate->setName(QORFoundation::uniqueStringWithString(
                        kind.nameOfStyleFromText(*candidate), manager->arrayOfStyleNames()));
                    const auto document = inspectedDocument();
                    const bool added = ddveditor::processStyleCommand<VRNAddStyleCmd>(
                        document, error, manager, candidate);
                    // Stops the pass. Styles added and applied before this point stay, and they
                    // lie in the same undo group.
                    if (!added)
                        return false;
                    style = candidate;
                }
                // No style can be made from these attributes. The run is skipped and nothing is
                // remembered for its key.
                if (!style)
                    continue;
                made.emplace_back(key, style);
            }
            // The text view applies it as an undoable edit; a run whose
            // change it refuses keeps its attributes.
            kind.applyStyleToText(*view->textView(), style,
                                  {Range(run.location, run.max() - run.location)});
            handled = true;
        }
        return true;
    }();
    view->textView()->breakUndoCoalescing();
    if (undo) {
        if (handled)
            undo->setActionName(text(strings().createAndApplyUndo));
        undo->endUndoGrouping();
    }
    reloadRows();
    return done;
}

// ---- table

int DDVStyleListInspectorPane::numberOfRowsInTableView(TableView &)
{
    return int(arrangedViewModels().size());
}

QVariant DDVStyleListInspectorPane::objectValueForTableColumn(TableView &, TableColumn *column,
                                                              int row)
{
    const auto rows = arrangedViewModels();
    // A table can still ask for a row that the list has just lost; it gets an empty value.
    if (row < 0 || row >= rows.size())
        return {};
    if (column && column->identifier() == QLatin1String("shortcut")) {
        const QString shortcut = VRNSorvinaAppKit::shortcutDescriptorString(*rows.at(row));
        return shortcut.isNull() ? QVariant(QString()) : QVariant(shortcut);
    }
    return rows.at(row)->name();
}

QImage DDVStyleListInspectorPane::imageForTableColumn(TableView &, TableColumn *column, int row)
{
    if (column && column->identifier() == QLatin1String("shortcut"))
        return {};
    // The colour tag: a dot in the style's label colour, none without one.
    QImage tag(12, 12, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before it may be returned as it is.
    tag.fill(Qt::transparent);
    const auto rows = arrangedViewModels();
    // Without a label the clear image is returned instead of none, so it takes the same 12 by 12
    // space as a dot.
    if (row < 0 || row >= rows.size() || rows.at(row)->colorLabelType() == 0)
        return tag;
    const Color color = rows.at(row)->labelColor();
    // The colour is captured by value, because the icon may be drawn after this function's
    // variables are gone. The dot is 9 wide with 1.5 on either side, which fills the 12 exactly.
    const QIcon icon = DDVDrawnIconEngine::icon(QSizeF(12, 12), [color](GraphicsContext &context) {
        context.setFillColor(color);
        context.fillPath(BezierPath::withOvalInRect(Rect(1.5, 1.5, 9, 9)));
    });
    return icon.pixmap(QSize(12, 12)).toImage();
}

bool DDVStyleListInspectorPane::moveRows(const IndexSet &rows, int destinationRow, Error *error)
{
    const auto manager = styleManager();
    // An empty set of rows is refused before a command is made, so no empty step gets into the
    // undo history.
    if (!manager || rows.count() == 0)
        return false;
    const auto document = inspectedDocument();
    const bool moved = ddveditor::processStyleCommand<VRNMoveStyleCmd>(document, error, manager,
                                                                       rows, destinationRow);
    if (moved)
        if (const auto undo = undoManager())
            undo->setActionName(text(strings().orderChanged));
    reloadRows();
    return moved;
}

bool DDVStyleListInspectorPane::writeRowsWithIndexes(TableView &, const IndexSet &rows,
                                                     Pasteboard &pasteboard)
{
    const auto manager = styleManager();
    if (!manager || manager->countOfStyles() < 2)
        return false;
    // The pasteboard receives only the type with empty data; the rows themselves travel in this
    // member. A drop therefore makes sense only in the pane where the drag began, which
    // validateDrop checks through the source table.
    m_movedRows = rows;
    pasteboard.clearContents();
    return pasteboard.setData(QByteArray(), manager->movedRowsPboardType());
}

unsigned DDVStyleListInspectorPane::validateDrop(TableView &, const DraggingInfo &info,
                                                 TableView *source, int row)
{
    const auto manager = styleManager();
    // The drag must come from this very table, carry the manager's type and have remembered rows.
    // A row that is itself being dragged is no target: with rows 1 and 2 dragged, row 2 is refused
    // and row 4 accepted.
    if (!manager || source != m_table.get() || m_movedRows.count() == 0 ||
        m_movedRows.contains(row) || !info.types().contains(manager->movedRowsPboardType()))
        return 0;
    return DragOperationMove;
}

bool DDVStyleListInspectorPane::acceptDrop(TableView &, const DraggingInfo &, TableView *source,
                                           int row)
{
    // Tested again, since the manager may have gone after validation. A negative row means the
    // drop hit no row.
    if (!styleManager() || source != m_table.get() || row < 0 || m_movedRows.count() == 0)
        return false;
    Error error;
    if (!moveRows(m_movedRows, row, &error)) {
        // The rows stay remembered: the user may drop them again.
        presentError(error);
        return false;
    }
    // Forgotten only after a successful move. The numbers no longer fit the new order, and with an
    // empty set validateDrop refuses until another drag begins.
    m_movedRows.removeAll();
    return true;
}
