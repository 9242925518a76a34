#pragma once

#include "SharedVector.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Allocates as std::allocator does, but leaves an element made without a
// value (a vector grown by resize) as the memory holds it when the type is
// trivially copyable: a gap array's gap is then not written when it is
// made, and the pages of a long text's gap are touched only once elements
// are put there.
template <typename T> struct GapAllocator : std::allocator<T>
{
    GapAllocator() noexcept = default;
    template <typename U> GapAllocator(const GapAllocator<U> &) noexcept {}

    template <typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        if constexpr (sizeof...(Args) != 0 || !std::is_trivially_copyable_v<U>)
            ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
};

// A sequence kept in one buffer with a gap where it was last edited, so that
// a run of edits close to one another (typing) moves only the elements that
// lie between them instead of everything after the edit.
//
// Elements may hold positions that follow the edits (a character index, a
// glyph index). The owner keeps those of the elements after the gap relative
// to the end of the sequence they index, so an edit leaves them as they are;
// replace() hands every element that crosses the gap to one of two functions
// to convert it between the two forms.
//
// Copies share one buffer until one of them is changed (see SharedVector):
// the first change gives that copy a buffer of its own, holding the
// elements and a new gap. The gap's elements are never read: of a
// trivially copyable type they are left uninitialised (see GapAllocator).
template <typename T> class GapArray
{
public:
    // What assign() takes.
    using Vector = std::vector<T, GapAllocator<T>>;

    qint64 size() const { return qint64(m_buffer.size()) - gapLength(); }
    bool empty() const { return size() == 0; }
    // Whether element i lies after the gap (holds relative positions).
    bool isAfterGap(qint64 i) const { return i >= m_gapStart; }

    const T &operator[](qint64 i) const { return m_buffer[bufferIndex(i)]; }
    const T &back() const { return (*this)[size() - 1]; }
    // Element i, to be changed (the buffer copied first when shared).
    T &mutableAt(qint64 i)
    {
        T *const data = ownData();
        return data[bufferIndex(i)];
    }
    // Elements from to to (excluded), to be changed in place through one
    // pointer (the buffer copied first when shared), when they lie on one
    // side of the gap; null when the gap parts them.
    T *mutableRange(qint64 from, qint64 to)
    {
        if (from < m_gapStart && to > m_gapStart)
            return nullptr;
        T *const data = ownData();
        return data + bufferIndex(from);
    }
    // Whether another copy holds the same buffer.
    bool isShared() const { return m_buffer.isShared(); }
    // Makes the buffer this copy's own (copied when shared).
    void detach() { ownData(); }
    // Whether the two share one buffer.
    bool sharesBufferWith(const GapArray &other) const
    {
        return m_buffer.sharesElementsWith(other.m_buffer);
    }

    // Lets go of the buffer (the other copies keep theirs).
    void clear()
    {
        m_buffer.clear();
        m_gapStart = m_gapEnd = 0;
    }
    // All elements before the gap, which stands at the end and takes the
    // room the elements were given beyond their size (see roomFor), so the
    // first edits need no new buffer. The gap is not written.
    void assign(Vector &&elements)
    {
        m_gapStart = qint64(elements.size());
        if (elements.capacity() > elements.size())
            elements.resize(elements.capacity());
        m_gapEnd = qint64(elements.size());
        m_buffer = SharedVector<T, GapAllocator<T>>(std::move(elements));
    }
    // The capacity to reserve for count elements that assign() takes: room
    // for the gap a new buffer would get.
    static std::size_t roomFor(qint64 count) { return std::size_t(count + gapFor(count, 0)); }

    // Replaces count elements from position with itemCount items, which are
    // in the form of elements before the gap. The gap ends up right after
    // the new items. toBefore(T &) converts an element that moves from after
    // the gap to before it, toAfter(T &) one that moves the other way; both
    // see the sequence as it was before the replacement.
    template <typename ToBefore, typename ToAfter>
    void replace(qint64 position, qint64 count, const T *items, qint64 itemCount, ToBefore toBefore,
                 ToAfter toAfter)
    {
        // A shared buffer is left to the others: this copy gets a buffer of
        // its own, the elements copied once.
        ownData();
        moveGap(position + count, toBefore, toAfter);
        m_gapStart = position;
        if (gapLength() < itemCount)
            grow(itemCount);
        std::copy(items, items + itemCount, m_buffer.edit().begin() + std::ptrdiff_t(m_gapStart));
        m_gapStart += itemCount;
    }

private:
    qint64 gapLength() const { return m_gapEnd - m_gapStart; }
    // The buffer, to be changed: a shared one is left to the others, and
    // this copy gets one of its own with the elements (not the gap).
    T *ownData()
    {
        if (m_buffer.isShared())
            grow(0);
        return m_buffer.edit().data();
    }
    std::size_t bufferIndex(qint64 i) const
    {
        return std::size_t(i < m_gapStart ? i : i + gapLength());
    }

    // Each element crossing the gap is moved and converted while it is in
    // the cache: a ligature split at every few lines of a long text walks
    // the gap through the whole text, and a separate move and conversion of
    // the whole stretch would read it from memory twice. Elements that can
    // be copied as bytes are moved a block at a time (the block then
    // converted in place), which takes a fraction of the instructions of a
    // move element by element.
    template <typename ToBefore, typename ToAfter>
    void moveGap(qint64 position, ToBefore toBefore, ToAfter toAfter)
    {
        T *const data = m_buffer.edit().data();
        const qint64 gap = gapLength();
        if (position < m_gapStart) {
            // From the last, so that a move longer than the gap overwrites
            // only elements already moved.
            if constexpr (std::is_trivially_copyable_v<T>) {
                for (qint64 end = m_gapStart; end > position;) {
                    const qint64 from = std::max(position, end - MoveBlock);
                    std::memmove(data + from + gap, data + from,
                                 std::size_t(end - from) * sizeof(T));
                    convertEach(data + from + gap, end - from, toAfter);
                    end = from;
                }
            } else {
                for (qint64 i = m_gapStart; i-- > position;) {
                    T element = data[i];
                    toAfter(element);
                    data[i + gap] = element;
                }
            }
            m_gapEnd -= m_gapStart - position;
            m_gapStart = position;
        } else if (position > m_gapStart) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                for (qint64 from = m_gapStart; from < position;) {
                    const qint64 end = std::min(position, from + MoveBlock);
                    std::memmove(data + from, data + from + gap,
                                 std::size_t(end - from) * sizeof(T));
                    convertEach(data + from, end - from, toBefore);
                    from = end;
                }
            } else {
                for (qint64 i = m_gapStart; i < position; ++i) {
                    T element = data[i + gap];
                    toBefore(element);
                    data[i] = element;
                }
            }
            m_gapEnd += position - m_gapStart;
            m_gapStart = position;
        }
    }
    // Converts count elements from first on. Eight to a step: the loop's own
    // count and branch otherwise cost more than the conversion (an addition
    // to one field), and the loop is not vectorised at this optimisation
    // level.
    template <typename Convert> static void convertEach(T *first, qint64 count, Convert convert)
    {
        qint64 i = 0;
        for (; i + 8 <= count; i += 8) {
            T *const at = first + i;
            convert(at[0]);
            convert(at[1]);
            convert(at[2]);
            convert(at[3]);
            convert(at[4]);
            convert(at[5]);
            convert(at[6]);
            convert(at[7]);
        }
        for (; i < count; ++i)
            convert(first[i]);
    }
    // Elements moved at once across the gap: a block of a few kilobytes
    // stays in the first-level cache until it is converted.
    static constexpr qint64 MoveBlock = qint64(std::max<std::size_t>(64, 8192 / sizeof(T)));

    static qint64 gapFor(qint64 size, qint64 needed)
    {
        return std::max<qint64>(needed, std::max<qint64>(1024, size / 16));
    }

    // Makes the gap hold at least needed elements, with room for more.
    void grow(qint64 needed)
    {
        const qint64 gap = gapFor(size(), needed);
        const qint64 after = qint64(m_buffer.size()) - m_gapEnd;
        // Only the gap is made anew; the elements are copied in (the old
        // buffer may be shared).
        Vector buffer;
        buffer.reserve(std::size_t(m_gapStart + gap + after));
        buffer.insert(buffer.end(), m_buffer.begin(),
                      m_buffer.begin() + std::ptrdiff_t(m_gapStart));
        buffer.resize(std::size_t(m_gapStart + gap));
        buffer.insert(buffer.end(), m_buffer.begin() + std::ptrdiff_t(m_gapEnd), m_buffer.end());
        m_buffer = SharedVector<T, GapAllocator<T>>(std::move(buffer));
        m_gapEnd = m_gapStart + gap;
    }

    SharedVector<T, GapAllocator<T>> m_buffer;
    qint64 m_gapStart = 0;
    qint64 m_gapEnd = 0;
};

} // namespace platform
