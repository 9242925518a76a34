/*
 * Shows the layers of the inspected document as a table, topmost layer first, and turns clicks,
 * menu choices, renames and drags into document commands. The pane follows one model at a time: it
 * observes the list of layer view models, the name, protection and label of each row, and the
 * document's change notification, and redraws from these. Row numbers run opposite to the model's
 * layer order, so code that goes from a row to a model index has to convert it. The table's
 * selection and the active layer are kept in step, with a flag that stops a reload from being
 * taken for a user's choice. Most actions first ask which rows they apply to, which is the
 * selection or a row outside it that was clicked for the context menu. Changes that need several
 * commands run in a command sequence, which is ended to keep them or aborted to drop them.
 */
#include "DDVLayerInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"
#include "Inspectors/DDVEditDocumentLayerDialogController/DDVEditDocumentLayerDialogController.h"
#include "Inspectors/DDVInspectedValues/DDVListPaneControls.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNSetActiveDocumentLayerCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLDocumentLayerManagerViewModel/VRNKPLDocumentLayerManagerViewModel.h"
#include "ViewModels/VRNKPLDocumentLayerViewModel/VRNKPLDocumentLayerViewModel.h"
#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "VRNAppKit.h"

#include "Foundation/PropertyList.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTimer>

using namespace platform;

const QString DDVLayerInspectorPaneIdentifier = QStringLiteral("DDVLayerInspectorPane");
// Marks dragged row numbers on the pasteboard. writeRowsWithIndexes and acceptDrop must use the
// same type, or a drop finds no rows.
const QString DDVLayerInspectorPaneLayerPboardType =
    QStringLiteral("DDVLayerInspectorPaneLayerPboardType");

// The buttons, the menu items and validateUserInterfaceItem refer to these actions by text. A name
// changed here must change there too, since the compiler can't notice a mismatch.
PLATFORM_DEFINE_CLASS(DDVLayerInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("newLayer:"), &DDVLayerInspectorPane::newLayer);
    c.addAction(QStringLiteral("removeLayer:"), &DDVLayerInspectorPane::removeLayer);
    c.addAction(QStringLiteral("editLayer:"), &DDVLayerInspectorPane::editLayer);
    c.addAction(QStringLiteral("renameLayer:"), &DDVLayerInspectorPane::renameLayer);
    c.addAction(QStringLiteral("toggleLayerVisibility:"),
                &DDVLayerInspectorPane::toggleLayerVisibility);
    c.addAction(QStringLiteral("toggleLayerProtection:"),
                &DDVLayerInspectorPane::toggleLayerProtection);
    c.addAction(QStringLiteral("handleTableViewDoubleClick:"),
                &DDVLayerInspectorPane::handleTableViewDoubleClick);
})

