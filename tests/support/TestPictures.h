#pragma once

// Pictures for tests that place images (attachments, image frames).
// Header-only, so that only the programs that use it compile it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace testsupport {

// A PNG picture of one colour, width x height pixels at 72 pixels per inch
// (one pixel per point).
inline QByteArray pngOfColor(int width, int height, const QColor &color)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The JPEG with an Exif segment after its start marker whose orientation
// tag holds the value (1 upright, 6 turned a quarter clockwise, 8 a quarter
// anticlockwise, 3 half a turn; 2, 4, 5 and 7 mirror). Qt's writer turns
// the pixels instead of writing the tag, so tests of the tag make it here.
inline QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one directory entry: the
    // orientation (tag 0x0112), a SHORT, one value; no next directory.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif.append(char(orientation >> 8)).append(char(orientation & 0xFF));
    exif.append(QByteArray(6, '\0'));
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
    segment.append(exif);
    QByteArray result = jpeg;
    result.insert(2, segment);
    return result;
}

} // namespace testsupport
