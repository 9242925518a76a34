/*
 * Shows the numbering styles of the inspected document in a table and lets the user add, edit,
 * rename, duplicate and remove them. Inspecting a document picks a manager view model, and the
 * table's rows are read from it on demand; observers on that view model, its rows and the
 * document's notification centre keep the table current. Buttons, context menu and double click
 * lead to action methods, which turn row numbers into view models and then into styles, and change
 * these through commands or dialogs. Observation must end before the view model is replaced and
 * begin again afterwards.
 */
#include "DDVNumberingStyleInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"
#include "Inspectors/DDVEditNumberingStyleDialogController/DDVEditNumberingStyleDialogController.h"
#include "Inspectors/DDVInspectedValues/DDVListPaneControls.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNDuplicateStyleCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLNumberingStyleManagerViewModel/VRNKPLNumberingStyleManagerViewModel.h"
#include "ViewModels/VRNKPLNumberingStyleViewModel/VRNKPLNumberingStyleViewModel.h"

#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QMenu>
#include <QTableView>
#include <QTimer>

using namespace platform;

const QString DDVNumberingStyleInspectorPaneIdentifier =
    QStringLiteral("DDVNumberingStyleInspectorPane");

// These strings tie the buttons and menu items to the methods. The same strings are compared in
// validateUserInterfaceItem, so a renamed action has to change here, in loadView, in
// contextMenuForRow and there; a menu item whose action isn't recognised there is left out of the
// menu.
PLATFORM_DEFINE_CLASS(DDVNumberingStyleInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("newStyle:"), &DDVNumberingStyleInspectorPane::newStyle);
    c.addAction(QStringLiteral("editStyle:"), &DDVNumberingStyleInspectorPane::editStyle);
    c.addAction(QStringLiteral("removeStyle:"), &DDVNumberingStyleInspectorPane::removeStyle);
    c.addAction(QStringLiteral("renameStyle:"), &DDVNumberingStyleInspectorPane::renameStyle);
    c.addAction(QStringLiteral("duplicateStyle:"), &DDVNumberingStyleInspectorPane::duplicateStyle);
    c.addAction(QStringLiteral("handleTableViewDoubleClick:"),
                &DDVNumberingStyleInspectorPane::handleTableViewDoubleClick);
})

namespace {

constexpr double NumberingPaneHeight = 160;
// One key serves for adding the observer, recognising its changes and removing it, so the three
// can't drift apart.
const QString NumberingStyleListKey = QStringLiteral("styleViewModels");

QString numberingPaneString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

} // namespace

DDVNumberingStyleInspectorPane::DDVNumberingStyleInspectorPane() = default;

// Observers are registered with this object's raw pointer, so they are withdrawn while the members
// that hold the view model, rows and centre still exist. The table is then detached, as it was
// given this object when it was created.
DDVNumberingStyleInspectorPane::~DDVNumberingStyleInspectorPane()
{
    endObservingStyles();
    ddveditor::detachTable(m_table.get());
}

void DDVNumberingStyleInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(numberingPaneString("DDVNumberingStyleInspectorTitle", "Numbering Styles"));
}

QString DDVNumberingStyleInspectorPane::paneIdentifier() const
{
    return DDVNumberingStyleInspectorPaneIdentifier;
}

const Class &DDVNumberingStyleInspectorPane::inspectsClass() const
{
    return staticClass();
}