namespace {

constexpr double LayerPaneHeight = 180;
// The row keys are paths through the row's view model to its layer view model, because the
// observers are added to the row. The cells read the same values with short keys from the layer
// view model itself.
const QString LayerRowKeyName = QStringLiteral("layerViewModel.name");
const QString LayerRowKeyProtected = QStringLiteral("layerViewModel.protected");
const QString LayerRowKeyLabelColor = QStringLiteral("layerViewModel.labelColor");
const QString LayerListKey = QStringLiteral("documentLayerViewModels");
// Column identifiers, not shown to the user. The data methods choose what a cell holds by
// comparing with them, so the order of the flag columns may change without touching those methods.
const QString LayerNameColumn = QStringLiteral("name");
const QString LayerLabelColumn = QStringLiteral("label");
const QString LayerVisibleColumn = QStringLiteral("visible");
const QString LayerProtectedColumn = QStringLiteral("protected");
constexpr double LayerFlagColumnWidth = 22;

QString layerPaneString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

// A marker of 12 x 12 points, drawn in dark grey.
QImage layerMarkerImage(const std::function<void(GraphicsContext &)> &drawing)
{
    // The callback picks its own colours and line widths and draws in coordinates from 0 to 12.
    const QIcon icon = DDVDrawnIconEngine::icon(QSizeF(12, 12), drawing);
    return icon.pixmap(QSize(12, 12)).toImage();
}

QImage pencilMarker()
{
    return layerMarkerImage([](GraphicsContext &context) {
        BezierPath pencil;
        pencil.moveTo(Point(1.5, 1.5));
        // The body is a bar slanted at 45 degrees: its long sides run from (1.5, 3.5) to (7.5,
        // 9.5) and from (3.5, 1.5) to (9.5, 7.5), and the start point (1.5, 1.5) makes the tip.
        for (const Point &p : {Point(1.5, 3.5), Point(7.5, 9.5), Point(9.5, 7.5), Point(3.5, 1.5)})
            pencil.lineTo(p);
        pencil.closePath();
        // The two short lines cross the body from one long side to the other, near the tip and
        // near the end. They belong to the same path, so one stroke draws everything.
        pencil.moveTo(Point(2.5, 4.5));
        pencil.lineTo(Point(4.5, 2.5));
        pencil.moveTo(Point(6.5, 8.5));
        pencil.lineTo(Point(8.5, 6.5));
        pencil.setLineWidth(1);
        context.setStrokeColor(Color::deviceGray(1.0 / 3.0));
        context.strokePath(pencil);
    });
}

QImage barredCircleMarker()
{
    return layerMarkerImage([](GraphicsContext &context) {
        // The circle spans 1.5 to 10.5. With a stroke of 1.5 its outer edge lies at 0.75 and
        // 11.25, so nothing is cut off at the border of the 12 point marker.
        BezierPath bar = BezierPath::withOvalInRect(Rect(1.5, 1.5, 9, 9));
        bar.moveTo(Point(2.5, 9.5));
        bar.lineTo(Point(9.5, 2.5));
        bar.setLineWidth(1.5);
        context.setStrokeColor(Color::deviceGray(1.0 / 3.0));
        context.strokePath(bar);
    });
}

// The eye of a shown layer, dark; a hidden layer's in a faint grey.
QImage layerEyeMarker(bool shown)
{
    return layerMarkerImage([shown](GraphicsContext &context) {
        BezierPath eye;
        // Two curves between the corners (0.5, 6) and (11.5, 6) form the lids, bent to opposite
        // sides of y = 6.
        eye.moveTo(Point(0.5, 6));
        eye.curveTo(Point(11.5, 6), Point(3.5, 10.5), Point(8.5, 10.5));
        eye.curveTo(Point(0.5, 6), Point(8.5, 1.5), Point(3.5, 1.5));
        eye.closePath();
        eye.setLineWidth(1);
        context.setStrokeColor(Color::deviceGray(shown ? 1.0 / 3.0 : 0.8));
        context.strokePath(eye);
        // A hidden layer's eye stays an outline, so the two states differ in shape as well as in
        // shade.
        if (!shown)
            return;
        context.setFillColor(Color::deviceGray(1.0 / 3.0));
        context.fillPath(BezierPath::withOvalInRect(Rect(4, 4, 4, 4)));
    });
}

// A closed lock for a protected layer; an open, faint one otherwise.
QImage layerLockMarker(bool locked)
{
    return layerMarkerImage([locked](GraphicsContext &context) {
        const Color ink = Color::deviceGray(locked ? 1.0 / 3.0 : 0.8);
        BezierPath shackle;
        shackle.moveTo(Point(3.5, 5.5));
        // The open shackle sits one point further from the body, 9 instead of 8.
        shackle.lineTo(Point(3.5, locked ? 8 : 9));
        shackle.curveTo(Point(8.5, locked ? 8 : 9), Point(3.5, 11.5), Point(8.5, 11.5));
        // Without this last line the shackle ends at (8.5, 9), clear of the body whose edge is at
        // y = 6, and so looks open.
        if (locked)
            shackle.lineTo(Point(8.5, 5.5));
        shackle.setLineWidth(1.5);
        context.setStrokeColor(ink);
        context.strokePath(shackle);
        context.setFillColor(ink);
        context.fillPath(BezierPath::withRect(Rect(2, 0.5, 8, 5.5)));
    });
}

// A dot in a layer's label colour.
QImage layerLabelMarker(const Color &color)
{
    return layerMarkerImage([color](GraphicsContext &context) {
        context.setFillColor(color);
        context.fillPath(BezierPath::withOvalInRect(Rect(1.5, 1.5, 9, 9)));
    });
}

// Clicks of the table that are the pane's own: the right button (which only
// opens the context menu and leaves the selection alone) and presses in the
// flag columns, which switch the flag at the release in the same cell
// without selecting the row.
class LayerPaneTableClickFilter : public QObject
{
public:
    // The view is the parent of the filter and deletes it, so the caller keeps no pointer. The
    // callbacks can therefore live as long as the view and must cope with a pane that is already
    // gone.
    LayerPaneTableClickFilter(QAbstractItemView *view, std::function<bool(int)> isFlagColumn,
                              std::function<void(int, int)> flagClicked)
        : QObject(view), m_view(view), m_viewport(view->viewport()),
          m_isFlagColumn(std::move(isFlagColumn)), m_flagClicked(std::move(flagClicked))
    {
        m_viewport->installEventFilter(this);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The viewport as it was when the filter was installed: while the
        // view is being destroyed its viewport still sends events, and the
        // view can no longer be asked for it.
        if (object != m_viewport)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        // The cast holds because the test above lets through just the three button events, which
        // Qt delivers as QMouseEvent.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Press and release of the right button are both swallowed, so the view never changes its
        // selection for them. The context menu still opens, as Qt sends its request as a separate
        // event.
        if (mouse->button() == Qt::RightButton)
            return true;
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        const bool inFlag = index.isValid() && m_isFlagColumn(index.column());
        if (type != QEvent::MouseButtonRelease) {
            // A double click counts as a new press, so two quick clicks on an eye switch it twice.
            // A press outside the flag columns clears the remembered cell and goes on to the view
            // for normal selection.
            m_pressed = inFlag ? QPersistentModelIndex(index) : QPersistentModelIndex();
            return inFlag;
        }
        // No flag press is pending, or its row has gone from the model since, which makes a
        // persistent index invalid. The view then gets the release as usual.
        if (!m_pressed.isValid())
            return false;
        // The remembered cell is cleared before the callback runs, because the callback changes
        // the layer and refreshes the table.
        const QPersistentModelIndex pressed = std::exchange(m_pressed, {});
        if (inFlag && index == pressed)
            m_flagClicked(index.row(), index.column());
        // The view never saw the press, so it doesn't get the release either, even when the mouse
        // was let go over another cell and no flag changed.
        return true;
    }

private:
    QAbstractItemView *m_view;
    QWidget *m_viewport;
    std::function<bool(int)> m_isFlagColumn;
    std::function<void(int, int)> m_flagClicked;
    // Persistent, so that it follows its row when rows are inserted or removed between press and
    // release.
    QPersistentModelIndex m_pressed;
};

// A text of the kit's default table ("YES", "NO").
QString layerPaneKitString(const QString &key)
{
    // Without the kit's bundle the key itself is shown, so the alert buttons still have a readable
    // text.
    const auto kit = VRNAppKit::bundle();
    return kit ? kit->localizedStringForKey(key, key) : key;
}

// Passes null on, so callers need one test for both a missing row and a row without a layer view
// model.
std::shared_ptr<VRNKPLLayerViewModel>
layerViewModelOfRow(const std::shared_ptr<VRNKPLDocumentLayerViewModel> &row)
{
    return row ? row->layerViewModel() : nullptr;
}

} // namespace

DDVLayerInspectorPane::DDVLayerInspectorPane() = default;

DDVLayerInspectorPane::~DDVLayerInspectorPane()
{
    // The observers were registered with a plain pointer to this pane. All of them have to be
    // removed here, or a later change would call a destroyed object.
    stopObservingRows();
    if (m_observedCenter)
        m_observedCenter->removeObserver(m_activeLayerObserver);
    if (m_managerViewModel)
        m_managerViewModel->removeObserver(this, LayerListKey);
    // loadView gave the table plain pointers to this pane as well, and the table may live on in
    // its view, so the tie is cut before the pane goes.
    ddveditor::detachTable(m_table.get());
}

void DDVLayerInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(layerPaneString("DDVLayerInspectorTitle", "Layers"));
    m_activeImage = pencilMarker();
    m_activeProtectedImage = barredCircleMarker();
    // The flag serves as the array index: 0 holds the faint or open marker, 1 the dark or closed
    // one. Drawing them once here spares a drawing for each cell; imageForTableColumn indexes in
    // the same way.
    for (bool on : {false, true}) {
        m_visibleImages[on] = layerEyeMarker(on);
        m_protectedImages[on] = layerLockMarker(on);
    }
}

