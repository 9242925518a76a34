/*
 * Checks how a table handler lays out rows and cells, stores insets and cell types, and finds
 * cells and views by index or by rectangle. Most tests build a Grid, which ties one handler to one
 * table representation. The table holds no layout of its own: it asks the handler for its bounds
 * and passes new bounds back to it, so each needs the other set up first. Tests then change the
 * grid through the handler and read back heights, widths and centres. The last two tests leave
 * that path: one reaches the handler through a content type, the other searches a view tree built
 * by hand.
 */
#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler.h"
#include "DocumentModel/KPLCoreTableFrameTypeHandler/VRNCoreTableCellRectDescriptor.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTableCellController/KPLTableCellController.h"
#include "DocumentModel/KPLTableCellController/KPLTableCellView.h"
#include "DocumentModel/KPLTableRowController/KPLTableRowView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Point;
using platform::Rect;

// A table representation whose geometry goes to the grid as a table
// content's does; without rows it keeps the bounds it is given (the
// frame's), so that a first row has an area to fill.
class GridTable : public KPLContentRepresentation
{
    PLATFORM_OBJECT(GridTable, KPLContentRepresentation)
public:
    // Not owned. It has to be set before bounds() or setBounds() runs, as both dereference it
    // without a check.
    KPLCoreTableFrameTypeHandler *handler = nullptr;
    Rect stored;
    Rect bounds() const override
    {
        // With rows the answer comes from the grid, so it follows each change of rows and insets;
        // the stored rectangle counts only while there are none.
        return handler->countOfRowsOfTableRepresentation(*this) > 0 ? handler->boundsOfTable(*this)
                                                                    : stored;
    }
    Rect boundsOversize() const override { return bounds(); }
    void setBounds(const Rect &bounds, KPLTransformMode) override
    {
        // Stored first, so that bounds() already gives the new rectangle if the handler asks for
        // it while the table has no rows.
        stored = bounds;
        handler->setBoundsOfTable(bounds, *this);
    }
};
PLATFORM_DEFINE_CLASS(GridTable, [](platform::Class &) {})

struct Grid
{
    // Declared before the table, so it is released after it and the table's raw pointer does not
    // outlive its target during teardown.
    std::shared_ptr<KPLCoreTableFrameTypeHandler> handler =
        platform::create<KPLCoreTableFrameTypeHandler>();
    std::shared_ptr<GridTable> table = platform::create<GridTable>();

    Grid(const Rect &bounds, qint64 rows, qint64 columns)
    {
        // Both fields are filled before the init call, so a bounds query made from inside it finds
        // a handler and the frame's rectangle.
        table->handler = handler.get();
        table->stored = bounds;
        handler->initTableContentRepresentation(*table, nullptr, bounds, rows, columns);
    }
    QList<Point> rowCentres() const
    {
        QList<Point> centres;
        for (const KPLTableRowRepresentationPtr &row : handler->rowRepresentations(*table))
            centres << row->currentPosition();
        return centres;
    }
    // Asks the handler row by row instead of reading the rows, so the index lookup is exercised as
    // well.
    QList<double> rowHeights() const
    {
        QList<double> heights;
        for (qint64 i = 0; i < handler->countOfRowsOfTableRepresentation(*table); ++i)
            heights << handler->rowHeightOfTableRepresentation(*table, i);
        return heights;
    }
};

// A content type laid out by the grid whose contents are valid.
class ValidGridHandler : public KPLCoreTableFrameTypeHandler
{
    PLATFORM_OBJECT(ValidGridHandler, KPLCoreTableFrameTypeHandler)
public:
    // Lifts the validity check that otherwise leaves a content without bounds; the content type
    // test compares both cases.
    bool isContentValid(KPLContent *) override { return true; }
};
PLATFORM_DEFINE_CLASS(ValidGridHandler, [](platform::Class &c) {
    // Ties the handler class to a type identifier and a type class, which is what createType()
    // works from in the content type test.
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.test.grid-content"), &KPLContentType::staticClass()}));
})

void expectNearRect(const Rect &actual, const Rect &expected)
{
    // Widths such as 100/3 have no exact binary form, so sums of them are compared with a
    // tolerance.
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

void expectListNear(const QList<double> &actual, const QList<double> &expected)
{
    // A wrong length has to stop here, or at(i) could run past the shorter list. ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual.at(i), expected.at(i), 1e-9) << i;
}

} // namespace

