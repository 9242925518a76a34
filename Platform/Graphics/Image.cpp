#include "Graphics/Image.h"

#include "Graphics/ColorManagement.h"
#include "Runtime/Error.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace platform {

namespace {

Error imageError(qint64 code, const QString &description, const QString &path)
{
    QVariantMap info;
    info.insert(LocalizedDescriptionKey, description);
    if (!path.isEmpty())
        info.insert(FilePathErrorKey, path);
    return Error(PlatformErrorDomain, code, info);
}

// The number of components of a baseline or progressive JPEG frame, or 0.
int jpegComponentCount(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return 0;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return 0;
        const uchar marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const qsizetype length = (qsizetype(p[i + 2]) << 8) | p[i + 3];
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame)
            return i + 9 < n ? p[i + 9] : 0;
        if (marker == 0xD9 || marker == 0xDA)
            return 0;
        i += 2 + length;
    }
    return 0;
}

Image readImage(QImageReader &reader, const QByteArray &bytes, const QString &path, Error *error)
{
    const QByteArray format = reader.format();
    QImage qimage = reader.read();
    if (qimage.isNull()) {
        setError(
            error,
            imageError(FileReadCorruptFileError,
                       QStringLiteral("The image could not be read: %1").arg(reader.errorString()),
                       path));
        return Image();
    }
    Image image = Image::fromQImage(qimage);
    if (image.isNull()) {
        setError(error,
                 imageError(FileReadCorruptFileError,
                            QStringLiteral("The image has an unsupported pixel format."), path));
        return image;
    }
    if (format == "jpeg" || format == "jpg") {
        // Keep the compressed bytes only when they encode what the image says
        // (Qt turns CMYK JPEGs into RGB; their bytes would not match).
        const int components = jpegComponentCount(bytes);
        // A picture turned by its orientation tag no longer matches them either.
        if (components > 0 && components == image.colorSpace()->numberOfComponents() &&
            !image.hasAlpha() && reader.transformation() == QImageIOHandler::TransformationNone)
            image.setEncodedData(Image::Encoding::JPEG, bytes);
    }
    return image;
}

} // namespace

Image::Image(int width, int height, int bitsPerComponent, ColorSpacePtr space, QByteArray data,
             QByteArray alpha)
{
    if (width <= 0 || height <= 0 || !space || (bitsPerComponent != 8 && bitsPerComponent != 16) ||
        space->numberOfComponents() == 0)
        return;
    const qint64 rowBytes = qint64(width) * space->numberOfComponents() * bitsPerComponent / 8;
    if (data.size() < rowBytes * height)
        return;
    if (!alpha.isEmpty() && alpha.size() < qint64(width) * height)
        return;
    m_width = width;
    m_height = height;
    m_bitsPerComponent = bitsPerComponent;
    m_space = std::move(space);
    m_data = std::move(data);
    m_alpha = std::move(alpha);
}

Image Image::fromFile(const QString &path, Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(
            error,
            imageError(file.exists() ? FileReadUnknownError : FileNoSuchFileError,
                       QStringLiteral("The file could not be opened: %1").arg(file.errorString()),
                       path));
        return Image();
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return readImage(reader, bytes, path, error);
}

Image Image::fromData(const QByteArray &data, Error *error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return readImage(reader, data, QString(), error);
}