QString DDVLayerInspectorPane::paneIdentifier() const
{
    return DDVLayerInspectorPaneIdentifier;
}

// Builds the table with the button row beneath it. Rows are not filled here, but when reloadRows
// or refreshRows runs after the table exists.
void DDVLayerInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, LayerPaneHeight));
    constexpr double ButtonRow = 28;
    // The button row takes 28 of the 180 points and 4 stay free, so the table is 148 high.
    m_table = ddveditor::listTable(
        Rect(8, ButtonRow, PaneWidth - 16, LayerPaneHeight - ButtonRow - 4), self(), this, this);
    // The name column must be added first: hookTableWidget stretches section 0 and renameLayer
    // edits column 0.
    auto column = create<TableColumn>(LayerNameColumn);
    column->setTitle(layerPaneString("DDVLayerInspectorNameColumn", "Layer"));
    // Leaves room for three flag columns of 22 points, 66 in all, besides the 16 of side margins
    // and 4 to spare.
    column->setWidth(PaneWidth - 16 - 3 * LayerFlagColumnWidth - 4);
    m_table->addTableColumn(column);
    for (const QString &identifier : {LayerLabelColumn, LayerVisibleColumn, LayerProtectedColumn}) {
        auto flag = create<TableColumn>(identifier);
        flag->setTitle(QString());
        flag->setWidth(LayerFlagColumnWidth);
        m_table->addTableColumn(flag);
    }
    view->addSubview(m_table);
    const auto addButton = [&](double x, const QString &title, const QString &action,
                               const QString &tip) {
        ddveditor::addListButton(*view, x, 2, title, action, tip, self());
    };
    addButton(8, QStringLiteral("+"), QStringLiteral("newLayer:"),
              layerPaneString("DDVLayerInspectorNewLayerToolTip", "New layer"));
    addButton(38, QStringLiteral("\u2212"), QStringLiteral("removeLayer:"),
              layerPaneString("DDVLayerInspectorRemoveLayerToolTip", "Remove layer"));
    addButton(68, QStringLiteral("\u270e"), QStringLiteral("editLayer:"),
              layerPaneString("DDVLayerInspectorEditLayerToolTip", "Edit layer"));
    setView(view);
}

// The base call comes first, because followModel asks inspectedDocument() for the notification
// centre of the document.
void DDVLayerInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    // A document of another kind, or none, gives a null model. followModel then drops its
    // observers and the list becomes empty.
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    followModel(sorvina ? sorvina->model() : nullptr);
}

// Moves the observers and the rows from the old model to the new one. The old ones are removed
// while m_observedCenter, m_managerViewModel and m_observedRows still point to the objects they
// were added to; only then are the members replaced.
void DDVLayerInspectorPane::followModel(const std::shared_ptr<KPLDoc> &model)
{
    // Inspecting the same model again must not add the observers a second time, so this path just
    // brings the cells up to date.
    if (model == m_model) {
        refreshRows();
        return;
    }
    stopObservingRows();
    if (m_observedCenter)
        m_observedCenter->removeObserver(m_activeLayerObserver);
    m_activeLayerObserver.reset();
    m_observedCenter.reset();
    if (m_managerViewModel)
        m_managerViewModel->removeObserver(this, LayerListKey);
    m_managerViewModel.reset();
    m_model = model;
    const auto manager = model ? model->documentLayerManager() : nullptr;
    if (manager) {
        m_managerViewModel =
            VRNKPLDocumentLayerManagerViewModel::viewModelForDocumentLayerManager(manager);
        m_managerViewModel->addObserver(this, LayerListKey);
    }
    // The active layer changes with a model change of the document.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // Both the document and the model are needed, as the notification comes from the document's
    // centre but carries the model's name and object.
    m_observedCenter = document && model ? document->lazyNotificationCenter() : nullptr;
    if (m_observedCenter) {
        // The callback holds the pane weakly, so the notification centre doesn't keep it alive,
        // and a notification that arrives too late does nothing.
        const std::weak_ptr<Object> weakPane = self();
        m_activeLayerObserver = m_observedCenter->addObserver(
            model->defaultModelChangeNotificationName(), model,
            [weakPane](const NotificationPtr &) {
                if (auto pane = std::static_pointer_cast<DDVLayerInspectorPane>(weakPane.lock()))
                    pane->refreshRows();
            },
            this);
    }
    observeRows();
    reloadRows();
}

// Gives the view models in table order, the reverse of the model's list. With layers A, B, C in
// the model, row 0 is C and row 2 is A. It builds a new list at each call, so a method that uses
// several rows should fetch it once.
QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>>
DDVLayerInspectorPane::arrangedViewModels() const
{
    QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> rows;
    if (!m_managerViewModel)
        return rows;
    const QList<ObjectPtr> &items = m_managerViewModel->documentLayerViewModels();
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (auto row = std::dynamic_pointer_cast<VRNKPLDocumentLayerViewModel>(*it))
            rows.append(row);
    return rows;
}

// Every row is observed for what its cell shows: name, protection, label.
void DDVLayerInspectorPane::observeRows()
{
    if (!m_managerViewModel)
        return;
    for (const ObjectPtr &row : m_managerViewModel->documentLayerViewModels()) {
        for (const QString &key : {LayerRowKeyName, LayerRowKeyProtected, LayerRowKeyLabelColor})
            row->addObserver(this, key);
        // The observed rows are kept in a list of their own. By the time observing stops, the
        // manager may have dropped some of them, and those could not be found through it any more.
        m_observedRows.append(row);
    }
}

// Removes exactly what observeRows added, with the same three keys. Clearing the list makes a
// second call harmless.
void DDVLayerInspectorPane::stopObservingRows()
{
    for (const ObjectPtr &row : std::as_const(m_observedRows))
        for (const QString &key : {LayerRowKeyName, LayerRowKeyProtected, LayerRowKeyLabelColor})
            row->removeObserver(this, key);
    m_observedRows.clear();
}

