/*
 * Shows a data source's rows in a Qt item view and, when the delegate makes cell views, lays the
 * program's own row views over the Qt rows. Model passes Qt's questions on to the data source and
 * stores no values. Qt's selection model is the record of the selection, and row views copy their
 * state from it. makeWidget ties the parts together: scrolling, resizing and resets lead to
 * layoutRowViews, while clicks lead to userChangedValue or the double action. RowDragger and
 * RowLayer filter the item view's events and hold plain pointers to the table.
 */
#include "Interface/TableView.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Event.h"
#include "Interface/ImageView.h"
#include "Interface/ItemViewGeometry.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

#include <cmath>
#include <functional>

namespace platform {

PLATFORM_DEFINE_CLASS(TableView, [](Class &cls) {
    cls.addAction(QStringLiteral("deselectAll:"), &TableView::deselectAll);
})
PLATFORM_DEFINE_CLASS(TableRowView, [](Class &) {})
PLATFORM_DEFINE_CLASS(TableCellView, [](Class &) {})

// --- table

// The table's data source seen as a Qt model.
class TableView::Model : public QAbstractTableModel
{
public:
    explicit Model(TableView *table) : m_table(table) {}

    int rowCount(const QModelIndex &parent) const override
    {
        // Qt also asks for the children of a cell; a table has none, so a valid parent must give
        // no rows.
        if (parent.isValid() || !m_table->m_dataSource)
            return 0;
        // A negative count from the data source is taken as no rows, since Qt expects a count of
        // zero or more.
        return std::max(0, m_table->m_dataSource->numberOfRowsInTableView(*m_table));
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_table->m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_table->m_dataSource)
            return {};
        // The index was made against columnCount, so its column is a place in m_columns as long as
        // the model is reset after the columns change.
        TableColumn *column = m_table->m_columns[size_t(index.column())].get();
        if (role == Qt::DecorationRole) {
            const QImage image =
                m_table->m_dataSource->imageForTableColumn(*m_table, column, index.row());
            // An empty variant tells Qt that the cell has no decoration, so no room is kept for an
            // image.
            return image.isNull() ? QVariant() : QVariant(image);
        }
        // Display and edit share one value, so an editor opens with what the cell shows. Other
        // roles get an empty variant and keep Qt's defaults.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return m_table->m_dataSource->objectValueForTableColumn(*m_table, column, index.row());
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || !m_table->m_dataSource)
            return false;
        TableColumn *column = m_table->m_columns[size_t(index.column())].get();
        m_table->m_dataSource->setObjectValue(*m_table, value, column, index.row());
        // Emitted after the data source has been given the value, so Qt asks for it again and
        // shows what the source now returns, even when that differs from what was typed.
        Q_EMIT dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.isValid() && m_table->m_columns[size_t(index.column())]->isEditable())
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < int(m_table->m_columns.size()))
            return m_table->m_columns[size_t(section)]->title();
        return {};
    }
    void reload()
    {
        // Nothing stands between the two calls because the data has already changed in the source.
        // The reset makes Qt forget its selection and ask for the counts again, and the modelReset
        // handler in makeWidget rebuilds the row views.
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row)
    {
        // Without columns the last column would be -1, which makes no valid index.
        if (row < 0 || row >= rowCount({}) || m_table->m_columns.empty())
            return;
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_table->m_columns.size()) - 1));
    }

private:
    TableView *m_table;
};

namespace {

// Refuses selections the delegate does not allow.
class DelegateSelectionModel : public QItemSelectionModel
{
public:
    DelegateSelectionModel(QAbstractItemModel *model, std::function<bool(int)> allows)
        : QItemSelectionModel(model), m_allows(std::move(allows))
    {
    }
    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        // Commands that neither select nor toggle pass unchecked, so a refused row can still be
        // cleared or deselected. ClearAndSelect on a refused row leaves this selection empty: the
        // old rows are cleared and no new one is selected.
        QItemSelection allowed;
        for (const QItemSelectionRange &range : selection)
            for (int row = range.top(); row <= range.bottom(); ++row)
                if (!(command & (Select | Toggle)) || m_allows(row))
                    allowed.select(range.model()->index(row, range.left()),
                                   range.model()->index(row, range.right()));
        QItemSelectionModel::select(allowed, command);
    }
    using QItemSelectionModel::select;

private:
    std::function<bool(int)> m_allows;
};

} // namespace

// Rows dragged with the mouse, within a table or from one table to another,
// and drags from elsewhere dropped on the table. The drag runs in the
// table's own events (no platform drag session), so it works the same on
// every screen; the data source decides what a drag carries and what a drop
// does. A line shows where a drop would fall. Over any other widget of the
// application the rows travel as a drag of their own data: that widget is
// told that the drag entered, moved and left, or where it was dropped, as in
// a drag from anywhere else.
class TableView::RowDragger : public QObject
{
public:
    RowDragger(TableView *table, QAbstractItemView *widget)
        : QObject(widget), m_table(table), m_widget(widget), m_viewport(widget->viewport())
    {
        // Marks the widget so that tableOf can find the table from a widget inside it. The pointer
        // goes in as a TableView and must be cast back to exactly that type. The table's
        // destructor clears the property.
        widget->setProperty(TableProperty, QVariant::fromValue(static_cast<void *>(table)));
        widget->viewport()->installEventFilter(this);
        widget->viewport()->setAcceptDrops(true);
        m_indicator = new QFrame(widget->viewport());
        m_indicator->setFrameShape(QFrame::NoFrame);
        m_indicator->setAutoFillBackground(true);
        m_indicator->setBackgroundRole(QPalette::Highlight);
        m_indicator->hide();
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Compared with the viewport kept at installation: while the view is
        // being destroyed its viewport still sends events, and the view can
        // no longer be asked for it.
        if (object != m_viewport)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return pressed(static_cast<QMouseEvent *>(event));
        case QEvent::MouseMove:
            return moved(static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease:
            return released(static_cast<QMouseEvent *>(event));
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // QDragEnterEvent derives from QDragMoveEvent, so one handler and one cast serve both;
            // entering must be answered like a move for Qt to go on sending moves.
            return foreignDragMoved(static_cast<QDragMoveEvent *>(event));
        case QEvent::DragLeave:
            m_indicator->hide();
            // Returning true keeps the event from the item view, whose own drag handling would
            // otherwise run as well.
            return true;
        case QEvent::Drop:
            return foreignDropped(static_cast<QDropEvent *>(event));
        default:
            return false;
        }
    }

private:
    static constexpr const char *TableProperty = "platformTableView";

