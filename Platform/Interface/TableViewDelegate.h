#pragma once

#include <memory>

namespace platform {

class View;
class TableView;
class TableColumn;
class TableRowView;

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

} // namespace platform