// The light update, used when values may have changed but the set of rows has not. It leaves the
// selection to the table, unlike reloadRows, which sets it anew.
void DDVLayerInspectorPane::refreshRows()
{
    if (!m_table)
        return;
    hookTableWidget();
    const int rows = int(arrangedViewModels().size());
    // The table still has its old number of rows, for instance 3 when the model now has 4.
    // Updating single rows would miss the difference, so everything is loaded again.
    if (rows != m_table->numberOfRows()) {
        reloadRows();
        return;
    }
    // The same rows: their texts and markers again, the selection and the
    // mouse tracking stay.
    for (int row = 0; row < rows; ++row)
        m_table->reloadDataForRow(row);
}

// Loads the whole table and then restores the selection from the active layer or, failing that,
// from the remembered rows.
void DDVLayerInspectorPane::reloadRows()
{
    if (!m_table)
        return;
    hookTableWidget();
    // While this is set, selectionDidChange ignores the table. Otherwise the selection made below
    // would come back as a user's choice and run a command that sets the active layer.
    m_reloading = true;
    m_table->reloadData();
    // The active layer's row is the selected one.
    const auto layers = m_model ? m_model->layerManager() : nullptr;
    const auto active = layers ? layers->selectedLayer() : nullptr;
    const auto rows = arrangedViewModels();
    IndexSet selection;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const auto documentLayer = rows.at(row)->documentLayer();
        if (active && documentLayer && documentLayer->layer() == active)
            selection = IndexSet(row);
    }
    // The active layer is one row, so following it would break up a selection of several; such a
    // selection is kept. The remembered rows also serve when no row belongs to the active layer.
    if (m_selectedRows.count() > 1 || selection.isEmpty())
        selection = m_selectedRows;
    m_table->selectRowIndexes(selection, false);
    // Read back from the table, so that the member holds what is really selected and not what was
    // asked for.
    m_selectedRows = m_table->selectedRowIndexes();
    m_reloading = false;
}

void DDVLayerInspectorPane::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                   const KeyValueChange &change, void *context)
{
    // Layers were added, removed or reordered. The row observers must move to the new set before
    // the reload, so that new rows report their changes too.
    if (object == m_managerViewModel.get() && keyPath == LayerListKey) {
        stopObservingRows();
        observeRows();
        reloadRows();
        return;
    }
    if (keyPath == LayerRowKeyName || keyPath == LayerRowKeyProtected ||
        keyPath == LayerRowKeyLabelColor) {
        // One changed value refreshes every row. The observed object is a row's view model and its
        // row number would have to be searched for first.
        refreshRows();
        return;
    }
    VRNInspectorPaneController::observeValueForKeyPath(keyPath, object, change, context);
}

// Takes over a selection made in the table. One selected row makes its layer active; none or
// several are just remembered and leave the active layer as it is.
void DDVLayerInspectorPane::setIndexesOfSelectedLayers(const IndexSet &rows)
{
    if (!m_model)
        return;
    // Stored before the count is tested, since reloadRows needs a selection of several rows to
    // restore it.
    m_selectedRows = rows;
    if (rows.count() != 1)
        return;
    const auto viewModels = arrangedViewModels();
    const qint64 row = rows.firstIndex();
    if (row < 0 || row >= viewModels.size())
        return;
    const auto documentLayer = viewModels.at(row)->documentLayer();
    if (!documentLayer)
        return;
    const auto model = m_model;
    // Making a layer active is not undoable; a refusal is silent.
    VRNAppKit::createAndProcessCommandOfClass(
        VRNSetActiveDocumentLayerCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *error) {
            auto setActive = std::static_pointer_cast<VRNSetActiveDocumentLayerCmd>(command);
            if (const auto document = inspectedDocument())
                setActive->setTarget(document);
            return setActive->prepareWithDocumentLayer(documentLayer, model, error);
        },
        nullptr);
    // The marker in the name column has to move from the old active row to the new one.
    refreshRows();
}

// The rows an action works on. With rows 0 and 1 selected, a context click on row 3 gives just row
// 3, while one on row 1 gives both 0 and 1. Without a context row the selection is used as it is.
IndexSet DDVLayerInspectorPane::indexesToProcess() const
{
    if (!m_table)
        return {};
    // A context click on a row outside the selection acts on that row.
    const IndexSet selected = m_table->selectedRowIndexes();
    // The upper bound matters when the list has become shorter since the row was stored.
    if (m_contextRow >= 0 && m_contextRow < m_table->numberOfRows() &&
        !selected.contains(m_contextRow))
        return IndexSet(m_contextRow);
    return selected;
}

// Sets up the Qt view behind the table. It is called at each refresh and reload because the widget
// may not exist earlier.
void DDVLayerInspectorPane::hookTableWidget()
{
    auto *view = m_table ? qobject_cast<QTableView *>(m_table->controlWidget()) : nullptr;
    // The same widget is hooked once. A second filter would switch a flag twice for one click,
    // which leaves it unchanged.
    if (!view || m_hookedWidget == view)
        return;
    m_hookedWidget = view;
    // The name takes what the narrow tag, eye and lock columns leave.
    QHeaderView *header = view->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, int(LayerFlagColumnWidth));
    }
    // The filter and the menu connection belong to the view, so they hold the pane weakly and look
    // it up again at each call.
    const std::weak_ptr<Object> weakPane = self();
    const auto pane = [weakPane] {
        return std::static_pointer_cast<DDVLayerInspectorPane>(weakPane.lock());
    };
    new LayerPaneTableClickFilter(
        view,
        [pane](int column) {
            const auto shown = pane();
            if (!shown || !shown->m_table || column < 0 ||
                column >= int(shown->m_table->tableColumns().size()))
                return false;
            // The column is recognised by its identifier. The label column is not a flag, so a
            // click there selects the row like a click on the name.
            const QString identifier = shown->m_table->tableColumns()[size_t(column)]->identifier();
            return identifier == LayerVisibleColumn || identifier == LayerProtectedColumn;
        },
        [pane](int row, int column) {
            if (const auto shown = pane())
                shown->tableCellClicked(row, column);
        });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [pane](const QPoint &point) {
        if (const auto shown = pane())
            shown->showContextMenuAt(point);
    });
}

// Called by the click filter for a finished click in a flag column. It acts on the clicked row
// alone, even when other rows are selected.
void DDVLayerInspectorPane::tableCellClicked(int row, int column)
{
    if (!m_table || column < 0 || column >= int(m_table->tableColumns().size()))
        return;
    const QString identifier = m_table->tableColumns()[size_t(column)]->identifier();
    // An empty key stands for a column without a flag and ends the call below.
    const QString key = identifier == LayerVisibleColumn     ? QStringLiteral("visible")
                        : identifier == LayerProtectedColumn ? QStringLiteral("protected")
                                                             : QString();
    const auto rows = arrangedViewModels();
    if (key.isEmpty() || row < 0 || row >= rows.size())
        return;
    const auto layer = layerViewModelOfRow(rows.at(row));
    if (!layer)
        return;
    setLayerFlagOfRows(IndexSet(row), key, !layer->valueForKey(key).toBool());
}

