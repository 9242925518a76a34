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

} // namespace testsupport
