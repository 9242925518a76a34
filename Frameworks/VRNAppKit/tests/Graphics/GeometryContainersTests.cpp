/*
 * Exercises the small containers for rectangles, points, row and column objects and index tables.
 * The tests create a container, edit it step by step and check its contents after the edits, so
 * later expectations depend on the order of the earlier calls. Much of the attention goes to the
 * edges: merging on insertion, half-open bounds, indices at or beyond the count, and copies that
 * must not share their contents with the source.
 */
#include "AppKit/GeometryContainers/VRNObjectMatrix.h"
#include "AppKit/GeometryContainers/VRNPointArray.h"
#include "AppKit/GeometryContainers/VRNPointArrayIterator.h"
#include "AppKit/GeometryContainers/VRNRectArray.h"
#include "AppKit/GeometryContainers/VRNTranslationTable.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Range;
using platform::Rect;

TEST(VRNRectArray, MergesOverlapsInOnePassPerRectangle)
{
    auto array = VRNRectArray::rectArray();
    array->addRect(Rect(0, 0, 10, 10));
    array->addRect(Rect(20, 0, 5, 5));
    // This spans x 5..25 and y 5..7, so its union with the first rectangle is x 0..25, y 0..10.
    array->addRect(Rect(5, 5, 20, 2));
    // The third merges into the first; the second was compared before the
    // first grew and stays, although it now lies inside it.
    EXPECT_EQ(array->rects(), (QList<Rect>{Rect(0, 0, 25, 10), Rect(20, 0, 5, 5)}));

    auto touching = VRNRectArray::rectArray();
    touching->addRect(Rect(0, 0, 10, 10));
    // Sharing the edge x = 10 is no overlap, so both rectangles stay.
    touching->addRect(Rect(10, 0, 5, 5));
    EXPECT_EQ(touching->count(), 2);

    // Inserting in front merges the later rectangles into the new first one.
    touching->insertRectAtIndex(Rect(-5, 2, 30, 1), 0);
    // The new rectangle spans x -5..25 and y 2..3. Joined with the 10 x 10 one it covers y 0..10,
    // and the last one already lies inside that.
    EXPECT_EQ(touching->rects(), (QList<Rect>{Rect(-5, 0, 30, 10)}));
}

TEST(VRNRectArray, LookupAndEditing)
{
    auto array = VRNRectArray::rectArray();
    array->addRect(Rect(0, 0, 10, 10));
    // A rectangle holds its minimum edges but not its maximum ones: x = 10 is outside, x = 0
    // inside.
    EXPECT_EQ(array->indexOfRectAtPoint(Point(10, 5)), Range::NotFound);
    EXPECT_EQ(array->indexOfRectAtPoint(Point(0, 0)), 0);
    EXPECT_EQ(array->indexOfRectAtPoint(Point(9.99, 9.99)), 0);
    EXPECT_EQ(array->indexOfRect(Rect(0, 0, 10, 10)), 0);
    EXPECT_EQ(array->indexOfRect(Rect(0, 0, 10, 10.5)), Range::NotFound);
    array->replaceRectAtIndex(0, Rect(1, 1, 2, 2));
    array->removeRect(Rect(1, 1, 2, 3)); // not there: nothing happens
    EXPECT_EQ(array->count(), 1);
    array->removeRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(array->count(), 0);

    auto cells = VRNRectArray::integerRectArray();
    cells->addRect(Rect(2, 3, 1, 1));
    // The integer variant treats the point as a cell that must be covered: width 4 - 2 + 1 = 3 and
    // height 5 - 3 + 1 = 3. The plain variant below stops at the point itself, giving 2 x 2.
    cells->extendRectAtIndexToPoint(0, Point(4, 5));
    EXPECT_EQ(cells->rectAtIndex(0), Rect(2, 3, 3, 3));
    auto plain = VRNRectArray::rectArray();
    plain->addRect(Rect(2, 3, 1, 1));
    plain->extendRectAtIndexToPoint(0, Point(4, 5));
    EXPECT_EQ(plain->rectAtIndex(0), Rect(2, 3, 2, 2));
}

