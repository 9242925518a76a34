#pragma once

#include "Graphics/Color.h"
#include "Interface/Control.h"
#include "Interface/TableCellView.h"
#include "Interface/TableColumn.h"
#include "Interface/TableRowView.h"
#include "Interface/TableViewDataSource.h"
#include "Interface/TableViewDelegate.h"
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