// Sets one flag on several layers as a single named step and returns whether that succeeded. It
// returns false too when no layer needed a change.
bool DDVLayerInspectorPane::setLayerFlagOfRows(const IndexSet &rows, const QString &key, bool on)
{
    const auto viewModels = arrangedViewModels();
    QList<std::shared_ptr<VRNKPLLayerViewModel>> changed;
    // Layers that already have the wanted value are left out. Hiding three rows of which one is
    // hidden changes two layers, and if all are hidden no empty step is made.
    for (qint64 row : rows.indexes())
        if (row >= 0 && row < viewModels.size())
            if (const auto layer = layerViewModelOfRow(viewModels.at(row)))
                if (layer->valueForKey(key).toBool() != on)
                    changed.append(layer);
    if (changed.isEmpty() || !m_model)
        return false;
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    // The key is taken to be either "visible" or "protected"; anything else would get the
    // protection names.
    const bool visibility = key == QStringLiteral("visible");
    sequence->setName(
        visibility ? (on ? layerPaneString("DDVLayerInspectorShowLayer", "Show Layer")
                         : layerPaneString("DDVLayerInspectorHideLayer", "Hide Layer"))
                   : (on ? layerPaneString("DDVLayerInspectorProtectLayer", "Protect Layer")
                         : layerPaneString("DDVLayerInspectorUnprotectLayer", "Unprotect Layer")));
    Error error;
    bool done = true;
    // Stops at the first failure. The abort below then takes back the layers changed before it, so
    // either all of them switch or none.
    for (const auto &layer : std::as_const(changed))
        if (!layer->setValueForKeyReportingError(on, key, &error)) {
            done = false;
            break;
        }
    Error closing;
    const bool closed = done ? VRNAppKit::endCommandSequence(sequence, &closing)
                             : VRNAppKit::abortCommandSequence(sequence, &closing);
    // The error that made the change fail comes first; a failure to close the sequence is shown
    // when the changes themselves went well.
    if (!done)
        presentError(error);
    else if (!closed)
        presentError(closing);
    refreshRows();
    return done && closed;
}

// The first row decides for all. If row 0 is shown and row 1 hidden, both end up hidden; if row 0
// is hidden, both end up shown.
void DDVLayerInspectorPane::toggleLayerVisibility(Object *)
{
    const IndexSet rows = indexesToProcess();
    const auto viewModels = arrangedViewModels();
    // The row can lie past the end when the table has not yet caught up with a shorter list.
    if (rows.isEmpty() || rows.firstIndex() >= viewModels.size()) {
        beep();
        return;
    }
    const auto first = layerViewModelOfRow(viewModels.at(rows.firstIndex()));
    if (first)
        setLayerFlagOfRows(rows, QStringLiteral("visible"),
                           !first->valueForKey(QStringLiteral("visible")).toBool());
}

// Works like toggleLayerVisibility, with the new state again taken from the first row.
void DDVLayerInspectorPane::toggleLayerProtection(Object *)
{
    const IndexSet rows = indexesToProcess();
    const auto viewModels = arrangedViewModels();
    if (rows.isEmpty() || rows.firstIndex() >= viewModels.size()) {
        beep();
        return;
    }
    const auto first = layerViewModelOfRow(viewModels.at(rows.firstIndex()));
    if (first)
        setLayerFlagOfRows(rows, QStringLiteral("protected"),
                           !first->valueForKey(QStringLiteral("protected")).toBool());
}

// Starts editing the name in the first row concerned. The typed text comes back through
// setObjectValue.
void DDVLayerInspectorPane::renameLayer(Object *)
{
    const IndexSet rows = indexesToProcess();
    auto *view = m_table ? qobject_cast<QTableView *>(m_table->controlWidget()) : nullptr;
    if (rows.isEmpty() || !view) {
        beep();
        return;
    }
    // The window has to be key before the view takes the focus, or the keys would go to another
    // window.
    if (const auto window = m_table->window())
        window->makeKeyAndOrderFront(nullptr);
    const QModelIndex index = view->model()->index(int(rows.firstIndex()), 0);
    view->setFocus();
    // Editing only on this request: a double click opens the dialog.
    const auto column = m_table->tableColumns().front();
    // The view refuses to edit a cell of a column that isn't editable, so the column is switched
    // on just for this call. An editor that has opened stays open after it is switched off again.
    column->setEditable(true);
    view->edit(index);
    column->setEditable(false);
}

// Builds the menu for a click on the given row. Items that don't apply are left out instead of
// being greyed.
MenuPtr DDVLayerInspectorPane::contextMenuForRow(int row)
{
    // indexesToProcess, used here and by the validation of each item, has to see the clicked row
    // while the menu is built. The earlier value is put back before returning.
    const int previous = std::exchange(m_contextRow, row);
    auto menu = create<Menu>();
    // The items have been validated by hand in add, so the menu need not do it again.
    menu->setAutoenablesItems(false);
    const auto viewModels = arrangedViewModels();
    const IndexSet rows = indexesToProcess();
    const auto first = rows.isEmpty() || rows.firstIndex() >= viewModels.size()
                           ? nullptr
                           : layerViewModelOfRow(viewModels.at(rows.firstIndex()));
    const auto add = [&](const QString &title, const QString &action) {
        auto item = create<MenuItem>(title, action);
        item->setTarget(self());
        if (validateUserInterfaceItem(*item))
            menu->addItem(item);
    };
    add(layerPaneString("DDVLayerInspectorNewLayer", "New Layer"), QStringLiteral("newLayer:"));
    add(layerPaneString("DDVLayerInspectorEditLayer", "Edit Layer"), QStringLiteral("editLayer:"));
    add(layerPaneString("DDVLayerInspectorRenameLayer", "Rename Layer"),
        QStringLiteral("renameLayer:"));
    add(layerPaneString("DDVLayerInspectorRemoveLayer", "Remove Layer"),
        QStringLiteral("removeLayer:"));
    // The titles name the change that will happen, judged by the same first row as the toggle
    // actions, so "Hide Layer" appears when that row is shown. Without such a row there are no
    // flag items.
    if (first) {
        menu->addItem(MenuItem::separatorItem());
        add(first->valueForKey(QStringLiteral("visible")).toBool()
                ? layerPaneString("DDVLayerInspectorHideLayer", "Hide Layer")
                : layerPaneString("DDVLayerInspectorShowLayer", "Show Layer"),
            QStringLiteral("toggleLayerVisibility:"));
        add(first->valueForKey(QStringLiteral("protected")).toBool()
                ? layerPaneString("DDVLayerInspectorUnprotectLayer", "Unprotect Layer")
                : layerPaneString("DDVLayerInspectorProtectLayer", "Protect Layer"),
            QStringLiteral("toggleLayerProtection:"));
    }
    m_contextRow = previous;
    return menu;
}

