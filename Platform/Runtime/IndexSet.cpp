/*
 * Keeps a set of non-negative indexes as a list of half-open ranges. The list stays sorted, and
 * its ranges are non-empty and neither overlap nor touch; the queries depend on this, as they find
 * their place by binary search and look at few ranges. Adding merges neighbours, removing cuts
 * ranges apart, and shifting rebuilds the list to restore the same form. Range::NotFound is the
 * answer when no index fits, so it can never be a member.
 */
#include "IndexSet.h"

#include "Exception.h"

#include <QStringList>

#include <algorithm>

namespace platform {

namespace {

constexpr qint64 LastValidIndex = Range::NotFound - 1;

void checkIndex(qint64 index)
{
    if (index < 0 || index > LastValidIndex)
        raise(RangeException,
              QStringLiteral("Index %1 is out of the valid index range").arg(index));
}

// The end may equal Range::NotFound, because it is exclusive. Subtracting the location, already
// known not to be negative, avoids the overflow that location + length could cause.
void checkRange(const Range &range)
{
    if (range.location < 0 || range.length < 0 || range.length > Range::NotFound - range.location)
        raise(RangeException,
              QStringLiteral("Range %1 is out of the valid index range").arg(range.toString()));
}

} // namespace

IndexSet::IndexSet(qint64 index)
{
    add(index);
}

IndexSet::IndexSet(const Range &range)
{
    add(range);
}

qint64 IndexSet::count() const
{
    qint64 total = 0;
    for (const Range &range : m_ranges)
        total += range.length;
    return total;
}

// Starts at the first range ending after the location and stops at the first one starting at or
// past the end; the partly covered ranges count with their overlap alone.
qint64 IndexSet::countOfIndexesInRange(const Range &range) const
{
    qint64 total = 0;
    for (qsizetype i = rangePositionAfter(range.location); i < m_ranges.size(); ++i) {
        if (m_ranges[i].location >= range.max())
            break;
        total += m_ranges[i].intersection(range).length;
    }
    return total;
}

qint64 IndexSet::firstIndex() const
{
    return m_ranges.isEmpty() ? Range::NotFound : m_ranges.first().location;
}

qint64 IndexSet::lastIndex() const
{
    return m_ranges.isEmpty() ? Range::NotFound : m_ranges.last().max() - 1;
}

// Gives the position of the range that holds index or, if none does, of the next one; the list's
// size means that all ranges end at or before index. With 2-4 and 8-9, index 4 gives 0, index 5
// gives 1 and index 10 gives 2.
qsizetype IndexSet::rangePositionAfter(qint64 index) const
{
    auto it =
        std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), index,
                         [](qint64 value, const Range &range) { return value < range.max(); });
    return it - m_ranges.cbegin();
}

qint64 IndexSet::indexGreaterThanOrEqual(qint64 index) const
{
    if (index < 0)
        index = 0;
    const qsizetype i = rangePositionAfter(index);
    if (i == m_ranges.size())
        return Range::NotFound;
    // If index lies in a gap, the range found starts after it and its first index is the answer;
    // otherwise index itself is a member.
    return std::max(index, m_ranges[i].location);
}

qint64 IndexSet::indexGreaterThan(qint64 index) const
{
    // Nothing valid follows the last index, and returning here also keeps index + 1 from
    // overflowing.
    if (index >= LastValidIndex)
        return Range::NotFound;
    return indexGreaterThanOrEqual(index + 1);
}

qint64 IndexSet::indexLessThanOrEqual(qint64 index) const
{
    if (index < 0)
        return Range::NotFound;
    // The last range starting at or before index.
    auto it =
        std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), index,
                         [](qint64 value, const Range &range) { return value < range.location; });
    if (it == m_ranges.cbegin())
        return Range::NotFound;
    --it;
    // With 2-4 and 8-9, index 6 steps back to the first range and gives 4, while index 9 lies
    // within the second and gives 9.
    return std::min(index, it->max() - 1);
}

qint64 IndexSet::indexLessThan(qint64 index) const
{
    if (index <= 0)
        return Range::NotFound;
    return indexLessThanOrEqual(index - 1);
}

