#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace platform {

// A span of positions (characters, indexes): where it starts and how many
// positions it covers. A value; an empty range has length 0.
struct Range
{
    // The position that stands for "no position"; also what searches answer
    // when they find nothing.
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    qint64 location = 0;
    qint64 length = 0;

    constexpr Range() = default;
    constexpr Range(qint64 location, qint64 length) : location(location), length(length) {}

    // One past the last position. Saturates instead of wrapping: at NotFound
    // for ranges that start at or near NotFound, at the smallest position for
    // ranges that end below it.
    constexpr qint64 max() const
    {
        qint64 end = 0;
        if (__builtin_add_overflow(location, length, &end))
            return length > 0 ? NotFound : std::numeric_limits<qint64>::min();
        return end;
    }
    constexpr bool isEmpty() const { return length <= 0; }
    constexpr bool isNotFound() const { return location == NotFound; }

    // Whether a position lies inside; an empty range contains nothing.
    constexpr bool contains(qint64 position) const
    {
        return position >= location && position < max();
    }
    // Whether other lies wholly inside (an empty other inside or at the ends
    // counts).
    constexpr bool contains(const Range &other) const
    {
        return other.location >= location && other.max() <= max();
    }
    constexpr bool intersects(const Range &other) const
    {
        return std::max(location, other.location) < std::min(max(), other.max());
    }

    // The positions both ranges cover. Ranges that merely touch give an empty
    // range at the touching position; ranges apart give {0, 0}.
    constexpr Range intersection(const Range &other) const
    {
        const qint64 start = std::max(location, other.location);
        const qint64 end = std::min(max(), other.max());
        return end < start ? Range() : Range(start, end - start);
    }
    // The smallest range covering both (and any gap between them).
    constexpr Range unionWith(const Range &other) const
    {
        const qint64 start = std::min(location, other.location);
        return Range(start, std::max(max(), other.max()) - start);
    }

    friend constexpr bool operator==(const Range &a, const Range &b) = default;

    // "{location, length}", and its reading; a text that is not of that form
    // reads as {0, 0} (missing numbers read as 0).
    QString toString() const;
    static Range fromString(const QString &text);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Range)