// The table starts at 28 and is 160 - 28 - 4 = 128 points high, which leaves the first 28 points
// to the button row. The buttons sit 30 points apart, at 8, 38, 68 and 98. The closing reloadRows
// fills the table when a document was inspected before the view was loaded.
void DDVNumberingStyleInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, NumberingPaneHeight));
    constexpr double ButtonRow = 28;
    m_table = ddveditor::listTable(
        Rect(8, ButtonRow, PaneWidth - 16, NumberingPaneHeight - ButtonRow - 4), self(), this,
        this);
    auto column = create<TableColumn>(QStringLiteral("name"));
    column->setTitle(numberingPaneString("DDVNumberingStyleInspectorNameColumn", "Style"));
    m_table->addTableColumn(column);
    view->addSubview(m_table);
    const auto addButton = [&](double x, const QString &title, const QString &action,
                               const QString &tip) {
        ddveditor::addListButton(*view, x, 2, title, action, tip, self());
    };
    addButton(8, QStringLiteral("+"), QStringLiteral("newStyle:"),
              numberingPaneString("DDVNumberingStyleInspectorNewToolTip", "New numbering style"));
    addButton(
        38, QStringLiteral("\u2212"), QStringLiteral("removeStyle:"),
        numberingPaneString("DDVNumberingStyleInspectorRemoveToolTip", "Remove numbering styles"));
    addButton(
        68, QStringLiteral("\u270e"), QStringLiteral("editStyle:"),
        numberingPaneString("DDVNumberingStyleInspectorEditToolTip", "Edit numbering styles"));
    addButton(98, QStringLiteral("\u2750"), QStringLiteral("duplicateStyle:"),
              numberingPaneString("DDVNumberingStyleInspectorDuplicateToolTip",
                                  "Duplicate numbering styles"));
    setView(view);
    reloadRows();
}

// The order matters. endObservingStyles needs the old view model, which followModel replaces, and
// beginObservingStyles reads the new one as well as inspectedDocument(), so it comes after the
// base call. A document that isn't a VRNDocument counts as having no model.
void DDVNumberingStyleInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    endObservingStyles();
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    followModel(sorvina ? sorvina->model() : nullptr);
    beginObservingStyles();
    reloadRows();
}

void DDVNumberingStyleInspectorPane::followModel(const std::shared_ptr<KPLDoc> &model)
{
    // m_followed separates "nothing followed yet" from "following no model". On a first call with
    // a null model, m_model is null too; without the flag the method would return here and the
    // application-wide styles would never be set up.
    if (m_followed && model == m_model)
        return;
    m_followed = true;
    m_model = model;
    // Without a document (or one without numbering styles) the
    // application-wide styles are shown.
    auto manager = model ? model->numberingStyleManager() : nullptr;
    if (!manager)
        manager = KPLDefaultStyleManager<KPLNumberingStyleManager>();
    m_managerViewModel = VRNKPLNumberingStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLNumberingStyleManagerViewModel>(manager);
}

// Counterpart of endObservingStyles; inspectDocument calls the two in pairs, even when followModel
// keeps the same view model, so no observer is registered twice.
void DDVNumberingStyleInspectorPane::beginObservingStyles()
{
    if (m_managerViewModel) {
        m_managerViewModel->addObserver(this, NumberingStyleListKey);
        ddveditor::observeRowNamesAndLabels(this, m_managerViewModel->styleViewModels(),
                                            m_observedRows);
    }
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    m_observedCenter = document ? document->lazyNotificationCenter() : nullptr;
    if (m_observedCenter) {
        // The callback holds the pane weakly: it neither keeps the pane alive nor touches it once
        // it is gone, because lock() then gives null.
        const std::weak_ptr<Object> weakPane = self();
        m_styleObserver = m_observedCenter->addObserver(
            KPLNumberingStyleDidChangeNotificationName, nullptr,
            [weakPane](const NotificationPtr &) {
                // A changed style leaves the set of rows as it is, so a redraw is asked for
                // instead of a reload. The table is null until loadView has run.
                if (auto pane =
                        std::static_pointer_cast<DDVNumberingStyleInspectorPane>(weakPane.lock()))
                    if (pane->m_table)
                        pane->m_table->setNeedsDisplay(true);
            },
            this);
    }
}

// Also runs when nothing has been observed yet, as on the first inspectDocument or when a pane is
// destroyed that never inspected one; the checks on the view model and the centre cover that.
// Token and centre are cleared so that a later call doesn't remove the same observer again.
void DDVNumberingStyleInspectorPane::endObservingStyles()
{
    ddveditor::forgetRowNamesAndLabels(this, m_observedRows);
    if (m_managerViewModel && m_followed)
        m_managerViewModel->removeObserver(this, NumberingStyleListKey);
    if (m_observedCenter)
        m_observedCenter->removeObserver(m_styleObserver);
    m_styleObserver.reset();
    m_observedCenter.reset();
}

// Gives the row order that the table's row numbers refer to. It is built anew on each call, so a
// method that uses several rows should take the list once and keep it, rather than call again
// after a change.
QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>>
DDVNumberingStyleInspectorPane::arrangedViewModels() const
{
    return ddveditor::styleRows<VRNKPLNumberingStyleViewModel>(m_managerViewModel.get());
}

QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>>
DDVNumberingStyleInspectorPane::viewModelsAtRows(const IndexSet &rows) const
{
    return ddveditor::itemsAtRows(arrangedViewModels(), rows);
}

// Does nothing before loadView, since inspectDocument may come first. The widget is hooked on
// every reload, which is harmless because hookTableWidget skips a widget it already knows.
void DDVNumberingStyleInspectorPane::reloadRows()
{
    if (!m_table)
        return;
    hookTableWidget();
    ddveditor::reloadKeepingSelection(*m_table);
}

// Handles two kinds of change itself, the list of styles and a single row's name or label, and
// passes other key paths to the base class. A list change rebuilds the row observers before the
// table is reloaded.
void DDVNumberingStyleInspectorPane::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                            const KeyValueChange &change,
                                                            void *context)
{
    if (object == m_managerViewModel.get() && keyPath == NumberingStyleListKey) {
        // Rows came or went: observe the rows shown now.
        ddveditor::forgetRowNamesAndLabels(this, m_observedRows);
        ddveditor::observeRowNamesAndLabels(this, m_managerViewModel->styleViewModels(),
                                            m_observedRows);
        reloadRows();
        return;
    }
    if (ddveditor::isRowNameOrLabelKey(keyPath)) {
        // Only that row's cell is shown again.
        const auto rows = arrangedViewModels();
        // The changed object is matched to its row by identity. A view model that is no longer
        // among the rows matches nothing, and then nothing is reloaded.
        for (qsizetype row = 0; row < rows.size(); ++row)
            if (rows.at(row).get() == object && m_table)
                m_table->reloadDataForRow(int(row));
        return;
    }
    VRNInspectorPaneController::observeValueForKeyPath(keyPath, object, change, context);
}

// Decides which rows a command works on. With rows 1 and 2 selected, a context click on row 4
// gives only row 4, while a click on row 2 gives both 1 and 2. The bounds check ignores a context
// row of -1 and one that lies beyond the end after rows were removed; the selection is used then.
IndexSet DDVNumberingStyleInspectorPane::indexesToProcess() const
{
    if (!m_table)
        return {};
    // A context click on a row outside the selection acts on that row.
    const IndexSet selected = m_table->selectedRowIndexes();
    if (m_contextRow >= 0 && m_contextRow < m_table->numberOfRows() &&
        !selected.contains(m_contextRow))
        return IndexSet(m_contextRow);
    return selected;
}

// Builds the menu as if the clicked row were already the context row, because
// validateUserInterfaceItem asks indexesToProcess, which reads m_contextRow. Items that don't
// validate are left out rather than shown disabled, so automatic enabling is turned off.
MenuPtr DDVNumberingStyleInspectorPane::contextMenuForRow(int row)
{
    const int previous = std::exchange(m_contextRow, row);
    auto menu = create<Menu>();
    menu->setAutoenablesItems(false);
    const auto add = [&](const char *key, const char *fallback, const char *action) {
        auto item =
            create<MenuItem>(numberingPaneString(key, fallback), QString::fromLatin1(action));
        item->setTarget(self());
        if (validateUserInterfaceItem(*item))
            menu->addItem(item);
    };
    add("DDVNumberingStyleInspectorNewStyle", "New Numbering Style", "newStyle:");
    add("DDVNumberingStyleInspectorEditStyle", "Edit", "editStyle:");
    add("DDVNumberingStyleInspectorRenameStyle", "Rename", "renameStyle:");
    add("DDVNumberingStyleInspectorDuplicateStyle", "Duplicate", "duplicateStyle:");
    add("DDVNumberingStyleInspectorRemoveStyle", "Remove", "removeStyle:");
    // Put back because the row was needed only for validation. For the chosen action, m_contextRow
    // is set through the callback that showContextMenuAt hands over.
    m_contextRow = previous;
    return menu;
}