bool IndexSet::contains(qint64 index) const
{
    const qsizetype i = rangePositionAfter(index);
    return i < m_ranges.size() && m_ranges[i].contains(index);
}

bool IndexSet::contains(const Range &range) const
{
    if (range.isEmpty())
        return true;
    // Looking at one range is enough: touching ranges are merged, so a range covered by the set
    // lies wholly within a single entry.
    const qsizetype i = rangePositionAfter(range.location);
    return i < m_ranges.size() && m_ranges[i].contains(range);
}

bool IndexSet::contains(const IndexSet &other) const
{
    for (const Range &range : other.m_ranges)
        if (!contains(range))
            return false;
    return true;
}

bool IndexSet::intersects(const Range &range) const
{
    if (range.isEmpty())
        return false;
    const qsizetype i = rangePositionAfter(range.location);
    return i < m_ranges.size() && m_ranges[i].location < range.max();
}

void IndexSet::add(qint64 index)
{
    checkIndex(index);
    add(Range(index, 1));
}

// Raises RangeException for a range outside the valid indexes, before anything changes. Adding 5-7
// to 2-4 and 8-9 touches both neighbours and leaves the single range 2-9.
void IndexSet::add(const Range &range)
{
    checkRange(range);
    if (range.isEmpty())
        return;
    // Ranges that overlap or touch the new one merge with it: [first, last).
    auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), range.location,
                                  [](const Range &r, qint64 value) { return r.max() < value; });
    auto last = std::upper_bound(first, m_ranges.end(), range.max(),
                                 [](qint64 value, const Range &r) { return value < r.location; });
    // Nothing overlaps or touches, and first is the place that keeps the list sorted.
    if (first == last) {
        m_ranges.insert(first, range);
        return;
    }
    const qint64 start = std::min(range.location, first->location);
    const qint64 end = std::max(range.max(), (last - 1)->max());
    // Taken as a number before erase(), which invalidates the iterators.
    const qsizetype position = first - m_ranges.begin();
    m_ranges.erase(first + 1, last);
    m_ranges[position] = Range(start, end - start);
}

void IndexSet::add(const IndexSet &other)
{
    // The other set's list already has the required form, so it can be taken over without merging.
    if (m_ranges.isEmpty()) {
        m_ranges = other.m_ranges;
        return;
    }
    for (const Range &range : other.m_ranges)
        add(range);
}

// An index that can't be a member is ignored here, whereas add() raises for it.
void IndexSet::remove(qint64 index)
{
    if (index < 0 || index > LastValidIndex)
        return;
    remove(Range(index, 1));
}

// Cuts the range out of every entry it meets. Removing 3-4 from 0-9 takes the entry out and puts
// back the pieces 0-2 and 5-9, in that order, so the list stays sorted.
void IndexSet::remove(const Range &range)
{
    if (range.isEmpty() || m_ranges.isEmpty())
        return;
    const qsizetype first = rangePositionAfter(range.location);
    qsizetype last = first;
    while (last < m_ranges.size() && m_ranges[last].location < range.max())
        ++last;
    if (first == last)
        return;
    // Only the first and the last affected range can keep a piece.
    QList<Range> kept;
    if (m_ranges[first].location < range.location)
        kept.append(Range(m_ranges[first].location, range.location - m_ranges[first].location));
    if (m_ranges[last - 1].max() > range.max())
        kept.append(Range(range.max(), m_ranges[last - 1].max() - range.max()));
    m_ranges.remove(first, last - first);
    for (qsizetype i = 0; i < kept.size(); ++i)
        m_ranges.insert(first + i, kept[i]);
}

void IndexSet::remove(const IndexSet &other)
{
    for (const Range &range : other.m_ranges)
        remove(range);
}