void DDVLayerInspectorPane::showContextMenuAt(const QPoint &point)
{
    if (!m_table)
        return;
    const std::weak_ptr<Object> weakPane = self();
    // The second callback stores the row in m_contextRow, which is how the chosen action finds it
    // through indexesToProcess. It holds the pane weakly in case the pane has gone by then.
    ddveditor::popUpRowMenu(
        *m_table, point, [this](int row) { return contextMenuForRow(row); }, m_contextMenu,
        [weakPane](int row) {
            if (auto pane = std::static_pointer_cast<DDVLayerInspectorPane>(weakPane.lock()))
                pane->m_contextRow = row;
        });
}

// Errors are shown by the inspected document; without one they are dropped.
void DDVLayerInspectorPane::presentError(const Error &error) const
{
    if (const auto document = inspectedDocument())
        document->presentError(error);
}

// Moves the layers of the given rows to the place of a drop. It returns false without an error
// when there is nothing to move, and with one when the command refuses.
bool DDVLayerInspectorPane::moveRowsAboveRow(const IndexSet &rows, int dropRow, Error *error)
{
    const auto viewModels = arrangedViewModels();
    if (!m_model || dropRow < 0 || rows.isEmpty())
        return false;
    QList<KPLDocumentLayerPtr> layers;
    for (qint64 row : rows.indexes())
        if (row >= 0 && row < viewModels.size())
            if (auto layer = viewModels.at(row)->documentLayer())
                layers.append(layer);
    if (layers.isEmpty())
        return false;
    // The drop position counts table rows from the top, while the command expects an index in the
    // model's list, which runs the other way.
    const qint64 destination = destinationIndexOfDropRow(dropRow, viewModels.size());
    const auto model = m_model;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    Error failure;
    const bool moved = VRNAppKit::createAndProcessCommandOfClass(
        VRNMoveDocumentLayerCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *e) {
            if (document)
                command->setTarget(document);
            return std::static_pointer_cast<VRNMoveDocumentLayerCmd>(command)
                ->prepareWithDocumentModel(model, layers, destination, e);
        },
        &failure);
    // Shown here as well as handed back, because acceptDrop passes no place for the error and the
    // user would learn nothing.
    if (!moved) {
        setError(error, failure);
        presentError(failure);
    }
    return moved;
}

// Lets the user edit existing layers in the dialog. The return value tells whether the sequence
// was closed properly, so it is true after a cancel that was rolled back without trouble.
bool DDVLayerInspectorPane::showEditDocumentLayerDialogWithDocumentLayerViewModels(
    const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &viewModels, Error *error)
{
    if (!m_dialog)
        m_dialog = create<DDVEditDocumentLayerDialogController>();
    // Opened before the dialog, so that every change made while it is up falls into the sequence
    // and can be taken back together.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    sequence->setName(layerPaneString("DDVLayerInspectorLayerChanged", "Layer Changed"));
    // A response of 1 keeps the changes; any other aborts the sequence.
    const long response = m_dialog->editDocumentLayerViewModels(viewModels, m_model);
    const bool ended = response == 1 ? VRNAppKit::endCommandSequence(sequence, error)
                                     : VRNAppKit::abortCommandSequence(sequence, error);
    refreshRows();
    return ended;
}

// Common end of editLayer and the double click. No rows, or a single protected layer among them,
// refuses the whole edit with a beep.
void DDVLayerInspectorPane::editRows(
    const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &rows)
{
    if (rows.isEmpty()) {
        beep();
        return;
    }
    // Protected layers are not edited.
    for (const auto &row : rows) {
        const auto layer = layerViewModelOfRow(row);
        if (layer && layer->valueForKey(QStringLiteral("protected")).toBool()) {
            beep();
            return;
        }
    }
    // A false result without an error, as when no sequence could be started, stays silent. The
    // hook may be unset and is tested before the call.
    Error error;
    if (!showEditDocumentLayerDialogWithDocumentLayerViewModels(rows, &error) && !error.isNull())
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(error);
}

void DDVLayerInspectorPane::editLayer(Object *)
{
    if (!m_managerViewModel)
        return;
    const auto viewModels = arrangedViewModels();
    QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> rows;
    // Goes through indexesToProcess, so Edit Layer in the context menu works on a clicked row
    // outside the selection.
    for (qint64 row : indexesToProcess().indexes())
        if (row >= 0 && row < viewModels.size())
            rows.append(viewModels.at(row));
    editRows(rows);
}

void DDVLayerInspectorPane::handleTableViewDoubleClick(Object *)
{
    // A double click that hit no row gives a negative clicked row and must not open the dialog for
    // whatever is selected.
    if (!m_table || m_table->clickedRow() < 0 || !m_managerViewModel)
        return;
    const auto viewModels = arrangedViewModels();
    QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> rows;
    // Takes the plain selection, as the context row plays no part in a double click.
    for (qint64 row : m_table->selectedRowIndexes().indexes())
        if (row >= 0 && row < viewModels.size())
            rows.append(viewModels.at(row));
    editRows(rows);
}