    // Notes where a left press fell and returns false, so Qt still selects as usual. A press with
    // another button leaves m_pressRow at -1, which keeps moved from starting a drag.
    bool pressed(QMouseEvent *event)
    {
        m_dragging = false;
        m_pressRow = -1;
        m_pressedInSelection = false;
        if (event->button() == Qt::LeftButton) {
            m_pressRow = m_widget->indexAt(event->position().toPoint()).row();
            m_pressPoint = event->position().toPoint();
            // Read before Qt handles the press, since the press itself may change the selection.
            const IndexSet selected = m_table->selectedRowIndexes();
            m_pressedInSelection =
                m_pressRow >= 0 && selected.count() > 1 && selected.contains(m_pressRow);
        }
        return false;
    }

    bool moved(QMouseEvent *event)
    {
        if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0)
            return false;
        const QPoint point = event->position().toPoint();
        if (!m_dragging) {
            // Short of the drag distance, the item view would select from the
            // pressed row to the pointer: a press on one of several selected
            // rows would lose the others before a slow drag could carry them.
            if ((point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
                return m_pressedInSelection;
            // When the data source refuses, m_dragging stays false, so the next move past the drag
            // distance asks it again and Qt goes on handling the moves.
            if (!begin())
                return false;
        }
        showIndicator(event->globalPosition().toPoint());
        dragOverWidget(event->globalPosition().toPoint(), event->buttons(), event->modifiers());
        // Swallowed during a drag, because Qt would otherwise extend the selection to the row
        // under the pointer.
        return true;
    }

    bool released(QMouseEvent *event)
    {
        m_pressRow = -1;
        // A release without a drag is left to Qt, which needs it to complete a click.
        if (!m_dragging)
            return false;
        m_dragging = false;
        m_indicator->hide();
        const QPoint global = event->globalPosition().toPoint();
        // A widget that accepted the drag gets a drop in place of a leave. Both pointers are
        // cleared afterwards, so a later drag does not send it a leave for this one. The event
        // borrows the mime data, which stays owned here.
        if (m_foreign && !tableAt(global)) {
            QDropEvent drop(QPointF(m_foreign->mapFromGlobal(global)),
                            Qt::CopyAction | Qt::MoveAction, m_mime.get(), Qt::LeftButton,
                            event->modifiers());
            QApplication::sendEvent(m_foreign, &drop);
            m_foreign = nullptr;
            m_foreignUnder = nullptr;
            return true;
        }
        leaveWidget();
        if (TableView *target = tableAt(global)) {
            // The line shown during the drag belongs to the target's own dragger, which sees no
            // release because the mouse events go to the table where the press began.
            if (target->m_rowDragger)
                target->m_rowDragger->m_indicator->hide();
            const QPoint local = target->controlWidget()
                                     ? static_cast<QAbstractItemView *>(target->controlWidget())
                                           ->viewport()
                                           ->mapFromGlobal(global)
                                     : QPoint();
            dropOn(*target, local);
        }
        return true;
    }

    // The rows dragged over a widget that is no table: the widget under the
    // pointer is told that the drag entered it (and the one before that the
    // drag left), then where it moves.
    void dragOverWidget(const QPoint &global, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers)
    {
        // Tables are handled by showIndicator and dropOn, so over a table no widget counts as
        // foreign here.
        QWidget *under = tableAt(global) ? nullptr : QApplication::widgetAt(global);
        // m_foreignUnder follows the pointer, while m_foreign is set just when the widget accepts
        // the enter event. A widget that refuses is thus asked once as the pointer comes over it,
        // not again on each move.
        if (under != m_foreignUnder) {
            leaveWidget();
            m_foreignUnder = under;
            if (under) {
                QDragEnterEvent enter(under->mapFromGlobal(global), Qt::CopyAction | Qt::MoveAction,
                                      m_mime.get(), buttons, modifiers);
                QApplication::sendEvent(under, &enter);
                if (enter.isAccepted())
                    m_foreign = under;
            }
        }
        if (!m_foreign)
            return;
        QDragMoveEvent move(m_foreign->mapFromGlobal(global), Qt::CopyAction | Qt::MoveAction,
                            m_mime.get(), buttons, modifiers);
        QApplication::sendEvent(m_foreign, &move);
    }

    void leaveWidget()
    {
        // A widget that refused the enter event is not in m_foreign and gets no leave event.
        if (m_foreign) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_foreign, &leave);
        }
        m_foreign = nullptr;
        m_foreignUnder = nullptr;
    }

    bool begin()
    {
        TableViewDataSource *source = m_table->dataSource();
        if (!source)
            return false;
        IndexSet rows = m_table->selectedRowIndexes();
        // Dragging a row outside the selection carries that row alone: with rows 2 and 3 selected,
        // a drag from row 5 takes just row 5.
        if (!rows.contains(m_pressRow))
            rows = IndexSet(m_pressRow);
        auto pasteboard = Pasteboard::pasteboardWithName(DragPasteboardName);
        // Cleared first so that types left by an earlier drag do not travel with this one.
        pasteboard->clearContents();
        if (!source->writeRowsWithIndexes(*m_table, rows, *pasteboard))
            return false;
        m_mime.reset(new QMimeData);
        // The rows are offered under MIME names as well, so that Qt widgets which know nothing of
        // the pasteboard can read them.
        for (const QString &type : pasteboard->types())
            m_mime->setData(Pasteboard::mimeTypeForType(type), pasteboard->dataForType(type));
        m_dragging = true;
        return true;
    }

    // Turns a point of the target's viewport into window coordinates for the data source. The
    // target must have its item view, since the widget is used without a check.
    DraggingInfo infoAt(TableView &target, const QMimeData *data, const QPoint &local,
                        unsigned mask) const
    {
        auto *widget = static_cast<QAbstractItemView *>(target.controlWidget());
        const QPoint inWindow = widget->viewport()->mapTo(widget->window(), local);
        return DraggingInfo(data, Point(inWindow.x(), inWindow.y()), mask, true);
    }

    void dropOn(TableView &target, const QPoint &local)
    {
        TableViewDataSource *source = target.dataSource();
        if (!source)
            return;
        const int row = target.dropRowAtViewportPoint(local);
        const DraggingInfo info =
            infoAt(target, m_mime.get(), local, DragOperationMove | DragOperationCopy);
        // The data source is asked again at the drop, as the showing of the line decides nothing.
        // It gets the table the rows came from, so it can tell a move within one table from a drag
        // between two.
        if (source->validateDrop(target, info, m_table, row) != DragOperationNone)
            source->acceptDrop(target, info, m_table, row);
    }

    // Shows the drop line in the table under the pointer (when it would take
    // the drop), hidden everywhere else.
    void showIndicator(const QPoint &global)
    {
        TableView *target = tableAt(global);
        if (!target || target != m_table)
            m_indicator->hide();
        if (!target || !target->m_rowDragger || !target->dataSource())
            return;
        auto *widget = static_cast<QAbstractItemView *>(target->controlWidget());
        const QPoint local = widget->viewport()->mapFromGlobal(global);
        const int row = target->dropRowAtViewportPoint(local);
        const DraggingInfo info =
            infoAt(*target, m_mime.get(), local, DragOperationMove | DragOperationCopy);
        const bool takes =
            target->dataSource()->validateDrop(*target, info, m_table, row) != DragOperationNone;
        // The line is a child of the target's viewport, so the target's own dragger must place it;
        // -1 hides it.
        target->m_rowDragger->placeIndicator(takes ? row : -1);
    }

    void placeIndicator(int row)
    {
        if (row < 0) {
            m_indicator->hide();
            return;
        }
        // With rows 20 pixels high, row 2 starts at 40 and the line covers pixels 39 and 40. A
        // drop after the last of five rows uses that row's lower edge, 99 + 1 = 100. In an empty
        // table, or before row 0, the line lies at the top, where the max keeps it from starting
        // at -1.
        const int rows = m_table->numberOfRows();
        int y = 0;
        if (rows > 0) {
            const QRect rect =
                m_widget->visualRect(m_widget->model()->index(std::min(row, rows - 1), 0));
            y = row < rows ? rect.top() : rect.bottom() + 1;
        }
        m_indicator->setGeometry(0, std::max(0, y - 1), m_widget->viewport()->width(), 2);
        m_indicator->show();
        m_indicator->raise();
    }

    bool foreignDragMoved(QDragMoveEvent *event)
    {
        TableViewDataSource *source = m_table->dataSource();
        const QPoint local = event->position().toPoint();
        const int row = m_table->dropRowAtViewportPoint(local);
        const DraggingInfo info =
            infoAt(*m_table, event->mimeData(), local, DragOperationMove | DragOperationCopy);
        // The source table is null when the drag comes from another program or from a widget
        // outside the marked tables.
        const unsigned operation =
            source ? source->validateDrop(*m_table, info, tableOf(event->source()), row)
                   : DragOperationNone;
        if (operation == DragOperationNone) {
            event->ignore();
            m_indicator->hide();
        } else {
            // Qt takes a single action, so copying wins when the data source allows both copying
            // and moving.
            event->setDropAction((operation & DragOperationCopy) ? Qt::CopyAction : Qt::MoveAction);
            event->accept();
            placeIndicator(row);
        }
        return true;
    }

    bool foreignDropped(QDropEvent *event)
    {
        m_indicator->hide();
        TableViewDataSource *source = m_table->dataSource();
        const QPoint local = event->position().toPoint();
        const int row = m_table->dropRowAtViewportPoint(local);
        const DraggingInfo info =
            infoAt(*m_table, event->mimeData(), local, DragOperationMove | DragOperationCopy);
        TableView *from = tableOf(event->source());
        // The order matters: acceptDrop changes data, so it runs after validateDrop has agreed,
        // and Qt is told of success when both have said yes.
        if (source && source->validateDrop(*m_table, info, from, row) != DragOperationNone &&
            source->acceptDrop(*m_table, info, from, row))
            event->acceptProposedAction();
        else
            event->ignore();
        return true;
    }

    static TableView *tableOf(QObject *object)
    {
        // The widget found under the pointer is often the viewport or a row's widget, so the
        // search climbs through the parents to a marked item view.
        for (; object; object = object->parent())
            if (auto *widget = qobject_cast<QAbstractItemView *>(object))
                if (void *table = widget->property(TableProperty).value<void *>())
                    return static_cast<TableView *>(table);
        return nullptr;
    }

    // The table whose rows lie under a screen point: the widget there, or,
    // where the platform cannot tell, any shown table that holds the point.
    TableView *tableAt(const QPoint &global) const
    {
        if (QWidget *widget = QApplication::widgetAt(global))
            if (TableView *table = tableOf(widget))
                return table;
        if (m_widget->viewport()->rect().contains(m_widget->viewport()->mapFromGlobal(global)))
            return m_table;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAbstractItemView *widget : top->findChildren<QAbstractItemView *>()) {
                if (!widget->isVisible())
                    continue;
                if (widget->viewport()->rect().contains(widget->viewport()->mapFromGlobal(global)))
                    if (TableView *table = tableOf(widget))
                        return table;
            }
        }
        return nullptr;
    }

    TableView *m_table;
    QAbstractItemView *m_widget;
    QWidget *m_viewport;
    QFrame *m_indicator = nullptr;
    // Kept for the whole drag, since the events sent to other widgets carry a plain pointer to it.
    std::unique_ptr<QMimeData> m_mime;
    // The widget that took the rows' drag, and the one under the pointer.
    QPointer<QWidget> m_foreign;
    // QPointer turns null when its widget is deleted, which can happen while the drag is under
    // way.
    QPointer<QWidget> m_foreignUnder;
    QPoint m_pressPoint;
    int m_pressRow = -1;
    // The press fell on one of several selected rows.
    bool m_pressedInSelection = false;
    bool m_dragging = false;
};