// Connects the context menu request once per widget: the remembered widget makes repeated calls
// return early, where a second connection would open the menu twice. Without a table, or with a
// control that isn't a QTableView, nothing is connected.
void DDVNumberingStyleInspectorPane::hookTableWidget()
{
    auto *view = m_table ? qobject_cast<QTableView *>(m_table->controlWidget()) : nullptr;
    if (!view || m_hookedWidget == view)
        return;
    m_hookedWidget = view;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    const std::weak_ptr<Object> weakPane = self();
    // The view is also the context object, so the connection ends with the widget, and the weak
    // pointer covers a pane that goes away first.
    QObject::connect(
        view, &QWidget::customContextMenuRequested, view, [weakPane](const QPoint &point) {
            if (auto pane =
                    std::static_pointer_cast<DDVNumberingStyleInspectorPane>(weakPane.lock()))
                pane->showContextMenuAt(point);
        });
}

void DDVNumberingStyleInspectorPane::showContextMenuAt(const QPoint &point)
{
    if (!m_table)
        return;
    const std::weak_ptr<Object> weakPane = self();
    // The first callback builds the menu for a row; the second stores the row in m_contextRow,
    // where indexesToProcess finds it when an action runs. The second holds the pane weakly, the
    // first uses it directly.
    ddveditor::popUpRowMenu(
        *m_table, point, [this](int row) { return contextMenuForRow(row); }, m_contextMenu,
        [weakPane](int row) {
            if (auto pane =
                    std::static_pointer_cast<DDVNumberingStyleInspectorPane>(weakPane.lock()))
                pane->m_contextRow = row;
        });
}

// A null error shows nothing. Callers rely on this when a step fails without filling in an error,
// for example when no command sequence could be begun.
void DDVNumberingStyleInspectorPane::presentError(const Error &error) const
{
    if (error.isNull())
        return;
    // Through the application when it presents errors, else on the
    // inspected document.
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(error);
    else if (const auto document = inspectedDocument())
        document->presentError(error);
}

// Nothing is allowed without a style manager. The four commands on existing styles need at least
// one row to work on; a new style needs a document model instead, so it isn't offered while the
// application-wide styles are shown for want of a document. Unknown actions are refused.
bool DDVNumberingStyleInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (!m_managerViewModel || !m_managerViewModel->styleManager())
        return false;
    const QString action = item.action();
    if (action == QStringLiteral("renameStyle:") || action == QStringLiteral("duplicateStyle:") ||
        action == QStringLiteral("removeStyle:") || action == QStringLiteral("editStyle:"))
        return !indexesToProcess().isEmpty();
    return action == QStringLiteral("newStyle:") && m_model;
}

// The style is created and edited in the dialog before it belongs to the manager, so leaving the
// dialog with a response of 0 returns early with the list unchanged. Only an accepted style is
// inserted, through a command, and its row is then selected.
void DDVNumberingStyleInspectorPane::newStyle(Object *)
{
    const auto manager = m_managerViewModel ? m_managerViewModel->styleManager() : nullptr;
    if (!manager || !m_model)
        return;
    auto style = KPLObject::createForDocument<KPLNumberingStyle>(m_model);
    style->setName(QORFoundation::uniqueStringWithString(
        numberingPaneString("DDVNumberingStyleInspectorNewStyleName", "Numbering Style"),
        manager->arrayOfStyleNames()));
    if (!showNewNumberingStyleDialogWithStyle(style))
        return;
    // Right after the last selected style, else at the end.
    qint64 index = manager->countOfStyles();
    const auto selected = viewModelsAtRows(m_table ? m_table->selectedRowIndexes() : IndexSet());
    if (!selected.isEmpty()) {
        const qint64 found = manager->styles().indexOf(selected.last()->style());
        if (found >= 0)
            index = found + 1;
    }
    const auto document = inspectedDocument();
    Error error;
    const bool added =
        ddveditor::processStyleCommand<VRNAddStyleCmd>(document, &error, manager, style, index);
    if (!added) {
        presentError(error);
        return;
    }
    // Named only after the command succeeded, so a failed insertion doesn't rename another undo
    // step.
    if (const auto undo = document ? document->undoManager() : nullptr)
        undo->setActionName(
            numberingPaneString("DDVNumberingStyleInspectorStyleAdded", "Style Added"));
    reloadRows();
    // The new row is found by its style after the reload, since its number may differ from the
    // insertion index. Passing false replaces the old selection instead of extending it.
    const auto rows = arrangedViewModels();
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (rows.at(row)->style() == style && m_table)
            m_table->selectRowIndexes(IndexSet(row), false);
}

