/*
 * Checks rows and cells without a table handler: how a row splits, tiles and resizes its cells,
 * and how cells keep their flags, size and content. Small helpers build a row from a list of
 * widths and read its geometry back as plain lists, so that a whole row is compared at once. Cell
 * centres are relative to the row, while a cell's own bounds lie around its centre. The archive
 * tests send a cell and a row through encoding and decoding and expect the same geometry and
 * types.
 */
#include "DocumentModel/KPLTableRowRepresentation/KPLTableRowRepresentation.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Rect;

QList<double> centresX(const KPLTableRowRepresentation &row)
{
    QList<double> result;
    for (const KPLTableCellRepresentationPtr &cell : row.cells())
        result << cell->currentPosition().x;
    return result;
}

QList<double> widths(const KPLTableRowRepresentation &row)
{
    QList<double> result;
    for (const KPLTableCellRepresentationPtr &cell : row.cells())
        result << cell->cellSize().width;
    return result;
}

// Starts from an empty row and appends each cell at the current count, which keeps the order of
// the list. Each cell is centred on its own origin; tile() then sets the cells side by side.
KPLTableRowRepresentationPtr rowOfWidths(std::initializer_list<double> cellWidths, double height)
{
    auto row = KPLTableRowRepresentation::tableRowRepresentationWithBounds({}, 0);
    for (const double width : cellWidths)
        row->insertCell(KPLTableCellRepresentation::tableCellRepresentationWithBounds(
                            {-width / 2, -height / 2, width, height}),
                        row->countOfCells());
    row->tile();
    return row;
}

} // namespace

TEST(TableRow, NewRowsSplitTheirBoundsIntoEqualCells)
{
    // Each cell gets 120 / 3 = 40, so the first centre is -60 + 20 = -40.
    const auto row =
        KPLTableRowRepresentation::tableRowRepresentationWithBounds({-60, -10, 120, 20}, 3);
    ASSERT_EQ(row->countOfCells(), 3);
    EXPECT_EQ(widths(*row), (QList<double>{40, 40, 40}));
    EXPECT_EQ(centresX(*row), (QList<double>{-40, 0, 40}));
    for (const KPLTableCellRepresentationPtr &cell : row->cells()) {
        EXPECT_EQ(cell->pathBounds(), (Rect{-20, -10, 40, 20}));
        EXPECT_EQ(cell->currentPosition().y, 0);
    }
    EXPECT_EQ(row->bounds(), (Rect{-60, -10, 120, 20}));
    EXPECT_EQ(row->cellAtIndex(3), nullptr);
    // A row's bounds come from its cells, so without cells the given 10 by 10 rectangle is not
    // kept.
    EXPECT_EQ(
        KPLTableRowRepresentation::tableRowRepresentationWithBounds({0, 0, 10, 10}, 0)->bounds(),
        Rect());
}

TEST(TableRow, TilingPutsCellsSideBySideAroundTheOrigin)
{
    // The widths add up to 60, so tiling starts at -30: the centres are -30 + 5, -20 + 10 and 0 +
    // 15.
    const auto row = rowOfWidths({10, 20, 30}, 8);
    EXPECT_EQ(centresX(*row), (QList<double>{-25, -10, 15}));
    row->removeCellAtIndex(1);
    // The remaining 40 are centred afresh from -20, which gives -20 + 5 = -15 and -10 + 15 = 5.
    row->tile();
    EXPECT_EQ(centresX(*row), (QList<double>{-15, 5}));
}

TEST(TableRow, ResizingKeepsFixedWidthCells)
{
    const auto row = rowOfWidths({40, 20, 40}, 10);
    row->cellAtIndex(1)->changeCellFlag(KPLTableCellFixedWidth, true);
    EXPECT_EQ(row->totalWidthOfFixWidthCells(), 20);
    // The fixed 20 is taken off first; the other 140 are shared by the two flexible cells, which
    // grow from 40 to 70.
    row->setPathBounds({-20, -10, 160, 20}, KPLTransformMode::Keep);
    EXPECT_EQ(widths(*row), (QList<double>{70, 20, 70}));
    // Placed from the new rectangle's x.
    EXPECT_EQ(centresX(*row), (QList<double>{15, 60, 105}));
    for (const KPLTableCellRepresentationPtr &cell : row->cells())
        EXPECT_EQ(cell->cellSize().height, 20);
}

