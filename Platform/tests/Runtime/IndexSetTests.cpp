/*
 * Pins down the arithmetic of half-open ranges and the index set built on it, which keeps its
 * indexes as ascending ranges that neither overlap nor touch. Fixed cases cover adding, removing,
 * neighbour queries, shifting and enumeration, with the edges at zero and at the end of qint64.
 * Valid indexes run from 0 to Range::NotFound - 1, and NotFound itself doubles as the answer for
 * "none". The last test replays random operations on the set and on a std::set and compares the
 * two after each step.
 */
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Range.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

using platform::IndexSet;
using platform::Range;

namespace platform {
// GoogleTest finds this through the argument's namespace, so it must stay in platform. A failed
// comparison then prints a range as {2, 5}.
void PrintTo(const Range &range, std::ostream *out)
{
    *out << range.toString().toStdString();
}
} // namespace platform

namespace {

// Adds the ranges one by one, so arguments that touch or overlap come out merged, as they would
// from add itself.
IndexSet setOf(std::initializer_list<Range> ranges)
{
    IndexSet set;
    for (const Range &range : ranges)
        set.add(range);
    return set;
}

} // namespace

TEST(Range, ArithmeticAndText)
{
    const Range a(2, 5); // 2..6
    // One past the last index: 2 + 5 = 7, so 6 is contained and 7 is not.
    EXPECT_EQ(a.max(), 7);
    EXPECT_TRUE(a.contains(2));
    EXPECT_TRUE(a.contains(6));
    EXPECT_FALSE(a.contains(7));
    EXPECT_FALSE(Range(4, 0).contains(4));
    EXPECT_EQ(a.intersection(Range(5, 10)), Range(5, 2));
    EXPECT_EQ(a.intersection(Range(7, 3)), Range(7, 0)); // touching
    // Ranges that lie apart give {0, 0}, while touching ones keep the point where they meet. An
    // empty intersection is therefore known by its length, not by its location.
    EXPECT_EQ(a.intersection(Range(20, 3)), Range(0, 0));
    // Spans the gap as well: the result runs from 2 to 11, although 7 to 9 are in neither range.
    EXPECT_EQ(a.unionWith(Range(10, 2)), Range(2, 10));
    // The sum would overflow, so the end stops at NotFound.
    EXPECT_EQ(Range(Range::NotFound, 5).max(), Range::NotFound);
    EXPECT_EQ(Range::NotFound, std::numeric_limits<qint64>::max());

    EXPECT_EQ(a.toString(), "{2, 5}");
    EXPECT_EQ(Range::fromString("{2, 5}"), a);
    EXPECT_EQ(Range::fromString(a.toString()), a);
    EXPECT_EQ(Range::fromString("garbage"), Range());
}

TEST(Range, EndsOfRangesStartingBeforeZeroOrAtTheExtremes)
{
    constexpr qint64 Smallest = std::numeric_limits<qint64>::min();
    // An end that fits is the plain sum, even for a negative start: -5 + 10 = 5, and -1 + NotFound
    // is NotFound - 1. One that would overflow is held at the limit it passes, so the smallest
    // value with length -1 stays where it is.
    const struct
    {
        Range range;
        qint64 max;
    } cases[] = {
        {Range(-5, 10), 5},
        {Range(-5, 0), -5},
        {Range(-1, 1), 0},
        {Range(Smallest, 3), Smallest + 3},
        {Range(Smallest, -1), Smallest},
        {Range(-1, Range::NotFound), Range::NotFound - 1},
        {Range(Range::NotFound - 2, 10), Range::NotFound},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.range.max(), c.max) << c.range.toString().toStdString();
    EXPECT_TRUE(Range(-5, 10).contains(4));
    EXPECT_FALSE(Range(-5, 10).contains(5));
    EXPECT_EQ(Range(-5, 10).intersection(Range(0, 100)), Range(0, 5));

    // A range reaching below zero covers only the indexes it reaches.
    IndexSet set(Range(0, 10));
    // The range covers -5 to 4, of which the set holds 0 to 4.
    EXPECT_EQ(set.countOfIndexesInRange(Range(-5, 10)), 5);
    // Length 6 reaches index 0; length 5 ends at -1 and misses the set.
    EXPECT_TRUE(set.intersects(Range(-5, 6)));
    EXPECT_FALSE(set.intersects(Range(-5, 5)));
    set.remove(Range(-5, 10));
    EXPECT_EQ(set.ranges(), (QList<Range>{{5, 5}}));
}

