/*
 * Shows a data source's items in a QTreeView through a Qt model that asks for children only when
 * the view first needs them. Each model index carries a pointer to a node, and that node holds the
 * item; this is how view positions and items are turned into each other. Row numbers count the
 * visible rows from the top, so they shift as branches open and close, and the row functions walk
 * the tree view to find them. Two event filters see keys and mouse presses before the tree does.
 * Setting another source or adding a column drops the nodes, and the loading starts over.
 */
#include "Interface/OutlineView.h"

#include "Interface/Event.h"
#include "Interface/ItemViewGeometry.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

namespace platform {

PLATFORM_DEFINE_CLASS(OutlineView, [](Class &) {})

class OutlineView::Model : public QAbstractItemModel
{
public:
    // One item's place in the tree. Children are held by pointer, so a node keeps its address
    // while its siblings are added, and the model indexes that point to it stay good until the
    // next reload.
    struct Node
    {
        ObjectPtr item;
        Node *parent = nullptr;
        int row = 0;
        bool loaded = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    explicit Model(OutlineView *outline) : m_outline(outline) {}

    // An invalid index stands for the root, whose item is null. The root node itself is never put
    // into an index.
    Node *nodeFor(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<Node *>(index.internalPointer()) : &m_root;
    }
    // Fetches one level of children, once for each node. It is const because Qt asks for rows
    // through const functions, and the nodes are a cache behind them.
    void load(Node *node) const
    {
        if (node->loaded || !m_outline->m_dataSource)
            return;
        // Marked before the source is asked, so a source that calls back into the outline
        // meanwhile does not start the same load again; it sees the children added so far.
        node->loaded = true;
        // A negative count from the source is taken as no children.
        const int count =
            std::max(0, m_outline->m_dataSource->numberOfChildrenOfItem(*m_outline, node->item));
        for (int i = 0; i < count; ++i) {
            auto child = std::make_unique<Node>();
            child->item = m_outline->m_dataSource->childOfItem(*m_outline, i, node->item);
            child->parent = node;
            child->row = i;
            node->children.push_back(std::move(child));
        }
    }
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        Node *node = nodeFor(parent);
        load(node);
        if (row < 0 || row >= int(node->children.size()) || column < 0 ||
            column >= columnCount(parent))
            return {};
        return createIndex(row, column, node->children[size_t(row)].get());
    }
    // Top-level nodes have the root node as parent and report an invalid index, as Qt expects.
    // Other parents are given in column 0, the only column whose cells have children here.
    QModelIndex parent(const QModelIndex &index) const override
    {
        Node *node = nodeFor(index);
        if (!index.isValid() || !node->parent || node->parent == &m_root)
            return {};
        return createIndex(node->parent->row, 0, node->parent);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.column() > 0)
            return 0;
        Node *node = nodeFor(parent);
        // An item that is not expandable is never asked for its children, whatever count the
        // source would give.
        if (parent.isValid() && !hasChildren(parent))
            return 0;
        load(node);
        return int(node->children.size());
    }
    // Answers from isItemExpandable() alone, so the view can draw an expander without loading the
    // level below it.
    bool hasChildren(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return true;
        return m_outline->m_dataSource &&
               m_outline->m_dataSource->isItemExpandable(*m_outline, nodeFor(parent)->item);
    }
    // At least one column, so an outline without table columns still shows its rows; data() then
    // passes the source a null column.
    int columnCount(const QModelIndex &) const override
    {
        return std::max(1, int(m_outline->m_columns.size()));
    }
    // Qt asks separately for a cell's text and its picture, so the source gives the same value for
    // both, and only the role that suits its type returns it. A QIcon answers the decoration role
    // and leaves the text empty; a string does the reverse.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_outline->m_dataSource ||
            (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole))
            return {};
        TableColumn *column = index.column() < int(m_outline->m_columns.size())
                                  ? m_outline->m_columns[size_t(index.column())].get()
                                  : nullptr;
        if (role == Qt::ToolTipRole) {
            const QString tip = m_outline->m_dataSource->toolTipForTableColumn(
                *m_outline, column, nodeFor(index)->item);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        const QVariant value = m_outline->m_dataSource->objectValueForTableColumn(
            *m_outline, column, nodeFor(index)->item);
        // Images are shown as the cell's picture, everything else as text.
        const int type = value.typeId();
        const bool image =
            type == QMetaType::QIcon || type == QMetaType::QPixmap || type == QMetaType::QImage;
        if (role == Qt::DecorationRole)
            return image ? value : QVariant();
        return image ? QVariant() : value;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= int(m_outline->m_columns.size()))
            return {};
        const auto &column = m_outline->m_columns[size_t(section)];
        if (role == Qt::DisplayRole)
            return column->title();
        if (role == Qt::DecorationRole) {
            const QIcon icon = m_outline->headerIconOfColumn(column->identifier());
            return icon.isNull() ? QVariant() : QVariant::fromValue(icon);
        }
        return {};
    }
    void headerChanged()
    {
        if (!m_outline->m_columns.empty())
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_outline->m_columns.size()) - 1);
    }
    // Frees all nodes, so any index or node pointer obtained earlier must not be used afterwards.
    // The view is told before and after, and it forgets which rows were expanded. Children are
    // asked for again when the view next needs them.
    void reload()
    {
        beginResetModel();
        m_root.children.clear();
        m_root.loaded = false;
        endResetModel();
    }
    // Searches depth first and gives the first match. It does not load anything: an item under a
    // branch that was never loaded is not found, and the caller gets an invalid index.
    QModelIndex indexOfItem(const ObjectPtr &item) const
    {
        std::function<Node *(Node *)> find = [&](Node *node) -> Node * {
            for (const auto &child : node->children) {
                if (child->item == item)
                    return child.get();
                if (Node *found = find(child.get()))
                    return found;
            }
            return nullptr;
        };
        Node *node = find(&m_root);
        return node ? createIndex(node->row, 0, node) : QModelIndex();
    }

