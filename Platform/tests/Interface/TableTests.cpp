/*
 * Checks tables and outlines in shown windows by sending mouse, wheel and key events and comparing
 * the platform view with the Qt view beneath it. Data flows from a local data source through the
 * Qt model to the rows; clicks, edits and drops flow back to the target, delegate or source, whose
 * records the tests read. Each test adds its view to the window and processes events before it
 * asks where rows lie, since the positions depend on a finished layout.
 */
#include "InterfaceTestSupport.h"

#include "Interface/Event.h"
#include "Interface/OutlineView.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QWheelEvent>

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Serves as both data source and delegate for a plain table of values, so one object holds the
// names, takes the edits and counts the selection changes.
class Colours : public TableViewDataSource, public TableViewDelegate
{
public:
    QStringList names{"Cyan", "Magenta", "Yellow", "Black"};
    int selectionChanges = 0;
    int numberOfRowsInTableView(TableView &) override { return int(names.size()); }
    QVariant objectValueForTableColumn(TableView &, TableColumn *column, int row) override
    {
        // Any column other than "name" shows the row times 25, so row 2 reads 50.
        return column->identifier() == "name" ? QVariant(names[row]) : QVariant(row * 25);
    }
    void setObjectValue(TableView &, const QVariant &value, TableColumn *, int row) override
    {
        // Stores the value as a name whatever the column is; the test edits only column 0.
        names[row] = value.toString();
    }
    // Refuses the last of the four original rows, so the test can ask for a row that exists and
    // still get no selection.
    bool shouldSelectRow(TableView &, int row) override { return row != 3; }
    void selectionDidChange(TableView &) override { ++selectionChanges; }
};

// Receives the table's actions and counts them, single and double clicks apart, so a test can tell
// which of the two was sent.
class TableTarget : public Object
{
    PLATFORM_OBJECT(TableTarget, Object)
    void clicked(Object *) { ++clicks; }
    void opened(Object *) { ++opens; }
    int clicks = 0, opens = 0;
};
// Actions are found by name, so the strings registered here must match those given to setAction
// and setDoubleAction.
PLATFORM_DEFINE_CLASS(TableTarget, [](Class &cls) {
    cls.addAction("clicked:", &TableTarget::clicked);
    cls.addAction("opened:", &TableTarget::opened);
})

// A target that counts the table's clicks and double clicks.
std::shared_ptr<TableTarget> aimTableAtTarget(TableView &table)
{
    auto target = create<TableTarget>();
    table.setTarget(target);
    table.setAction("clicked:");
    table.setDoubleAction("opened:");
    return target;
}

// Follows a table of values from its source to the Qt model, then through clicks, selection from
// code, an edit and a reload.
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
    auto target = aimTableAtTarget(*table);
    window->contentView()->addSubview(table);
    QCoreApplication::processEvents();

    // The checks below go to the Qt model and viewport directly, which shows that the source's
    // answers really reach the widget.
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
    // At least one change is required rather than an exact count, so extra notices for a single
    // click do not fail the test.
    EXPECT_GE(colours.selectionChanges, 1);
    const QPoint other = qtable->visualRect(qtable->model()->index(1, 1)).center();
    // Qt delivers a double click as press, release, then the double-click event, so the first
    // click is sent by hand in front of it.
    QTest::mousePress(qtable->viewport(), Qt::LeftButton, {}, other);
    QTest::mouseRelease(qtable->viewport(), Qt::LeftButton, {}, other);
    QTest::mouseDClick(qtable->viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(target->opens, 1);

    // The delegate refuses row 3.
    table->selectRowIndexes(IndexSet(3), false);
    // Passing false replaces the old selection instead of adding to it. The only row asked for is
    // refused, so nothing is left selected.
    EXPECT_EQ(table->selectedRowIndexes().count(), 0);
    // Must come before the next selection, which holds two rows at once.
    table->setAllowsMultipleSelection(true);
    IndexSet two(0);
    two.add(1);
    table->selectRowIndexes(two, false);
    EXPECT_EQ(table->selectedRowIndexes().count(), 2);

    // Edits reach the data source; reloading shows new rows.
    qtable->model()->setData(qtable->model()->index(0, 0), "Teal");
    // The edit enters through the Qt model and comes out in setObjectValue, which writes into
    // names.
    EXPECT_EQ(colours.names[0], "Teal");
    // The source is changed without telling the table; reloadData makes it ask for the row count
    // again.
    colours.names.append("White");
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 5);
    window->close();
}