TEST(TableGrid, NewTablesSplitTheirBoundsIntoRowsAndEqualCells)
{
    // Two rows share the height of 40, 20 each, so their centres lie at -20 + 10 = -10 and at 10.
    // Three cells share the width: the first centre is -50 + 100/6, which is -100/3.
    const Grid grid({-50, -20, 100, 40}, 2, 3);
    EXPECT_EQ(grid.handler->countOfColumnsOfTableRepresentation(*grid.table), 3);
    EXPECT_EQ(grid.rowCentres(), (QList<Point>{{0, -10}, {0, 10}}));
    for (const KPLTableRowRepresentationPtr &row : grid.handler->rowRepresentations(*grid.table)) {
        // Path bounds are in the row's own coordinates around its centre, so both rows give the
        // same rectangle although they stand at different heights.
        expectNearRect(row->pathBounds(), {-50, -10, 100, 20});
        QList<double> centres;
        for (const KPLTableCellRepresentationPtr &cell : row->cells())
            centres << cell->currentPosition().x;
        expectListNear(centres, {-100.0 / 3, 0, 100.0 / 3});
        EXPECT_NEAR(row->cellAtIndex(0)->cellSize().width, 100.0 / 3, 1e-9);
    }
    EXPECT_TRUE(grid.table->hasParentDependentGeometry());
    expectNearRect(grid.table->pathBounds(), {-50, -20, 100, 40});
    // The column comes before the row in these calls. Column 3 and row 5 are both outside the
    // grid: a missing cell gives null, and its size is zero.
    EXPECT_EQ(grid.handler->cellOfTableRepresentation(*grid.table, 3, 0), nullptr);
    EXPECT_EQ(grid.handler->cellSizeOfTableRepresentation(*grid.table, 0, 5), platform::Size());
}

TEST(TableGrid, GrowingAndShrinkingRowsAndColumns)
{
    Grid grid({-50, -15, 100, 30}, 1, 0);
    // Each of these requests has a zero for one of the two counts, and the row still has no cells
    // after both of them.
    grid.handler->setNumberOfRows(0, 4, *grid.table, KPLTransformMode::Carry);
    grid.handler->setNumberOfRows(4, 0, *grid.table, KPLTransformMode::Carry);
    EXPECT_EQ(grid.handler->countOfColumnsOfTableRepresentation(*grid.table), 0);

    // A single row without cells gets two cells 42 wide.
    grid.handler->setNumberOfRows(1, 2, *grid.table, KPLTransformMode::Carry);
    EXPECT_EQ(grid.handler->countOfColumnsOfTableRepresentation(*grid.table), 2);
    EXPECT_EQ(grid.handler->columnWidthOfTableRepresentation(*grid.table, 0), 42);
    EXPECT_EQ(grid.handler->columnWidthOfTableRepresentation(*grid.table, 1), 42);

    // New rows take the height of the last one.
    Grid tall({-50, -15, 100, 30}, 1, 1);
    // The table grows from 30 to 90 high here; the old height is not divided among the three rows.
    tall.handler->setNumberOfRows(3, 2, *tall.table, KPLTransformMode::Carry);
    EXPECT_EQ(tall.rowHeights(), (QList<double>{30, 30, 30}));
    EXPECT_EQ(tall.handler->countOfColumnsOfTableRepresentation(*tall.table), 2);
    tall.handler->setNumberOfRows(1, 1, *tall.table, KPLTransformMode::Carry);
    EXPECT_EQ(tall.handler->countOfRowsOfTableRepresentation(*tall.table), 1);
    EXPECT_EQ(tall.handler->countOfColumnsOfTableRepresentation(*tall.table), 1);

    // Columns are added before any row exists: every new row gets one cell.
    Grid empty({-20, -20, 40, 40}, 0, 0);
    empty.handler->setNumberOfRows(3, 2, *empty.table, KPLTransformMode::Carry);
    EXPECT_EQ(empty.handler->countOfRowsOfTableRepresentation(*empty.table), 3);
    for (const KPLTableRowRepresentationPtr &row : empty.handler->rowRepresentations(*empty.table))
        EXPECT_EQ(row->countOfCells(), 1);
}