// Moves the indexes from start on by delta, as when rows are inserted or deleted. A positive delta
// opens a gap at start: 2-6 shifted by 3 from 4 becomes 2-3 and 7-9. A negative one first drops
// the indexes just before start that the moved ones land on: 0-2 and 5-7 shifted by -2 from 5
// become 0-5.
void IndexSet::shiftIndexesStartingAtIndex(qint64 start, qint64 delta)
{
    if (delta == 0 || m_ranges.isEmpty())
        return;
    start = std::max<qint64>(start, 0);
    if (delta < 0) {
        const qint64 gapStart = start + delta; // may be negative: those indexes drop
        // Clears the landing place, which also ensures that no range runs across start when the
        // tail moves.
        remove(Range(std::max<qint64>(gapStart, 0), start - std::max<qint64>(gapStart, 0)));
        // These would move below zero. With start 2 and delta -5, gapStart is -3, so 2-4 are
        // dropped and index 5 becomes 0.
        if (gapStart < 0)
            remove(Range(start, -gapStart));
    } else if (start > 0 && contains(start) && contains(start - 1)) {
        // Split the range running across start so its tail can move alone.
        const qsizetype i = rangePositionAfter(start);
        // A copy, because the entry is overwritten on the next line while its old end is still
        // needed.
        const Range whole = m_ranges[i];
        m_ranges[i] = Range(whole.location, start - whole.location);
        m_ranges.insert(i + 1, Range(start, whole.max() - start));
    }
    QList<Range> moved;
    moved.reserve(m_ranges.size());
    for (const Range &range : std::as_const(m_ranges)) {
        if (range.location < start) {
            moved.append(range);
            continue;
        }
        if (delta > 0) {
            // Compared by subtraction so that location + delta is computed only once it is known
            // to fit.
            if (range.location > LastValidIndex - delta)
                break; // this and every later range fall off the end
            const qint64 location = range.location + delta;
            // A range that partly passes the last valid index is cut off there.
            moved.append(Range(location, std::min(range.length, Range::NotFound - location)));
        } else {
            moved.append(Range(range.location + delta, range.length));
        }
    }
    // Moving left can bring the first moved range against the last kept one.
    m_ranges.clear();
    for (const Range &range : std::as_const(moved)) {
        if (!m_ranges.isEmpty() && m_ranges.last().max() >= range.location)
            m_ranges.last() = m_ranges.last().unionWith(range);
        else
            m_ranges.append(range);
    }
}

// Writes out each index singly, so the list has count() entries; for large ranges the enumerate
// functions avoid that memory.
QList<qint64> IndexSet::indexes() const
{
    QList<qint64> result;
    for (const Range &range : m_ranges)
        for (qint64 i = range.location; i < range.max(); ++i)
            result.append(i);
    return result;
}

void IndexSet::enumerateRanges(const std::function<void(const Range &, bool &)> &visit,
                               bool reverse) const
{
    bool stop = false;
    const QList<Range> ranges = m_ranges; // the visitor may change this set
    if (reverse) {
        for (auto it = ranges.crbegin(); it != ranges.crend() && !stop; ++it)
            visit(*it, stop);
    } else {
        for (auto it = ranges.cbegin(); it != ranges.cend() && !stop; ++it)
            visit(*it, stop);
    }
}

void IndexSet::enumerateIndexes(const std::function<void(qint64, bool &)> &visit,
                                bool reverse) const
{
    // The inner loops set the same stop flag that enumerateRanges() tests, so stopping within one
    // range also ends the walk over the rest.
    enumerateRanges(
        [&](const Range &range, bool &stop) {
            if (reverse) {
                for (qint64 i = range.max() - 1; i >= range.location && !stop; --i)
                    visit(i, stop);
            } else {
                for (qint64 i = range.location; i < range.max() && !stop; ++i)
                    visit(i, stop);
            }
        },
        reverse);
}

// Ranges are shown with their last index included, a single index as a bare number: "2-4, 8".
QString IndexSet::toString() const
{
    if (m_ranges.isEmpty())
        return QStringLiteral("(empty)");
    QStringList parts;
    for (const Range &range : m_ranges)
        parts.append(range.length == 1
                         ? QString::number(range.location)
                         : QStringLiteral("%1-%2").arg(range.location).arg(range.max() - 1));
    return parts.join(QStringLiteral(", "));
}

} // namespace platform