// A delegate that makes a cell view with a label per cell and counts the row
// views it is told about.
class Swatches : public TableViewDataSource, public TableViewDelegate
{
public:
    // More rows than a 300-point window can show, so some have no row view until the table
    // scrolls.
    int rows = 40;
    // The difference between the two is the number of row views alive at the moment.
    int added = 0, removed = 0;
    int numberOfRowsInTableView(TableView &) override { return rows; }
    QVariant objectValueForTableColumn(TableView &, TableColumn *column, int row) override
    {
        // The second column gives five times the row as text: row 2 reads "10 %".
        return column->identifier() == "name" ? QVariant(QString("Swatch %1").arg(row))
                                              : QVariant(QString("%1 %").arg(row * 5));
    }
    // Builds a new cell for each request and leaves its text empty. The table supplies the object
    // value, which the test later finds in the label.
    ViewPtr viewForTableColumn(TableView &, TableColumn *, int) override
    {
        auto cell = create<TableCellView>();
        auto label = create<TextField>(Rect(4, 0, 10, 10));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        // The label starts at 10 by 10 and grows with its cell in both directions.
        label->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        cell->addSubview(label);
        // Adding the label as a subview only places it; this names it as the field that shows the
        // cell's value.
        cell->setTextField(label);
        return cell;
    }
    void didAddRowView(TableView &, TableRowView &, int) override { ++added; }
    void didRemoveRowView(TableView &, TableRowView &, int) override { ++removed; }
    bool shouldSelectRow(TableView &, int row) override { return row != 5; }
};

// Where a row view's top lies in the table's viewport (pixels).
int topInViewport(const View &rowView, QTableView *table)
{
    // Both tops go through global coordinates, so the answer does not depend on how the two
    // widgets are nested. It is negative for a row that begins above the viewport.
    return rowView.widget()->mapToGlobal(QPoint(0, 0)).y() -
           table->viewport()->mapToGlobal(QPoint(0, 0)).y();
}

// The pixel of a view's centre in its window's grab.
QColor centreColour(const QImage &shot, const View &view)
{
    // The centre is found in window coordinates, moved 30 to the right and scaled to the grab's
    // device pixels. With a ratio of 2, a centre at (200, 10) is read at (460, 20).
    const QPoint centre =
        view.widget()->mapTo(view.widget()->window(), view.widget()->rect().center());
    const double dpr = shot.devicePixelRatio();
    return shot.pixelColor(int((centre.x() + 30) * dpr), int(centre.y() * dpr));
}