// Shows the dialog for a layer that has just been made and returns whether it was accepted. It
// opens no sequence itself: newLayer has one running and ends or aborts it by this result.
bool DDVLayerInspectorPane::showNewDocumentLayerDialogWithDocumentLayer(
    const KPLDocumentLayerPtr &documentLayer)
{
    // A null layer is a mistake of the caller. newLayer doesn't get here unless its commands gave
    // it a layer.
    if (!documentLayer)
        throw std::invalid_argument("Invalid parameter not satisfying: newDocumentLayer != nil");
    if (!m_dialog)
        m_dialog = create<DDVEditDocumentLayerDialogController>();
    const auto viewModel = VRNKPLDocumentLayerViewModel::viewModelForDocumentLayer(documentLayer);
    const long response = m_dialog->editDocumentLayerViewModels({viewModel}, m_model);
    return response == 1;
}

// Makes a layer in up to three commands, lets the user edit it, and then keeps or drops the whole.
void DDVLayerInspectorPane::newLayer(Object *)
{
    if (!m_model || !m_managerViewModel)
        return;
    const QString proposed = layerPaneString("DDVLayerInspectorNewLayerName", "Layer 1");
    const auto manager = m_model->documentLayerManager();
    const qint64 count = manager->countOfDocumentLayers();
    // Directly above the last selected layer, or at the bottom.
    const IndexSet selected = m_table ? m_table->selectedRowIndexes() : IndexSet();
    // Turns the lowest selected row into a model index. With 3 layers and row 1 selected the index
    // is 3 - 1 = 2, just above that row's layer at model index 1. Row 0 gives 3, the top, and no
    // selection gives 0, the bottom.
    const qint64 index = selected.isEmpty() ? 0 : count - selected.lastIndex();
    const auto model = m_model;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // The layer is made, placed and made active first, so that the dialog
    // shows it in the document; the whole is one step, which Cancel takes
    // back.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return;
    sequence->setName(VRNNewDocumentLayerCmd::defaultName());
    Error error;
    KPLDocumentLayerPtr layer;
    bool made = VRNAppKit::createAndProcessCommandOfClass(
        VRNNewDocumentLayerCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *pe) {
            if (document)
                command->setTarget(document);
            auto make = std::static_pointer_cast<VRNNewDocumentLayerCmd>(command);
            if (!make->prepareWithDocumentModel(model, proposed, pe))
                return false;
            // The command creates the layer while it is prepared; it is kept here for the move,
            // the activation and the dialog.
            layer = make->documentLayer();
            return true;
        },
        &error);
    // A command that succeeded without yielding a layer counts as failed. As there is no error
    // then, the user hears a beep below.
    made = made && layer;
    // The count was taken before the new layer existed, so an index equal to it means the top. The
    // move is skipped then, since the new layer is expected there already.
    if (made && index < count)
        made = VRNAppKit::createAndProcessCommandOfClass(
            VRNMoveDocumentLayerCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *pe) {
                if (document)
                    command->setTarget(document);
                return std::static_pointer_cast<VRNMoveDocumentLayerCmd>(command)
                    ->prepareWithDocumentModel(model, {layer}, index, pe);
            },
            &error);
    if (made) {
        // The new layer becomes the active one; a refusal is silent.
        VRNAppKit::createAndProcessCommandOfClass(
            VRNSetActiveDocumentLayerCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *pe) {
                auto setActive = std::static_pointer_cast<VRNSetActiveDocumentLayerCmd>(command);
                if (document)
                    setActive->setTarget(document);
                return setActive->prepareWithDocumentLayer(layer, model, pe);
            },
            nullptr);
        // The table should show the new row while the dialog is open, not just after it closes.
        reloadRows();
    }
    // If making or moving failed, the dialog is skipped and the sequence is aborted, so no half
    // placed layer stays behind.
    const bool accepted = made && showNewDocumentLayerDialogWithDocumentLayer(layer);
    Error closing;
    const bool closed = accepted ? VRNAppKit::endCommandSequence(sequence, &closing)
                                 : VRNAppKit::abortCommandSequence(sequence, &closing);
    // Cancel is not an error: the layer was made and the abort worked, so nothing is shown.
    if (!made) {
        if (error.isNull())
            beep();
        else
            presentError(error);
    } else if (!closed && !closing.isNull()) {
        presentError(closing);
    }
    // Needed after a cancel too, as the row shown during the dialog has gone again.
    reloadRows();
}

// Asks before deleting. The layers are collected as objects before the question, because row
// numbers could mean other layers by the time it is answered.
void DDVLayerInspectorPane::removeLayer(Object *)
{
    if (!m_model || !m_table)
        return;
    const IndexSet rows = indexesToProcess();
    if (rows.isEmpty())
        return;
    const auto viewModels = arrangedViewModels();
    QList<KPLDocumentLayerPtr> layers;
    QStringList names;
    for (qint64 row : rows.indexes()) {
        if (row < 0 || row >= viewModels.size())
            continue;
        const auto layer = viewModels.at(row)->documentLayer();
        if (!layer)
            continue;
        layers.append(layer);
        // A missing layer object gives an empty name, so the list of names keeps one entry for
        // each layer to be removed.
        names.append(layer->layer() ? layer->layer()->name() : QString());
    }
    if (layers.isEmpty())
        return;
    const auto model = m_model;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // The alert's callback holds the pane strongly, which keeps it alive until the answer. It also
    // has its own model and document, so it deletes from the document that was asked about even if
    // the pane inspects another by then.
    const auto pane = std::static_pointer_cast<DDVLayerInspectorPane>(self());
    const QString text = layerPaneString("DDVLayerInspectorRemoveAlertText",
                                         "The layers %1 and everything on them will be removed.");
    VRNBeginModalAlert(
        layerPaneString("DDVLayerInspectorRemoveAlertTitle", "Remove the layers?"),
        layerPaneKitString(QStringLiteral("YES")), layerPaneKitString(QStringLiteral("NO")),
        QString(), QString(), 0,
        [pane, model, document, layers](const VRNAlertPtr &, int answer) {
            // Nothing is deleted unless the answer is 1000; any other leaves the document
            // untouched.
            if (answer != 1000)
                return;
            Error error;
            if (!VRNAppKit::createAndProcessCommandOfClass(
                    VRNDeleteDocumentLayerCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *e) {
                        if (document)
                            command->setTarget(document);
                        return std::static_pointer_cast<VRNDeleteDocumentLayerCmd>(command)
                            ->prepareWithDocumentModel(model, layers, e);
                    },
                    &error))
                pane->presentError(error);
            // Runs after a failure as well, so the table matches the model either way. If the text
            // has a %1, as the default does, the names replace it, giving "The layers A, B and
            // everything on them"; a text without it gets them added at the end.
            pane->reloadRows();
        },
        text.contains(QStringLiteral("%1"))
            ? text.arg(names.join(QStringLiteral(", ")))
            : text + QLatin1Char(' ') + names.join(QStringLiteral(", ")));
}