TEST(TableGrid, InsertingRowsKeepsOrGrowsTheHeight)
{
    Grid grid({-50, -50, 100, 100}, 2, 2);
    // Index 2 equals the row count, so the row is appended. Keep holds the total at 100: the
    // heights 50 + 50 + 50 = 150 are scaled by 100/150, which gives 100/3 each.
    grid.handler->insertRowToTableRepresentation(*grid.table, 2, 50, KPLTransformMode::Keep);
    expectListNear(grid.rowHeights(), {100.0 / 3, 100.0 / 3, 100.0 / 3});
    grid.handler->tileRowsOfTableRepresentation(*grid.table, false);
    EXPECT_NEAR(grid.table->pathBounds().size.height, 100, 1e-9);

    Grid growing({-50, -50, 100, 100}, 2, 2);
    // Carry leaves the existing rows at 50 and lets the table become 150 high.
    growing.handler->insertRowToTableRepresentation(*growing.table, 0, 50, KPLTransformMode::Carry);
    EXPECT_EQ(growing.rowHeights(), (QList<double>{50, 50, 50}));

    // The first row of an empty table fills the area inside the insets.
    Grid empty({-40, -30, 80, 60}, 0, 0);
    empty.handler->setInset({5, 5, 5, 5}, *empty.table, KPLTransformMode::Keep);
    // The height of 999 has no effect. The 80 by 60 frame less 5 on each side leaves 70 by 50,
    // starting at -40 + 5 and -30 + 5.
    empty.handler->insertRowToTableRepresentation(*empty.table, 0, 999, KPLTransformMode::Carry);
    const KPLTableRowRepresentationPtr row =
        empty.handler->rowRepresentationAtIndex(0, *empty.table);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pathBounds(), (Rect{-35, -25, 70, 50}));
}

TEST(TableGrid, InsetsEnlargeTheBoundsAndCentreTheRows)
{
    Grid grid({-50, -25, 100, 50}, 2, 1);
    // The rectangle is used as four insets: x and width are the two horizontal ones, y and height
    // the two vertical ones. The rows keep their size, so the bounds become 100 + 10 + 20 = 130 by
    // 50 + 5 + 15 = 70, centred on the origin.
    grid.handler->setInset({10, 5, 20, 15}, *grid.table, KPLTransformMode::Carry);
    EXPECT_EQ(grid.handler->insetOfTableRepresentation(*grid.table), (Rect{10, 5, 20, 15}));
    EXPECT_EQ(grid.handler->boundsOfTable(*grid.table), (Rect{-65, -35, 130, 70}));
    // The rows now run from -65 + 10 = -55 to 65 - 20 = 45, so their centre is -5 and not 0,
    // because the two horizontal insets differ.
    grid.handler->tileRowsOfTableRepresentation(*grid.table, true);
    for (const Point &centre : grid.rowCentres())
        EXPECT_EQ(centre.x, -5);

    // New bounds are spread over the rows inside the insets.
    grid.handler->setBoundsOfTable({-80, -40, 160, 80}, *grid.table);
    for (const KPLTableRowRepresentationPtr &row : grid.handler->rowRepresentations(*grid.table)) {
        // The insets are taken off before the rows are sized: 160 - 30 = 130 wide, and (80 - 20) /
        // 2 = 30 high for each row.
        EXPECT_NEAR(row->pathBounds().size.width, 130, 1e-9);
        EXPECT_NEAR(row->pathBounds().size.height, 30, 1e-9);
    }
    // Reading the bounds adds the insets again: two rows of 30 plus 20 give back the 80 that was
    // set.
    EXPECT_NEAR(grid.handler->boundsOfTable(*grid.table).size.height, 80, 1e-9);
}

TEST(TableGrid, ColumnsInsertRemoveAndResize)
{
    Grid grid({-60, -20, 120, 40}, 2, 3);
    // Three cells of 40 and a new one of 30 would need 150, so the cells have to shrink together
    // to fit into 120.
    grid.handler->insertColumnToTableRepresentation(*grid.table, 1, 30, KPLTransformMode::Keep);
    EXPECT_EQ(grid.handler->countOfColumnsOfTableRepresentation(*grid.table), 4);
    // Mode 0 keeps the row 120 wide: the new cell's share shrinks with the others.
    const KPLTableRowRepresentationPtr row = grid.handler->rowRepresentationAtIndex(0, *grid.table);
    EXPECT_NEAR(row->pathBounds().size.width, 120, 1e-9);
    const auto removed =
        grid.handler->removeColumnFromTableRepresentation(*grid.table, 1, KPLTransformMode::Carry);
    // The call returns the cells it took out, one for each of the two rows.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(grid.handler->countOfColumnsOfTableRepresentation(*grid.table), 3);

    grid.handler->setColumnWithOfTableRepresentation(*grid.table, 0, 10, KPLTransformMode::Carry);
    EXPECT_EQ(grid.handler->columnWidthOfTableRepresentation(*grid.table, 0), 10);
    // Column 2, row 1: the last cell of the second row.
    grid.handler->setCellSizeOfTableRepresentation(*grid.table, 2, 1, {7, 9});
    EXPECT_EQ(grid.handler->cellSizeOfTableRepresentation(*grid.table, 2, 1),
              (platform::Size{7, 9}));
}

