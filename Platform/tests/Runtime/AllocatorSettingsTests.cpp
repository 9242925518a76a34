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
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

// Blocks freed go back to the process's heap, not to the system: as many
// blocks made again after the last ones were freed (a view tree, a page
// stream) take no new pages, where the allocator's own settings hand the
// freed top of the heap back and fault it in again page by page.
TEST(AllocatorSettings, MemoryFreedIsUsedAgainWithoutNewPages)
{
    if (!platform::setUpAllocator())
        GTEST_SKIP() << "the allocator is a sanitizer's";
    constexpr std::size_t BlockSize = 1024;
    std::vector<void *> blocks(32 * 1024); // 32 MiB
    const auto make = [&] {
        for (void *&block : blocks) {
            block = std::malloc(BlockSize);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, BlockSize);
        }
    };
    const auto freeAll = [&] {
        for (void *block : blocks)
            std::free(block);
    };
    make();
    freeAll();
    const long before = minorFaults();
    make();
    const long faults = minorFaults() - before;
    freeAll();
    // 8192 pages were touched again; a few faults may come from elsewhere
    // in the process meanwhile.
    EXPECT_LT(faults, 256);
}
