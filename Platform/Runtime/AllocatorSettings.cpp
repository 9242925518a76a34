#include "AllocatorSettings.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef PLATFORM_SANITIZER_ALLOCATOR
#define PLATFORM_SANITIZER_ALLOCATOR 0
#endif

namespace platform {

namespace {

#if defined(__GLIBC__) && !PLATFORM_SANITIZER_ALLOCATOR

constexpr std::size_t MiB = std::size_t(1) << 20;
constexpr std::uintptr_t HugePage = 2 * MiB;

// Blocks from this size on are mapped apart and handed back when freed (a
// long text's glyph arrays, which ask for huge pages of their own); smaller
// ones come from the heap and are used again once freed. A fixed value: the
// allocator would otherwise raise it as mapped blocks are freed, and the
// blocks that then moved into the heap would be faulted in anew.
constexpr int MappedFrom = int(4 * MiB);
// Freed memory at the top of the heap is kept up to this much: more than
// FirstGrowth, so that the heap grown under huge pages is never handed back
// (it would come back without them).
constexpr int KeptWhenFreed = int(512 * MiB);
// The heap grows this far past what is asked once, at the start, and
// huge pages are asked for under it: the view trees, layouts and page
// streams of a long document fit in it.
constexpr std::size_t FirstGrowth = 256 * MiB;
// Later growth steps.
constexpr int GrowthStep = int(16 * MiB);

void growHeapUnderHugePages()
{
    if (mallopt(M_TOP_PAD, int(FirstGrowth)) != 1)
        return;
    // A block too large for the room left at the top of the heap (and below
    // MappedFrom, so that it comes from the heap): the heap grows past it by
    // FirstGrowth.
    void *const probe = std::malloc(std::size_t(MappedFrom) - MiB);
    const void *const end = sbrk(0);
    if (probe && end != reinterpret_cast<void *>(-1)) {
        const std::uintptr_t begin =
            (reinterpret_cast<std::uintptr_t>(probe) + HugePage - 1) & ~(HugePage - 1);
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(HugePage - 1);
        // The kernel may decline (huge pages off, or none to be had): the
        // pages are then small ones, as without the advice.
        if (last > begin)
            madvise(reinterpret_cast<void *>(begin), last - begin, MADV_HUGEPAGE);
    }
    std::free(probe);
    mallopt(M_TOP_PAD, GrowthStep);
}

#endif

} // namespace

bool setUpAllocator()
{
#if defined(__GLIBC__) && !PLATFORM_SANITIZER_ALLOCATOR
    static bool done = false;
    if (done)
        return true;
    done = true;
    mallopt(M_MMAP_THRESHOLD, MappedFrom);
    mallopt(M_TRIM_THRESHOLD, KeptWhenFreed);
    // One heap for every thread: threads' own heaps would each be faulted in
    // page by page, and blocks freed on another thread than the one that made
    // them (glyphs shaped on one thread and inserted on another, page streams
    // drawn on one and compressed on another) go back to the heap they came
    // from anyway. Each thread keeps a cache of small freed blocks of its
    // own, so that most allocations take no lock.
    mallopt(M_ARENA_MAX, 1);
    growHeapUnderHugePages();
    return true;
#else
    return false;
#endif
}

} // namespace platform
