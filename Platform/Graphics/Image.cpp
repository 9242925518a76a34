#include "Graphics/Image.h"

#include "Graphics/ColorManagement.h"
#include "Graphics/PictureReading.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>
#include <mutex>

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

// The colour space of decoded pixels of the model, with the profile the
// reader found when it describes that model.
ColorSpacePtr spaceWithProfile(ColorSpaceModel model, const QColorSpace &readerSpace)
{
    const QByteArray icc = readerSpace.isValid() ? readerSpace.iccProfile() : QByteArray();
    if (colormanagement::modelOfProfile(icc) == model)
        return ColorSpace::iccBased(icc);
    return model == ColorSpaceModel::Gray ? ColorSpace::deviceGray() : ColorSpace::deviceRGB();
}

// What the segments of a JPEG file before its first scan say, as the JPEG
// library and Qt's reader read them.
struct JPEGHeader
{
    int frameMarker = 0;
    int precision = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    int densityUnit = 0; // JFIF: 1 per inch, 2 per centimetre
    int xDensity = 0;
    int yDensity = 0;
    QByteArray iccProfile;           // the ICC_PROFILE chunks, in file order
    unsigned definedQuantTables = 0; // bit n: table n defined before the scan
    unsigned usedQuantTables = 0;    // bit n: a component of the frame uses table n
    qsizetype scanStart = 0;         // where the first scan's data begins
};

// False when the file does not reach its first scan's data in well-formed
// segments (the header then holds what came before).
bool readJPEGHeader(const QByteArray &data, JPEGHeader *header)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const uchar marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD7))
            return false;
        const qsizetype length = (qsizetype(p[i + 2]) << 8) | p[i + 3];
        if (length < 2 || i + 2 + length > n)
            return false;
        const uchar *segment = p + i + 4;
        const qsizetype size = length - 2;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (header->frameMarker != 0 || size < 6)
                return false;
            header->frameMarker = marker;
            header->precision = segment[0];
            header->height = (segment[1] << 8) | segment[2];
            header->width = (segment[3] << 8) | segment[4];
            header->components = segment[5];
            for (qsizetype c = 0; c < header->components && 8 + 3 * c < size; ++c)
                header->usedQuantTables |= 1u << (segment[8 + 3 * c] & 0x0F);
        } else if (marker == 0xDB) {
            for (qsizetype at = 0; at < size;) {
                header->definedQuantTables |= 1u << (segment[at] & 0x0F);
                at += 1 + ((segment[at] >> 4) ? 128 : 64);
            }
        } else if (marker == 0xE0 && size >= 14 && memcmp(segment, "JFIF\0", 5) == 0) {
            header->densityUnit = segment[7];
            header->xDensity = (segment[8] << 8) | segment[9];
            header->yDensity = (segment[10] << 8) | segment[11];
        } else if (marker == 0xE2 && size > 128 + 4 + 14 &&
                   memcmp(segment, "ICC_PROFILE\0", 12) == 0) {
            header->iccProfile.append(reinterpret_cast<const char *>(segment) + 14, size - 14);
        } else if (marker == 0xDA) {
            // The scan's entropy-coded data must follow.
            header->scanStart = i + 2 + length;
            return header->frameMarker != 0 && header->scanStart < n;
        }
        i += 2 + length;
    }
    return false;
}

// Walks the file's scans as the decoder does (a marker inside scan data
// ends that scan) up to the end-of-image marker: false when the file is cut
// short. A segment after the first scan that the decoder reads as picture
// facts (a JFIF resolution, another frame) sets *laterFacts.
bool reachesItsEnd(const QByteArray &bytes, const JPEGHeader &header, bool *laterFacts = nullptr)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = header.scanStart;
    if (i <= 0)
        return false;
    while (i < n) {
        const void *found = memchr(p + i, 0xFF, size_t(n - i));
        if (!found)
            return false;
        i = static_cast<const uchar *>(found) - p;
        if (i + 1 >= n)
            return false;
        const uchar marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9)
            return true;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (laterFacts && (marker == 0xE0 || marker == 0xD8 || isFrame))
            *laterFacts = true;
        if (i + 4 > n)
            return false;
        const qsizetype length = (qsizetype(p[i + 2]) << 8) | p[i + 3];
        if (length < 2)
            return false;
        i += 2 + length;
    }
    return false;
}

