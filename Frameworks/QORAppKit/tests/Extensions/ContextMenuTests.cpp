#include "AppKit/QORAppKitExtensions/ViewExtensions.h"

#include "Interface/Application.h"
#include "Interface/OutlineView.h"
#include "Interface/Window.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class LayerNode : public Object
{
    PLATFORM_OBJECT(LayerNode, Object)
    QString name;
    std::vector<std::shared_ptr<LayerNode>> children;
};
PLATFORM_DEFINE_CLASS(LayerNode, [](Class &) {})

std::shared_ptr<LayerNode> layerNode(const QString &name,
                                     std::vector<std::shared_ptr<LayerNode>> children = {})
{
    auto node = create<LayerNode>();
    node->name = name;
    node->children = std::move(children);
    return node;
}

class LayerSource : public OutlineViewDataSource
{
public:
    std::vector<std::shared_ptr<LayerNode>> roots;
    const std::vector<std::shared_ptr<LayerNode>> &childrenOf(const ObjectPtr &item)
    {
        return item ? std::static_pointer_cast<LayerNode>(item)->children : roots;
    }
    int numberOfChildrenOfItem(OutlineView &, const ObjectPtr &item) override
    {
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
        return std::static_pointer_cast<LayerNode>(item)->name;
    }
};

QStringList layerNames(const std::vector<ObjectPtr> &items)
{
    QStringList names;
    for (const auto &item : items)
        names << std::static_pointer_cast<LayerNode>(item)->name;
    return names;
}

// Clicks the middle of a visible row of the tree with a button.
void clickOutlineRow(QTreeView *tree, int row, Qt::MouseButton button)
{
    QModelIndex index = tree->model()->index(0, 0);
    for (int i = 0; i < row; ++i)
        index = tree->indexBelow(index);
    ASSERT_TRUE(index.isValid()) << "row " << row;
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(index).center());
}

// A right click on a row that is not selected works on that row alone and
// leaves the selection be; on a selected row it works on the whole
// selection; outside the rows, on the selection.
TEST(ContextMenuItems, ARightClickedRowOutsideTheSelectionStandsAlone)
{
    Application::sharedApplication();
    LayerSource source; // outlives the window and its outline
    auto window = create<Window>(Rect(80, 80, 300, 300), TitledWindowMask | ClosableWindowMask);
    auto page = layerNode("Page 1", {layerNode("Text"), layerNode("Images"), layerNode("Guides")});
    source.roots = {page, layerNode("Page 2")};
    auto outline = create<OutlineView>(Rect(0, 0, 300, 300));
    outline->addTableColumn(create<TableColumn>("name"));
    outline->setDataSource(&source);
    outline->setAllowsMultipleSelection(true);
    window->contentView()->addSubview(outline);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    outline->expandItem(page);
    auto *tree = qobject_cast<QTreeView *>(outline->controlWidget());
    ASSERT_TRUE(tree);
    ASSERT_EQ(outline->numberOfRows(), 5);
    EXPECT_EQ(outline->clickedRow(), -1);

    clickOutlineRow(tree, 1, Qt::LeftButton);
    EXPECT_EQ(outline->clickedRow(), 1);
    EXPECT_EQ(outline->selectedRow(), 1);
    outline->selectRowIndexes(IndexSet(Range(1, 2)), false); // Text, Images

    struct Case
    {
        int row; // -1: below the last row
        QStringList items;
    };
    const Case cases[] = {
        {3, {"Guides"}},          // not selected: that row alone
        {2, {"Text", "Images"}},  // selected: the selection, in row order
        {4, {"Page 2"}},          // a top-level row
        {-1, {"Text", "Images"}}, // no row: the selection
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        if (c.row >= 0) {
            clickOutlineRow(tree, c.row, Qt::RightButton);
        } else {
            const QPoint below(20, tree->viewport()->height() - 5);
            ASSERT_FALSE(tree->indexAt(below).isValid());
            QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, below);
        }
        EXPECT_EQ(outline->clickedRow(), c.row);
        EXPECT_EQ(layerNames(qor::itemsToProcessForContextMenu(*outline)), c.items);
        // The right click never changed the selection.
        EXPECT_EQ(outline->selectedRowIndexes(), IndexSet(Range(1, 2)));
    }

    // The keyboard's context menu has no clicked row.
    clickOutlineRow(tree, 3, Qt::RightButton);
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   tree->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tree, &fromKeyboard);
    EXPECT_EQ(outline->clickedRow(), -1);
    EXPECT_EQ(layerNames(qor::itemsToProcessForContextMenu(*outline)),
              (QStringList{"Text", "Images"}));
    window->close();
}

} // namespace
