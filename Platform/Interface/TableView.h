#pragma once

#include "Graphics/Color.h"
#include "Interface/Control.h"
#include "Interface/TableColumn.h"
#include "Runtime/IndexSet.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

namespace platform {

class TableView;
class TextField;
class ImageView;
class TableRowView;
class DraggingInfo;
class Pasteboard;

// Where a table gets its rows. Not owned by the table.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView &tableView) = 0;
    virtual QVariant objectValueForTableColumn(TableView &tableView, TableColumn *column,
                                               int row) = 0;
    // The image a cell shows beside (in a collection view: above) its value;
    // a null image shows none.
    virtual QImage imageForTableColumn(TableView &, TableColumn *, int) { return {}; }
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
    // View-based tables: a delegate that answers a cell view for a column
    // and row makes the table show a row view per visible row holding the
    // cell views. The row view may be the delegate's own (a subclass); null
    // gives the plain one.
    virtual std::shared_ptr<View> viewForTableColumn(TableView &, TableColumn *, int)
    {
        return nullptr;
    }
    virtual std::shared_ptr<TableRowView> rowViewForRow(TableView &, int) { return nullptr; }
    // Told after a row view and its cell views were made for a row, and
    // before one is given up.
    virtual void didAddRowView(TableView &, TableRowView &, int) {}
    virtual void didRemoveRowView(TableView &, TableRowView &, int) {}
};

// How a cell's content should look against what lies behind it: dark when
// its row is selected and emphasized (light text on the accent colour).
enum class BackgroundStyle { Light = 0, Dark = 1 };

// The view of one row of a view-based table: it draws the row's background
// and, when the row is selected, the selection (in the accent colour while
// emphasized, that is while the table has the keyboard in the key window;
// grey otherwise), and holds the row's cell views as its subviews, one per
// column, left to right. A click on the row (or on a cell view that does not
// take it) selects the row in its table.
class TableRowView : public View
{
    PLATFORM_OBJECT(TableRowView, View)

    TableRowView() = default;
    explicit TableRowView(const Rect &frame) : View(frame) {}

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isEmphasized() const { return m_emphasized; }
    void setEmphasized(bool emphasized);
    // Dark while selected and emphasized.
    BackgroundStyle interiorBackgroundStyle() const;
    // The row this view shows (-1 when it shows none).
    int row() const { return m_row; }
    std::shared_ptr<TableView> tableView() const { return m_table.lock(); }
    // The cell view of a column (null when there is none).
    ViewPtr viewAtColumn(int column) const;
    int numberOfColumns() const { return int(m_cells.size()); }

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    // The parts of the drawing, for subclasses.
    virtual void drawBackgroundInRect(const Rect &dirtyRect, GraphicsContext &context);
    virtual void drawSelectionInRect(const Rect &dirtyRect, GraphicsContext &context);

    void mouseDown(const Event &event) override;
    void scrollWheel(const Event &event) override;

private:
    friend class TableView;
    void updateCellStyles();
    std::weak_ptr<TableView> m_table;
    std::vector<ViewPtr> m_cells;
    int m_row = -1;
    bool m_selected = false;
    bool m_emphasized = false;
};

// The view of one cell of a view-based table: its object value (the data
// source's value for the cell), and outlets to the text field and the image
// view that show it (not owned: they are its subviews). A cell view made by
// the table for a delegate that has none shows its value in a label.
class TableCellView : public View
{
    PLATFORM_OBJECT(TableCellView, View)

    TableCellView() = default;
    explicit TableCellView(const Rect &frame) : View(frame) {}

    QVariant objectValue() const { return m_objectValue; }
    // Also shows the value's text in the text field when there is one.
    virtual void setObjectValue(const QVariant &value);
    std::shared_ptr<TextField> textField() const { return m_textField.lock(); }
    void setTextField(const std::shared_ptr<TextField> &field) { m_textField = field; }
    std::shared_ptr<ImageView> imageView() const { return m_imageView.lock(); }
    void setImageView(const std::shared_ptr<ImageView> &view) { m_imageView = view; }
    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    // Set by the row view; the text field's text turns white on a dark one.
    virtual void setBackgroundStyle(BackgroundStyle style);
    // The desktop's text colour on such a background.
    static Color textColorForBackgroundStyle(BackgroundStyle style);
    bool isFlipped() const override { return true; }

private:
    QVariant m_objectValue;
    std::weak_ptr<TextField> m_textField;
    std::weak_ptr<ImageView> m_imageView;
    BackgroundStyle m_backgroundStyle = BackgroundStyle::Light;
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
    void setDelegate(TableViewDelegate *delegate);
    QString doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const QString &action) { m_doubleAction = action; }

    // Asks the data source again for everything.
    void reloadData();
    // Asks again for one row's values and images; the selection stays.
    void reloadDataForRow(int row);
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

    // View-based tables (see TableViewDelegate): the row view of a visible
    // row, made when asked to and the row is visible; the cell view of a
    // column in it.
    std::shared_ptr<TableRowView> rowViewAtRow(int row, bool makeIfNecessary);
    ViewPtr viewAtColumn(int column, int row, bool makeIfNecessary);
    // Whether the rows are shown by row views now.
    bool isViewBased() const;
    // Selects like a click on a row: alone, extended to it (Shift), or
    // toggled (Command); sends the action (the double action for a second
    // click) and gives the table the keyboard.
    void rowViewClicked(int row, const Event &event);
    // Over the row views the wheel scrolls the rows.
    void scrollWheel(const Event &event) override;
    // The row above which a drop at a point of the table's viewport (in
    // viewport pixels) falls: the pointed row, or the next one in the row's
    // lower half; the number of rows below the last row.
    int dropRowAtViewportPoint(const QPoint &point) const;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    // The Qt view that shows the rows: a table with one line per row here.
    virtual QAbstractItemView *makeItemView(QWidget *parent);

private:
    class Model;
    class RowLayer;
    friend class RowLayer;
    class RowDragger;
    void selectionChanged();
    void layoutRowViews();
    void updateRowViewStates();
    void dropRowViews();
    std::shared_ptr<TableRowView> makeRowView(int row, ViewPtr firstCell);
    QPointer<QObject> m_rowLayer;
    std::shared_ptr<View> m_clipView; // holds the row views over the rows
    std::map<int, std::shared_ptr<TableRowView>> m_rowViews;
    std::vector<int> m_pendingAdds; // told to the delegate after a layout
    bool m_viewBased = false;
    bool m_viewBasedKnown = false;
    bool m_emphasized = false;
    bool m_layingOut = false;
    std::vector<std::shared_ptr<TableColumn>> m_columns;
    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    QString m_doubleAction;
    bool m_multiple = false;
    int m_clickedRow = -1;
    Model *m_model = nullptr;
    RowDragger *m_rowDragger = nullptr;
};

} // namespace platform
