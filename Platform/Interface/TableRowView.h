#pragma once

#include "Interface/BackgroundStyle.h"
#include "Interface/View.h"

#include <memory>
#include <vector>

namespace platform {

class TableView;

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

} // namespace platform