// Throws on a null style. The dialog controller is created on first use and kept for later calls,
// for new and existing styles alike. Any response other than 0 counts as acceptance.
bool DDVNumberingStyleInspectorPane::showNewNumberingStyleDialogWithStyle(
    const std::shared_ptr<KPLGenericStyle> &style)
{
    if (!style)
        throw std::invalid_argument("Invalid parameter not satisfying: style != nil");
    if (!m_dialog)
        m_dialog = create<DDVEditNumberingStyleDialogController>();
    const auto viewModel =
        VRNKPLNumberingStyleViewModel::viewModelForStyle<VRNKPLNumberingStyleViewModel>(style);
    return m_dialog->editNumberingStyleViewModels({viewModel}, m_model) != 0;
}

// Runs the dialog inside a command sequence, so the commands issued while it is open are completed
// or given up together: a response of 1 ends the sequence, any other aborts it. The result tells
// whether that ending worked, not whether the user accepted; a cancelled dialog with a successful
// abort returns true and so leads to no error message.
bool DDVNumberingStyleInspectorPane::showEditNumberingStyleDialogWithNumberingStyleViewModels(
    const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &viewModels, Error *error)
{
    if (!m_dialog)
        m_dialog = create<DDVEditNumberingStyleDialogController>();
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    sequence->setName(
        numberingPaneString("DDVNumberingStyleInspectorStyleChanged", "Style Changed"));
    const long response = m_dialog->editNumberingStyleViewModels(viewModels, m_model);
    const bool ended = response == 1 ? VRNAppKit::endCommandSequence(sequence, error)
                                     : VRNAppKit::abortCommandSequence(sequence, error);
    // Reloaded after an abort too, since the rows may have shown changes that have just been taken
    // back.
    reloadRows();
    return ended;
}

void DDVNumberingStyleInspectorPane::editViewModels(
    const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &rows)
{
    Error error;
    if (!showEditNumberingStyleDialogWithNumberingStyleViewModels(rows, &error))
        presentError(error);
}

void DDVNumberingStyleInspectorPane::editStyle(Object *)
{
    if (!m_managerViewModel || !m_managerViewModel->styleManager())
        return;
    const auto rows = viewModelsAtRows(indexesToProcess());
    if (rows.isEmpty()) {
        beep();
        return;
    }
    editViewModels(rows);
}

// A double click that hit no row is ignored. It works on the whole selection and ignores the
// context row, and a single protected style among the selected rows refuses the edit for all of
// them with a beep, before the dialog opens.
void DDVNumberingStyleInspectorPane::handleTableViewDoubleClick(Object *)
{
    if (!m_table || m_table->clickedRow() < 0 || !m_managerViewModel)
        return;
    const auto rows = viewModelsAtRows(m_table->selectedRowIndexes());
    if (rows.isEmpty())
        return;
    for (const auto &row : rows)
        if (row->isProtected()) {
            beep();
            return;
        }
    editViewModels(rows);
}

// Works on the context row or the selection, as indexesToProcess decides, and passes the styles on
// together so that one dialog covers them all. View models without a style are skipped; if none
// remain, no dialog appears.
void DDVNumberingStyleInspectorPane::removeStyle(Object *)
{
    const auto manager = m_managerViewModel ? m_managerViewModel->styleManager() : nullptr;
    if (!manager)
        return;
    const auto rows = viewModelsAtRows(indexesToProcess());
    if (rows.isEmpty()) {
        beep();
        return;
    }
    QList<std::shared_ptr<KPLGenericStyle>> styles;
    for (const auto &row : rows)
        if (const auto style = row->style())
            styles.append(style);
    if (styles.isEmpty())
        return;
    // The shared dialog asks (for a replacement of styles in use, or just
    // to confirm) and removes as one undo step.
    const auto document = inspectedDocument();
    // A strong reference this time: the callback keeps the pane alive for as long as it is held,
    // so a failure can still be presented.
    const auto pane = std::static_pointer_cast<DDVNumberingStyleInspectorPane>(self());
    VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog().removeStyles(
        styles, manager, document, document ? document->undoManager() : nullptr,
        numberingPaneString("DDVNumberingStyleInspectorStyleRemoved", "Style Removed"),
        [pane](bool success, const Error &error) {
            if (!success)
                pane->presentError(error);
        });
    // The selection is cleared first, because reloadRows would otherwise keep it, although the
    // rows it stood for may be gone.
    if (m_table)
        m_table->deselectAll(nullptr);
    reloadRows();
}