private:
    OutlineView *m_outline;
    // Mutable so that const model functions can load children into it and hand out nodes that can
    // be changed.
    mutable Node m_root;
};

namespace {

// Hands key presses to the outline's key handler before the tree sees them.
class OutlineKeyFilter : public QObject
{
public:
    // Owned by the tree it filters (its Qt parent).
    OutlineKeyFilter(OutlineView *outline, QObject *parent) : QObject(parent), m_outline(outline) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Looked up at each event, so a handler set later takes effect at once. The outline's own
        // handler replaces the default one; the two are not chained.
        const OutlineView::KeyDownHandler &handler = m_outline->keyDownHandler
                                                         ? m_outline->keyDownHandler
                                                         : OutlineView::defaultKeyDownHandler();
        if (event->type() != QEvent::KeyPress || !handler)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Left and right arrows have no text in Qt and get function-key characters. Other keys use
        // the first character of their text; a key with neither, such as Shift alone, goes on to
        // the tree.
        char16_t character = 0;
        if (key->key() == Qt::Key_Right)
            character = RightArrowFunctionKey;
        else if (key->key() == Qt::Key_Left)
            character = LeftArrowFunctionKey;
        else if (!key->text().isEmpty())
            character = key->text().at(0).unicode();
        if (!character)
            return false;
        // True ends the event here, and the tree never sees the key.
        return handler(*m_outline, character, Event::modifierFlagsFromQt(key->modifiers()));
    }

private:
    OutlineView *m_outline;
};

// Notes the row under a left or right press (-1 outside the rows; -1 for a
// context menu asked from the keyboard). A right press leaves the selection
// as it is: the context menu then works on the clicked row or the selection.
class OutlineClickFilter : public QObject
{
public:
    // The row goes out through a function because the clicked row is private to the outline. The
    // tree, as Qt parent, owns the filter.
    OutlineClickFilter(std::function<void(int)> setClickedRow, QTreeView *tree)
        : QObject(tree), m_setClickedRow(std::move(setClickedRow)), m_tree(tree)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            auto *menu = static_cast<QContextMenuEvent *>(event);
            if (menu->reason() != QContextMenuEvent::Mouse)
                m_setClickedRow(-1);
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        m_setClickedRow(visibleRowOf(m_tree->indexAt(mouse->position().toPoint())));
        // Swallowing the right press is what keeps the tree from changing its selection. A left
        // press goes on, so the tree selects as usual.
        return mouse->button() == Qt::RightButton;
    }