// Decides whether an action applies now. contextMenuForRow uses it to choose its items. Without a
// manager view model, that is without a document to work on, every action is refused.
bool DDVLayerInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (!m_managerViewModel)
        return false;
    const QString action = item.action();
    if (action == QStringLiteral("removeLayer:") || action == QStringLiteral("editLayer:") ||
        action == QStringLiteral("renameLayer:") ||
        action == QStringLiteral("toggleLayerVisibility:") ||
        action == QStringLiteral("toggleLayerProtection:"))
        return !indexesToProcess().isEmpty();
    // A new layer needs no selection. Actions not known here are refused.
    return item.action() == QStringLiteral("newLayer:");
}

int DDVLayerInspectorPane::numberOfRowsInTableView(TableView &)
{
    return int(arrangedViewModels().size());
}

// Gives the text of a cell. Only the name column has one; a missing column is treated as the name
// column, and the flag columns get an empty value.
QVariant DDVLayerInspectorPane::objectValueForTableColumn(TableView &, TableColumn *column, int row)
{
    const auto rows = arrangedViewModels();
    if (row < 0 || row >= rows.size() || (column && column->identifier() != LayerNameColumn))
        return {};
    if (const auto layer = layerViewModelOfRow(rows.at(row)))
        return layer->valueForKey(QStringLiteral("name"));
    // Without a layer view model the name is read from the layer itself, and it is empty if there
    // is no layer either.
    const auto documentLayer = rows.at(row)->documentLayer();
    return documentLayer && documentLayer->layer() ? documentLayer->layer()->name() : QString();
}

// Gives the marker of a cell: the eye, the lock or the label dot in the flag columns, and in the
// name column a sign for the active layer.
QImage DDVLayerInspectorPane::imageForTableColumn(TableView &, TableColumn *column, int row)
{
    const auto rows = arrangedViewModels();
    const auto layers = m_model ? m_model->layerManager() : nullptr;
    // Cells with nothing to show get this transparent image in the size of the markers, not a null
    // image.
    QImage marker(12, 12, QImage::Format_ARGB32_Premultiplied);
    marker.fill(Qt::transparent);
    if (row < 0 || row >= rows.size() || !layers)
        return marker;
    const QString identifier = column ? column->identifier() : LayerNameColumn;
    if (identifier != LayerNameColumn) {
        const auto viewModel = layerViewModelOfRow(rows.at(row));
        if (!viewModel)
            return marker;
        if (identifier == LayerVisibleColumn)
            return m_visibleImages[viewModel->valueForKey(QStringLiteral("visible")).toBool()];
        if (identifier == LayerProtectedColumn)
            return m_protectedImages[viewModel->valueForKey(QStringLiteral("protected")).toBool()];
        // The colour tag, none without a label.
        if (viewModel->valueForKey(QStringLiteral("colorLabel")).toLongLong() == 0)
            return marker;
        return layerLabelMarker(
            viewModel->valueForKey(QStringLiteral("labelColor")).value<Color>());
    }
    const auto documentLayer = rows.at(row)->documentLayer();
    const auto layer = documentLayer ? documentLayer->layer() : nullptr;
    // Just the active layer has a marker beside its name; the other names get the transparent one.
    if (!layer || layer != layers->selectedLayer())
        return marker;
    const auto viewModel = layerViewModelOfRow(rows.at(row));
    const bool isProtected = viewModel
                                 ? viewModel->valueForKey(QStringLiteral("protected")).toBool()
                                 : layer->valueForKey(QStringLiteral("protected")).toBool();
    // The pencil marks an active layer that can be edited, the barred circle one that is
    // protected.
    return isProtected ? m_activeProtectedImage : m_activeImage;
}

// The column isn't checked, because the name column is the only one that is ever made editable,
// and that by renameLayer alone.
void DDVLayerInspectorPane::setObjectValue(TableView &, const QVariant &value, TableColumn *,
                                           int row)
{
    // A renamed row: the name goes to the layer through its view model.
    const auto rows = arrangedViewModels();
    if (row < 0 || row >= rows.size())
        return;
    // Spaces around the name are cut, so "  Roof " becomes "Roof". A name of nothing but spaces is
    // ignored and the old one stays.
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        return;
    if (const auto layer = layerViewModelOfRow(rows.at(row)))
        layer->setValueForKey(name, QStringLiteral("name"));
}

// Starts a drag by writing the row numbers, such as 0 and 2, as an XML property list. The numbers
// mean something just for this table in its present order.
bool DDVLayerInspectorPane::writeRowsWithIndexes(TableView &, const IndexSet &rows,
                                                 Pasteboard &pasteboard)
{
    QVariantList list;
    for (qint64 row : rows.indexes())
        list.append(row);
    pasteboard.clearContents();
    pasteboard.setData(PropertyList::write(list, PropertyListFormat::XML),
                       DDVLayerInspectorPaneLayerPboardType);
    return true;
}

// The pasteboard holds bare row numbers, which would point to the wrong layers in any other table,
// so a drag from elsewhere is refused.
unsigned DDVLayerInspectorPane::validateDrop(TableView &table, const DraggingInfo &,
                                             TableView *source, int)
{
    // Only rows of this very table move.
    return source == &table ? DragOperationEvery : DragOperationNone;
}

bool DDVLayerInspectorPane::acceptDrop(TableView &table, const DraggingInfo &info,
                                       TableView *source, int row)
{
    if (source != &table || row < 0)
        return false;
    // Unreadable or missing data gives an empty list. No rows are added then and moveRowsAboveRow
    // returns false without touching the model.
    const QVariant read =
        PropertyList::read(info.dataForType(DDVLayerInspectorPaneLayerPboardType));
    IndexSet rows;
    for (const QVariant &index : read.toList())
        rows.add(index.toLongLong());
    return moveRowsAboveRow(rows, row, nullptr);
}

void DDVLayerInspectorPane::selectionDidChange(TableView &table)
{
    // Changes made by reloadRows itself are skipped; what remains comes from outside a reload and
    // may set the active layer.
    if (m_reloading)
        return;
    setIndexesOfSelectedLayers(table.selectedRowIndexes());
}