// Takes a table whose cells are views through its life: row views for the visible rows, mouse and
// keyboard selection, drawing, loss of focus and scrolling. The steps build on each other, since
// each starts from the selection the last one left.
TEST(Tables, ViewBasedRowsSelectWithTheMouseAndKeyboard)
{
    auto window = interfacetest::shownWindow(400, 300);
    Swatches swatches;
    auto table = create<TableView>(Rect(0, 0, 400, 300));
    table->addTableColumn(create<TableColumn>("name"));
    table->addTableColumn(create<TableColumn>("tint"));
    table->setDataSource(&swatches);
    table->setDelegate(&swatches);
    table->setAllowsMultipleSelection(true);
    auto target = aimTableAtTarget(*table);
    window->contentView()->addSubview(table);
    QCoreApplication::processEvents();
    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    ASSERT_TRUE(qtable);

    ASSERT_TRUE(table->isViewBased());
    // A row view per visible row, over its row, with the cells as subviews.
    const int firstHidden = qtable->rowAt(qtable->viewport()->height() - 1) + 1;
    // rowAt returns -1 when no row lies at the bottom pixel, which would make firstHidden 0. These
    // bounds rule that out and make sure that some of the 40 rows are out of view.
    ASSERT_GT(firstHidden, 3);
    ASSERT_LT(firstHidden, 40);
    // Passing false asks only for row views that already exist, so counting them does not create
    // more.
    int live = 0;
    for (int row = 0; row < 40; ++row)
        live += table->rowViewAtRow(row, false) ? 1 : 0;
    EXPECT_EQ(live, firstHidden);
    // The delegate's notices must agree with the count: each view it heard was added and not
    // removed is one of the visible rows.
    EXPECT_EQ(swatches.added - swatches.removed, firstHidden);
    EXPECT_FALSE(table->rowViewAtRow(firstHidden, false));
    for (int row : {0, 2}) {
        auto rowView = table->rowViewAtRow(row, false);
        ASSERT_TRUE(rowView);
        EXPECT_EQ(rowView->row(), row);
        const QRect qrow = qtable->visualRect(qtable->model()->index(row, 0));
        // The row view is a widget of its own laid over Qt's row, so the two positions could drift
        // apart; both tops are compared in viewport pixels.
        EXPECT_EQ(topInViewport(*rowView, qtable), qrow.top());
        auto cell = std::dynamic_pointer_cast<TableCellView>(table->viewAtColumn(1, row, false));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->superview(), rowView);
        EXPECT_EQ(cell->objectValue().toString(), QString("%1 %").arg(row * 5));
        EXPECT_EQ(cell->textField()->stringValue(), cell->objectValue().toString());
        // A cell's x within its row view must match where the header places that column, or cells
        // and headings would not line up.
        EXPECT_EQ(cell->frame().minX(), qtable->horizontalHeader()->sectionPosition(1));
    }

    // Clicks land on the row and cell views: a click selects, Shift extends
    // from it, Command toggles, a second click is a double click.
    auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        // The event goes to the cell's own widget, which covers the viewport there. It therefore
        // has to find its way from the cell to the table.
        QWidget *cell = table->viewAtColumn(0, row, false)->widget();
        QTest::mouseClick(cell, Qt::LeftButton, modifiers, cell->rect().center());
        // Waits longer than the double-click interval so that the next click counts as a first
        // click and not as the second half of a pair.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    };
    clickRow(1);
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(table->clickedRow(), 1);
    EXPECT_EQ(target->clicks, 1);
    EXPECT_EQ(window->firstResponder(), table);
    EXPECT_TRUE(table->rowViewAtRow(1, false)->isSelected());
    EXPECT_TRUE(table->rowViewAtRow(1, false)->isEmphasized());
    EXPECT_EQ(std::dynamic_pointer_cast<TableCellView>(table->viewAtColumn(0, 1, false))
                  ->backgroundStyle(),
              BackgroundStyle::Dark);
    clickRow(3, Qt::ShiftModifier);
    // Shift extends from row 1 to row 3, which gives rows 1, 2 and 3.
    EXPECT_EQ(table->selectedRowIndexes().count(), 3);
    // Qt's ControlModifier plays the part of Command here. Row 2 is already selected, so the click
    // takes it out and leaves 1 and 3.
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes().count(), 2);
    EXPECT_FALSE(table->rowViewAtRow(2, false)->isSelected());
    EXPECT_TRUE(table->rowViewAtRow(3, false)->isSelected());
    clickRow(5); // the delegate refuses it
    EXPECT_FALSE(table->rowViewAtRow(5, false)->isSelected());
    QWidget *cell0 = table->viewAtColumn(0, 0, false)->widget();
    // The plain first click selects row 0 in place of the earlier rows; the double-click event
    // then sends the double action.
    QTest::mousePress(cell0, Qt::LeftButton, {}, cell0->rect().center());
    QTest::mouseRelease(cell0, Qt::LeftButton, {}, cell0->rect().center());
    QTest::mouseDClick(cell0, Qt::LeftButton, {}, cell0->rect().center());
    EXPECT_EQ(target->opens, 1);
    EXPECT_EQ(table->selectedRow(), 0);

    // The selection is drawn by the row view: the accent colour behind the
    // selected row, the base colour behind the others.
    testsupport::spinEventLoop(50);
    QImage shot = window->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("table-row-views.png")));
    // The active colours are used because the table still has the keyboard and draws its selection
    // emphasized.
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(centreColour(shot, *table->rowViewAtRow(0, false)), highlight);
    EXPECT_NE(centreColour(shot, *table->rowViewAtRow(1, false)), highlight);

    // The keyboard moves the selection; the row views follow it.
    QTest::keyClick(qtable, Qt::Key_Down);
    // Two steps down from row 0 end on row 2. The keys go to the Qt table, so this also checks
    // that the row views copy a selection they did not start.
    QTest::keyClick(qtable, Qt::Key_Down);
    EXPECT_EQ(table->selectedRowIndexes().count(), 1);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_TRUE(table->rowViewAtRow(2, false)->isSelected());
    EXPECT_FALSE(table->rowViewAtRow(0, false)->isSelected());

    // Without the keyboard the selection is no longer emphasized.
    window->makeFirstResponder(nullptr);
    // Lets the loss of focus take effect before the row views are asked. Row 2 stays selected, but
    // its cells return to the light background style.
    QCoreApplication::processEvents();
    EXPECT_FALSE(table->rowViewAtRow(2, false)->isEmphasized());
    EXPECT_EQ(std::dynamic_pointer_cast<TableCellView>(table->viewAtColumn(0, 2, false))
                  ->backgroundStyle(),
              BackgroundStyle::Light);

    // Scrolling gives rows that leave their views up and makes views for the
    // rows that come in; the wheel over a row view scrolls too.
    QWidget *rowWidget = table->rowViewAtRow(1, false)->widget();
    // An angle delta of -120 is one wheel notch downwards. The event is sent to the row view and
    // not to the viewport, so the table scrolls only if it is passed on.
    QWheelEvent wheel(QPointF(rowWidget->rect().center()),
                      rowWidget->mapToGlobal(QPointF(rowWidget->rect().center())), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rowWidget, &wheel);
    EXPECT_GT(qtable->verticalScrollBar()->value(), 0);
    table->scrollRowToVisible(39);
    QCoreApplication::processEvents();
    // Row 0 is now far out of sight and has given its view up, while row 39 has received one.
    EXPECT_FALSE(table->rowViewAtRow(0, false));
    auto last = table->rowViewAtRow(39, false);
    ASSERT_TRUE(last);
    // The new row view must sit over its row at the scrolled position as well.
    EXPECT_EQ(topInViewport(*last, qtable),
              qtable->visualRect(qtable->model()->index(39, 0)).top());
    EXPECT_GT(swatches.removed, 0);
    window->close();
}

