// Asking the processor ahead for memory a walk is about to read.
#pragma once

#include <cstddef>

namespace platform {

// Asks for the cache lines of the `size` bytes from an address: a hint,
// without effect on what is read, valid for any address.
inline void prefetchLines(const void *address, std::size_t size)
{
    const char *bytes = static_cast<const char *>(address);
    for (std::size_t at = 0; at < size; at += 64)
        __builtin_prefetch(bytes + at);
}

} // namespace platform
