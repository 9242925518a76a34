/*
 * Finds byte runs and single bytes in raw buffers by plain scans, forwards or backwards. The
 * forward run search answers the first byte of a match, the backward ones its last byte, so
 * callers must not mix them up. Lengths are passed in, and zero bytes count as ordinary data.
 */
#include "VRNByteSearch.h"

#include <cstring>

namespace VRNAppKit {

const unsigned char *VRNmemmem(const unsigned char *bytes, size_t length,
                               const unsigned char *needle, size_t needleLength)
{
    if (needleLength == 0)
        return bytes;
    if (!bytes || !needle || length < needleLength)
        return nullptr;
    for (size_t i = 0; i + needleLength <= length; ++i)
        if (bytes[i] == needle[0] && std::memcmp(bytes + i, needle, needleLength) == 0)
            return bytes + i;
    return nullptr;
}

const unsigned char *memnrmem(const unsigned char *bytes, size_t length,
                              const unsigned char *needle, size_t needleLength, size_t limit)
{
    if (!bytes || !needle || needleLength == 0 || length < needleLength)
        return nullptr;
    const size_t first = needleLength - 1; // lowest offset a match can end at
    const unsigned char last = needle[first];
    size_t position = length - 1;
    for (;;) {
        size_t candidate = position;
        while (candidate > first && bytes[candidate] != last)
            --candidate;
        if (bytes[candidate] != last)
            return nullptr;
        // With length 6 and a needle of 2, the first pass has 5 possible ends. Limit 2 stops at 4
        // or fewer, so one candidate is compared and a second pass gives null; limit 6 stops only
        // at 0, which is never reached. A limit above the length is skipped, as the subtraction
        // would wrap.
        const size_t possibleEnds = position - first + 1;
        if (limit <= length && possibleEnds <= length - limit)
            return nullptr;
        if (std::memcmp(bytes + candidate - first, needle, first) == 0)
            return bytes + candidate;
        // Stepping below this offset would leave no room for the needle, and would wrap when it is
        // one byte long.
        if (candidate == first)
            return nullptr;
        position = candidate - 1;
    }
}

const unsigned char *memrmem(const unsigned char *bytes, size_t length, const unsigned char *needle,
                             size_t needleLength)
{
    return memnrmem(bytes, length, needle, needleLength, length);
}

const unsigned char *memrchr(const unsigned char *bytes, int value, size_t length)
{
    if (!bytes)
        return nullptr;
    const auto byte = static_cast<unsigned char>(value);
    for (size_t i = length; i > 0; --i)
        if (bytes[i - 1] == byte)
            return bytes + i - 1;
    return nullptr;
}

const unsigned char *strnchr(const unsigned char *bytes, int value, size_t length)
{
    if (!bytes)
        return nullptr;
    const auto byte = static_cast<unsigned char>(value);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == byte)
            return bytes + i;
    return nullptr;
}

} // namespace VRNAppKit