// Keeps the row views of a view-based table over its rows: after the
// viewport changed its size, and with the emphasis of the selection, which
// follows the keyboard focus. A table with a menu shows it as its context
// menu: a right press notes the row under it as the clicked row and leaves
// the selection as it is, so the menu's actions work on that row when it is
// not selected, else on the selection (a menu asked from the keyboard has no
// clicked row).
class TableView::RowLayer : public QObject
{
public:
    RowLayer(TableView *table, QObject *parent) : QObject(parent), m_table(table) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *items = qobject_cast<QAbstractItemView *>(m_table->controlWidget());
        // The filter sits on the item view and on its viewport. indexAt needs viewport
        // coordinates, so mouse presses count just when they come from there.
        const bool onViewport = items && watched == items->viewport();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!onViewport || mouse->button() != Qt::RightButton || !m_table->menu())
                break;
            const QModelIndex index = items->indexAt(mouse->position().toPoint());
            // Noted at the press, before the context menu event arrives, so the menu's actions
            // find the row. A press below the rows gives -1.
            m_table->m_clickedRow = index.isValid() ? index.row() : -1;
            // Swallowing the press keeps Qt from selecting the row under it.
            return true;
        }
        case QEvent::ContextMenu: {
            const auto menu = m_table->menu();
            if (!menu || !menu->qMenu() || !items || (watched != items && !onViewport))
                break;
            auto *asked = static_cast<QContextMenuEvent *>(event);
            if (asked->reason() != QContextMenuEvent::Mouse)
                m_table->m_clickedRow = -1;
            menu->update(true);
            menu->qMenu()->popup(asked->globalPos());
            return true;
        }
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            m_table->layoutRowViews();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Row views have no focus of their own in Qt; they take their emphasis from this flag.
            m_table->m_emphasized = event->type() == QEvent::FocusIn;
            m_table->updateRowViewStates();
            break;
        default:
            break;
        }
        return false;
    }