TEST(TableRow, ARowOfFixedWidthCellsOnlyKeepsItsWidths)
{
    const auto row = rowOfWidths({15, 25}, 10);
    // With every cell fixed the flexible width is zero, so a scale found by dividing by it would
    // not be finite. The checks below look for that.
    for (const KPLTableCellRepresentationPtr &cell : row->cells())
        cell->setCellFlags(KPLTableCellFixedWidth);
    row->setPathBounds({0, 0, 200, 30}, KPLTransformMode::Keep);
    EXPECT_EQ(widths(*row), (QList<double>{15, 25}));
    for (const KPLTableCellRepresentationPtr &cell : row->cells()) {
        const Rect b = cell->pathBounds();
        EXPECT_TRUE(std::isfinite(b.minX()) && std::isfinite(b.size.width));
        EXPECT_EQ(b.size.height, 30);
    }
    // The cells start at x 0 and fill only 40 of the 200: 15 / 2 = 7.5 and 15 + 12.5 = 27.5.
    EXPECT_EQ(centresX(*row), (QList<double>{7.5, 27.5}));
}

TEST(TableCell, FlagsSizesAndContent)
{
    const auto cell =
        KPLTableCellRepresentation::tableCellRepresentationWithBounds({-5, -5, 10, 10});
    cell->setCellFlags(1);
    // One bit of the mask 3 is already set, and switching the mask on leaves the flags at 1
    // instead of 3. Switching it off clears them, and a mask of 0 changes nothing.
    cell->changeCellFlag(3, true);
    EXPECT_EQ(cell->cellFlags(), 1u);
    cell->changeCellFlag(3, false);
    EXPECT_EQ(cell->cellFlags(), 0u);
    cell->changeCellFlag(0, true);
    EXPECT_EQ(cell->cellFlags(), 0u);

    cell->setCellSize({10, 10});
    EXPECT_EQ(cell->pathBounds(), (Rect{-5, -5, 10, 10}));
    // A new size is laid around the cell's centre, so 30 by 8 starts at -15 and -4.
    cell->setCellSize({30, 8});
    EXPECT_EQ(cell->pathBounds(), (Rect{-15, -4, 30, 8}));

    const auto content =
        KPLTableCellRepresentation::tableCellRepresentationWithBounds({0, 0, 40, 20});
    cell->setCellContent(content);
    EXPECT_EQ(cell->cellContent(), content);
    // The content's own rectangle has its centre at 20, 10; the position of -20, -10 moves that
    // centre onto the cell's.
    EXPECT_EQ(content->currentPosition(), (platform::Point{-20, -10}));
    EXPECT_TRUE(content->hasParentDependentGeometry());
    // The content, 40 by 20, is larger than the 30 by 8 cell, so the oversize bounds reach out to
    // the content's edges.
    EXPECT_EQ(cell->boundsOversize(), (Rect{-20, -10, 40, 20}));
    cell->setCellContent(nullptr);
    EXPECT_EQ(cell->cellContent(), nullptr);
}

TEST(TableCell, ArchivesAndCopies)
{
    const auto cell =
        KPLTableCellRepresentation::tableCellRepresentationWithBounds({-6, -2, 12, 4});
    cell->setCellType(2);
    cell->setCellFlags(KPLTableCellFixedWidth);
    platform::Error error;
    // The cast gives null for an object of another class, so the assertion below covers both a
    // failed decoding and a wrong type.
    const auto decoded = std::dynamic_pointer_cast<KPLTableCellRepresentation>(
        platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(cell),
            {&KPLTableCellRepresentation::staticClass(), &VRNTransformPrefix::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->pathBounds(), (Rect{-6, -2, 12, 4}));
    EXPECT_EQ(decoded->cellType(), 2u);
    EXPECT_EQ(decoded->cellFlags(), quint64(KPLTableCellFixedWidth));

    QORReferenceTable table;
    // Called this way the method returns the same object, so a change made through the result
    // would also reach the original.
    EXPECT_EQ(cell->copyWithZone(nullptr, table, 1, 1).get(), cell.get());
    const auto copied = std::static_pointer_cast<KPLTableCellRepresentation>(cell->copy());
    EXPECT_EQ(copied->pathBounds(), cell->pathBounds());
    EXPECT_EQ(copied->cellType(), 2u);
}

TEST(TableRow, RowsTravelInDocumentArchives)
{
    // Declared first, so the scope is still there when the document made from it is released.
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    const auto row = rowOfWidths({10, 30}, 12);
    row->cellAtIndex(1)->setCellType(2);
    platform::Error error;
    const auto decoded = std::dynamic_pointer_cast<KPLTableRowRepresentation>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(
            VRNKeyedArchiver::archivedDataWithRootObject(row, document), document, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(widths(*decoded), (QList<double>{10, 30}));
    // No tile() follows the decoding: the centres have to come back right by themselves, -20 + 5 =
    // -15 and -10 + 15 = 5.
    EXPECT_EQ(centresX(*decoded), (QList<double>{-15, 5}));
    EXPECT_EQ(decoded->cellAtIndex(1)->cellType(), 2u);
}
