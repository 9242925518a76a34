#include "InterfaceTestSupport.h"

#include "Interface/TableView.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Colours : public TableViewDataSource, public TableViewDelegate
{
public:
    QStringList names{"Cyan", "Magenta", "Yellow", "Black"};
    int selectionChanges = 0;
    int numberOfRowsInTableView(TableView &) override { return int(names.size()); }
    QVariant objectValueForTableColumn(TableView &, TableColumn *column, int row) override
    {
        return column->identifier() == "name" ? QVariant(names[row]) : QVariant(row * 25);
    }
    void setObjectValue(TableView &, const QVariant &value, TableColumn *, int row) override
    {
        names[row] = value.toString();
    }
    bool shouldSelectRow(TableView &, int row) override { return row != 3; }
    void selectionDidChange(TableView &) override { ++selectionChanges; }
};

class TableTarget : public Object
{
    PLATFORM_OBJECT(TableTarget, Object)
    void clicked(Object *) { ++clicks; }
    void opened(Object *) { ++opens; }
    int clicks = 0, opens = 0;
};
PLATFORM_DEFINE_CLASS(TableTarget, [](Class &cls) {
    cls.addAction("clicked:", &TableTarget::clicked);
    cls.addAction("opened:", &TableTarget::opened);
})

TEST(Tables, RowsFromTheDataSourceSelectionAndActions)
{
    auto window = interfacetest::shownWindow(400, 300);
    Colours colours;
    auto table = create<TableView>(Rect(0, 0, 400, 300));
    auto name = create<TableColumn>("name");
    name->setEditable(true);
    table->addTableColumn(name);
    table->addTableColumn(create<TableColumn>("percent"));
    table->setDataSource(&colours);
    table->setDelegate(&colours);
    auto target = create<TableTarget>();
    table->setTarget(target);
    table->setAction("clicked:");
    table->setDoubleAction("opened:");
    window->contentView()->addSubview(table);
    QCoreApplication::processEvents();

    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    ASSERT_TRUE(qtable);
    EXPECT_EQ(table->numberOfRows(), 4);
    EXPECT_EQ(qtable->model()->index(1, 0).data().toString(), "Magenta");
    EXPECT_EQ(qtable->model()->index(2, 1).data().toInt(), 50);
    EXPECT_EQ(qtable->model()->headerData(1, Qt::Horizontal).toString(), "percent");

    // A click selects the row and sends the action; a double click the
    // double action.
    const QRect cell = qtable->visualRect(qtable->model()->index(2, 0));
    QTest::mouseClick(qtable->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(table->clickedRow(), 2);
    EXPECT_EQ(target->clicks, 1);
    EXPECT_GE(colours.selectionChanges, 1);
    const QPoint other = qtable->visualRect(qtable->model()->index(1, 1)).center();
    QTest::mousePress(qtable->viewport(), Qt::LeftButton, {}, other);
    QTest::mouseRelease(qtable->viewport(), Qt::LeftButton, {}, other);
    QTest::mouseDClick(qtable->viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(target->opens, 1);

    // The delegate refuses row 3.
    table->selectRowIndexes(IndexSet(3), false);
    EXPECT_EQ(table->selectedRowIndexes().count(), 0);
    table->setAllowsMultipleSelection(true);
    IndexSet two(0);
    two.add(1);
    table->selectRowIndexes(two, false);
    EXPECT_EQ(table->selectedRowIndexes().count(), 2);

    // Edits reach the data source; reloading shows new rows.
    qtable->model()->setData(qtable->model()->index(0, 0), "Teal");
    EXPECT_EQ(colours.names[0], "Teal");
    colours.names.append("White");
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 5);
    window->close();
}

class Node : public Object
{
    PLATFORM_OBJECT(Node, Object)
    QString name;
    std::vector<std::shared_ptr<Node>> children;
};
PLATFORM_DEFINE_CLASS(Node, [](Class &) {})

class Tree : public OutlineViewDataSource
{
public:
    std::vector<std::shared_ptr<Node>> roots;
    int childQuestions = 0;
    static std::shared_ptr<Node> make(const QString &name,
                                      std::vector<std::shared_ptr<Node>> children = {})
    {
        auto node = create<Node>();
        node->name = name;
        node->children = std::move(children);
        return node;
    }
    const std::vector<std::shared_ptr<Node>> &childrenOf(const ObjectPtr &item)
    {
        return item ? std::static_pointer_cast<Node>(item)->children : roots;
    }
    int numberOfChildrenOfItem(OutlineView &, const ObjectPtr &item) override
    {
        ++childQuestions;
        return int(childrenOf(item).size());
    }
    ObjectPtr childOfItem(OutlineView &, int index, const ObjectPtr &item) override
    {
        return childrenOf(item)[size_t(index)];
    }
    bool isItemExpandable(OutlineView &, const ObjectPtr &item) override
    {
        return !childrenOf(item).empty();
    }
    QVariant objectValueForTableColumn(OutlineView &, TableColumn *, const ObjectPtr &item) override
    {
        return std::static_pointer_cast<Node>(item)->name;
    }
};

TEST(Outlines, ItemsExpandOnDemandAndMapToRows)
{
    auto window = interfacetest::shownWindow(300, 300);
    Tree tree;
    auto spread = Tree::make("Spread 1", {Tree::make("Page 1"), Tree::make("Page 2")});
    auto masters = Tree::make("Masters", {Tree::make("A-Master", {Tree::make("Layer")})});
    tree.roots = {spread, masters};
    auto outline = create<OutlineView>(Rect(0, 0, 300, 300));
    outline->addTableColumn(create<TableColumn>("name"));
    outline->setDataSource(&tree);
    window->contentView()->addSubview(outline);
    QCoreApplication::processEvents();

    EXPECT_EQ(outline->numberOfRows(), 2);
    EXPECT_EQ(outline->itemAtRow(1), masters);
    outline->expandItem(spread);
    EXPECT_TRUE(outline->isItemExpanded(spread));
    EXPECT_EQ(outline->numberOfRows(), 4);
    EXPECT_EQ(std::static_pointer_cast<Node>(outline->itemAtRow(2))->name, "Page 2");
    EXPECT_EQ(outline->rowForItem(masters), 3);
    EXPECT_EQ(outline->parentForItem(spread->children[0]), spread);
    outline->expandItem(masters, true);
    EXPECT_EQ(outline->numberOfRows(), 6);
    outline->collapseItem(spread);
    EXPECT_EQ(outline->rowForItem(masters), 1);
    EXPECT_EQ(outline->rowForItem(spread->children[0]), -1);
    outline->selectRow(1);
    EXPECT_EQ(outline->selectedRow(), 1);
    window->close();
}

} // namespace