// An item of the outline's tree. It owns its children through shared pointers, so holding the
// roots keeps the whole tree alive.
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
    // The top level, returned wherever the outline passes a null item.
    std::vector<std::shared_ptr<Node>> roots;
    int childQuestions = 0;
    // Takes finished children, so nested calls write a tree as it looks, from the leaves up.
    static std::shared_ptr<Node> make(const QString &name,
                                      std::vector<std::shared_ptr<Node>> children = {})
    {
        auto node = create<Node>();
        node->name = name;
        node->children = std::move(children);
        return node;
    }
    // A null item stands for the invisible root above the top-level items. The cast is unchecked,
    // so every item given to the outline must be a Node.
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
        // There is no range check: index must be below the count that numberOfChildrenOfItem gave
        // for the same item.
        return childrenOf(item)[size_t(index)];
    }
    bool isItemExpandable(OutlineView &, const ObjectPtr &item) override
    {
        // Only an item that has children can be opened, so "Page 1" counts as a leaf.
        return !childrenOf(item).empty();
    }
    QVariant objectValueForTableColumn(OutlineView &, TableColumn *, const ObjectPtr &item) override
    {
        return std::static_pointer_cast<Node>(item)->name;
    }
};

// Rows that can be dragged: a drag carries the rows it writes, and a drop
// on the table writes down those rows and where they fell.
class DraggedRows : public TableViewDataSource
{
public:
    // Filled when a drag starts and copied to dropped when it lands. The two are kept apart so
    // that a drag that never lands leaves dropped empty.
    IndexSet written;
    IndexSet dropped;
    // Stays -1 until a drop is accepted.
    int dropRow = -1;
    int numberOfRowsInTableView(TableView &) override { return 5; }
    QVariant objectValueForTableColumn(TableView &, TableColumn *, int row) override
    {
        return QString("Layer %1").arg(row);
    }
    bool writeRowsWithIndexes(TableView &, const IndexSet &rows, Pasteboard &) override
    {
        // The rows travel through this member and not through the pasteboard, which is enough
        // because source and destination are the same table. Returning true lets the drag begin.
        written = rows;
        return true;
    }
    unsigned validateDrop(TableView &, const DraggingInfo &, TableView *, int) override
    {
        // Accepts a move at any row, so the drop position comes from the pointer alone.
        return DragOperationMove;
    }
    bool acceptDrop(TableView &, const DraggingInfo &, TableView *, int row) override
    {
        dropped = written;
        dropRow = row;
        return true;
    }
};

