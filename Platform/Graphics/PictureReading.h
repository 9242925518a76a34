#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace platform {

class Error;

// Reading pictures from outside files with bounded memory.
//
// A picture file states its size in its header, and a few hundred bytes
// can claim billions of pixels. Nothing is decoded before that claim is
// checked against the budget below, and pictures are decoded for drawing
// at the size they are drawn, never whole: a PNG file is read row by row,
// each row averaged into the smaller picture at once; JPEG and WebP files
// are decoded scaled by their decoders (a WebP animation by Qt's reader).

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

// The bytes libtiff has taken from TIFF files handed to readScaledPicture()
// in this process, all threads together: a strip decoded again is read
// again (for tests).
qint64 tiffBytesRead();

// ---- Large PNG pictures for output, by rows

class Image;

// A PNG file of more pixels than this, placed as a picture, is not decoded
// for output: a PDF takes it row by row from the file (about 4 megapixels).
constexpr qint64 PictureByRowsMinimumPixels = qint64(2048) * 2048;

// What a PNG file's rows give when read for output: 1 (grey) or 3 (RGB)
// components of 8 or 16 bits (palettes expanded to RGB, grey below 8 bits
// widened), and an alpha plane of the same depth when the file has alpha
// (an alpha channel or a transparent colour).
struct PictureRowsLayout
{
    int width = 0;
    int height = 0;
    int components = 0;
    int bitsPerComponent = 0;
    bool alpha = false;
    bool interlaced = false;
    QByteArray iccProfile;     // of an iCCP chunk; empty when none
    double xPixelsPerInch = 0; // of a pHYs chunk in metres; 0 when none
    double yPixelsPerInch = 0;
    qsizetype colourRowBytes() const
    {
        return qsizetype(width) * components * bitsPerComponent / 8;
    }
    qsizetype alphaRowBytes() const { return qsizetype(width) * bitsPerComponent / 8; }
};

// The layout of a PNG file's rows from its header alone; false when the
// bytes are no PNG file libpng reads.
bool pictureRowsLayout(const QByteArray &png, PictureRowsLayout *layout);

// Reads a PNG file (not interlaced) row by row, one row held at a time,
// handing each row of its colour (alphaPlane false) or of its alpha plane
// (true) to `take` in the layout above, top to bottom. A row that cannot be
// read (the file cut short or damaged) and every row after it are handed
// mid grey (colour) or opaque (alpha); the answer is then false, with the
// reason and the first such row.
bool readPictureRows(const QByteArray &png, bool alphaPlane,
                     const std::function<void(const uchar *row, qsizetype length)> &take,
                     QString *problem = nullptr, int *firstBadRow = nullptr);

// The first picture of the file, for drawing and output: as Image::fromData
// reads it, except that a PNG file of more than PictureByRowsMinimumPixels
// pixels, not interlaced and not turned by an orientation tag, is read from
// its header alone (isPictureByRows()). Pictures over the budget are refused
// with the reason naming the file.
Image pictureForOutput(const QByteArray &bytes, const QString &name, Error *error = nullptr);

// Whether the image stands for a PNG file read by pictureForOutput() from
// its header: its encodedData() holds the file, a PDF takes its rows and its
// alpha from there, and its data() decodes the colour alone, whole.
bool isPictureByRows(const Image &image);

// Whether the image has transparency: an alpha plane, or for a picture by
// rows, alpha in its file.
bool hasTransparency(const Image &image);

// The image with its pixels and alpha decoded whole: for a picture by rows,
// the file decoded (at once, on the calling thread); any other image as it
// stands.
Image wholePicture(const Image &image, Error *error = nullptr);

} // namespace platform
