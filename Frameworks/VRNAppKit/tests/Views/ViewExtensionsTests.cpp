/*
 * Tests free functions that extend outline, table and split views. The outline tests share a
 * fixture that shows a small tree in a window; they compare selections, row counts and expansion
 * after each call, so later steps start from the state the earlier ones left. The table test
 * checks a selection and the scroll position over 200 rows, and the split test works on frames
 * alone, without a window.
 */
#include "AppKitExtensions/ViewExtensions.h"

#include "Interface/Application.h"
#include "Interface/OutlineView.h"
#include "Interface/SplitView.h"
#include "Interface/TableView.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Folder : public Object
{
    PLATFORM_OBJECT(Folder, Object)
    QString name;
    std::vector<std::shared_ptr<Folder>> children;
};
PLATFORM_DEFINE_CLASS(Folder, [](Class &) {})

std::shared_ptr<Folder> folder(const QString &name,
                               std::vector<std::shared_ptr<Folder>> children = {})
{
    auto f = create<Folder>();
    f->name = name;
    f->children = std::move(children);
    return f;
}

class Folders : public OutlineViewDataSource
{
public:
    std::vector<std::shared_ptr<Folder>> roots;
    // A null item stands for the invisible top of the tree, whose children are the roots. The cast
    // is unchecked, so the outline may hold nothing but Folder items, and the reference lasts only
    // as long as the folder or this data source.
    const std::vector<std::shared_ptr<Folder>> &of(const ObjectPtr &item)
    {
        return item ? std::static_pointer_cast<Folder>(item)->children : roots;
    }
    int numberOfChildrenOfItem(OutlineView &, const ObjectPtr &item) override
    {
        return int(of(item).size());
    }
    ObjectPtr childOfItem(OutlineView &, int index, const ObjectPtr &item) override
    {
        return of(item)[size_t(index)];
    }
    bool isItemExpandable(OutlineView &, const ObjectPtr &item) override
    {
        return !of(item).empty();
    }
    QVariant objectValueForTableColumn(OutlineView &, TableColumn *, const ObjectPtr &item) override
    {
        return std::static_pointer_cast<Folder>(item)->name;
    }
};

// The tree starts collapsed, with three rows: Images with Photos (holding 2026) and Scans, Fonts
// without children, and Texts with Drafts.
struct OutlineFixture
{
    std::shared_ptr<Window> window;
    std::shared_ptr<OutlineView> outline = create<OutlineView>(Rect(0, 0, 300, 300));
    Folders folders;
    std::shared_ptr<Folder> images =
        folder("Images", {folder("Photos", {folder("2026")}), folder("Scans")});
    std::shared_ptr<Folder> fonts = folder("Fonts");
    std::shared_ptr<Folder> texts = folder("Texts", {folder("Drafts")});

    OutlineFixture()
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, 300, 300), TitledWindowMask);
        folders.roots = {images, fonts, texts};
        outline->addTableColumn(create<TableColumn>("name"));
        // The outline gets the address of a member, so the fixture must stay where it is while the
        // outline uses it. The roots are filled in beforehand.
        outline->setDataSource(&folders);
        outline->setAllowsMultipleSelection(true);
        window->contentView()->addSubview(outline);
        window->makeKeyAndOrderFront(nullptr);
        QCoreApplication::processEvents();
    }
    ~OutlineFixture() { window->close(); }
};

TEST(OutlineExtensions, SelectingByItemAndWholeBranches)
{
    OutlineFixture f;
    EXPECT_EQ(VRNAppKit::firstItem(*f.outline), f.images);
    VRNAppKit::setSelectedItems(*f.outline, {f.texts, f.images});
    // Passed as Texts, Images but returned in row order.
    EXPECT_EQ(VRNAppKit::selectedItems(*f.outline), (QList<ObjectPtr>{f.images, f.texts}));
    EXPECT_EQ(VRNAppKit::selectedItem(*f.outline), nullptr); // two rows
    VRNAppKit::setSelectedItems(*f.outline, {});
    EXPECT_EQ(VRNAppKit::selectedItems(*f.outline).size(), 2); // unchanged

    // Items in collapsed branches are not selected.
    VRNAppKit::setSelectedItems(*f.outline, {f.images->children[0], f.fonts});
    EXPECT_EQ(VRNAppKit::selectedItems(*f.outline), (QList<ObjectPtr>{f.fonts}));
    EXPECT_EQ(VRNAppKit::selectedItem(*f.outline), f.fonts);

    VRNAppKit::expandItemAndChildren(*f.outline, f.images);
    EXPECT_TRUE(f.outline->isItemExpanded(f.images->children[0]));
    EXPECT_EQ(f.outline->numberOfRows(), 6); // Images, Photos, 2026, Scans, Fonts, Texts
    // A null item means the whole tree, which leaves the three top rows.
    VRNAppKit::collapseItemAndChildren(*f.outline, nullptr);
    EXPECT_EQ(f.outline->numberOfRows(), 3);
    // Opens the top level alone: 3 rows plus Photos, Scans and Drafts make 6. Photos stays closed,
    // so 2026 is not among them, unlike in the 6 counted above.
    VRNAppKit::expandAllItemsAtLevel(*f.outline, 0);
    EXPECT_EQ(f.outline->numberOfRows(), 6); // Images' and Texts' children

    // contractAll keeps selected only what stays visible.
    VRNAppKit::setSelectedItems(*f.outline, {f.texts->children[0], f.fonts});
    VRNAppKit::contractAll(*f.outline);
    EXPECT_EQ(VRNAppKit::selectedItems(*f.outline), (QList<ObjectPtr>{f.fonts}));
}