// Guards the moment between press and drag: pressing a row of a multiple selection must not reduce
// the selection to that row until it is clear that no drag follows.
TEST(Tables, ASlowDragCarriesEverySelectedRow)
{
    auto window = interfacetest::shownWindow(400, 300);
    DraggedRows rows;
    auto table = create<TableView>(Rect(0, 0, 400, 300));
    table->addTableColumn(create<TableColumn>("name"));
    table->setAllowsMultipleSelection(true);
    table->setDataSource(&rows);
    window->contentView()->addSubview(table);
    QCoreApplication::processEvents();
    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    ASSERT_TRUE(qtable);
    QWidget *viewport = qtable->viewport();
    // Mouse events are built by hand to control the held buttons. A move names no button of its
    // own but reports the left one as held, which is what marks it as a drag.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const auto rowCentre = [&](int row) {
        return qtable->visualRect(qtable->model()->index(row, 0)).center();
    };
    IndexSet chosen(0);
    chosen.add(2);

    // The pointer creeps within the drag distance before it leaves: the
    // drag still carries both selected rows.
    table->selectRowIndexes(chosen, false);
    // Row 2 belongs to the selection, so the press could mean either a drag of both rows or a
    // click on one.
    const QPoint start = rowCentre(2);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Halving the step keeps the pointer within the drag distance: with a distance of 10, step 9
    // moves it 4 pixels.
    for (int step = 1; step < QApplication::startDragDistance(); ++step)
        send(QEvent::MouseMove, start + QPoint(0, step / 2), Qt::NoButton, Qt::LeftButton);
    // Small movements must neither narrow the selection nor stretch it over the rows between.
    EXPECT_EQ(table->selectedRowIndexes(), chosen);
    // Three pixels below the centre of the last row, so that the drop falls after row 4 and not
    // before it.
    const QPoint end = rowCentre(4) + QPoint(0, 3);
    // Covers the way in eighths, as a real pointer would, and step 8 lands exactly on end.
    for (int step = 1; step <= 8; ++step)
        send(QEvent::MouseMove, start + (end - start) * step / 8, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rows.dropped, chosen);
    // The drop row is an insertion point. With rows 0 to 4, the value 5 means below the last one.
    EXPECT_EQ(rows.dropRow, 5);

    // A click on one of them without moving still chooses that row alone.
    table->selectRowIndexes(chosen, false);
    // Without movement the release settles it as a click, and only then does the selection shrink
    // to row 2.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(2));
    window->close();
}

// Follows the row numbers as items open and close. Only items whose parents are all open have a
// row, so each change shifts the items below it.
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
    // Opening the spread inserts its two pages below it: Spread 1, Page 1, Page 2, Masters.
    // Masters therefore moves from row 1 to row 3.
    outline->expandItem(spread);
    EXPECT_TRUE(outline->isItemExpanded(spread));
    EXPECT_EQ(outline->numberOfRows(), 4);
    EXPECT_EQ(std::static_pointer_cast<Node>(outline->itemAtRow(2))->name, "Page 2");
    EXPECT_EQ(outline->rowForItem(masters), 3);
    EXPECT_EQ(outline->parentForItem(spread->children[0]), spread);
    // Passing true opens the descendants too, so both A-Master and Layer appear and 4 rows become
    // 6.
    outline->expandItem(masters, true);
    EXPECT_EQ(outline->numberOfRows(), 6);
    outline->collapseItem(spread);
    EXPECT_EQ(outline->rowForItem(masters), 1);
    // An item inside a closed parent has no row, which is reported as -1.
    EXPECT_EQ(outline->rowForItem(spread->children[0]), -1);
    outline->selectRow(1);
    EXPECT_EQ(outline->selectedRow(), 1);
    window->close();
}

} // namespace
