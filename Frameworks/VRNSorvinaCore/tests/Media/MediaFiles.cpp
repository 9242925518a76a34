/*
 * Builds picture files byte by byte in memory, so the media tests need no sample files on disk.
 * Small helpers turn integers, fixed-point numbers and points into bytes; path records are put
 * together from these, resource blocks wrap data such as those records, and the two picture
 * writers embed finished blocks. Nothing is shared between calls. Path records, resource blocks
 * and the layered picture are big-endian, while the TIFF structure around its resources is
 * little-endian.
 */
#include "MediaFiles.h"

#include <QtEndian>

#include <cmath>

namespace mediatests {

namespace {

QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The vertical coordinate goes first, the reverse of QPointF's own order.
QByteArray pointBytes(const QPointF &point)
{
    return fixedPoint(point.y()) + fixedPoint(point.x());
}

} // namespace

// Scales by 2^24 and rounds to the nearest integer: 0.5 becomes 8388608, bytes 00 80 00 00. Going
// through qint32 keeps the sign, so -0.25 gives FF C0 00 00. Only values from -128 to just under
// 128 fit.
QByteArray fixedPoint(double value)
{
    return bigEndian32(quint32(qint32(std::lround(value * double(1 << 24)))));
}

QByteArray pathRecord(quint16 selector, const QByteArray &body)
{
    QByteArray record = bigEndian16(selector) + body.left(24);
    // Zeros fill the record up: a length record has 2 + 2 bytes so far and gets 22 more, while a
    // knot's three points fill the body exactly.
    record.append(QByteArray(26 - record.size(), '\0'));
    return record;
}

QByteArray lengthRecord(bool closed, quint16 knotCount)
{
    return pathRecord(closed ? 0 : 3, bigEndian16(knotCount));
}

QByteArray knotRecord(bool closed, const PathKnot &knot)
{
    return pathRecord(closed ? 2 : 5, pointBytes(knot.preceding) + pointBytes(knot.anchor) +
                                          pointBytes(knot.leaving));
}

QByteArray subpath(bool closed, const QList<PathKnot> &knots)
{
    QByteArray bytes = lengthRecord(closed, quint16(knots.size()));
    for (const PathKnot &knot : knots)
        bytes += knotRecord(closed, knot);
    return bytes;
}

QByteArray pathData(const QList<QByteArray> &subpaths)
{
    QByteArray bytes = pathRecord(6);
    for (const QByteArray &part : subpaths)
        bytes += part;
    return bytes;
}

QByteArray resourceBlock(quint16 identifier, const QByteArray &name, const QByteArray &data)
{
    QByteArray block = QByteArray("8BIM") + bigEndian16(identifier);
    // The length byte counts towards the even size, so an empty name still takes two bytes.
    QByteArray pascal = QByteArray(1, char(quint8(name.size()))) + name;
    if (pascal.size() % 2)
        pascal.append('\0');
    // The size field leaves out the padding: 3 bytes of data are announced as 3 but occupy 4.
    block += pascal + bigEndian32(quint32(data.size())) + data;
    if (data.size() % 2)
        block.append('\0');
    return block;
}

QByteArray layeredPicture(int width, int height, const QByteArray &resources)
{
    QByteArray file("8BPS");
    // Height comes before width in this header.
    file += bigEndian16(1) + QByteArray(6, '\0') + bigEndian16(1) + bigEndian32(quint32(height)) +
            bigEndian32(quint32(width)) + bigEndian16(8) + bigEndian16(1);
    file += bigEndian32(0);                                     // colour mode data
    file += bigEndian32(quint32(resources.size())) + resources; // image resources
    file += bigEndian32(0);                                     // layers and masks
    file += bigEndian16(0) + QByteArray(width * height, char(0x80));
    return file;
}

QByteArray tiffPicture(int width, int height, const QByteArray &resources)
{
    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        quint32 value;
    };
    const quint32 pixels = quint32(width * height);
    QList<Entry> entries = {
        {256, 3, 1, quint32(width)},
        {257, 3, 1, quint32(height)},
        {258, 3, 1, 8},
        {259, 3, 1, 1},
        {262, 3, 1, 1},
        {273, 4, 1, 0},
        {277, 3, 1, 1},
        {278, 3, 1, quint32(height)},
        {279, 4, 1, pixels},
    };
    if (!resources.isEmpty())
        entries.append({34377, 7, quint32(resources.size()), 0});
    // An entry count of 2 bytes, 12 bytes per entry and a closing 4-byte offset. For 3 x 3 pixels
    // with resources that is 2 + 120 + 4 = 126, so the pixels start at 134 and the resources at
    // 134 + 9 + 1 = 144.
    const quint32 directorySize = 2 + quint32(entries.size()) * 12 + 4;
    const quint32 pixelOffset = 8 + directorySize;
    const quint32 resourceOffset = pixelOffset + pixels + (pixels % 2);
    QByteArray file("II");
    file += littleEndian16(42) + littleEndian32(8) + littleEndian16(quint16(entries.size()));
    for (Entry entry : entries) {
        // The offsets depend on the number of entries, so they are filled in only now, on the
        // loop's copy.
        if (entry.tag == 273)
            entry.value = pixelOffset;
        if (entry.tag == 34377)
            entry.value = resourceOffset;
        file +=
            littleEndian16(entry.tag) + littleEndian16(entry.type) + littleEndian32(entry.count);
        // A SHORT value sits in the first two bytes of the field.
        file += entry.type == 3 ? littleEndian16(quint16(entry.value)) + littleEndian16(0)
                                : littleEndian32(entry.value);
    }
    file += littleEndian32(0);
    file += QByteArray(int(pixels), char(0x80));
    if (pixels % 2)
        file.append('\0');
    file += resources;
    return file;
}

} // namespace mediatests