private:
    TableView *m_table;
};

namespace {

// The part of a table over its rows, holding the row views; it reaches down
// to the last row only, so a click below the rows goes to the table.
class RowClipView : public View
{
    PLATFORM_OBJECT(RowClipView, View)

public:
    bool isFlipped() const override { return true; }
};

Color paletteColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(group, role);
    return Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace

PLATFORM_DEFINE_CLASS_NAMED(RowClipView, "TableRowClipView", [](Class &) {})

// --- row and cell views

void TableRowView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The cells change with the row, because their text colour must stay readable on the new
    // background.
    updateCellStyles();
    setNeedsDisplay(true);
}

void TableRowView::setEmphasized(bool emphasized)
{
    if (emphasized == m_emphasized)
        return;
    m_emphasized = emphasized;
    updateCellStyles();
    // The emphasis shows in the selection's colour alone, so an unselected row needs no redraw.
    if (m_selected)
        setNeedsDisplay(true);
}

BackgroundStyle TableRowView::interiorBackgroundStyle() const
{
    return m_selected && m_emphasized ? BackgroundStyle::Dark : BackgroundStyle::Light;
}

ViewPtr TableRowView::viewAtColumn(int column) const
{
    return column >= 0 && column < int(m_cells.size()) ? m_cells[size_t(column)] : nullptr;
}

void TableRowView::updateCellStyles()
{
    const BackgroundStyle style = interiorBackgroundStyle();
    // A delegate may supply cells that are not TableCellViews; they are skipped and must follow
    // the selection themselves.
    for (const ViewPtr &cell : m_cells)
        if (auto *cellView = dynamic_cast<TableCellView *>(cell.get()))
            cellView->setBackgroundStyle(style);
}

