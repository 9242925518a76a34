#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace platform {

// A fast, deterministic 128-bit fingerprint of a byte stream, fed in pieces
// of any size (the result does not depend on how the stream is cut). The
// PDF writer's file identifier follows every byte it writes, so that a fixed
// drawing gives a fixed identifier; a cryptographic hash would cost more
// than writing the bytes (embedded photographs pass at disk speed). Not
// meant to resist anyone crafting collisions.
class PDFContentFingerprint
{
public:
    PDFContentFingerprint();

    void addData(QByteArrayView bytes);
    // 16 bytes; the fingerprint can go on taking data afterwards.
    QByteArray result() const;

private:
    static constexpr int BlockSize = 32;

    uint64_t m_lanes[4];
    unsigned char m_pending[BlockSize];
    int m_pendingSize = 0;
    uint64_t m_length = 0;
};

} // namespace platform