private:
    int visibleRowOf(const QModelIndex &target) const
    {
        if (!target.isValid())
            return -1;
        // The walk below runs through column 0, and indexes of different columns are never equal,
        // so a click in another column is first moved to its row's first cell.
        const QModelIndex first = target.siblingAtColumn(0);
        int row = 0;
        for (QModelIndex index = m_tree->model()->index(0, 0, {}); index.isValid();
             index = m_tree->indexBelow(index), ++row)
            if (index == first)
                return row;
        return -1;
    }
    std::function<void(int)> m_setClickedRow;
    QTreeView *m_tree;
};

} // namespace

OutlineView::~OutlineView() = default;

// One handler shared by all outlines without their own. It is returned by reference so that
// callers can assign it, and it is empty until someone does.
OutlineView::KeyDownHandler &OutlineView::defaultKeyDownHandler()
{
    static KeyDownHandler handler;
    return handler;
}

// Builds the tree and its model together. Row functions that find a tree rely on this, since
// several use the model without checking it.
QWidget *OutlineView::makeWidget(QWidget *parent)
{
    auto *tree = new QTreeView(parent);
    m_model = new Model(this);
    // A view does not own its model; as a child of the tree, the model goes when the tree goes.
    m_model->setParent(tree);
    tree->setModel(m_model);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt may then measure one row and use its height for the rest, so rows must not differ in
    // height.
    tree->setUniformRowHeights(true);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->installEventFilter(new OutlineKeyFilter(this, tree));
    auto *clicks = new OutlineClickFilter([this](int row) { m_clickedRow = row; }, tree);
    // Mouse presses arrive at the viewport, not at the tree itself, and in viewport coordinates,
    // which indexAt() expects.
    tree->viewport()->installEventFilter(clicks);
    tree->installEventFilter(clicks); // the keyboard's context menus come here
    // The value sent is the current row, not the clicked column or the item.
    QObject::connect(tree, &QTreeView::clicked, tree, [this](const QModelIndex &) {
        userChangedValue(qlonglong(selectedRow()), true);
    });
    return tree;
}

void OutlineView::addTableColumn(const std::shared_ptr<TableColumn> &column)
{
    if (!column)
        return;
    m_columns.push_back(column);
    // The reset makes the view read the new column count; it also closes expanded rows.
    reloadData();
}

void OutlineView::setHeaderIconOfColumn(const QString &identifier, const QIcon &icon)
{
    // Removing the old entry first keeps one icon at most for each identifier, and it is all that
    // a null icon needs. The column need not exist yet: icons are looked up by identifier when the
    // header is drawn.
    std::erase_if(m_headerIcons, [&](const auto &entry) { return entry.first == identifier; });
    if (!icon.isNull())
        m_headerIcons.emplace_back(identifier, icon);
    if (m_model)
        m_model->headerChanged();
}

QIcon OutlineView::headerIconOfColumn(const QString &identifier) const
{
    for (const auto &[column, icon] : m_headerIcons)
        if (column == identifier)
            return icon;
    return {};
}

void OutlineView::setDataSource(OutlineViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void OutlineView::reloadData()
{
    if (m_model)
        m_model->reload();
}

// Does nothing for an item the model has not loaded, so expand its ancestors first. With
// expandChildren the whole branch below is opened, which loads all of it from the source.
void OutlineView::expandItem(const ObjectPtr &item, bool expandChildren)
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    const QModelIndex index = m_model ? m_model->indexOfItem(item) : QModelIndex();
    if (!tree || !index.isValid())
        return;
    if (expandChildren)
        tree->expandRecursively(index);
    else
        tree->expand(index);
}

void OutlineView::collapseItem(const ObjectPtr &item)
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    const QModelIndex index = m_model ? m_model->indexOfItem(item) : QModelIndex();
    if (tree && index.isValid())
        tree->collapse(index);
}

bool OutlineView::isItemExpanded(const ObjectPtr &item) const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    const QModelIndex index = m_model ? m_model->indexOfItem(item) : QModelIndex();
    return tree && index.isValid() && tree->isExpanded(index);
}

namespace {

// The index shown in a visible row, counting from the top.
QModelIndex indexAtVisibleRow(QTreeView *tree, QAbstractItemModel *model, int row)
{
    // Steps down from the first row: row 2 takes two steps. Past the last row the index becomes
    // invalid and the loop ends early.
    QModelIndex index = model->index(0, 0, {});
    for (int i = 0; i < row && index.isValid(); ++i)
        index = tree->indexBelow(index);
    // A negative row would skip the loop and come out as the first row, so it is turned into an
    // invalid index here.
    return row >= 0 ? index : QModelIndex();
}

} // namespace