// Decodes the picture the reader is on (the orientation applied).
Image decodeImage(QImageReader &reader, const QByteArray &bytes, const QString &path, Error *error)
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
        // (Qt turns CMYK JPEGs into RGB; their bytes would not match, nor do
        // those of a file cut short).
        JPEGHeader header;
        readJPEGHeader(bytes, &header);
        const int components = reachesItsEnd(bytes, header) ? header.components : 0;
        // A picture turned by its orientation tag no longer matches them either.
        if (components > 0 && components == image.colorSpace()->numberOfComponents() &&
            !image.hasAlpha() && reader.transformation() == QImageIOHandler::TransformationNone)
            image.setEncodedData(Image::Encoding::JPEG, bytes);
    }
    return image;
}

// Qt's readers refuse pictures of more than 128 MB of pixels, about 33
// megapixels, which many cameras' photos exceed. Pictures of up to 1 GiB of
// pixels (some 260 megapixels) are read; a lower limit set on purpose (for
// instance by a fuzzer) stays.
void allowCameraSizedPictures()
{
    static const bool allowed = [] {
        if (QImageReader::allocationLimit() == 128)
            QImageReader::setAllocationLimit(1024);
        return true;
    }();
    (void)allowed;
}

// Set while pictureForOutput() reads a picture: a large PNG file is then
// read from its header alone.
thread_local bool readingForOutput = false;

const char PNGSignature[] = "\x89PNG\r\n\x1a\n";

Image decodeImageData(const QByteArray &bytes, const QString &path, Error *error)
{
    allowCameraSizedPictures();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return decodeImage(reader, bytes, path, error);
}

} // namespace

// The pixels of a JPEG or PNG file read from its header, decoded on first
// demand.
class Image::DeferredPixels
{
public:
    DeferredPixels(QByteArray bytes, QString path, int width, int height, int components,
                   int bitsPerComponent = 8)
        : m_bytes(std::move(bytes)), m_path(std::move(path)), m_width(width), m_height(height),
          m_components(components), m_bitsPerComponent(bitsPerComponent)
    {
    }

    bool isDecoded() const { return m_decoded.load(std::memory_order_acquire); }
    // After pixels(): why decoding failed, or a null error.
    const Error &decodeError() const { return m_error; }

    const QByteArray &pixels()
    {
        std::call_once(m_once, [this] {
            Error &error = m_error;
            const bool png = m_bytes.startsWith(PNGSignature);
            if (png) {
                // A PNG file's colour in the layout its rows are read in.
                allowCameraSizedPictures();
                QBuffer buffer;
                buffer.setData(m_bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "png");
                const QImage picture = reader.read();
                if (picture.size() == QSize(m_width, m_height))
                    m_pixels = colourInLayout(picture);
                else
                    error = imageError(
                        FileReadCorruptFileError,
                        QStringLiteral("The image could not be read: %1").arg(reader.errorString()),
                        m_path);
            } else {
                const Image image = decodeImageData(m_bytes, m_path, &error);
                if (!image.isNull() && image.width() == m_width && image.height() == m_height &&
                    image.bitsPerComponent() == m_bitsPerComponent &&
                    image.colorSpace()->numberOfComponents() == m_components && !image.hasAlpha())
                    m_pixels = image.data();
            }
            if (m_pixels.isEmpty()) {
                // The header promised what the data does not hold: mid grey,
                // as the decoder shows data it cannot read.
                if (error.isNull())
                    error = imageError(
                        FileReadCorruptFileError,
                        QStringLiteral("The image could not be read: its data does not match "
                                       "its header."),
                        m_path);
                log(error.localizedDescription());
                m_pixels = QByteArray(qsizetype(m_width) * m_height * m_components *
                                          (m_bitsPerComponent / 8),
                                      char(0x80));
            }
            // A PNG file's bytes stay: a PDF reads its rows from them.
            if (!png)
                m_bytes.clear();
            m_decoded.store(true, std::memory_order_release);
        });
        return m_pixels;
    }

