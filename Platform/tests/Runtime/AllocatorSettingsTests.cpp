#include "Runtime/AllocatorSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

long minorFaults()
{
    rusage usage{};
    // This thread's alone: other threads of the test program may be working.
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// Blocks freed go back to the process's heap, not to the system: as many
// blocks made again after the last ones were freed (page streams, a long
// paragraph's runs) take no new pages, where the allocator's own settings
// map blocks of this size apart, or hand the freed top of the heap back,
// and fault them in again page by page every time.
TEST(AllocatorSettings, MemoryFreedIsUsedAgainWithoutNewPages)
{
    if (!platform::setUpAllocator())
        GTEST_SKIP() << "the allocator is a sanitizer's";
    constexpr std::size_t BlockSize = 256 * 1024;
    std::vector<void *> blocks(128); // 32 MiB
    const auto make = [&] {
        for (void *&block : blocks) {
            block = std::malloc(BlockSize);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, BlockSize);
        }
    };
    // The last made first, as a stack of buffers is let go.
    const auto freeAll = [&] {
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
            std::free(*block);
    };
    make();
    freeAll();
    const long before = minorFaults();
    make();
    const long faults = minorFaults() - before;
    freeAll();
    // 8192 pages were touched again.
    EXPECT_LT(faults, 256);
}
