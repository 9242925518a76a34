/*
 * Finds the vector paths stored in a picture file's image resources and turns them into Bezier
 * paths. VRNReadPhotoshopPaths picks a section finder by the first bytes of the file, reads that
 * section into memory in one go and walks its blocks; a block whose identifier is a path resource
 * goes to VRNDecodePhotoshopPathRecords. Blocks and path records are read as big-endian in both
 * kinds of file, while the TIFF directory follows the byte order declared by the file's header. No
 * state outlives a call except the device's read position, which is moved.
 */
#include "PSImageResourceHandler.h"

#include <QIODevice>
#include <QStringDecoder>

#include <cstring>

namespace {

constexpr qint64 PathRecordSize = 26;
constexpr quint16 WorkingPathResource = 1025;
constexpr quint16 FirstSavedPathResource = 2000;
constexpr quint16 LastSavedPathResource = 2998;
constexpr quint16 PhotoshopResourcesTag = 34377;
constexpr qint64 PhotoshopHeaderSize = 26;

quint16 bigEndian16(const unsigned char *bytes)
{
    return quint16((bytes[0] << 8) | bytes[1]);
}

quint32 bigEndian32(const unsigned char *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
           quint32(bytes[3]);
}

quint32 littleEndian32(const unsigned char *bytes)
{
    return (quint32(bytes[3]) << 24) | (quint32(bytes[2]) << 16) | (quint32(bytes[1]) << 8) |
           quint32(bytes[0]);
}

quint16 swapped16(quint16 value)
{
    return quint16((value << 8) | (value >> 8));
}

quint32 swapped32(quint32 value)
{
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

// Reads exactly size bytes at offset; false when the file holds fewer.
bool readAt(QIODevice &device, qint64 offset, char *buffer, qint64 size)
{
    // The size is compared first so that device.size() - size cannot go negative, and the
    // subtraction stands in for offset + size, which could overflow.
    if (offset < 0 || size > device.size() || offset > device.size() - size || !device.seek(offset))
        return false;
    return device.read(buffer, size) == size;
}

// One fixed-point 8.24 component.
double fixedComponent(const unsigned char *bytes)
{
    // The cast to a signed type keeps points outside the image: 0x00800000 gives 0.5 and
    // 0xFF800000 gives -0.5.
    return double(qint32(bigEndian32(bytes))) / double(1 << 24);
}

// The three points of a knot record: preceding control point, anchor,
// leaving control point; each stored vertical component first.
struct Knot
{
    platform::Point preceding;
    platform::Point anchor;
    platform::Point leaving;
};

Knot knotOfRecord(const unsigned char *record)
{
    const auto point = [record](int index) {
        // Two selector bytes, then eight bytes a point: the anchor (index 1) has its vertical part
        // at byte 10 and its horizontal part at byte 14, hence bytes + 4 for x.
        const unsigned char *bytes = record + 2 + index * 8;
        return platform::Point(fixedComponent(bytes + 4), fixedComponent(bytes));
    };
    return {point(0), point(1), point(2)};
}

// A saved path's name: the length-prefixed bytes as a NUL-terminated
// string, UTF-8 when they are valid UTF-8, else one byte per character.
QString nameOfResource(const unsigned char *lengthPrefixed)
{
    // A length byte reaches 255 at most, so 256 bytes hold the longest name and its NUL. The
    // buffer is used rather than the answer of con_ptoc, which is the source when the name is
    // empty.
    char buffer[256];
    con_ptoc(lengthPrefixed, buffer);
    const QByteArray bytes(buffer);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString name = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : name;
}

// Where the image resources lie: offset and recorded length, or nothing.
struct ResourceSection
{
    qint64 offset = 0;
    qint64 length = 0;
};

std::optional<ResourceSection> photoshopSection(QIODevice &device)
{
    unsigned char length[4];
    if (!readAt(device, PhotoshopHeaderSize, reinterpret_cast<char *>(length), 4))
        return std::nullopt;
    const qint64 colorModeLength = bigEndian32(length);
    // The resources follow the colour mode data, whose size varies: with 768 bytes of it the
    // length field lies at 26 + 4 + 768 = 798 and the section begins at 802.
    const qint64 lengthOffset = PhotoshopHeaderSize + 4 + colorModeLength;
    if (!readAt(device, lengthOffset, reinterpret_cast<char *>(length), 4))
        return std::nullopt;
    return ResourceSection{lengthOffset + 4, bigEndian32(length)};
}

std::optional<ResourceSection> tiffSection(QIODevice &device, bool bigEndianFile)
{
    const int swap = bigEndianFile ? 1 : 0;
    const auto value32 = [swap](const unsigned char *bytes) {
        // Type 4 steers GetTiffValue past its SHORT case, so the full 32 bits are used: big-endian
        // bytes 00 00 00 08 are read as 0x08000000 and swapped to 8.
        return GetTiffValue(4, 1, littleEndian32(bytes), swap);
    };
    unsigned char header[8];
    if (!readAt(device, 0, reinterpret_cast<char *>(header), 8))
        return std::nullopt;
    const qint64 directory = value32(header + 4);
    unsigned char countBytes[2];
    if (!readAt(device, directory, reinterpret_cast<char *>(countBytes), 2))
        return std::nullopt;
    quint16 count = quint16(countBytes[0] | (countBytes[1] << 8));
    if (bigEndianFile)
        count = swapped16(count);
    for (quint16 index = 0; index < count; ++index) {
        unsigned char entry[12];
        if (!readAt(device, directory + 2 + qint64(index) * 12, reinterpret_cast<char *>(entry),
                    12))
            return std::nullopt;
        quint16 tag = quint16(entry[0] | (entry[1] << 8));
        quint16 fieldType = quint16(entry[2] | (entry[3] << 8));
        if (bigEndianFile) {
            tag = swapped16(tag);
            fieldType = swapped16(fieldType);
        }
        if (tag != PhotoshopResourcesTag)
            continue;
        const quint32 valueCount = value32(entry + 4);
        // The count serves as the section's length in bytes and the value field as its offset in
        // the file. The first matching entry ends the search.
        return ResourceSection{GetTiffValue(fieldType, valueCount, littleEndian32(entry + 8), swap),
                               valueCount};
    }
    return std::nullopt;
}

} // namespace

quint32 GetTiffValue(quint16 fieldType, quint32 count, quint32 value, int swap)
{
    if (fieldType == 3 && count == 1) {
        // A SHORT sits in the first two bytes of the field: bytes 00 05 00 00 of a big-endian file
        // arrive as 0x00000500, whose low half 0x0500 swaps to 5.
        const quint16 low = quint16(value & 0xffffu);
        return swap ? swapped16(low) : low;
    }
    return swap ? swapped32(value) : value;
}

const char *con_ptoc(const unsigned char *lengthPrefixed, char *destination)
{
    const unsigned length = lengthPrefixed[0];
    if (length == 0) {
        destination[0] = '\0';
        return reinterpret_cast<const char *>(lengthPrefixed);
    }
    std::memcpy(destination, lengthPrefixed + 1, length);
    destination[length] = '\0';
    return destination;
}

platform::BezierPath VRNDecodePhotoshopPathRecords(const char *data, qint64 size)
{
    platform::BezierPath path;
    // Knots still due in the current subpath; reaching 0 is what closes a closed one, so a subpath
    // cut short by the end of the data stays open.
    qint64 remaining = 0;
    bool closed = false;
    bool startsSubpath = false;
    bool seenLengthRecord = false;
    Knot first;
    Knot previous;
    for (qint64 offset = 0; offset + PathRecordSize <= size; offset += PathRecordSize) {
        const auto *record = reinterpret_cast<const unsigned char *>(data + offset);
        const quint16 selector = bigEndian16(record);
        switch (selector) {
        case 0:
        case 3:
            remaining = bigEndian16(record + 2);
            closed = selector == 0;
            startsSubpath = true;
            seenLengthRecord = true;
            break;
        case 1:
        case 2:
        case 4:
        case 5: {
            if (!seenLengthRecord)
                break;
            const Knot knot = knotOfRecord(record);
            if (startsSubpath) {
                path.moveTo(knot.anchor);
                first = knot;
                startsSubpath = false;
            } else if (previous.leaving == previous.anchor && knot.preceding == knot.anchor) {
                // Straight only if both handles facing this segment lie exactly on their anchors;
                // one handle pulled out makes a curve.
                path.lineTo(knot.anchor);
            } else {
                path.curveTo(knot.anchor, previous.leaving, knot.preceding);
            }
            previous = knot;
            --remaining;
            if (closed && remaining == 0) {
                // The segment back to the start needs the leaving handle of the last knot and the
                // preceding handle of the first, which is why first is kept.
                path.curveTo(first.anchor, knot.leaving, first.preceding);
                path.closePath();
            }
            break;
        }
        default:
            break;
        }
    }
    return path;
}

std::optional<QList<VRNPhotoshopPath>> VRNReadPhotoshopPaths(QIODevice &device,
                                                             const QString &workingPathName)
{
    unsigned char magic[8];
    if (!readAt(device, 0, reinterpret_cast<char *>(magic), 8))
        return std::nullopt;
    std::optional<ResourceSection> section;
    if (std::memcmp(magic, "8BPS", 4) == 0 || std::memcmp(magic, "B8PS", 4) == 0)
        section = photoshopSection(device);
    else if (magic[0] == 0x49 && magic[1] == 0x49)
        section = tiffSection(device, false);
    else if (magic[0] == 0x4d && magic[1] == 0x4d)
        section = tiffSection(device, true);
    // nullopt says there are no resources to look at; once a section is known, an empty list means
    // that no path was found in it.
    if (!section || section->offset == 0 || section->length == 0)
        return std::nullopt;

    // Only what the file holds is read, however long the section says it is.
    const qint64 available = device.size() - section->offset;
    if (section->offset < 0 || available <= 0 || !device.seek(section->offset))
        return QList<VRNPhotoshopPath>();
    const QByteArray bytes = device.read(std::min(section->length, available));
    const auto *base = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 end = std::min<qint64>(bytes.size(), section->length);

    QList<VRNPhotoshopPath> paths;
    qint64 block = 0;
    while (block < end) {
        // Signature (4), identifier (2), a name of at least two bytes, size (4).
        if (block + 4 + 2 + 2 + 4 > end)
            break;
        const quint16 identifier = bigEndian16(base + block + 4);
        const unsigned char *name = base + block + 6;
        // Length byte plus text, rounded up to an even size: 0 characters take 2 bytes, 4 take 6
        // and 5 also take 6.
        const qint64 nameSize = (1 + qint64(name[0]) + 1) & ~qint64(1);
        const qint64 sizeOffset = block + 6 + nameSize;
        // Passing this check also means the whole name lies in the buffer, which nameOfResource
        // relies on.
        if (sizeOffset + 4 > end)
            break;
        const qint64 dataSize = bigEndian32(base + sizeOffset);
        const qint64 dataOffset = sizeOffset + 4;
        if (dataSize > end - dataOffset)
            break;
        const char *data = bytes.constData() + dataOffset;
        if (identifier == WorkingPathResource)
            paths.append({workingPathName, VRNDecodePhotoshopPathRecords(data, dataSize)});
        else if (identifier >= FirstSavedPathResource && identifier <= LastSavedPathResource)
            paths.append({nameOfResource(name), VRNDecodePhotoshopPathRecords(data, dataSize)});
        // Data is padded to an even size too, though dataSize excludes the pad byte: 27 bytes of
        // data advance the walk by 28.
        block = dataOffset + ((dataSize + 1) & ~qint64(1));
    }
    return paths;
}