TEST(VRNPointArray, IteratorSeesThePointsOfItsTime)
{
    auto array = VRNPointArray::pointArray();
    array->addPoint(Point(1, 2));
    array->addPoint(Point(3, 4));
    auto iterator = array->pointIterator();
    array->addPoint(Point(5, 6));
    Point p;
    EXPECT_TRUE(iterator->nextPoint(nullptr)); // does not advance
    ASSERT_TRUE(iterator->nextPoint(&p));
    EXPECT_EQ(p, Point(1, 2));
    ASSERT_TRUE(iterator->nextPoint(&p));
    EXPECT_EQ(p, Point(3, 4));
    EXPECT_FALSE(iterator->nextPoint(&p));
    // An iterator created without an array is simply at its end.
    EXPECT_FALSE(platform::create<VRNPointIterator>()->nextPoint(&p));

    auto copy = VRNPointArray::pointArrayWithPointArray(*array);
    copy->setPointAtIndex(2, Point(7, 8));
    EXPECT_EQ(array->pointAtIndex(2), Point(5, 6));
    EXPECT_EQ(copy->pointAtIndex(2), Point(7, 8));
    // 3 equals the count, the first index past the end; -1 checks that a negative index is refused
    // as well.
    for (qsizetype bad : {qsizetype(3), qsizetype(-1)}) {
        try {
            array->pointAtIndex(bad);
            FAIL() << "no exception for " << bad;
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.name(), platform::RangeException);
            EXPECT_EQ(e.reason(), "Point index out of range.");
        }
    }
    // Setting at the count throws too; it does not append.
    EXPECT_THROW(array->setPointAtIndex(3, Point()), platform::Exception);
}

TEST(VRNObjectMatrix, SlotsPerRowAndColumn)
{
    auto matrix = VRNObjectMatrix::objectMatrixWithIndexRect(Rect(2, 3, 2.5, 3));
    ASSERT_EQ(matrix->columnArray().size(), 3); // 2.5 rounds up
    ASSERT_EQ(matrix->rowArray().size(), 3);
    EXPECT_EQ(matrix->rowArray()[0], VRNObjectMatrix::nullMarker());
    // The matrix keeps one slot per row and one per column, not one per cell, so a single store
    // shows up in both arrays. Indices count from 0 whatever the origin of the index rectangle.
    matrix->setObjectForRowIndexColumnIndex(QString("cell"), 1, 2);
    EXPECT_EQ(matrix->rowArray()[1].toString(), "cell");
    EXPECT_EQ(matrix->columnArray()[2].toString(), "cell");
    // An invalid QVariant is stored as the null marker and replaces what the row held.
    matrix->setObjectForRowIndexColumnIndex(QVariant(), 1, 0);
    EXPECT_EQ(matrix->rowArray()[1], VRNObjectMatrix::nullMarker());
    EXPECT_TRUE(
        VRNObjectMatrix::objectMatrixWithIndexRect(Rect(0, 0, -1, 0))->rowArray().isEmpty());
}

TEST(VRNTranslationTable, EditsEntries)
{
    // The range starts at 5 with length 3, so the table begins as 5, 6, 7.
    auto table = VRNTranslationTable::tableWithIndexRange(Range(5, 3));
    EXPECT_EQ(table->count(), 3u);
    EXPECT_EQ(table->valueAtIndex(0), 5u);
    EXPECT_EQ(table->valueAtIndex(2), 7u);
    table->removeValueAtIndex(0);
    EXPECT_EQ(table->count(), 2u);
    EXPECT_EQ(table->valueAtIndex(0), 6u);
    EXPECT_EQ(table->valueAtIndex(1), 7u);
    table->exchangeValueAtIndexWithValueAtIndex(0, 1);
    EXPECT_EQ(table->valueAtIndex(0), 7u);
    EXPECT_EQ(table->valueAtIndex(1), 6u);
    const quint64 nine = 9;
    table->insertValueAtIndex(&nine, 2); // at the count: appends
    // The table is now 9, 7, 6, 9; raising the count to 6 below adds zeros at the end.
    table->insertValueAtIndex(&nine, 0);
    EXPECT_EQ(table->count(), 4u);
    EXPECT_EQ(table->valueAtIndex(0), 9u);
    EXPECT_EQ(table->valueAtIndex(3), 9u);
    table->setCount(6);
    EXPECT_EQ(table->valueAtIndex(5), 0u);

    auto copy = table->copy();
    copy->replaceValueAtIndex(&nine, 1);
    EXPECT_EQ(copy->valueAtIndex(1), 9u);
    EXPECT_EQ(table->valueAtIndex(1), 7u);

    // Data shorter than the count promises is not read past.
    auto shortTable = platform::create<VRNTranslationTable>();
    // Twelve bytes hold one whole 8 byte entry; the four left over do not count, and neither does
    // the promised 5.
    shortTable->setEmbeddedData(QByteArray(12, '\1'), 8, 5);
    EXPECT_EQ(shortTable->count(), 1u);
}