void TableRowView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    // The background must come first, as the selection is painted over it.
    drawBackgroundInRect(dirtyRect, context);
    if (m_selected)
        drawSelectionInRect(dirtyRect, context);
}

void TableRowView::drawBackgroundInRect(const Rect &dirtyRect, GraphicsContext &context)
{
    context.setFillColor(paletteColor(QPalette::Active, QPalette::Base));
    context.fillRect(dirtyRect);
}

void TableRowView::drawSelectionInRect(const Rect &, GraphicsContext &context)
{
    context.setFillColor(m_emphasized ? paletteColor(QPalette::Active, QPalette::Highlight)
                                      : Color::deviceGray(0.82));
    context.fillRect(bounds());
}

void TableRowView::mouseDown(const Event &event)
{
    // A row view that has been given up has row -1, and the table may be gone while a view is
    // still held elsewhere; in both cases the click does nothing.
    if (auto table = m_table.lock(); table && m_row >= 0)
        table->rowViewClicked(m_row, event);
}

void TableRowView::scrollWheel(const Event &event)
{
    auto table = m_table.lock();
    auto *qtable = table ? qobject_cast<QTableView *>(table->controlWidget()) : nullptr;
    if (!qtable)
        return;
    // Lines are the wheel's steps of rows; precise deltas are points.
    const double line = qtable->verticalHeader()->defaultSectionSize();
    const double perStep = event.hasPreciseScrollingDeltas()
                               ? 1.0
                               : line * std::max(1, QApplication::wheelScrollLines());
    QScrollBar *bar = qtable->verticalScrollBar();
    // One wheel step with rows of 30 pixels and three lines per step moves 3 * 30 = 90 pixels, and
    // a positive delta goes toward the top. The scroll bar keeps the value in its range, and its
    // signal makes the table lay the row views out again.
    bar->setValue(bar->value() - int(std::lround(event.scrollingDeltaY() * perStep)));
    QScrollBar *across = qtable->horizontalScrollBar();
    across->setValue(across->value() - int(std::lround(event.scrollingDeltaX() * perStep)));
}

void TableCellView::setObjectValue(const QVariant &value)
{
    m_objectValue = value;
    if (auto field = textField())
        field->setStringValue(value.toString());
}

void TableCellView::setBackgroundStyle(BackgroundStyle style)
{
    if (style == m_backgroundStyle)
        return;
    m_backgroundStyle = style;
    if (auto field = textField())
        field->setTextColor(textColorForBackgroundStyle(style));
}

Color TableCellView::textColorForBackgroundStyle(BackgroundStyle style)
{
    return style == BackgroundStyle::Dark
               ? paletteColor(QPalette::Active, QPalette::HighlightedText)
               : paletteColor(QPalette::Active, QPalette::Text);
}

// --- table

TableView::~TableView()
{
    // The Qt table outlives this part of the view: it must not call back,
    // and drags no longer find it.
    delete m_rowLayer;
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget())) {
        table->setProperty("platformTableView", QVariant());
        if (m_rowDragger)
            table->viewport()->removeEventFilter(m_rowDragger);
    }
}

bool TableView::isViewBased() const
{
    return m_viewBased;
}

// Builds a row view with one cell per column, falling back to a plain row view and to labels where
// the delegate gives none. The caller passes firstCell when it has already asked the delegate for
// the first column, so that cell is used instead of being made twice.
std::shared_ptr<TableRowView> TableView::makeRowView(int row, ViewPtr firstCell)
{
    std::shared_ptr<TableRowView> rowView;
    if (m_delegate)
        rowView = m_delegate->rowViewForRow(*this, row);
    if (!rowView)
        rowView = create<TableRowView>();
    // A weak reference, since the table holds its row views and a strong one would keep both
    // alive.
    rowView->m_table = std::static_pointer_cast<TableView>(shared_from_this());
    rowView->m_row = row;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        TableColumn *column = m_columns[c].get();
        ViewPtr cell = c == 0 && firstCell ? firstCell
                       : m_delegate        ? m_delegate->viewForTableColumn(*this, column, row)
                                           : nullptr;
        if (!cell) {
            // A label with the data source's value.
            auto cellView = create<TableCellView>();
            // The size is a placeholder: the autoresizing mask lets the label grow with the cell
            // view, whose frame layoutRowViews sets later.
            auto label = create<TextField>(Rect(2, 0, 10, 10));
            label->setEditable(false);
            label->setSelectable(false);
            label->setBezeled(false);
            label->setDrawsBackground(false);
            label->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            cellView->addSubview(label);
            cellView->setTextField(label);
            cell = cellView;
        }
        // Cells made by the delegate get the value too when they are TableCellViews.
        if (auto *cellView = dynamic_cast<TableCellView *>(cell.get()); cellView && m_dataSource)
            cellView->setObjectValue(m_dataSource->objectValueForTableColumn(*this, column, row));
        // Cells are stored in column order without gaps, which viewAtColumn and layoutRowViews
        // rely on when they use a column's number as the index.
        rowView->m_cells.push_back(cell);
        rowView->addSubview(cell);
    }
    return rowView;
}