TEST(IndexSet, AddingMergesOverlappingAndAdjacentRanges)
{
    IndexSet set;
    set.add(5);
    set.add(7);
    EXPECT_EQ(set.ranges(), (QList<Range>{{5, 1}, {7, 1}}));
    set.add(6); // fills the hole: one range
    EXPECT_EQ(set.ranges(), (QList<Range>{{5, 3}}));
    set.add(Range(8, 2)); // adjacent on the right
    set.add(Range(3, 2)); // adjacent on the left
    EXPECT_EQ(set.ranges(), (QList<Range>{{3, 7}}));

    set.add(Range(20, 5));
    set.add(Range(30, 5));
    set.add(Range(12, 2));
    // Covers 11 to 32. The range 30-34 carries the result on to 34, which makes 24 indexes from
    // 11; index 10 stays out, so 3-9 remains a range of its own.
    set.add(Range(11, 22)); // swallows 12-13, 20-24 and touches 30-34
    EXPECT_EQ(set.ranges(), (QList<Range>{{3, 7}, {11, 24}}));
    EXPECT_EQ(set.count(), 31);
    EXPECT_EQ(set.firstIndex(), 3);
    EXPECT_EQ(set.lastIndex(), 34);
    set.add(Range(0, 0)); // empty: no change
    EXPECT_EQ(set.ranges().size(), 2);
}

TEST(IndexSet, RemovalSplitsAndTrimsRanges)
{
    IndexSet set = setOf({{0, 10}, {20, 10}});
    set.remove(5);
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 5}, {6, 4}, {20, 10}}));
    // Covers 8 to 22, so 6-9 is cut to 6-7 and 20-29 to 23-29.
    set.remove(Range(8, 15)); // trims the end of one and the start of another
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 5}, {6, 2}, {23, 7}}));
    set.remove(Range(0, 100));
    EXPECT_TRUE(set.isEmpty());
    // An empty set has no first or last index, and says so with NotFound.
    EXPECT_EQ(set.firstIndex(), Range::NotFound);
    EXPECT_EQ(set.lastIndex(), Range::NotFound);
    set.remove(3); // removing from nothing is harmless
}

TEST(IndexSet, NeighbourQueries)
{
    const IndexSet set = setOf({{2, 3}, {10, 1}}); // 2,3,4,10
    struct Case
    {
        qint64 index, greater, greaterOrEqual, less, lessOrEqual;
    };
    const qint64 none = Range::NotFound;
    // A member answers itself in the two "OrEqual" queries. For an index outside the set, such as
    // 0, 5 or 50, the strict and the "OrEqual" answers are the same.
    const Case cases[] = {
        {0, 2, 2, none, none}, {2, 3, 2, none, 2},    {4, 10, 4, 3, 4},
        {5, 10, 10, 4, 4},     {10, none, 10, 4, 10}, {50, none, none, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(set.indexGreaterThan(c.index), c.greater);
        EXPECT_EQ(set.indexGreaterThanOrEqual(c.index), c.greaterOrEqual);
        EXPECT_EQ(set.indexLessThan(c.index), c.less);
        EXPECT_EQ(set.indexLessThanOrEqual(c.index), c.lessOrEqual);
    }
    EXPECT_TRUE(set.contains(Range(2, 3)));
    // Each index must be present, and 2 to 5 includes the missing 5.
    EXPECT_FALSE(set.contains(Range(2, 4)));
    // One shared index is enough: 5 to 10 reaches 10, while 5 to 9 falls in the hole.
    EXPECT_TRUE(set.intersects(Range(5, 6)));
    EXPECT_FALSE(set.intersects(Range(5, 5)));
    EXPECT_EQ(set.countOfIndexesInRange(Range(3, 10)), 3);
    EXPECT_TRUE(set.contains(setOf({{3, 2}, {10, 1}})));
    EXPECT_FALSE(set.contains(setOf({{3, 2}, {11, 1}})));
}

TEST(IndexSet, ShiftingRight)
{
    IndexSet set = setOf({{0, 6}, {10, 2}});
    // The start lies inside 0-5, so that range is split and 3-4 are left empty.
    set.shiftIndexesStartingAtIndex(3, 2); // 0-2 stay, 3-5 -> 5-7, 10-11 -> 12-13
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 3}, {5, 3}, {12, 2}}));
    set.shiftIndexesStartingAtIndex(100, 5); // nothing after 100
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 3}, {5, 3}, {12, 2}}));

    // Indexes pushed past the last valid index fall off.
    const qint64 last = Range::NotFound - 1;
    IndexSet high = setOf({{1, 1}, {last - 2, 2}});
    // Index 1 moves to 3 and last - 2 to last, but last - 1 would land on NotFound and is dropped.
    high.shiftIndexesStartingAtIndex(1, 2);
    EXPECT_EQ(high.ranges(), (QList<Range>{{3, 1}, {last, 1}}));
}