    // A PNG file of pictureForOutput() read from its header: null when the
    // file is not one to read by rows (small, interlaced, turned, damaged).
    static Image fromPNGHeader(const QByteArray &bytes, const QString &path)
    {
        PictureRowsLayout layout;
        if (!pictureRowsLayout(bytes, &layout) || layout.interlaced ||
            qint64(layout.width) * layout.height <= PictureByRowsMinimumPixels)
            return Image();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        if (reader.transformation() != QImageIOHandler::TransformationNone)
            return Image();
        const ColorSpaceModel model =
            layout.components == 1 ? ColorSpaceModel::Gray : ColorSpaceModel::RGB;
        Image image;
        image.m_width = layout.width;
        image.m_height = layout.height;
        image.m_bitsPerComponent = layout.bitsPerComponent;
        image.m_space = spaceWithProfile(
            model, layout.iccProfile.isEmpty() ? QColorSpace()
                                               : QColorSpace::fromIccProfile(layout.iccProfile));
        if (layout.xPixelsPerInch > 0 && layout.yPixelsPerInch > 0) {
            image.setResolution(layout.xPixelsPerInch, layout.yPixelsPerInch);
        } else {
            const QImage blank(1, 1, QImage::Format_Grayscale8);
            image.setResolution(blank.dotsPerMeterX() * 0.0254, blank.dotsPerMeterY() * 0.0254);
        }
        // The file stands as the encoded data, of no encoding a writer
        // embeds as it is.
        image.m_encoding = Encoding::None;
        image.m_encodedData = bytes;
        image.m_deferred = std::make_shared<DeferredPixels>(
            bytes, path, layout.width, layout.height, layout.components, layout.bitsPerComponent);
        return image;
    }

private:
    // The picture's colour as rows of m_components components of
    // m_bitsPerComponent bits (16-bit values big-endian).
    QByteArray colourInLayout(const QImage &picture) const
    {
        if (picture.isNull())
            return {};
        const bool grey = m_components == 1;
        const bool wide = m_bitsPerComponent == 16;
        const QImage source = picture.convertToFormat(
            grey ? (wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                 : (wide ? QImage::Format_RGBX64 : QImage::Format_RGB888));
        const qsizetype rowBytes = qsizetype(m_width) * m_components * (m_bitsPerComponent / 8);
        QByteArray out(rowBytes * m_height, Qt::Uninitialized);
        for (int y = 0; y < m_height; ++y) {
            char *to = out.data() + rowBytes * y;
            const uchar *line = source.constScanLine(y);
            if (!wide) {
                memcpy(to, line, size_t(rowBytes));
                continue;
            }
            const auto *values = reinterpret_cast<const quint16 *>(line);
            for (int x = 0; x < m_width; ++x)
                for (int c = 0; c < m_components; ++c) {
                    const quint16 v = values[x * (grey ? 1 : 4) + c];
                    *to++ = char(v >> 8);
                    *to++ = char(v & 0xFF);
                }
        }
        return out;
    }

    QByteArray m_bytes;
    QString m_path;
    int m_width;
    int m_height;
    int m_components;
    int m_bitsPerComponent;
    std::once_flag m_once;
    std::atomic<bool> m_decoded{false};
    QByteArray m_pixels;
    Error m_error;
};

// A JPEG file that can be embedded as it stands, read from its header; a
// null image for any other data (it is then decoded at once).
Image Image::fromJPEGHeader(const QByteArray &bytes, const QString &path)
{
    JPEGHeader header;
    if (!readJPEGHeader(bytes, &header))
        return Image();
    // Baseline, extended and progressive Huffman coding, 8 bits, grey or RGB,
    // with the quantization tables that the decoder asks for only later;
    // whole, and with every fact of the picture before its first scan.
    if (header.frameMarker < 0xC0 || header.frameMarker > 0xC2 || header.precision != 8 ||
        (header.components != 1 && header.components != 3) || header.width <= 0 ||
        header.height <= 0 || (header.usedQuantTables & ~header.definedQuantTables) != 0)
        return Image();
    bool laterFacts = false;
    if (!reachesItsEnd(bytes, header, &laterFacts) || laterFacts)
        return Image();
    // The JPEG library must read the header as this does, the picture must
    // not be turned by an orientation tag, and its pixels must fit the
    // reader's allocation limit (else the decode fails now, as it always has).
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    allowCameraSizedPictures();
    QImageReader reader(&buffer, "jpeg");
    const QImage::Format format =
        header.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    if (reader.size() != QSize(header.width, header.height) || reader.imageFormat() != format ||
        reader.transformation() != QImageIOHandler::TransformationNone)
        return Image();
    const qint64 decodedBytes =
        qint64(header.width) * header.height * (header.components == 1 ? 1 : 4);
    if (QImageReader::allocationLimit() > 0 &&
        decodedBytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        return Image();
    const ColorSpaceModel model =
        header.components == 1 ? ColorSpaceModel::Gray : ColorSpaceModel::RGB;
    Image image;
    image.m_width = header.width;
    image.m_height = header.height;
    image.m_bitsPerComponent = 8;
    image.m_space = spaceWithProfile(model, header.iccProfile.isEmpty()
                                                ? QColorSpace()
                                                : QColorSpace::fromIccProfile(header.iccProfile));
    // The resolution as the decoded picture has it: the JFIF density, else
    // the default of a new picture.
    const QImage blank(1, 1, QImage::Format_Grayscale8);
    int xDotsPerMeter = blank.dotsPerMeterX();
    int yDotsPerMeter = blank.dotsPerMeterY();
    const double perMeter = header.densityUnit == 1   ? 100.0 / 2.54
                            : header.densityUnit == 2 ? 100.0
                                                      : 0.0;
    if (perMeter > 0) {
        if (const int x = int(perMeter * header.xDensity))
            xDotsPerMeter = x;
        if (const int y = int(perMeter * header.yDensity))
            yDotsPerMeter = y;
    }
    if (xDotsPerMeter > 0 && yDotsPerMeter > 0)
        image.setResolution(xDotsPerMeter * 0.0254, yDotsPerMeter * 0.0254);
    image.setEncodedData(Encoding::JPEG, bytes);
    image.m_deferred = std::make_shared<DeferredPixels>(bytes, path, header.width, header.height,
                                                        header.components);
    return image;
}

const QByteArray &Image::data() const
{
    return m_deferred ? m_deferred->pixels() : m_data;
}

bool Image::hasDecodedPixels() const
{
    return !m_deferred || m_deferred->isDecoded();
}

bool Image::decodePixels(Error *error) const
{
    if (!m_deferred)
        return !isNull();
    m_deferred->pixels();
    if (m_deferred->decodeError().isNull())
        return true;
    setError(error, m_deferred->decodeError());
    return false;
}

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
    if (Image image = fromJPEGHeader(bytes, path); !image.isNull())
        return image;
    return decodeImageData(bytes, path, error);
}

Image Image::fromData(const QByteArray &data, Error *error)
{
    if (Image image = fromJPEGHeader(data, QString()); !image.isNull())
        return image;
    if (readingForOutput && data.startsWith(PNGSignature))
        if (Image image = DeferredPixels::fromPNGHeader(data, QString()); !image.isNull())
            return image;
    return decodeImageData(data, QString(), error);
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
        space = spaceWithProfile(ColorSpaceModel::Gray, source.colorSpace());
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
        space = spaceWithProfile(ColorSpaceModel::RGB, source.colorSpace());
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
    const QByteArray &stored = data();
    QByteArray eight;
    if (m_bitsPerComponent == 8) {
        eight = stored;
    } else {
        eight.resize(qsizetype(pixels * size_t(n)));
        for (size_t i = 0; i < pixels * size_t(n); ++i)
            eight[qsizetype(i)] = stored[qsizetype(2 * i)];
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

// ---- Pictures for output

Image pictureForOutput(const QByteArray &bytes, const QString &name, Error *error)
{
    if (const QString refusal = pictureSizeRefusal(statedPictureSize(bytes), name);
        !refusal.isEmpty()) {
        setError(error, imageError(PictureTooLargeError, refusal, name));
        return Image();
    }
    readingForOutput = true;
    Image image = Image::fromData(bytes, error);
    readingForOutput = false;
    return image;
}

bool isPictureByRows(const Image &image)
{
    return !image.isNull() && image.encoding() == Image::Encoding::None &&
           image.encodedData().startsWith(PNGSignature);
}

bool hasTransparency(const Image &image)
{
    if (!isPictureByRows(image))
        return image.hasAlpha();
    PictureRowsLayout layout;
    return pictureRowsLayout(image.encodedData(), &layout) && layout.alpha;
}

Image wholePicture(const Image &image, Error *error)
{
    if (!isPictureByRows(image))
        return image;
    Image whole = Image::fromData(image.encodedData(), error);
    if (!whole.isNull())
        whole.setInterpolates(image.interpolates());
    return whole;
}

} // namespace platform