void TableView::dropRowViews()
{
    // Taken out of the member first, so a delegate that calls back into the table finds no row
    // views, and the loop does not run over a map that changes under it.
    auto rows = std::move(m_rowViews);
    m_rowViews.clear();
    for (auto &[row, rowView] : rows) {
        if (m_delegate)
            m_delegate->didRemoveRowView(*this, *rowView, row);
        rowView->removeFromSuperview();
        // Marks the view as unused, so that a click on one still held by the delegate is ignored.
        rowView->m_row = -1;
    }
}

// Brings the row views in line with the rows on screen: it decides whether the table is
// view-based, drops views that scrolled out, makes the missing ones, sets the frames and then
// tells the delegate what was added. It may be called at any time; without a Qt table it does
// nothing.
void TableView::layoutRowViews()
{
    auto *table = qobject_cast<QTableView *>(controlWidget());
    // Adding views, setting frames and asking the delegate can lead back here through events, and
    // a nested pass would change the map in use.
    if (!table || m_layingOut)
        return;
    m_layingOut = true;
    const int rows = numberOfRows();
    QWidget *viewport = table->viewport();
    // rowAt gives -1 when no row lies at the top edge; the first row is then taken.
    const int first = rows > 0 ? std::max(0, table->rowAt(0)) : -1;
    // The question stays open while there are no rows or columns, because the delegate can then
    // not be asked for a cell. It is settled once and asked again after a reset or a new delegate.
    if (!m_viewBasedKnown && first >= 0 && !m_columns.empty()) {
        // A delegate that makes cell views makes the table view-based.
        m_viewBasedKnown = true;
        ViewPtr cell = m_delegate
                           ? m_delegate->viewForTableColumn(*this, m_columns.front().get(), first)
                           : nullptr;
        m_viewBased = bool(cell);
        if (cell) {
            // The cell made for the question is kept in the first row's view, so the delegate's
            // work is not thrown away.
            auto rowView = makeRowView(first, cell);
            m_rowViews[first] = rowView;
            m_pendingAdds.push_back(first);
        }
    }
    // Reached too when a view-based table becomes empty, so leftover views go and the clip view
    // does not cover the Qt table.
    if (!m_viewBased || first < 0) {
        dropRowViews();
        if (m_clipView)
            m_clipView->setHidden(true);
        m_layingOut = false;
        return;
    }
    // Gives -1 when the rows end above the lower edge. Five rows of 20 in a viewport of 300 then
    // give last = 4, a rowsBottom of 100 and a clip view 100 high.
    int last = table->rowAt(viewport->height() - 1);
    if (last < 0)
        last = rows - 1;
    // The clip view lies over the viewport's rows.
    if (!m_clipView) {
        m_clipView = create<RowClipView>();
        addSubview(m_clipView);
    }
    const QPoint origin = viewport->mapTo(widget(), QPoint(0, 0));
    const int rowsBottom = table->rowViewportPosition(last) + table->rowHeight(last);
    m_clipView->setHidden(false);
    m_clipView->setFrame(Rect(origin.x(), origin.y(), viewport->width(),
                              std::clamp(rowsBottom, 0, viewport->height())));
    // Rows scrolled out give their views up; rows scrolled in get theirs.
    for (auto it = m_rowViews.begin(); it != m_rowViews.end();) {
        if (it->first < first || it->first > last || it->first >= rows) {
            // Holds the view after the map lets it go, as the delegate and the removal still need
            // it.
            auto rowView = it->second;
            const int row = it->first;
            it = m_rowViews.erase(it);
            if (m_delegate)
                m_delegate->didRemoveRowView(*this, *rowView, row);
            rowView->removeFromSuperview();
            rowView->m_row = -1;
        } else {
            ++it;
        }
    }
    QHeaderView *header = table->horizontalHeader();
    double contentWidth = 0;
    // Takes the furthest right edge, not the last column's, since the user may have moved the
    // columns into another order.
    for (int c = 0; c < int(m_columns.size()); ++c)
        contentWidth =
            std::max(contentWidth, double(header->sectionPosition(c) + header->sectionSize(c)));
    const double rowWidth = std::max(double(viewport->width()), contentWidth);
    const double xOffset = -double(table->horizontalScrollBar()->value());
    for (int row = first; row <= last; ++row) {
        // Creates an empty entry for a row without a view, which the next lines fill.
        auto &rowView = m_rowViews[row];
        if (!rowView) {
            rowView = makeRowView(row, nullptr);
            m_pendingAdds.push_back(row);
        }
        // New views and the one made for the view-based question are not in the clip view yet.
        if (rowView->superview() != m_clipView)
            m_clipView->addSubview(rowView);
        const double height = table->rowHeight(row);
        rowView->setFrame(Rect(xOffset, table->rowViewportPosition(row), rowWidth, height));
        for (int c = 0; c < int(rowView->m_cells.size()); ++c)
            rowView->m_cells[size_t(c)]->setFrame(
                Rect(header->sectionPosition(c), 0, header->sectionSize(c), height));
    }
    updateRowViewStates();
    m_layingOut = false;
    // The delegate hears of new rows after they have frames and states and after m_layingOut is
    // cleared, so it may call back into the table. Moving the list out keeps a nested pass from
    // reporting the same rows twice, and each row is looked up again because an earlier call may
    // have removed it.
    auto adds = std::move(m_pendingAdds);
    m_pendingAdds.clear();
    if (m_delegate)
        for (int row : adds)
            if (auto it = m_rowViews.find(row); it != m_rowViews.end())
                m_delegate->didAddRowView(*this, *it->second, row);
}

