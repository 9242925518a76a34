#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

// A sequence kept in one buffer with a gap where it was last edited, so that
// a run of edits close to one another (typing) moves only the elements that
// lie between them instead of everything after the edit.
//
// Elements may hold positions that follow the edits (a character index, a
// glyph index). The owner keeps those of the elements after the gap relative
// to the end of the sequence they index, so an edit leaves them as they are;
// replace() hands every element that crosses the gap to one of two functions
// to convert it between the two forms.
template <typename T> class GapArray
{
public:
    qint64 size() const { return qint64(m_buffer.size()) - gapLength(); }
    bool empty() const { return size() == 0; }
    // Whether element i lies after the gap (holds relative positions).
    bool isAfterGap(qint64 i) const { return i >= m_gapStart; }

    T &operator[](qint64 i) { return m_buffer[std::size_t(i < m_gapStart ? i : i + gapLength())]; }
    const T &operator[](qint64 i) const
    {
        return m_buffer[std::size_t(i < m_gapStart ? i : i + gapLength())];
    }
    const T &back() const { return (*this)[size() - 1]; }

    void clear()
    {
        m_buffer.clear();
        m_gapStart = m_gapEnd = 0;
    }
    // All elements before the gap, which stands at the end.
    void assign(std::vector<T> &&elements)
    {
        m_buffer = std::move(elements);
        m_gapStart = m_gapEnd = qint64(m_buffer.size());
    }

    // Replaces count elements from position with itemCount items, which are
    // in the form of elements before the gap. The gap ends up right after
    // the new items. toBefore(T &) converts an element that moves from after
    // the gap to before it, toAfter(T &) one that moves the other way; both
    // see the sequence as it was before the replacement.
    template <typename ToBefore, typename ToAfter>
    void replace(qint64 position, qint64 count, const T *items, qint64 itemCount, ToBefore toBefore,
                 ToAfter toAfter)
    {
        moveGap(position + count, toBefore, toAfter);
        m_gapStart = position;
        if (gapLength() < itemCount)
            grow(itemCount);
        std::copy(items, items + itemCount, m_buffer.begin() + std::ptrdiff_t(m_gapStart));
        m_gapStart += itemCount;
    }

private:
    qint64 gapLength() const { return m_gapEnd - m_gapStart; }

    template <typename ToBefore, typename ToAfter>
    void moveGap(qint64 position, ToBefore toBefore, ToAfter toAfter)
    {
        const auto data = m_buffer.begin();
        if (position < m_gapStart) {
            const qint64 moved = m_gapStart - position;
            std::move_backward(data + std::ptrdiff_t(position), data + std::ptrdiff_t(m_gapStart),
                               data + std::ptrdiff_t(m_gapEnd));
            m_gapStart = position;
            m_gapEnd -= moved;
            for (qint64 i = m_gapEnd; i < m_gapEnd + moved; ++i)
                toAfter(m_buffer[std::size_t(i)]);
        } else if (position > m_gapStart) {
            const qint64 moved = position - m_gapStart;
            std::move(data + std::ptrdiff_t(m_gapEnd), data + std::ptrdiff_t(m_gapEnd + moved),
                      data + std::ptrdiff_t(m_gapStart));
            for (qint64 i = m_gapStart; i < position; ++i)
                toBefore(m_buffer[std::size_t(i)]);
            m_gapStart = position;
            m_gapEnd += moved;
        }
    }

    // Makes the gap hold at least needed elements, with room for more.
    void grow(qint64 needed)
    {
        const qint64 gap = std::max<qint64>(needed, std::max<qint64>(1024, size() / 16));
        const qint64 after = qint64(m_buffer.size()) - m_gapEnd;
        std::vector<T> buffer(std::size_t(m_gapStart + gap + after));
        std::move(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_gapStart), buffer.begin());
        std::move(m_buffer.begin() + std::ptrdiff_t(m_gapEnd), m_buffer.end(),
                  buffer.begin() + std::ptrdiff_t(m_gapStart + gap));
        m_buffer = std::move(buffer);
        m_gapEnd = m_gapStart + gap;
    }

    std::vector<T> m_buffer;
    qint64 m_gapStart = 0;
    qint64 m_gapEnd = 0;
};

} // namespace platform
