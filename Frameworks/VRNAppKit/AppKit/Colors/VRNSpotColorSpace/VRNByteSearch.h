#pragma once

#include <cstddef>

// Byte searches shared by the carrier-profile reader and the PDF rewriting.
// Each answers a pointer into the searched bytes, or null.
namespace VRNAppKit {

// The first byte of the first occurrence of the needle; a needle of length 0
// yields the start of the bytes; null when the bytes are shorter than the
// needle.
const unsigned char *VRNmemmem(const unsigned char *bytes, size_t length,
                               const unsigned char *needle, size_t needleLength);

// A backward search in passes that answers the last byte of the occurrence
// found. Each pass walks back from the scan position to the nearest byte equal
// to the needle's last byte (null when none remains at offset needleLength - 1
// or later); when the number of possible match ends from offset
// needleLength - 1 up to the pass's start is not greater than
// length - limit, the answer is null; otherwise the candidate is compared and
// the next pass starts before it. With limit == length this finds the last
// occurrence anywhere; with limit == needleLength only the last occurrence of
// the needle's final byte is examined. A needle of length 0 gives null.
const unsigned char *memnrmem(const unsigned char *bytes, size_t length,
                              const unsigned char *needle, size_t needleLength, size_t limit);

// The last byte of the last occurrence of the needle (memnrmem with
// limit == length).
const unsigned char *memrmem(const unsigned char *bytes, size_t length, const unsigned char *needle,
                             size_t needleLength);

// The last occurrence of the byte value among length bytes.
const unsigned char *memrchr(const unsigned char *bytes, int value, size_t length);

// The first occurrence of the byte value among the first length bytes; a
// zero byte does not end the search.
const unsigned char *strnchr(const unsigned char *bytes, int value, size_t length);

} // namespace VRNAppKit