void TableView::updateRowViewStates()
{
    if (m_rowViews.empty())
        return;
    // Read once for the whole loop, since building the set goes through Qt's list of selected
    // rows. The setters ignore unchanged values, so calling this often costs little redrawing.
    const IndexSet selected = selectedRowIndexes();
    for (auto &[row, rowView] : m_rowViews) {
        rowView->setEmphasized(m_emphasized);
        rowView->setSelected(selected.contains(row));
    }
}

// Even with makeIfNecessary just rows on screen get a view: layoutRowViews makes none for rows
// scrolled out, so the result can still be null for a valid row. Callers must check it.
std::shared_ptr<TableRowView> TableView::rowViewAtRow(int row, bool makeIfNecessary)
{
    if (auto it = m_rowViews.find(row); it != m_rowViews.end())
        return it->second;
    if (!makeIfNecessary || row < 0 || row >= numberOfRows())
        return nullptr;
    layoutRowViews();
    auto it = m_rowViews.find(row);
    return it != m_rowViews.end() ? it->second : nullptr;
}

ViewPtr TableView::viewAtColumn(int column, int row, bool makeIfNecessary)
{
    auto rowView = rowViewAtRow(row, makeIfNecessary);
    return rowView ? rowView->viewAtColumn(column) : nullptr;
}

// Row views cover the Qt rows, so Qt does not see these clicks. This repeats the selection rules
// of a list on the Qt selection model, where the delegate can still refuse rows, and then sends
// what Qt's clicked and doubleClicked signals would send.
void TableView::rowViewClicked(int row, const Event &event)
{
    auto *table = qobject_cast<QAbstractItemView *>(controlWidget());
    if (!table || row < 0 || row >= numberOfRows())
        return;
    // The actions sent below may release the table.
    auto keep = shared_from_this();
    if (auto win = window())
        win->makeFirstResponder(std::static_pointer_cast<Responder>(shared_from_this()));
    table->setFocus(Qt::MouseFocusReason);
    const unsigned flags = event.modifierFlags();
    QItemSelectionModel *model = table->selectionModel();
    const QModelIndex index = m_model->index(row, 0);
    const int lastColumn = std::max(0, m_model->columnCount({}) - 1);
    // The first click of a double click has already selected the row; the second must not toggle
    // it back.
    if (event.clickCount() < 2) {
        if (m_multiple && (flags & CommandKeyMask)) {
            model->select(QItemSelection(index, m_model->index(row, lastColumn)),
                          QItemSelectionModel::Toggle);
        } else if (m_multiple && (flags & ShiftKeyMask) && model->currentIndex().isValid()) {
            // The current row is the fixed end of the range. With row 5 current, a shift click on
            // 2 selects 2 to 5, and another on 7 selects 5 to 7.
            const int anchor = model->currentIndex().row();
            model->select(QItemSelection(m_model->index(std::min(anchor, row), 0),
                                         m_model->index(std::max(anchor, row), lastColumn)),
                          QItemSelectionModel::ClearAndSelect);
        } else {
            model->select(QItemSelection(index, m_model->index(row, lastColumn)),
                          QItemSelectionModel::ClearAndSelect);
        }
        // Left in place on a shift click so the next one extends from the same row. NoUpdate keeps
        // the move of the current index from changing the selection just made.
        if (!(flags & ShiftKeyMask) || !model->currentIndex().isValid())
            model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // Set before the actions go out, so their target can read the clicked row.
    m_clickedRow = row;
    if (event.clickCount() >= 2) {
        auto target = m_cell->target();
        sendAction(m_doubleAction, target.get());
    } else {
        userChangedValue(qlonglong(selectedRow()), true);
    }
}

void TableView::scrollWheel(const Event &event)
{
    // Row views scroll the Qt table they belong to, so whichever comes first will do. Without row
    // views the Qt table scrolls by itself.
    if (auto row = m_rowViews.empty() ? nullptr : m_rowViews.begin()->second)
        row->scrollWheel(event);
    else
        Control::scrollWheel(event);
}

namespace {

// Home and End go to the first and the last row, as in a list (a plain Qt
// table goes to the first and the last column of the current row).
class RowTableView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // With Control, Qt moves to the first or last row of the table instead of staying in the
        // current one.
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
};

} // namespace

QAbstractItemView *TableView::makeItemView(QWidget *parent)
{
    auto *table = new RowTableView(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row views are moved by pixels, and TableRowView::scrollWheel counts the vertical bar in
    // pixels too; with scrolling by whole rows the bar's value would be a row number.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QWidget *TableView::makeWidget(QWidget *parent)
{
    QAbstractItemView *table = makeItemView(parent);
    // Tab leaves the list for the window's next control, as from any other
    // control; the arrows move in the list.
    table->setTabKeyNavigation(false);
    m_model = new Model(this);
    // The Qt table owns the model, so the two go together.
    m_model->setParent(table);
    table->setModel(m_model);
    // Must follow setModel, which installs a plain selection model of its own. The delegate is
    // looked up at each call, so one set later takes effect without another selection model.
    table->setSelectionModel(new DelegateSelectionModel(m_model, [this](int row) {
        return !m_delegate || m_delegate->shouldSelectRow(*this, row);
    }));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_rowDragger = new RowDragger(this, table);
    // Connected after the selection model was replaced, otherwise the signal would come from the
    // one no longer in use.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                     [this] { selectionChanged(); });
    QObject::connect(table, &QAbstractItemView::clicked, table, [this](const QModelIndex &index) {
        m_clickedRow = index.isValid() ? index.row() : -1;
        userChangedValue(qlonglong(selectedRow()), true);
    });
    QObject::connect(table, &QAbstractItemView::doubleClicked, table,
                     [this](const QModelIndex &index) {
                         // Noted before the action is sent, as the target may ask which row was
                         // clicked.
                         m_clickedRow = index.isValid() ? index.row() : -1;
                         auto target = m_cell->target();
                         sendAction(m_doubleAction, target.get());
                     });
    // Row views follow the rows wherever they move. The layer is the
    // context of these connections: it goes first when the table goes.
    auto *layer = new RowLayer(this, table);
    m_rowLayer = layer;
    auto relayout = [this] { layoutRowViews(); };
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, layer, relayout);
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, layer, relayout);
    // makeItemView may return an item view that is no QTableView and has no such header.
    if (auto *grid = qobject_cast<QTableView *>(table)) {
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, layer, relayout);
        QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, layer, relayout);
    }
    QObject::connect(m_model, &QAbstractItemModel::modelReset, layer, [this] {
        // Rows and columns may be different after a reset, so the delegate is asked again whether
        // it makes cell views, and views of the old rows are not reused.
        m_viewBasedKnown = false;
        dropRowViews();
        layoutRowViews();
    });
    table->installEventFilter(layer);
    // Both widgets are needed: the mouse and the resizing of the visible area reach the viewport,
    // the focus reaches the table. Qt runs the filter installed last first, so a right press taken
    // here does not get to RowDragger.
    table->viewport()->installEventFilter(layer);
    return table;
}

