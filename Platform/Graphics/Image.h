#pragma once

#include "Graphics/ColorSpace.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QImage;

namespace platform {

class Error;

// A bitmap image as drawing takes it: width x height pixels, components
// interleaved per pixel in the colour space's order, rows top to bottom and
// packed without padding; 8 or 16 bits per component (16-bit values
// big-endian, as in PDF). An optional alpha plane holds one 8-bit value per
// pixel, same order, not premultiplied.
//
// The image keeps the ICC profile it came with (the colour space is then the
// ICC-based space of that profile) and its resolution in pixels per inch.
// Read from a JPEG file, it keeps the file's bytes as encodedData() for a
// writer to embed; read as a picture by rows (PictureReading.h), a PNG's.
//
// A JPEG file that a writer can embed as it stands (8-bit grey or RGB, not
// turned by an orientation tag) is read from its header alone: size, colour
// space, profile and resolution are known at once, and the pixels are
// decoded when data() is first asked for, once for every copy of the image
// and from any thread. hasDecodedPixels() tells whether that has happened.
//
// Values; pixel data is shared between copies (QByteArray).
class Image
{
public:
    enum class Encoding { None = 0, JPEG = 1 };

    Image() = default;
    // Null image when the data is too short for the size.
    Image(int width, int height, int bitsPerComponent, ColorSpacePtr space, QByteArray data,
          QByteArray alpha = {});

    // Reads a file through Qt's image readers (PNG, JPEG, TIFF, GIF, BMP,
    // WebP ... as installed). A null image and the error filled in on failure.
    static Image fromFile(const QString &path, Error *error = nullptr);
    static Image fromData(const QByteArray &data, Error *error = nullptr);
    // Grey, RGB or CMYK images of Qt's formats; an alpha channel becomes the
    // alpha plane (dropped when fully opaque).
    static Image fromQImage(const QImage &image);

    bool isNull() const { return m_width <= 0 || m_height <= 0 || !m_space; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerComponent() const { return m_bitsPerComponent; }
    const ColorSpacePtr &colorSpace() const { return m_space; }
    // The pixels, decoded first when the image was read from its header.
    const QByteArray &data() const;
    // False only while an image read from its header has not been decoded.
    bool hasDecodedPixels() const;
    // Decodes waiting pixels now. False with the error when the data cannot
    // be decoded after all (the pixels are then mid grey), on every call.
    bool decodePixels(Error *error = nullptr) const;
    int bytesPerRow() const;
    bool hasAlpha() const { return !m_alpha.isEmpty(); }
    const QByteArray &alpha() const { return m_alpha; }

    // The embedded ICC profile (empty when none).
    const QByteArray &iccProfile() const { return m_space ? m_space->iccProfile() : m_empty; }

    // Pixels per inch; 72 when unknown.
    double horizontalResolution() const { return m_xResolution; }
    double verticalResolution() const { return m_yResolution; }
    void setResolution(double x, double y);

    // Whether smoothing is wanted when the image is scaled (on by default).
    bool interpolates() const { return m_interpolate; }
    void setInterpolates(bool on) { m_interpolate = on; }

    Encoding encoding() const { return m_encoding; }
    const QByteArray &encodedData() const { return m_encodedData; }
    void setEncodedData(Encoding encoding, QByteArray data);

    // The image in 8-bit sRGB for display (QImage::Format_ARGB32), colour
    // managed through lcms2.
    QImage toQImage() const;

private:
    class DeferredPixels;

    // A JPEG file that a writer can embed as it stands, read from its header
    // with its pixels deferred; null for any other data.
    static Image fromJPEGHeader(const QByteArray &bytes, const QString &path);

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerComponent = 8;
    ColorSpacePtr m_space;
    QByteArray m_data;
    QByteArray m_alpha;
    double m_xResolution = 72;
    double m_yResolution = 72;
    bool m_interpolate = true;
    Encoding m_encoding = Encoding::None;
    QByteArray m_encodedData;
    QByteArray m_empty;
    std::shared_ptr<DeferredPixels> m_deferred; // set while pixels wait for decoding
};

} // namespace platform