Image Image::fromQImage(const QImage &source)
{
    if (source.isNull())
        return Image();
    const int w = source.width();
    const int h = source.height();
    ColorSpacePtr space;
    QByteArray data;
    QByteArray alpha;
    int bits = 8;
    const QByteArray icc =
        source.colorSpace().isValid() ? source.colorSpace().iccProfile() : QByteArray();
    const auto iccModel = colormanagement::modelOfProfile(icc);

    if (source.format() == QImage::Format_Grayscale8 ||
        source.format() == QImage::Format_Grayscale16) {
        bits = source.format() == QImage::Format_Grayscale16 ? 16 : 8;
        const int rowBytes = w * bits / 8;
        data.resize(qsizetype(rowBytes) * h);
        for (int y = 0; y < h; ++y) {
            const uchar *line = source.constScanLine(y);
            char *out = data.data() + qsizetype(y) * rowBytes;
            if (bits == 8) {
                memcpy(out, line, size_t(rowBytes));
            } else {
                const auto *values = reinterpret_cast<const quint16 *>(line);
                for (int x = 0; x < w; ++x) {
                    out[2 * x] = char(values[x] >> 8);
                    out[2 * x + 1] = char(values[x] & 0xFF);
                }
            }
        }
        space = iccModel == ColorSpaceModel::Gray ? ColorSpace::iccBased(icc)
                                                  : ColorSpace::deviceGray();
    } else {
        const bool hasAlpha = source.hasAlphaChannel();
        const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        data.resize(qsizetype(w) * h * 3);
        if (hasAlpha)
            alpha.resize(qsizetype(w) * h);
        bool opaque = true;
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            char *out = data.data() + qsizetype(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                out[3 * x] = char(qRed(line[x]));
                out[3 * x + 1] = char(qGreen(line[x]));
                out[3 * x + 2] = char(qBlue(line[x]));
                if (hasAlpha) {
                    alpha[qsizetype(y) * w + x] = char(qAlpha(line[x]));
                    opaque = opaque && qAlpha(line[x]) == 255;
                }
            }
        }
        if (opaque)
            alpha.clear();
        space =
            iccModel == ColorSpaceModel::RGB ? ColorSpace::iccBased(icc) : ColorSpace::deviceRGB();
    }
    Image image(w, h, bits, space, data, alpha);
    if (source.dotsPerMeterX() > 0 && source.dotsPerMeterY() > 0)
        image.setResolution(source.dotsPerMeterX() * 0.0254, source.dotsPerMeterY() * 0.0254);
    return image;
}

int Image::bytesPerRow() const
{
    return m_space ? m_width * m_space->numberOfComponents() * m_bitsPerComponent / 8 : 0;
}

void Image::setResolution(double x, double y)
{
    m_xResolution = x > 0 ? x : 72;
    m_yResolution = y > 0 ? y : 72;
}

void Image::setEncodedData(Encoding encoding, QByteArray data)
{
    m_encoding = data.isEmpty() ? Encoding::None : encoding;
    m_encodedData = m_encoding == Encoding::None ? QByteArray() : std::move(data);
}

QImage Image::toQImage() const
{
    if (isNull())
        return QImage();
    const int n = m_space->numberOfComponents();
    const size_t pixels = size_t(m_width) * size_t(m_height);
    QByteArray eight;
    if (m_bitsPerComponent == 8) {
        eight = m_data;
    } else {
        eight.resize(qsizetype(pixels * size_t(n)));
        for (size_t i = 0; i < pixels * size_t(n); ++i)
            eight[qsizetype(i)] = m_data[qsizetype(2 * i)];
    }
    QByteArray rgb(qsizetype(pixels * 3), '\0');
    const ColorSpace *space = m_space.get();
    QByteArray tinted;
    if (space->kind() == ColorSpace::Kind::Separation) {
        // Tints to the alternate colour, then as the alternate.
        const int an = space->alternate()->numberOfComponents();
        tinted.resize(qsizetype(pixels * size_t(an)));
        for (size_t i = 0; i < pixels; ++i) {
            const auto alt = space->alternateComponentsForTint(uchar(eight[qsizetype(i)]) / 255.0);
            for (int c = 0; c < an; ++c)
                tinted[qsizetype(i * size_t(an) + size_t(c))] = char(qRound(alt[size_t(c)] * 255));
        }
        eight = tinted;
        space = space->alternate().get();
    }
    if (!colormanagement::convertPixelsToSRGB(*space,
                                              reinterpret_cast<const uchar *>(eight.constData()),
                                              reinterpret_cast<uchar *>(rgb.data()), pixels))
        return QImage();
    QImage result(m_width, m_height, QImage::Format_ARGB32);
    for (int y = 0; y < m_height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            const size_t i = size_t(y) * size_t(m_width) + size_t(x);
            const int a = hasAlpha() ? uchar(m_alpha[qsizetype(i)]) : 255;
            line[x] = qRgba(uchar(rgb[qsizetype(3 * i)]), uchar(rgb[qsizetype(3 * i + 1)]),
                            uchar(rgb[qsizetype(3 * i + 2)]), a);
        }
    }
    return result;
}

} // namespace platform