void TableView::addTableColumn(const std::shared_ptr<TableColumn> &column)
{
    if (!column)
        return;
    m_columns.push_back(column);
    // The reload must come first, because Qt has no section for the new column until the model has
    // been reset.
    reloadData();
    if (auto *table = qobject_cast<QTableView *>(controlWidget()))
        table->setColumnWidth(int(m_columns.size()) - 1, int(column->width()));
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate = delegate;
    // The new delegate may differ in whether it makes cell views, so the question is open again.
    m_viewBasedKnown = false;
    dropRowViews();
    layoutRowViews();
}

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void TableView::reloadData()
{
    // There is no model before makeWidget has run; the Qt table reads the data source when it is
    // made, so nothing is lost.
    if (m_model)
        m_model->reload();
}

void TableView::reloadDataForRow(int row)
{
    if (m_model)
        m_model->rowChanged(row);
}

int TableView::numberOfRows() const
{
    // The data source is asked at each call, so the count can change before reloadData tells Qt of
    // it.
    return m_model ? m_model->rowCount({}) : 0;
}

int TableView::selectedRow() const
{
    const IndexSet rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : int(rows.firstIndex());
}

IndexSet TableView::selectedRowIndexes() const
{
    IndexSet rows;
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget()))
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows.add(index.row());
    return rows;
}

// Selects through the same model as the user's clicks, so rows the delegate refuses stay
// unselected. Rows outside the table are skipped. An empty set clears the selection, or changes
// nothing with extend.
void TableView::selectRowIndexes(const IndexSet &rows, bool extend)
{
    auto *table = qobject_cast<QAbstractItemView *>(controlWidget());
    if (!table)
        return;
    QItemSelection selection;
    for (qint64 row : rows.indexes())
        if (row >= 0 && row < numberOfRows())
            selection.select(m_model->index(int(row), 0),
                             m_model->index(int(row), std::max(0, m_model->columnCount({}) - 1)));
    table->selectionModel()->select(selection, extend ? QItemSelectionModel::Select
                                                      : QItemSelectionModel::ClearAndSelect);
}

void TableView::deselectAll(Object *)
{
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget()))
        table->clearSelection();
}

void TableView::setAllowsMultipleSelection(bool allows)
{
    m_multiple = allows;
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget()))
        table->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
}

void TableView::scrollRowToVisible(int row)
{
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget()))
        table->scrollTo(m_model->index(row, 0));
}

Rect TableView::rectOfRow(int row) const
{
    auto *table = qobject_cast<QAbstractItemView *>(controlWidget());
    if (!table || row < 0 || row >= numberOfRows())
        return {};
    return rowRectOf(table, m_model->index(row, 0),
                     m_model->index(row, std::max(0, m_model->columnCount({}) - 1)));
}

Rect TableView::visibleContentRect() const
{
    auto *table = qobject_cast<QAbstractItemView *>(controlWidget());
    return table ? visibleContentOf(table) : Rect();
}

void TableView::scrollContentRectToVisible(const Rect &rect)
{
    if (auto *table = qobject_cast<QAbstractItemView *>(controlWidget()))
        scrollContentOf(table, rect);
}

// Returns the row before which a drop would fall, from 0 to the number of rows. With rows of 20
// pixels, row 1 covers 20 to 39 and its centre is 29, so y = 29 gives 1 and y = 30 gives 2. Points
// above the rows give 0, and points below them give the count, which means after the last row.
int TableView::dropRowAtViewportPoint(const QPoint &point) const
{
    auto *table = qobject_cast<QAbstractItemView *>(controlWidget());
    const int rows = numberOfRows();
    if (!table)
        return rows;
    const QModelIndex index = table->indexAt(point);
    if (!index.isValid())
        return point.y() < 0 ? 0 : rows;
    const QRect rect = table->visualRect(index);
    return point.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void TableView::selectionChanged()
{
    // The value and the row views are brought up to date first, so a delegate that reads them in
    // selectionDidChange finds the new selection.
    storeValue(qlonglong(selectedRow()));
    updateRowViewStates();
    if (m_delegate)
        m_delegate->selectionDidChange(*this);
}

} // namespace platform
