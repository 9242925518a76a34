// Layout read on other threads while the thread that lays the text out goes
// on: what readers may read (the settled lines) and the gate that keeps them
// out while the laying-out thread moves or frees an array they read.

#include "LayoutManager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// Every thread reading settled layout, and every laying-out thread moving
// arrays of an opened manager. A mover waits until no reader reads and
// holds new readers back (it goes first: readers read for long).
struct SettledReaders
{
    std::mutex lock;
    std::condition_variable changed;
    int reading = 0;
    // Changed under the lock; read without it by readers that look whether
    // to make way.
    std::atomic<int> moving{0};
};

SettledReaders &settledReaders()
{
    static SettledReaders readers;
    return readers;
}

// The SettledReadingScopes open on this thread.
thread_local int settledReadingDepth = 0;

} // namespace

LayoutManager::SettledReadingScope::SettledReadingScope()
{
    if (settledReadingDepth++ > 0)
        return;
    SettledReaders &readers = settledReaders();
    std::unique_lock lock(readers.lock);
    readers.changed.wait(lock, [&] { return readers.moving == 0; });
    ++readers.reading;
}

LayoutManager::SettledReadingScope::~SettledReadingScope()
{
    if (--settledReadingDepth > 0)
        return;
    SettledReaders &readers = settledReaders();
    const std::lock_guard lock(readers.lock);
    if (--readers.reading == 0)
        readers.changed.notify_all();
}

void LayoutManager::SettledReadingScope::makeWayForMovingArrays()
{
    if (settledReadingDepth == 0)
        return;
    SettledReaders &readers = settledReaders();
    if (readers.moving.load(std::memory_order_relaxed) == 0)
        return;
    std::unique_lock lock(readers.lock);
    if (readers.moving == 0)
        return;
    if (--readers.reading == 0)
        readers.changed.notify_all();
    readers.changed.wait(lock, [&] { return readers.moving == 0; });
    ++readers.reading;
}

LayoutManager::ArraysMoving::ArraysMoving(const LayoutManager &manager, bool moving)
    : m_holding(moving && manager.isOpenToSettledReaders() && settledReadingDepth == 0)
{
    if (!m_holding)
        return;
    SettledReaders &readers = settledReaders();
    std::unique_lock lock(readers.lock);
    ++readers.moving;
    readers.changed.wait(lock, [&] { return readers.reading == 0; });
}

LayoutManager::ArraysMoving::~ArraysMoving()
{
    if (!m_holding)
        return;
    SettledReaders &readers = settledReaders();
    const std::lock_guard lock(readers.lock);
    if (--readers.moving == 0)
        readers.changed.notify_all();
}

bool LayoutManager::readsSettledLayoutOnly() const
{
    return settledReadingDepth > 0 && isOpenToSettledReaders();
}

std::size_t LayoutManager::readableLineCount() const
{
    return readsSettledLayoutOnly() ? m_settledLines.load(std::memory_order_acquire)
                                    : m_lines.size();
}

bool LayoutManager::readableLinesOutOfContainerOrder() const
{
    return readsSettledLayoutOnly() ? m_settledOutOfContainerOrder.load(std::memory_order_acquire)
                                    : m_linesOutOfContainerOrder;
}

std::size_t LayoutManager::settledLineCount() const
{
    if (m_layoutComplete)
        return m_lines.size();
    // The paragraph being laid out (or the last one begun) may still be laid
    // out again: page numbers put in after its layout, its lines kept.
    const qint64 unsettled = std::min(m_nextGlyph, m_resumeParagraphStart);
    return std::size_t(std::lower_bound(m_lines.begin(), m_lines.end(), unsettled,
                                        [](const LineEntry &line, qint64 glyph) {
                                            return line.firstGlyph < glyph;
                                        }) -
                       m_lines.begin());
}

void LayoutManager::publishSettledLayout()
{
    if (!isOpenToSettledReaders())
        return;
    const std::size_t settled = settledLineCount();
    qint64 glyphEnd = 0;
    if (m_layoutComplete)
        glyphEnd = m_nextGlyph;
    else if (settled > 0)
        glyphEnd = m_lines[settled - 1].firstGlyph + m_lines[settled - 1].glyphCount;
    // Each with release: a reader that sees a value sees what was written
    // before it (the lines, the extra line of a complete layout).
    m_settledGlyphEnd.store(glyphEnd, std::memory_order_release);
    m_settledOutOfContainerOrder.store(m_linesOutOfContainerOrder, std::memory_order_release);
    m_settledComplete.store(m_layoutComplete, std::memory_order_release);
    m_settledLines.store(settled, std::memory_order_release);
}

void LayoutManager::openToSettledReaders()
{
    ensureGlyphs();
    // The container index is made now: readers only look it up.
    indexOfTextContainer(nullptr);
    m_openToReaders.store(true, std::memory_order_relaxed);
    publishSettledLayout();
}

void LayoutManager::closeToSettledReaders()
{
    m_openToReaders.store(false, std::memory_order_relaxed);
}

bool LayoutManager::isLayoutSettledForTextContainer(TextContainer *container)
{
    const qint32 index = indexOfTextContainer(container);
    if (index < 0 || m_layoutComplete)
        return true;
    if (m_linesOutOfContainerOrder)
        return false;
    const std::size_t settled = settledLineCount();
    if (settled < m_lines.size())
        return m_lines[settled].container > index;
    return m_nextContainer > index;
}

void LayoutManager::settleLayoutForTextContainer(TextContainer *container)
{
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return;
    layoutUntil(-1, index);
    // The container layout is in, laid out to its end, until the paragraph
    // in progress begins after the container.
    while (!isLayoutSettledForTextContainer(container)) {
        const qint64 glyph = m_nextGlyph;
        const qint32 reached = m_nextContainer;
        layoutUntil(-1, reached);
        if (m_nextGlyph == glyph && m_nextContainer == reached && !m_layoutComplete)
            return; // no progress: layout has stopped short
    }
}

} // namespace platform