ObjectPtr OutlineView::itemAtRow(int row) const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return nullptr;
    const QModelIndex index = indexAtVisibleRow(tree, m_model, row);
    return index.isValid() ? static_cast<Model::Node *>(index.internalPointer())->item : nullptr;
}

// Counts visible rows until the item turns up, so the cost grows with the row. An item inside a
// collapsed branch gives -1 even when its node is loaded.
int OutlineView::rowForItem(const ObjectPtr &item) const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return -1;
    int row = 0;
    for (QModelIndex index = m_model->index(0, 0, {}); index.isValid();
         index = tree->indexBelow(index), ++row)
        if (static_cast<Model::Node *>(index.internalPointer())->item == item)
            return row;
    return -1;
}

int OutlineView::numberOfRows() const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return 0;
    int rows = 0;
    for (QModelIndex index = m_model->index(0, 0, {}); index.isValid();
         index = tree->indexBelow(index))
        ++rows;
    return rows;
}

// Reads the tree's current index, which is a single row even when several are selected;
// selectedRowIndexes() gives the selection itself.
int OutlineView::selectedRow() const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree || !tree->currentIndex().isValid())
        return -1;
    return rowForItem(static_cast<Model::Node *>(tree->currentIndex().internalPointer())->item);
}

void OutlineView::selectRow(int row)
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return;
    // Making the row current is what lets selectedRow() find it afterwards.
    const QModelIndex index = indexAtVisibleRow(tree, m_model, row);
    tree->setCurrentIndex(index);
}

IndexSet OutlineView::selectedRowIndexes() const
{
    IndexSet rows;
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return rows;
    // Selected rows hidden in a collapsed branch have no visible row number and are left out.
    for (const QModelIndex &index : tree->selectionModel()->selectedRows())
        if (const int row = rowForItem(static_cast<Model::Node *>(index.internalPointer())->item);
            row >= 0)
            rows.add(row);
    return rows;
}

// Row numbers that match no visible row are skipped. Only the selection changes: the current
// index, and with it selectedRow(), stays as it was.
void OutlineView::selectRowIndexes(const IndexSet &rows, bool extend)
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return;
    QItemSelection selection;
    for (qint64 row : rows.indexes()) {
        const QModelIndex index = indexAtVisibleRow(tree, m_model, int(row));
        if (index.isValid())
            selection.select(index, index.siblingAtColumn(m_model->columnCount({}) - 1));
    }
    tree->selectionModel()->select(
        selection, (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                       QItemSelectionModel::Rows);
}

void OutlineView::setAllowsMultipleSelection(bool allows)
{
    if (auto *tree = qobject_cast<QTreeView *>(controlWidget()))
        tree->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
}

int OutlineView::levelForRow(int row) const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return -1;
    QModelIndex index = indexAtVisibleRow(tree, m_model, row);
    if (!index.isValid())
        return -1;
    // Counts the ancestors that have an index. A top-level row has none and gives 0; its child
    // gives 1, its grandchild 2.
    int level = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++level;
    return level;
}

bool OutlineView::isExpandable(const ObjectPtr &item)
{
    return m_dataSource && m_dataSource->isItemExpandable(*this, item);
}

Rect OutlineView::rectOfRow(int row) const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    if (!tree)
        return {};
    return rowRectOf(tree, indexAtVisibleRow(tree, m_model, row), {});
}

Rect OutlineView::visibleContentRect() const
{
    auto *tree = qobject_cast<QTreeView *>(controlWidget());
    return tree ? visibleContentOf(tree) : Rect();
}

void OutlineView::scrollContentRectToVisible(const Rect &rect)
{
    if (auto *tree = qobject_cast<QTreeView *>(controlWidget()))
        scrollContentOf(tree, rect);
}

// Null has two meanings here: the item is at top level, where the parent is the root with its null
// item, or the model has not loaded the item.
ObjectPtr OutlineView::parentForItem(const ObjectPtr &item) const
{
    const QModelIndex index = m_model ? m_model->indexOfItem(item) : QModelIndex();
    if (!index.isValid())
        return nullptr;
    auto *node = static_cast<Model::Node *>(index.internalPointer());
    return node->parent ? node->parent->item : nullptr;
}

} // namespace platform