TEST(IndexSet, ShiftingLeftRemovesTheCoveredIndexesAndMerges)
{
    IndexSet set = setOf({{0, 3}, {5, 1}, {8, 4}});
    // A negative shift overwrites the indexes from start + delta up to start - 1, whether or not
    // anything lands on them.
    set.shiftIndexesStartingAtIndex(8, -3); // 5..7 are covered: 5 goes; 8-11 -> 5-8
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 3}, {5, 4}}));
    set.shiftIndexesStartingAtIndex(5, -2); // 3..4 empty; 5-8 -> 3-6 merges with 0-2
    EXPECT_EQ(set.ranges(), (QList<Range>{{0, 7}}));

    // Indexes that would fall below 0 are dropped.
    IndexSet low = setOf({{2, 6}});
    low.shiftIndexesStartingAtIndex(4, -6); // 2,3 covered; 4,5 below 0; 6,7 -> 0,1
    EXPECT_EQ(low.ranges(), (QList<Range>{{0, 2}}));
}

TEST(IndexSet, InvalidIndexesThrow)
{
    IndexSet set;
    EXPECT_THROW(set.add(-1), platform::Exception);
    EXPECT_THROW(set.add(Range::NotFound), platform::Exception);
    // The start is valid, but the second index would be NotFound itself.
    EXPECT_THROW(set.add(Range(Range::NotFound - 1, 2)), platform::Exception);
    EXPECT_NO_THROW(set.add(Range::NotFound - 1));
    EXPECT_EQ(set.lastIndex(), Range::NotFound - 1);
    EXPECT_EQ(set.indexGreaterThan(Range::NotFound - 1), Range::NotFound);
}

TEST(IndexSet, EnumerationOrderStopAndEquality)
{
    const IndexSet set = setOf({{1, 2}, {5, 1}, {9, 3}});
    QList<qint64> seen;
    set.enumerateIndexes([&](qint64 i, bool &stop) {
        seen.append(i);
        // The flag takes effect after the call that sets it: 9 is still seen, 10 and 11 are not.
        stop = i == 9;
    });
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 5, 9}));
    QList<Range> backwards;
    set.enumerateRanges([&](const Range &r, bool &) { backwards.append(r); }, true);
    EXPECT_EQ(backwards, (QList<Range>{{9, 3}, {5, 1}, {1, 2}}));
    seen.clear();
    // Reversed enumeration runs backwards inside each range too, not only from range to range.
    set.enumerateIndexes([&](qint64 i, bool &) { seen.append(i); }, true);
    EXPECT_EQ(seen, (QList<qint64>{11, 10, 9, 5, 2, 1}));

    // Equal sets built in a different order compare equal; a copy is independent.
    IndexSet other;
    for (qint64 i : {11, 5, 1, 10, 2, 9})
        other.add(i);
    EXPECT_EQ(other, set);
    IndexSet copy = other;
    copy.remove(5);
    EXPECT_NE(copy, other);
    EXPECT_EQ(set.toString(), "1-2, 5, 9-11");
}

// Random operations against a plain std::set model, bounded in size and count.
TEST(IndexSet, AgreesWithASimpleModel)
{
    // A fixed seed, so that a failing step can be reached again with the same standard library.
    std::mt19937 random(1234);
    // Positions are few and lengths short, so operations often meet; length 0 also tries empty
    // ranges. Adding and removing each take two of the five operation numbers, shifting takes one.
    std::uniform_int_distribution<int> operation(0, 4), position(0, 60), length(0, 8),
        shift(-10, 10);
    IndexSet set;
    std::set<qint64> model;
    for (int step = 0; step < 3000; ++step) {
        const qint64 at = position(random);
        const qint64 len = length(random);
        switch (operation(random)) {
        case 0:
        case 1:
            set.add(Range(at, len));
            for (qint64 i = at; i < at + len; ++i)
                model.insert(i);
            break;
        case 2:
        case 3:
            set.remove(Range(at, len));
            for (qint64 i = at; i < at + len; ++i)
                model.erase(i);
            break;
        default: {
            const qint64 delta = shift(random);
            set.shiftIndexesStartingAtIndex(at, delta);
            std::set<qint64> shifted;
            for (qint64 i : model) {
                if (i < at) {
                    // With at 8 and delta -3, the indexes 5 to 7 are lost and those below 5 stay.
                    if (delta < 0 && i >= at + delta)
                        continue; // covered by the move
                    shifted.insert(i);
                } else if (i + delta >= 0) {
                    // Only the lower bound needs modelling: 3000 shifts of at most 10 come nowhere
                    // near NotFound.
                    shifted.insert(i + delta);
                }
            }
            model = shifted;
        }
        }
        // A std::set iterates in ascending order, the order indexes() must give.
        ASSERT_EQ(set.indexes(), QList<qint64>(model.begin(), model.end())) << "step " << step;
        // Strictly less: an end equal to the next start would mean two touching ranges left
        // unmerged, which the comparison of indexes above cannot notice.
        for (qsizetype r = 1; r < set.ranges().size(); ++r)
            ASSERT_LT(set.ranges()[r - 1].max(), set.ranges()[r].location) << "not normalised";
    }
}
