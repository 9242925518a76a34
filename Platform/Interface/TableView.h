#pragma once

#include "Interface/Control.h"
#include "Runtime/IndexSet.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace platform {

class TableView;
class OutlineView;
class DraggingInfo;
class Pasteboard;

// One column of a table or outline: identifier, header title, width in
// points, and whether its cells may be edited.
class TableColumn : public Object
{
    PLATFORM_OBJECT(TableColumn, Object)

    TableColumn() = default;
    explicit TableColumn(const QString &identifier) : m_identifier(identifier), m_title(identifier)
    {
    }
    QString identifier() const { return m_identifier; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

private:
    QString m_identifier;
    QString m_title;
    double m_width = 100;
    bool m_editable = false;
};

// Where a table gets its rows. Not owned by the table.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView &tableView) = 0;
    virtual QVariant objectValueForTableColumn(TableView &tableView, TableColumn *column,
                                               int row) = 0;
    // An edited cell's new value.
    virtual void setObjectValue(TableView &, const QVariant &, TableColumn *, int) {}

    // Dragging rows (optional). A mouse drag from a row starts when the data
    // source writes the dragged rows (the selection, or the pressed row when
    // it is not selected) to the drag pasteboard and answers true.
    virtual bool writeRowsWithIndexes(TableView &, const IndexSet &, Pasteboard &) { return false; }
    // A drag over the table: the drop would fall above `row` (the number of
    // rows below the last one). `source` is the table the rows were dragged
    // from, null for a drag from anywhere else. Answers the drag operation
    // (View.h); DragOperationNone refuses the drop.
    virtual unsigned validateDrop(TableView &, const DraggingInfo &, TableView * /*source*/,
                                  int /*row*/)
    {
        return 0;
    }
    // The drop itself: true when it was taken.
    virtual bool acceptDrop(TableView &, const DraggingInfo &, TableView * /*source*/, int /*row*/)
    {
        return false;
    }
};

// What a table tells and asks its delegate. Not owned by the table.
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual bool shouldSelectRow(TableView &, int) { return true; }
    virtual void selectionDidChange(TableView &) {}
};

// A table of rows and columns on QTableView, fed by a data source. Single
// clicks send the action, double clicks the double action; both go through
// the application like every control's action.
class TableView : public Control
{
    PLATFORM_OBJECT(TableView, Control)

    TableView() = default;
    explicit TableView(const Rect &frame) : Control(frame) {}
    ~TableView() override;

    void addTableColumn(const std::shared_ptr<TableColumn> &column);
    const std::vector<std::shared_ptr<TableColumn>> &tableColumns() const { return m_columns; }
    TableViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }
    QString doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const QString &action) { m_doubleAction = action; }

    // Asks the data source again for everything.
    void reloadData();
    int numberOfRows() const;
    // -1 when nothing is selected.
    int selectedRow() const;
    IndexSet selectedRowIndexes() const;
    void selectRowIndexes(const IndexSet &rows, bool extend);
    void deselectAll(Object *sender);
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool allows);
    // The row of the last click or double click (-1 outside the rows).
    int clickedRow() const { return m_clickedRow; }
    void scrollRowToVisible(int row);
    // Rows in the coordinates of the table's whole content (y from the top
    // of the first row, in points), the part of it shown now, and scrolling
    // that content so that a rectangle shows (by the least amount).
    Rect rectOfRow(int row) const;
    Rect visibleContentRect() const;
    void scrollContentRectToVisible(const Rect &rect);

    // The row above which a drop at a point of the table's viewport (in
    // viewport pixels) falls: the pointed row, or the next one in the row's
    // lower half; the number of rows below the last row.
    int dropRowAtViewportPoint(const QPoint &point) const;

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    class Model;
    class RowDragger;
    void selectionChanged();
    std::vector<std::shared_ptr<TableColumn>> m_columns;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    QString m_doubleAction;
    bool m_multiple = false;
    int m_clickedRow = -1;
    Model *m_model = nullptr;
    RowDragger *m_rowDragger = nullptr;
};

// Where an outline gets its items: objects, the root's children asked with a
// null item. Not owned by the outline.
class OutlineViewDataSource
{
public:
    virtual ~OutlineViewDataSource() = default;
    virtual int numberOfChildrenOfItem(OutlineView &outlineView, const ObjectPtr &item) = 0;
    virtual ObjectPtr childOfItem(OutlineView &outlineView, int index, const ObjectPtr &item) = 0;
    virtual bool isItemExpandable(OutlineView &outlineView, const ObjectPtr &item) = 0;
    virtual QVariant objectValueForTableColumn(OutlineView &outlineView, TableColumn *column,
                                               const ObjectPtr &item) = 0;
};

// A tree of items on QTreeView, fed by a data source. The outline keeps the
// items it was given while they are shown.
class OutlineView : public Control
{
    PLATFORM_OBJECT(OutlineView, Control)

    OutlineView() = default;
    explicit OutlineView(const Rect &frame) : Control(frame) {}
    ~OutlineView() override;

    void addTableColumn(const std::shared_ptr<TableColumn> &column);
    const std::vector<std::shared_ptr<TableColumn>> &tableColumns() const { return m_columns; }
    OutlineViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(OutlineViewDataSource *dataSource);
    void reloadData();
    void expandItem(const ObjectPtr &item, bool expandChildren = false);
    void collapseItem(const ObjectPtr &item);
    bool isItemExpanded(const ObjectPtr &item) const;
    // The item shown in a visible row, and the row of an item (-1 when hidden).
    ObjectPtr itemAtRow(int row) const;
    int rowForItem(const ObjectPtr &item) const;
    int numberOfRows() const;
    int selectedRow() const;
    void selectRow(int row);
    IndexSet selectedRowIndexes() const;
    // Replaces (or extends) the selection with these visible rows.
    void selectRowIndexes(const IndexSet &rows, bool extend);
    void setAllowsMultipleSelection(bool allows);
    ObjectPtr parentForItem(const ObjectPtr &item) const;
    // 0 for top-level rows; -1 outside the rows.
    int levelForRow(int row) const;
    bool isExpandable(const ObjectPtr &item);
    Rect rectOfRow(int row) const;
    Rect visibleContentRect() const;
    void scrollContentRectToVisible(const Rect &rect);
    // A key character the outline handles before Qt's tree does (with the
    // event's modifier flags); true when it was handled. Without one of its
    // own an outline uses the default handler (which frameworks may set).
    using KeyDownHandler = std::function<bool(OutlineView &, char16_t key, unsigned modifierFlags)>;
    KeyDownHandler keyDownHandler;
    static KeyDownHandler &defaultKeyDownHandler();

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    class Model;
    std::vector<std::shared_ptr<TableColumn>> m_columns;
    OutlineViewDataSource *m_dataSource = nullptr;
    Model *m_model = nullptr;
};

} // namespace platform
