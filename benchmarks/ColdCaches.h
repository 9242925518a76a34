// Figures of an operation as a user meets it once: the document last touched
// by something else, not by the iteration just before. A benchmark that
// repeats an operation on one document measures it with the document in the
// processor's caches as far as they hold it, and they hold a larger share of
// a smaller document, so the smaller size's figure gains from the caches
// more than the larger one's. Evicting the caches between iterations (outside
// the timed part) measures both sizes from memory.
//
//   ColdCaches caches;
//   for (auto _ : state) {
//       state.PauseTiming();
//       caches.evict();
//       state.ResumeTiming();
//       ...
//   }
//
// Give such a benchmark a fixed number of iterations: each eviction writes
// twice the last-level cache.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

class ColdCaches
{
public:
    ColdCaches() : m_lines(bufferSize() / sizeof(std::uint64_t)) {}

    // Writes every line of a buffer twice the size of the largest cache, so
    // that what the caches held before is gone; a new value each time, so
    // that nothing can skip the stores.
    void evict()
    {
        ++m_round;
        for (std::size_t i = 0; i < m_lines.size(); i += LineWords)
            m_lines[i] = m_round + i;
        benchmark::ClobberMemory();
    }

    std::size_t bytes() const { return m_lines.size() * sizeof(std::uint64_t); }

private:
    static constexpr std::size_t LineWords = 64 / sizeof(std::uint64_t);

    static std::size_t bufferSize()
    {
        const long reported =
            std::max({sysconf(_SC_LEVEL2_CACHE_SIZE), sysconf(_SC_LEVEL3_CACHE_SIZE),
                      sysconf(_SC_LEVEL4_CACHE_SIZE), 0L});
        constexpr std::size_t MiB = std::size_t(1) << 20;
        return std::clamp(2 * std::size_t(reported), 64 * MiB, 1024 * MiB);
    }

    std::vector<std::uint64_t> m_lines;
    std::uint64_t m_round = 0;
};
