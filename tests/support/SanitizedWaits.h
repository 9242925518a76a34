#pragma once

// How many times longer a test waits for the code under test in this build.
// Code built with AddressSanitizer (leak checking included) runs several
// times slower than an optimised build, and more so on a busy machine: a
// wait sized for the optimised build would fail on time alone. The factor
// only lengthens waits for something to happen; it never turns a lower bound
// into a shorter one, and the ordinary build keeps its waits as they are.
namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int waitScale = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int waitScale = 5;
#else
inline constexpr int waitScale = 1;
#endif
#else
inline constexpr int waitScale = 1;
#endif

// A wait of the given length (any unit) made long enough for this build.
constexpr int scaledWait(int wait)
{
    return wait * waitScale;
}

// A bound on a test's peak memory in kilobytes made large enough for this
// build: AddressSanitizer's shadow memory and red zones add about as much
// again as the code's own, and its quarantine keeps up to 256 MB of freed
// blocks from being used again. The bound still stays below what a large
// picture decoded whole would take there.
constexpr long scaledMemoryKilobytes(long kilobytes)
{
    return waitScale == 1 ? kilobytes : 2 * kilobytes + 256 * 1024;
}

} // namespace testsupport
