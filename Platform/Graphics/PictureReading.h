#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform {

class Error;

// Reading pictures from outside files with bounded memory.
//
// A picture file states its size in its header, and a few hundred bytes
// can claim billions of pixels. Nothing is decoded before that claim is
// checked against the budget below, and pictures are decoded for drawing
// at the size they are drawn, never whole: a PNG file is read row by row,
// each row averaged into the smaller picture at once; a JPEG file is
// decoded scaled by its decoder.

// The most pixels a picture may have to be placed, drawn and exported:
// 16,384 × 16,384 (268 megapixels).
constexpr qint64 MaximumPicturePixels = qint64(16384) * 16384;

// The code (of PlatformErrorDomain) of a picture refused for its size.
constexpr qint64 PictureTooLargeError = 264;

// The size of the first picture as its header states it (a quarter turn
// of its orientation tag applied), read without decoding any pixel; an
// invalid size when the bytes are no picture Qt's readers know.
QSize statedPictureSize(const QByteArray &bytes);

// Null when the stated size is within the budget; otherwise the reason,
// naming the file (its display name) and its size.
QString pictureSizeRefusal(const QSize &size, const QString &name);

// The first picture of the file decoded at most longSide pixels on its long
// side (never larger than the picture; the orientation tag applied). A
// null image with the error (naming the file) when the picture claims more
// than the budget or its data cannot be decoded (cut short, corrupt). The
// memory used is about that of the result, whatever the picture's size.
//
// A region (in the picture's pixels, as shown) asks for that part alone,
// scaled so; an empty region asks for the whole picture. (A part of a
// picture turned by its orientation tag is refused with an error.)
QImage readScaledPicture(const QByteArray &bytes, int longSide, const QString &name,
                         Error *error = nullptr, const QRect &region = QRect());

} // namespace platform
