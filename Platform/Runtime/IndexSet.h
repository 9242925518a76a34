#pragma once

#include "Range.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

namespace platform {

// A set of non-negative indexes, kept as sorted, disjoint, non-adjacent
// ranges: lookups are logarithmic in the number of ranges and a run of
// consecutive indexes costs one entry. A value type (copies share storage
// until one of them changes) with a mutable interface.
//
// Valid indexes are 0 .. Range::NotFound - 1; adding or asking for an index
// outside that (Range::NotFound included) throws a platform::Exception named
// RangeException. Queries that find nothing answer Range::NotFound.
class IndexSet
{
public:
    IndexSet() = default;
    explicit IndexSet(qint64 index);
    explicit IndexSet(const Range &range);

    bool isEmpty() const { return m_ranges.isEmpty(); }
    qint64 count() const;
    qint64 countOfIndexesInRange(const Range &range) const;

    qint64 firstIndex() const;
    qint64 lastIndex() const;
    qint64 indexGreaterThan(qint64 index) const;
    qint64 indexGreaterThanOrEqual(qint64 index) const;
    qint64 indexLessThan(qint64 index) const;
    qint64 indexLessThanOrEqual(qint64 index) const;

    bool contains(qint64 index) const;
    // Every index of the range (an empty range is contained).
    bool contains(const Range &range) const;
    bool contains(const IndexSet &other) const;
    // Any index of the range.
    bool intersects(const Range &range) const;

    void add(qint64 index);
    void add(const Range &range);
    void add(const IndexSet &other);
    void remove(qint64 index);
    void remove(const Range &range);
    void remove(const IndexSet &other);
    void removeAll() { m_ranges.clear(); }

    // Moves every index at or after start by delta. Moving right opens a gap
    // at start (a range across start splits); indexes pushed past the last
    // valid index are dropped. Moving left first removes the indexes in
    // [start + delta, start), which the move covers, and drops indexes that
    // would fall below 0.
    void shiftIndexesStartingAtIndex(qint64 start, qint64 delta);

    // The ranges in ascending order.
    const QList<Range> &ranges() const { return m_ranges; }
    QList<qint64> indexes() const;

    // Visits ranges (or single indexes) in ascending order, or descending with
    // reverse; setting stop ends the walk.
    void enumerateRanges(const std::function<void(const Range &, bool &stop)> &visit,
                         bool reverse = false) const;
    void enumerateIndexes(const std::function<void(qint64, bool &stop)> &visit,
                          bool reverse = false) const;

    // "(empty)", or the ranges as "0-3, 7, 9-10".
    QString toString() const;

    friend bool operator==(const IndexSet &a, const IndexSet &b)
    {
        return a.m_ranges == b.m_ranges;
    }

private:
    // The position in m_ranges of the first range ending after index.
    qsizetype rangePositionAfter(qint64 index) const;

    QList<Range> m_ranges;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::IndexSet)