// Only starts the editing in the cell; the typed name is checked and stored in setObjectValue. A
// beep tells that editing couldn't begin, for instance because there is no table yet.
void DDVNumberingStyleInspectorPane::renameStyle(Object *)
{
    if (!m_table || !ddveditor::editNameInPlace(*m_table, indexesToProcess()))
        beep();
}

// Returns false without touching the error when there is no manager or nothing to duplicate, so
// duplicateStyle then shows no message. The rows are reloaded whether or not the command succeeds.
bool DDVNumberingStyleInspectorPane::duplicateStyles(
    const QList<std::shared_ptr<KPLGenericStyle>> &styles, Error *error)
{
    const auto manager = m_managerViewModel ? m_managerViewModel->styleManager() : nullptr;
    if (!manager || styles.isEmpty())
        return false;
    const bool done =
        VRNDuplicateStyleCmd::processDuplicatingStyles(manager, styles, inspectedDocument(), error);
    reloadRows();
    return done;
}

void DDVNumberingStyleInspectorPane::duplicateStyle(Object *)
{
    if (!m_managerViewModel || !m_managerViewModel->styleManager())
        return;
    const auto rows = viewModelsAtRows(indexesToProcess());
    if (rows.isEmpty()) {
        beep();
        return;
    }
    QList<std::shared_ptr<KPLGenericStyle>> styles;
    for (const auto &row : rows)
        if (const auto style = row->style())
            styles.append(style);
    Error error;
    if (!duplicateStyles(styles, &error))
        presentError(error);
}

int DDVNumberingStyleInspectorPane::numberOfRowsInTableView(TableView &)
{
    return int(arrangedViewModels().size());
}

// A row outside the current list gives an invalid QVariant, so a table that asks with an outdated
// row number gets an empty cell instead of an out-of-range access.
QVariant DDVNumberingStyleInspectorPane::objectValueForTableColumn(TableView &, TableColumn *,
                                                                   int row)
{
    const auto rows = arrangedViewModels();
    return row >= 0 && row < rows.size() ? QVariant(rows.at(row)->name()) : QVariant();
}

// The dot is 9 points wide and starts at 1.5, so it ends at 10.5 and keeps a margin of 1.5 on each
// side of the 12-point square. A row with label type 0, or one out of range, gets the blank image.
QImage DDVNumberingStyleInspectorPane::imageForTableColumn(TableView &, TableColumn *, int row)
{
    // The colour tag: a dot in the style's label colour, none without one.
    QImage tag(12, 12, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill a row with no tag could show
    // random colours.
    tag.fill(Qt::transparent);
    const auto rows = arrangedViewModels();
    if (row < 0 || row >= rows.size() || rows.at(row)->colorLabelType() == 0)
        return tag;
    const Color color = rows.at(row)->labelColor();
    const QIcon icon = DDVDrawnIconEngine::icon(QSizeF(12, 12), [color](GraphicsContext &context) {
        context.setFillColor(color);
        context.fillPath(BezierPath::withOvalInRect(Rect(1.5, 1.5, 9, 9)));
    });
    return icon.pixmap(QSize(12, 12)).toImage();
}

// Receives the name typed into a cell. Surrounding spaces are dropped first, so " Legal " is
// treated as "Legal". An empty, unchanged or invalid name is discarded without a message and the
// style keeps its name; stopping at an unchanged name also avoids a command that would change
// nothing.
void DDVNumberingStyleInspectorPane::setObjectValue(TableView &, const QVariant &value,
                                                    TableColumn *, int row)
{
    // A renamed row: a free, non-empty name goes to the style as a command.
    const auto rows = arrangedViewModels();
    if (row < 0 || row >= rows.size())
        return;
    const QString name = value.toString().trimmed();
    const auto style = rows.at(row);
    if (name.isEmpty() || name == style->name() || !style->validateName(name))
        return;
    Error error;
    if (!style->setName(name, &error))
        presentError(error);
}
