/*
 * Hashes a byte stream into 16 bytes without keeping the stream. Whole 32-byte blocks are mixed
 * into four 64-bit lanes, eight bytes to each lane, while a remainder shorter than a block waits
 * in a buffer for the next call. The result folds the lanes, the total length and the waiting
 * bytes into one 64-bit value and derives both halves of the digest from it.
 */
#include "PDF/PDFContentFingerprint.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The primes and the rounds of the well-known 64-bit xxHash construction.
constexpr uint64_t FingerprintPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t FingerprintPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t FingerprintPrime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t FingerprintPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t FingerprintPrime5 = 0x27D4EB2F165667C5ULL;

// Needs bits from 1 to 63: with 0 the right shift would be by 64, which is undefined.
inline uint64_t fingerprintRotate(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// Little-endian on every machine, so a fixed stream gives a fixed result.
inline uint64_t fingerprintLoad(const unsigned char *p)
{
    return qFromLittleEndian<quint64>(p);
}

inline uint64_t fingerprintRound(uint64_t lane, uint64_t input)
{
    lane += input * FingerprintPrime2;
    return fingerprintRotate(lane, 31) * FingerprintPrime1;
}

inline uint64_t fingerprintAvalanche(uint64_t h)
{
    h ^= h >> 33;
    h *= FingerprintPrime2;
    h ^= h >> 29;
    h *= FingerprintPrime3;
    h ^= h >> 32;
    return h;
}

// Mixes whole 32-byte blocks into the four lanes.
void fingerprintBlocks(uint64_t *lanes, const unsigned char *p, qsizetype blocks)
{
    uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (; blocks > 0; --blocks, p += 32) {
        a = fingerprintRound(a, fingerprintLoad(p));
        b = fingerprintRound(b, fingerprintLoad(p + 8));
        c = fingerprintRound(c, fingerprintLoad(p + 16));
        d = fingerprintRound(d, fingerprintLoad(p + 24));
    }
    lanes[0] = a;
    lanes[1] = b;
    lanes[2] = c;
    lanes[3] = d;
}

} // namespace

// The sums wrap modulo 2^64. The pending buffer stays uninitialised, as only its first
// m_pendingSize bytes are read.
PDFContentFingerprint::PDFContentFingerprint()
    : m_lanes{FingerprintPrime1 + FingerprintPrime2, FingerprintPrime2, 0, 0 - FingerprintPrime1}
{
}

void PDFContentFingerprint::addData(QByteArrayView bytes)
{
    // An empty view may carry no pointer at all, which memcpy must not see.
    if (bytes.isEmpty())
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    m_length += uint64_t(n);
    if (m_pendingSize > 0) {
        // With 20 bytes waiting and 50 arriving, 12 complete the block, the next 32 are mixed
        // straight from the input and 6 are left to wait.
        const qsizetype take = std::min<qsizetype>(n, BlockSize - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, size_t(take));
        m_pendingSize += int(take);
        p += take;
        n -= take;
        // The input is used up here; going on would reset m_pendingSize to 0 and lose the waiting
        // bytes.
        if (m_pendingSize < BlockSize)
            return;
        fingerprintBlocks(m_lanes, m_pending, 1);
        m_pendingSize = 0;
    }
    const qsizetype blocks = n / BlockSize;
    fingerprintBlocks(m_lanes, p, blocks);
    p += blocks * BlockSize;
    n -= blocks * BlockSize;
    std::memcpy(m_pending, p, size_t(n));
    m_pendingSize = int(n);
}

// Works on a local value and leaves lanes and buffer alone, so more data can follow.
QByteArray PDFContentFingerprint::result() const
{
    uint64_t h = fingerprintRotate(m_lanes[0], 1) + fingerprintRotate(m_lanes[1], 7) +
                 fingerprintRotate(m_lanes[2], 12) + fingerprintRotate(m_lanes[3], 18);
    for (uint64_t lane : m_lanes)
        h = (h ^ fingerprintRound(0, lane)) * FingerprintPrime1 + FingerprintPrime4;
    h += m_length;
    int at = 0;
    // 21 waiting bytes give two eight-byte steps, then five single bytes.
    for (; at + 8 <= m_pendingSize; at += 8)
        h = fingerprintRotate(h ^ fingerprintRound(0, fingerprintLoad(m_pending + at)), 27) *
                FingerprintPrime1 +
            FingerprintPrime4;
    for (; at < m_pendingSize; ++at)
        h = fingerprintRotate(h ^ (m_pending[at] * FingerprintPrime5), 11) * FingerprintPrime1;
    // Two halves from the one state, mixed apart.
    const uint64_t first = fingerprintAvalanche(h);
    const uint64_t second =
        fingerprintAvalanche(h ^ fingerprintRotate(first, 29) ^ FingerprintPrime5);
    QByteArray digest(16, '\0');
    // Stored little-endian, as the input is read, so the digest's bytes do not depend on the
    // machine.
    qToLittleEndian<quint64>(first, digest.data());
    qToLittleEndian<quint64>(second, digest.data() + 8);
    return digest;
}

} // namespace platform
