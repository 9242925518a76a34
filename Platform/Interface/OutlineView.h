#pragma once

#include "Interface/Control.h"
#include "Interface/TableColumn.h"
#include "Runtime/IndexSet.h"

#include <QIcon>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class OutlineView;

// Where an outline gets its items: objects, the root's children asked with a
// null item. Not owned by the outline.
class OutlineViewDataSource
{
public:
    virtual ~OutlineViewDataSource() = default;
    virtual int numberOfChildrenOfItem(OutlineView &outlineView, const ObjectPtr &item) = 0;
    virtual ObjectPtr childOfItem(OutlineView &outlineView, int index, const ObjectPtr &item) = 0;
    virtual bool isItemExpandable(OutlineView &outlineView, const ObjectPtr &item) = 0;
    // Text, or an image (a QIcon, QPixmap or QImage) shown in the cell.
    virtual QVariant objectValueForTableColumn(OutlineView &outlineView, TableColumn *column,
                                               const ObjectPtr &item) = 0;
    // The tool tip of a cell; none by default.
    virtual QString toolTipForTableColumn(OutlineView &, TableColumn *, const ObjectPtr &)
    {
        return {};
    }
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
    // An image shown in the header of the column with that identifier
    // (beside its title, when it has one); a null icon removes it.
    void setHeaderIconOfColumn(const QString &identifier, const QIcon &icon);
    QIcon headerIconOfColumn(const QString &identifier) const;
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
    // The row of the last left or right click (-1 outside the rows, and for
    // a context menu asked from the keyboard).
    int clickedRow() const { return m_clickedRow; }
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
    std::vector<std::pair<QString, QIcon>> m_headerIcons;
    OutlineViewDataSource *m_dataSource = nullptr;
    Model *m_model = nullptr;
    int m_clickedRow = -1;
};

} // namespace platform
