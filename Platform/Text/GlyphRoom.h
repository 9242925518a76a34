#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

// The room a layout manager reserved for a whole text's glyphs and for its
// character-to-glyph map while the glyph generator makes the glyphs on the
// same thread. Memory touched for the first time is cleared by the kernel,
// which for a long text costs the inserting thread more than the inserting;
// the threads that shape a long text get the room of the glyphs they shaped
// ready instead (see ParallelShaping). The generator finds the room of the
// generation it works for as the current one of its calling thread, since
// the glyph storage it is handed may be a generator standing in between.
class GlyphRoom
{
public:
    GlyphRoom(const void *glyphs, std::size_t glyphCapacity, std::size_t glyphBytes,
              const void *map, std::size_t mapCapacity, std::size_t mapBytes)
        : m_glyphs(glyphs), m_glyphCapacity(glyphCapacity), m_glyphBytes(glyphBytes), m_map(map),
          m_mapCapacity(mapCapacity), m_mapBytes(mapBytes)
    {
    }
    GlyphRoom(const GlyphRoom &) = delete;
    GlyphRoom &operator=(const GlyphRoom &) = delete;

    // The bytes of one glyph and of one map entry.
    qint64 glyphBytes() const { return qint64(m_glyphBytes); }
    qint64 mapBytes() const { return qint64(m_mapBytes); }

    // The room of the generation in progress on the calling thread; null
    // when none is.
    static GlyphRoom *current() { return s_current; }

    // Makes room the calling thread's current one while it lives.
    class Scope
    {
    public:
        explicit Scope(GlyphRoom &room) : m_outer(s_current) { s_current = &room; }
        ~Scope() { s_current = m_outer; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        GlyphRoom *m_outer;
    };

    // Has the kernel fault in the pages under the room of glyphCount glyphs
    // from glyphIndex on and of characterCount characters' map entries from
    // characterIndex on, writable, on the calling thread (any thread) and
    // without writing them: what another thread writes there meanwhile
    // stays. Indexes out of the room are left out.
    void prepare(qint64 glyphIndex, qint64 glyphCount, qint64 characterIndex,
                 qint64 characterCount) const
    {
        populate(m_glyphs.load(std::memory_order_relaxed), m_glyphCapacity, m_glyphBytes,
                 glyphIndex, glyphCount);
        populate(m_map, m_mapCapacity, m_mapBytes, characterIndex, characterCount);
    }

    // The glyphs are about to outgrow their room and move: it is got ready
    // no more. A thread getting it ready at this moment touches pages of a
    // buffer let go of, which writes nothing.
    void letGoOfGlyphs() { m_glyphs.store(nullptr, std::memory_order_relaxed); }

private:
    static void populate(const void *buffer, std::size_t capacity, std::size_t bytes, qint64 first,
                         qint64 count)
    {
#ifdef MADV_POPULATE_WRITE
        const qint64 from = std::clamp<qint64>(first, 0, qint64(capacity));
        const qint64 to = std::clamp<qint64>(first + count, from, qint64(capacity));
        if (!buffer || to == from)
            return;
        // The pages at either end are taken whole: they lie in the same
        // mapping.
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(buffer);
        const std::uintptr_t begin = (start + std::uintptr_t(from) * bytes) & ~(page - 1);
        const std::uintptr_t end = (start + std::uintptr_t(to) * bytes + page - 1) & ~(page - 1);
        // A kernel without it refuses; the pages are then faulted in where
        // they are first written.
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
        Q_UNUSED(buffer)
        Q_UNUSED(capacity)
        Q_UNUSED(bytes)
        Q_UNUSED(first)
        Q_UNUSED(count)
#endif
    }

    std::atomic<const void *> m_glyphs;
    const std::size_t m_glyphCapacity;
    const std::size_t m_glyphBytes;
    const void *const m_map;
    const std::size_t m_mapCapacity;
    const std::size_t m_mapBytes;

    static inline thread_local GlyphRoom *s_current = nullptr;
};

} // namespace platform