TEST(TableGrid, CellRectanglesEnumeratorsAndMatrices)
{
    Grid grid({-30, -20, 60, 40}, 2, 3);
    // These rectangles count cells, not points: x and y are the first column and row, width and
    // height the number of each. The first call covers the whole grid, the second then changes
    // only the cell at column 2, row 1.
    grid.handler->setCellTypesOfTableRepresentation(*grid.table, {0, 0, 3, 2}, 2);
    grid.handler->setCellTypesOfTableRepresentation(*grid.table, {2, 1, 1, 1}, 1);

    QList<QPair<qint64, qint64>> visited;
    // Type 0 accepts cells of either type. The range covers columns 1 and 2 of both rows and is
    // walked row by row; a null object ends it.
    auto cells = grid.handler->cellRepresentationEnumeratorForTableRepresentation(grid.table, 0,
                                                                                  {1, 0, 2, 2});
    while (const KPLTableCellRepresentationPtr cell = cells.nextObject()) {
        // The enumerator gives cells without their indices, so each cell is looked up by comparing
        // it with every position of the grid.
        for (qint64 r = 0; r < 2; ++r)
            for (qint64 c = 0; c < 3; ++c)
                if (grid.handler->cellOfTableRepresentation(*grid.table, c, r) == cell)
                    visited << qMakePair(r, c);
    }
    EXPECT_EQ(visited, (QList<QPair<qint64, qint64>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}}));
    auto typed = grid.handler->cellRepresentationEnumeratorForTableRepresentation(grid.table, 2,
                                                                                  {1, 0, 2, 2});
    int count = 0;
    while (typed.nextObject())
        ++count;
    // The range has four cells, but the one at column 2, row 1 was given type 1 above.
    EXPECT_EQ(count, 3);

    // Rows 20 high at y -20..0 and 0..20; cells 20 wide.
    EXPECT_EQ(grid.handler->cellRectOfTableRepresentation(*grid.table, {-31, -21, 42, 22}, 2),
              (Rect{0, 0, 2, 1}));
    EXPECT_EQ(grid.handler->cellRectOfTableRepresentation(*grid.table, {-31, -21, 62, 42}, 2),
              (Rect{0, 0, 3, 2}));
    // From y -10 to 10 it crosses both rows and encloses neither, so the result is empty.
    EXPECT_EQ(grid.handler->cellRectOfTableRepresentation(*grid.table, {-31, -10, 62, 20}, 2),
              Rect());
    // The first row is fully enclosed here, yet with 0 as the last argument the result is empty.
    EXPECT_EQ(grid.handler->cellRectOfTableRepresentation(*grid.table, {-31, -21, 62, 22}, 0),
              Rect());

    // Row 1 from column 1 on: two cells, then a slot past the row's end.
    const auto matrix = grid.handler->cellMatrixForCellRect({1, 1, 3, 1}, *grid.table);
    // The matrix keeps the rectangle as asked for, not clipped to the grid, so its slots still
    // match the requested columns and the missing column 3 is a null entry.
    EXPECT_EQ(matrix->indexRect(), (Rect{1, 1, 3, 1}));
    ASSERT_EQ(matrix->columnArray().size(), 3);
    EXPECT_EQ(platform::objectFromVariant<KPLTableCellRepresentation>(matrix->columnArray().at(0)),
              grid.handler->cellOfTableRepresentation(*grid.table, 1, 1));
    EXPECT_EQ(platform::objectFromVariant(matrix->columnArray().at(2)), nullptr);

    const auto rects = VRNRectArray::rectArray();
    rects->addRect({0, 0, 1, 1});
    rects->addRect({2, 1, 1, 1});
    const auto descriptor = VRNCoreTableCellRectDescriptor::descriptorWithCellRectArray(
        *rects, grid.table, grid.handler);
    // One matrix is made for each rectangle, in the order the rectangles were added.
    ASSERT_EQ(descriptor->arrayOfCellMatrices().size(), 2);
    EXPECT_EQ(descriptor->arrayOfCellMatrices().at(1)->indexRect(), (Rect{2, 1, 1, 1}));
    EXPECT_EQ(descriptor->tableContentRepresentation(), grid.table);
}

