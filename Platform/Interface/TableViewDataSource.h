#pragma once

#include "Runtime/IndexSet.h"

#include <QImage>
#include <QVariant>

namespace platform {

class TableView;
class TableColumn;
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

} // namespace platform
