#pragma once

#include "Runtime/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

// Colour models of exported bitmaps, as the export parameters store them.
enum class VRNBitmapColorModel : unsigned { Grey = 0, RGB = 1, CMYK = 2 };

// Encodes a drawn bitmap in a file format and colour model:
//
// | model | samples                                     | alpha                   |
// |-------|---------------------------------------------|-------------------------|
// | grey  | 1 x 16 bits (8 in JPEG, BMP; 256 greys GIF) | none, white behind      |
// | CMYK  | 4 x 8 bits (TIFF, JPEG); RGB elsewhere       | none, white behind      |
// | RGB   | 4 x 8 bits (a 256-colour palette in GIF)     | kept when asked (PNG,   |
// |       |                                             | TIFF, JPEG 2000, GIF)   |
//
// Grey and CMYK come from the drawn sRGB pixels through lcms2 (sRGB to the
// generic grey profile, and to the process's default CMYK profile), so paper
// white stays exactly white (65535 grey, no ink). TIFF is written with
// libtiff (16-bit grey, separated CMYK and the chosen compression), CMYK JPEG
// with libjpeg in the inverted convention that layout programs read; PNG,
// BMP and the other JPEGs through Qt's writers; GIF through giflib (the
// picture's own colours when it has at most 256, else a median-cut palette
// with error diffusion; one colour transparent when alpha is kept) and JPEG
// 2000 through OpenJPEG ("Quality" 1 lossless). libtiff, giflib and OpenJPEG
// are loaded with the first file of their format.
//
// Any thread; no shared state.
class VRNBitmapEncoder
{
public:
    struct Options
    {
        QString identifier; // "PNG", "JPEG", "JPEG-2000", "TIFF", "GIF", "BMP"
        VRNBitmapColorModel colorModel = VRNBitmapColorModel::RGB;
        bool alpha = false;           // RGB only
        double quality = 0.8;         // JPEG and JPEG 2000, 0 to 1
        unsigned tiffCompression = 1; // 1 none, 5 LZW, 32773 PackBits
        double resolution = 72;       // dots per inch, recorded in the file

        // From a format's identifier and export parameters ("Resolution",
        // "Alpha", "ColorModel", "Quality", "CompressionType"); an unknown
        // colour model counts as RGB.
        static Options fromParameters(const QString &identifier, const QVariantMap &parameters);
    };

    // Whether the model draws on white (everything but RGB with alpha).
    static bool isOpaque(const Options &options);

    // The image (ARGB32, unpremultiplied or premultiplied) encoded; empty
    // with the error when the format cannot be written.
    static QByteArray encode(const QImage &image, const Options &options, platform::Error *error);
};