TEST(TableGrid, ContentsOfTheTypeBecomeOneCellTablesOverTheirFrame)
{
    const auto type = std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(ValidGridHandler::staticClass()));
    const KPLContentPtr content = KPLContent::contentOfContentType(type);
    const auto frame = KPLShapeRepresentation::shapeRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-40, -15, 80, 30})));
    const auto table =
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
    // The cast is unchecked. It holds because the type was created from ValidGridHandler, which
    // derives from the grid handler.
    auto *handler = static_cast<KPLCoreTableFrameTypeHandler *>(content->contentTypeHandler());
    ASSERT_TRUE(handler);
    EXPECT_EQ(table->content(), content);
    EXPECT_EQ(handler->countOfRowsOfTableRepresentation(*table), 1);
    EXPECT_EQ(handler->countOfColumnsOfTableRepresentation(*table), 1);
    EXPECT_EQ(table->pathBounds(), (Rect{-40, -15, 80, 30}));
    EXPECT_TRUE(table->hasParentDependentGeometry());

    // New bounds of the table go to the grid.
    table->setPathBounds({-60, -30, 120, 60}, KPLTransformMode::Keep);
    // The single cell takes the whole new area, which shows that the bounds went through the
    // handler down to the cell.
    EXPECT_EQ(handler->cellSizeOfTableRepresentation(*table, 0, 0), (platform::Size{120, 60}));

    // The base handler's contents are never valid: no bounds.
    const auto base = platform::create<KPLCoreTableFrameTypeHandler>();
    EXPECT_EQ(base->boundsOfContent(content.get(), table.get()), Rect());
}

TEST(TableGrid, RowAndCellViewsAreFoundByPosition)
{
    const Grid grid({-30, -20, 60, 40}, 2, 3);
    grid.handler->setCellTypesOfTableRepresentation(*grid.table, {1, 0, 2, 2}, 2);
    // The tree mirrors the grid: row views below the table view, cell views below their row view.
    // Views are added in grid order, since the lookups go by position among the subviews.
    const auto tableView = platform::create<KPXAbstractView>();
    for (const KPLTableRowRepresentationPtr &row : grid.handler->rowRepresentations(*grid.table)) {
        const auto rowView = platform::create<KPLTableRowView>();
        tableView->addSubview(rowView);
        for (const KPLTableCellRepresentationPtr &cell : row->cells()) {
            const auto controller = platform::create<KPLTableCellController>();
            // A cell view is given only its controller, so this link is how the search by type can
            // get at the cell.
            controller->setControlledObject(cell);
            const auto cellView = platform::create<KPLTableCellView>();
            cellView->setController(controller);
            rowView->addSubview(cellView);
        }
    }
    const auto rowView = grid.handler->rowViewAtIndex(1, *tableView);
    ASSERT_TRUE(rowView);
    EXPECT_EQ(grid.handler->rowIndexOfRowView(rowView.get(), *tableView), 1);
    // Here the row comes first and the column second, the reverse of the cell lookups on the
    // representation.
    const auto cellView = grid.handler->cellViewAtRowIndex(1, 2, *tableView);
    ASSERT_TRUE(cellView);
    EXPECT_EQ(grid.handler->columnIndexOfCellView(cellView.get(), *rowView), 2);
    EXPECT_EQ(grid.handler->cellViewAtRowIndex(2, 0, *tableView), nullptr);
    // The cell view sits one level below the table view, inside a row view, so asking for its
    // column directly in the table view finds nothing.
    EXPECT_EQ(grid.handler->columnIndexOfCellView(cellView.get(), *tableView),
              platform::Range::NotFound);
    EXPECT_EQ(grid.handler->viewOfContentOfCellView(*cellView), nullptr);

    auto typed = grid.handler->cellViewEnumeratorForTableView(tableView, 2, {0, 0, 3, 2});
    QList<KPXAbstractViewPtr> found;
    while (const auto view = typed.nextObject())
        found << view;
    // Types were set on columns 1 and 2 of both rows, so four of the six views match. The last one
    // is row 1, column 2, the view found above.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found.last(), cellView);
}