TEST(OutlineExtensions, OptionArrowsOpenAndCloseWholeBranches)
{
    OutlineFixture f;
    VRNAppKit::setSelectedItem(*f.outline, f.images);
    auto *tree = qobject_cast<QTreeView *>(f.outline->controlWidget());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(f.outline->isItemExpanded(f.images->children[0])); // Photos too
    // Photos must be closed along with Images, not just hidden under it; otherwise the plain
    // moveRight: below would bring 2026 back with it.
    QTest::keyClick(tree, Qt::Key_Left, Qt::AltModifier);
    EXPECT_FALSE(f.outline->isItemExpanded(f.images));
    EXPECT_FALSE(f.outline->isItemExpanded(f.images->children[0]));
    // The action through the chain: the outline has "moveRight:".
    EXPECT_TRUE(f.outline->tryToPerform("moveRight:", nullptr));
    EXPECT_TRUE(f.outline->isItemExpanded(f.images));
    EXPECT_FALSE(f.outline->isItemExpanded(f.images->children[0]));
}

class Rows : public TableViewDataSource
{
public:
    int numberOfRowsInTableView(TableView &) override { return 200; }
    QVariant objectValueForTableColumn(TableView &, TableColumn *, int row) override { return row; }
};

TEST(TableExtensions, SelectionRectangleAndScrollingIt)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 300, 200), TitledWindowMask);
    window->setContentSize({300, 200});
    auto table = create<TableView>(Rect(0, 0, 300, 200));
    Rows rows;
    table->addTableColumn(create<TableColumn>("n"));
    table->setDataSource(&rows);
    table->setAllowsMultipleSelection(true);
    window->contentView()->addSubview(table);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    EXPECT_EQ(VRNAppKit::rectOfSelectedRows(*table), Rect());
    // Start 100 and length 3, that is rows 100 to 102, far below the part shown at first.
    IndexSet selection(Range(100, 3));
    table->selectRowIndexes(selection, false);
    const Rect selected = VRNAppKit::rectOfSelectedRows(*table);
    EXPECT_EQ(selected, table->rectOfRow(100).united(table->rectOfRow(102)));
    // With 0 the selection stays out of view here; with 2 it is scrolled to the middle.
    VRNAppKit::scrollSelectedRowsToVisibility(*table, 0);
    EXPECT_FALSE(table->visibleContentRect().containsRect(selected));
    VRNAppKit::scrollSelectedRowsToVisibility(*table, 2);
    const Rect visible = table->visibleContentRect();
    EXPECT_TRUE(visible.containsRect(selected));
    // Centred: the space above and below differ by at most a pixel.
    EXPECT_NEAR(selected.minY() - visible.minY(), visible.maxY() - selected.maxY(), 1.0);
    window->close();
}

TEST(SplitExtensions, DividerPositionsSkipCollapsedViews)
{
    auto split = create<SplitView>(Rect(0, 0, 300, 100));
    split->setDividerThickness(2);
    // 100 + 50 + 146 and two dividers of 2 make exactly 300, the width of the split view.
    for (double width : {100.0, 50.0, 146.0})
        split->addSubview(create<View>(Rect(0, 0, width, 100)));
    split->adjustSubviews();
    EXPECT_EQ(VRNAppKit::numberOfDividers(*split), 2);
    const double firstEdge = split->subviews()[0]->frame().maxX();
    // A hidden view counts as collapsed: with the middle one skipped, the second divider is found
    // at the right edge of the first view, measured before the hiding.
    split->subviews()[1]->setHidden(true);
    EXPECT_EQ(VRNAppKit::positionOfDividerAtIndex(*split, 1), firstEdge);
    // An index before the first divider gives 0, and a split view without subviews has 0 dividers
    // rather than -1.
    EXPECT_EQ(VRNAppKit::positionOfDividerAtIndex(*split, -1), 0);
    EXPECT_EQ(VRNAppKit::numberOfDividers(*create<SplitView>()), 0);
}

} // namespace
