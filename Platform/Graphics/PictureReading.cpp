#include "Graphics/PictureReading.h"

#include "Runtime/Error.h"
#include "Runtime/LoadedLibrary.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QLocale>
#include <QScopeGuard>
#include <QtEndian>

#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

namespace {

Error pictureError(qint64 code, const QString &description, const QString &name)
{
    QVariantMap info;
    info.insert(LocalizedDescriptionKey, description);
    if (!name.isEmpty())
        info.insert(FilePathErrorKey, name);
    return Error(PlatformErrorDomain, code, info);
}

QString shownName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("The picture")
                          : QStringLiteral("The picture \u201c%1\u201d").arg(name);
}

Error unreadable(const QString &reason, const QString &name)
{
    return pictureError(FileReadCorruptFileError,
                        QStringLiteral("%1 cannot be read: %2").arg(shownName(name), reason), name);
}

// The size of the smaller picture: the long side at most longSide, each
// side at least one pixel.
QSize scaledSize(const QSize &size, int longSide)
{
    if (std::max(size.width(), size.height()) <= longSide)
        return size;
    return size.scaled(longSide, longSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// ---- PNG, row by row

struct PNGInput
{
    const uchar *data = nullptr;
    size_t size = 0;
    size_t at = 0;
    char message[256] = {};
};

void readPNGBytes(png_structp png, png_bytep out, size_t length)
{
    auto *input = static_cast<PNGInput *>(png_get_io_ptr(png));
    if (length > input->size - input->at)
        png_error(png, "the file ends before its picture does");
    memcpy(out, input->data + input->at, length);
    input->at += length;
}

[[noreturn]] void onPNGError(png_structp png, png_const_charp message)
{
    auto *input = static_cast<PNGInput *>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void onPNGWarning(png_structp, png_const_charp) {}

// Sums of the picture's pixels falling into one row of the smaller picture
// (premultiplied by alpha), written out when the rows move on.
struct RowAverager
{
    int channels = 0;          // of the decoded rows: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<int> columnOf; // the smaller picture's column of each column
    std::vector<quint64> sums; // per column: r, g, b, a, count
    QImage *out = nullptr;
    int currentRow = -1;

    // Made for rows of `width` pixels of `pixelChannels` channels, of which
    // the columns of `region` are averaged into `into`, whose width they
    // fill.
    void begin(int pixelChannels, QImage *into, quint32 width, const QRect &region)
    {
        channels = pixelChannels;
        out = into;
        const int target = into->width();
        columnOf.resize(width);
        for (quint32 x = 0; x < width; ++x)
            columnOf[x] = int(x) < region.left() || int(x) > region.right()
                              ? -1
                              : int(quint64(int(x) - region.left()) * quint64(target) /
                                    quint64(region.width()));
        sums.assign(size_t(target) * 5, 0);
    }

    // Adds row y of the picture when it falls in the region, moving on to
    // its row of the smaller picture.
    void addRowAt(const uchar *row, int width, int y, const QRect &region)
    {
        if (y < region.top() || y > region.bottom())
            return;
        const int outRow =
            int(quint64(y - region.top()) * quint64(out->height()) / quint64(region.height()));
        if (outRow != currentRow) {
            flush();
            currentRow = outRow;
        }
        add(row, width);
    }

    void add(const uchar *row, int width)
    {
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + size_t(x) * size_t(channels);
            quint64 r, g, b, a;
            switch (channels) {
            case 1:
                r = g = b = p[0];
                a = 255;
                break;
            case 2:
                r = g = b = p[0];
                a = p[1];
                break;
            case 3:
                r = p[0];
                g = p[1];
                b = p[2];
                a = 255;
                break;
            default:
                r = p[0];
                g = p[1];
                b = p[2];
                a = p[3];
                break;
            }
            const int column = columnOf[size_t(x)];
            if (column < 0)
                continue;
            quint64 *cell = sums.data() + size_t(column) * 5;
            cell[0] += r * a;
            cell[1] += g * a;
            cell[2] += b * a;
            cell[3] += a;
            cell[4] += 1;
        }
    }

    void flush()
    {
        if (currentRow < 0)
            return;
        uchar *line = out->scanLine(currentRow);
        const int w = out->width();
        for (int x = 0; x < w; ++x) {
            quint64 *cell = sums.data() + size_t(x) * 5;
            const quint64 n = std::max<quint64>(cell[4], 1);
            const quint64 a = (cell[3] + n / 2) / n;
            // Premultiplied sums over 255 * n give premultiplied averages.
            const auto premultiplied = [&](quint64 sum) {
                return uchar(std::min<quint64>(255, (sum + 255 * n / 2) / (255 * n)));
            };
            if (out->format() == QImage::Format_Grayscale8) {
                line[x] = premultiplied(cell[0]);
            } else {
                reinterpret_cast<QRgb *>(line)[x] =
                    qRgba(premultiplied(cell[0]), premultiplied(cell[1]), premultiplied(cell[2]),
                          int(std::min<quint64>(a, 255)));
            }
            std::fill(cell, cell + 5, 0);
        }
        currentRow = -1;
    }
};

// Decodes with libpng; only what is read here lives between setjmp and a
// longjmp from libpng (no object with a destructor is made after setjmp).
QImage readPNG(const QByteArray &bytes, int longSide, const QRect &wanted, const QString &name,
               Error *error, bool *useQt)
{
    PNGInput input;
    input.data = reinterpret_cast<const uchar *>(bytes.constData());
    input.size = size_t(bytes.size());
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onPNGError, onPNGWarning);
    if (!png) {
        setError(error, unreadable(QStringLiteral("out of memory"), name));
        return {};
    }
    png_infop info = png_create_info_struct(png);
    QImage result;
    RowAverager averager;
    std::vector<uchar> row;
    QByteArray profile;
    QString refusal;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(error, unreadable(QStringLiteral("out of memory"), name));
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (!refusal.isEmpty())
            setError(error, pictureError(PictureTooLargeError, refusal, name));
        else
            setError(error, unreadable(QString::fromUtf8(input.message), name));
        return {};
    }
    png_set_read_fn(png, &input, readPNGBytes);
    // Ancillary chunks may be large (text, profiles): bounded.
    png_set_chunk_malloc_max(png, 16 * 1024 * 1024);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    refusal = pictureSizeRefusal(QSize(int(std::min<png_uint_32>(width, INT_MAX)),
                                       int(std::min<png_uint_32>(height, INT_MAX))),
                                 name);
    if (!refusal.isEmpty())
        png_error(png, "too large");
    const QSize size{int(width), int(height)};
    const QRect region = wanted.isEmpty() ? QRect(QPoint(), size) : wanted & QRect(QPoint(), size);
    if (region.isEmpty())
        png_error(png, "the part asked for is outside the picture");
    const QSize target = scaledSize(region.size(), std::max(longSide, 1));
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // An interlaced picture is read from its last pass alone (every other
    // row, whole): it must be at least halved in height.
    if (interlaced && target.height() * 2 > region.height()) {
        png_destroy_read_struct(&png, &info, nullptr);
        *useQt = true;
        return {};
    }
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profileData = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &profileName, &compression, &profileData, &profileLength) &&
        profileData && profileLength > 0)
        profile = QByteArray(reinterpret_cast<const char *>(profileData), qsizetype(profileLength));
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (channels < 1 || channels > 4)
        png_error(png, "unsupported pixel layout");
    const bool grey = channels == 1;
    const bool alpha = channels == 2 || channels == 4;
    result = QImage(target, grey    ? QImage::Format_Grayscale8
                            : alpha ? QImage::Format_ARGB32_Premultiplied
                                    : QImage::Format_RGB32);
    if (result.isNull())
        png_error(png, "out of memory");
    averager.begin(channels, &result, width, region);
    row.resize(png_get_rowbytes(png, info));
    const auto addRow = [&](png_uint_32 y) {
        averager.addRowAt(row.data(), int(width), int(y), region);
    };
    if (!interlaced) {
        // Rows below the part asked for are not read at all.
        const png_uint_32 last = png_uint_32(region.bottom());
        for (png_uint_32 y = 0; y <= last; ++y) {
            png_read_row(png, row.data(), nullptr);
            addRow(y);
        }
    } else {
        // Without libpng's interlace handling the seven passes come one
        // after the other, each as its own smaller picture; the seventh
        // holds the odd rows.
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
            if (PNG_PASS_COLS(width, pass) == 0)
                continue;
            for (png_uint_32 index = 0; index < rows; ++index) {
                png_read_row(png, row.data(), nullptr);
                if (pass == 6)
                    addRow(PNG_ROW_FROM_PASS_ROW(index, pass));
            }
        }
    }
    averager.flush();
    png_destroy_read_struct(&png, &info, nullptr);
    if (!profile.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(profile);
        if (space.isValid())
            result.setColorSpace(space);
    }
    return result;
}

// ---- WebP, scaled by its decoder

bool isWebP(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

// Decodes a still WebP picture with libwebp's own scaling (and cropping to
// the part asked for): the decoder keeps a few rows of the picture, and the
// result is all that is allocated. Animations go to Qt's reader (*useQt).
QImage readWebP(const QByteArray &bytes, int longSide, const QRect &wanted, const QString &name,
                Error *error, bool *useQt)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t length = size_t(bytes.size());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, length, &features) != VP8_STATUS_OK) {
        setError(error,
                 unreadable(QStringLiteral("the file is no WebP picture that can be read"), name));
        return {};
    }
    if (features.has_animation) {
        *useQt = true;
        return {};
    }
    const QSize size(features.width, features.height);
    if (const QString refusal = pictureSizeRefusal(size, name); !refusal.isEmpty()) {
        setError(error, pictureError(PictureTooLargeError, refusal, name));
        return {};
    }
    QRect part = wanted.isEmpty() ? QRect(QPoint(), size) : wanted & QRect(QPoint(), size);
    if (part.isEmpty()) {
        setError(error,
                 unreadable(QStringLiteral("the part asked for is outside the picture"), name));
        return {};
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        setError(error, unreadable(QStringLiteral("the WebP decoder cannot be used"), name));
        return {};
    }
    // The size of the part asked for, whatever the decoder cuts.
    const QSize target = scaledSize(part.size(), std::max(longSide, 1));
    if (part != QRect(QPoint(), size)) {
        // A lossy picture is cut from even columns and rows: the part
        // widens by at most a pixel to the left and above.
        const int left = part.left() & ~1;
        const int top = part.top() & ~1;
        part = QRect(QPoint(left, top), part.bottomRight());
        config.options.use_cropping = 1;
        config.options.crop_left = part.left();
        config.options.crop_top = part.top();
        config.options.crop_width = part.width();
        config.options.crop_height = part.height();
    }
    if (target != part.size()) {
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
    }
    QImage result(target,
                  features.has_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (result.isNull()) {
        setError(error, unreadable(QStringLiteral("out of memory"), name));
        return {};
    }
    // Qt's 32-bit formats are B, G, R, A in memory on this byte order.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    config.output.colorspace = features.has_alpha ? MODE_bgrA : MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = result.bits();
    config.output.u.RGBA.stride = int(result.bytesPerLine());
    config.output.u.RGBA.size = size_t(result.sizeInBytes());
    const VP8StatusCode status = WebPDecode(data, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        setError(error,
                 unreadable(
                     status == VP8_STATUS_NOT_ENOUGH_DATA
                         ? QStringLiteral("the file ends before its picture does")
                         : QStringLiteral("the WebP data is damaged (status %1)").arg(int(status)),
                     name));
        return {};
    }
    return result;
}

// ---- TIFF, by bands of rows

// libtiff, loaded with the first TIFF picture read here (as Qt's reader
// loads it): a process that never reads one need not map it.
struct TIFFReadingLibrary
{
    decltype(&TIFFClientOpen) clientOpen = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFGetFieldDefaulted) getFieldDefaulted = nullptr;
    decltype(&TIFFRGBAImageOK) imageOK = nullptr;
    decltype(&TIFFRGBAImageBegin) imageBegin = nullptr;
    decltype(&TIFFRGBAImageGet) imageGet = nullptr;
    decltype(&TIFFRGBAImageEnd) imageEnd = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFIsTiled) isTiled = nullptr;
    decltype(&TIFFScanlineSize) scanlineSize = nullptr;
    decltype(&TIFFReadScanline) readScanline = nullptr;
    decltype(&TIFFTileSize) tileSize = nullptr;
    decltype(&TIFFStripSize) stripSize = nullptr;
    decltype(&TIFFReadEncodedStrip) readEncodedStrip = nullptr;
    decltype(&TIFFComputeStrip) computeStrip = nullptr;

    const QString &failure() const { return m_failure; }

private:
    friend const TIFFReadingLibrary *loadedOnce<TIFFReadingLibrary>(QString *);
    TIFFReadingLibrary()
    {
        LoadedLibrary library(SORVINA_TIFF_SONAME);
        library.resolve(clientOpen, "TIFFClientOpen");
        library.resolve(getField, "TIFFGetField");
        library.resolve(getFieldDefaulted, "TIFFGetFieldDefaulted");
        library.resolve(imageOK, "TIFFRGBAImageOK");
        library.resolve(imageBegin, "TIFFRGBAImageBegin");
        library.resolve(imageGet, "TIFFRGBAImageGet");
        library.resolve(imageEnd, "TIFFRGBAImageEnd");
        library.resolve(close, "TIFFClose");
        library.resolve(isTiled, "TIFFIsTiled");
        library.resolve(scanlineSize, "TIFFScanlineSize");
        library.resolve(readScanline, "TIFFReadScanline");
        library.resolve(tileSize, "TIFFTileSize");
        library.resolve(stripSize, "TIFFStripSize");
        library.resolve(readEncodedStrip, "TIFFReadEncodedStrip");
        library.resolve(computeStrip, "TIFFComputeStrip");
        m_failure = library.failure();
    }

    QString m_failure;
};

// The largest strip or tile (decoded) of a TIFF file read in bands.
constexpr qint64 MaximumTIFFPieceBytes = qint64(256) << 20;

bool isTIFF(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayLiteral("II*\0")) ||
           bytes.startsWith(QByteArrayLiteral("MM\0*")) ||
           bytes.startsWith(QByteArrayLiteral("II+\0")) ||
           bytes.startsWith(QByteArrayLiteral("MM\0+"));
}

struct TIFFInput
{
    const QByteArray *bytes = nullptr;
    qint64 at = 0;
};

std::atomic<qint64> tiffBytesTaken{0};

tsize_t readTIFFBytes(thandle_t handle, tdata_t out, tsize_t size)
{
    auto *input = static_cast<TIFFInput *>(handle);
    const qint64 n = std::min<qint64>(size, input->bytes->size() - input->at);
    if (n <= 0)
        return 0;
    memcpy(out, input->bytes->constData() + input->at, size_t(n));
    input->at += n;
    tiffBytesTaken += n;
    return tsize_t(n);
}

tsize_t writeNoTIFFBytes(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t seekTIFF(thandle_t handle, toff_t offset, int whence)
{
    auto *input = static_cast<TIFFInput *>(handle);
    const qint64 base = whence == SEEK_CUR   ? input->at
                        : whence == SEEK_END ? input->bytes->size()
                                             : 0;
    input->at = std::clamp<qint64>(base + qint64(offset), 0, input->bytes->size());
    return toff_t(input->at);
}

int closeTIFF(thandle_t)
{
    return 0;
}

toff_t sizeOfTIFF(thandle_t handle)
{
    return toff_t(static_cast<TIFFInput *>(handle)->bytes->size());
}

int mapNoTIFF(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void unmapNoTIFF(thandle_t, tdata_t, toff_t) {}

// Hands the rows of a stripped picture from the first strip the region
// meets to the region's last row to take(rows, top, count), converted to
// RGBA by libtiff's own routine for the picture's layout (picture->put), a
// band of rows at a time. Each strip (of each plane) is decoded once, down
// to the last row needed: libtiff's RGBA reading decodes a strip afresh
// from its start for every band it is asked for. False when a strip cannot
// be decoded.
bool readTIFFStrips(const TIFFReadingLibrary *libtiff, TIFF *tiff, TIFFRGBAImage *picture,
                    const QRect &region, int band,
                    const std::function<void(uint32_t *rows, int top, int count)> &take)
{
    uint32_t rowsPerStrip = 0;
    uint16_t horizontal = 0;
    uint16_t vertical = 0;
    libtiff->getFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    libtiff->getFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
    const tmsize_t scanline = libtiff->scanlineSize(tiff);
    const tmsize_t stripBytes = libtiff->stripSize(tiff);
    // Rows of subsampled YCbCr come in blocks of `vertical` rows: whole
    // blocks are decoded, and a band starts on a block.
    const uint32_t unit = picture->photometric == PHOTOMETRIC_YCBCR ? vertical : 1;
    if (unit == 0 || scanline <= 0 || stripBytes <= 0 || picture->put.any == nullptr)
        return false;
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, picture->height);
    const uint32_t bandRows = std::max<uint32_t>(unit, uint32_t(band) / unit * unit);
    // Separate planes: one of grey or three of colour, and one of alpha
    // (or of black, for CMYK).
    const bool grey = picture->photometric == PHOTOMETRIC_MINISWHITE ||
                      picture->photometric == PHOTOMETRIC_MINISBLACK ||
                      picture->photometric == PHOTOMETRIC_PALETTE;
    const int colourPlanes = picture->isContig || grey ? 1 : 3;
    const int planes = picture->isContig ? 1 : colourPlanes + (picture->alpha ? 1 : 0);
    // Zeroed (so that no row a decoder leaves unwritten shows what the
    // memory held before), by calloc: the pages of a large strip are mapped
    // already zero, and only those a decoder writes are touched.
    std::vector<std::unique_ptr<uchar, decltype(&free)>> strips;
    for (int plane = 0; plane < planes; ++plane) {
        strips.emplace_back(static_cast<uchar *>(calloc(size_t(stripBytes), 1)), &free);
        if (!strips.back())
            return false;
    }
    std::vector<uint32_t> raster(size_t(picture->width) * bandRows);
    const uint32_t last = uint32_t(region.bottom());
    for (uint32_t top = uint32_t(region.top()) / rowsPerStrip * rowsPerStrip; top <= last;
         top += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, last + 1 - top);
        const uint32_t decodedRows = (rows + unit - 1) / unit * unit;
        for (int plane = 0; plane < planes; ++plane)
            if (libtiff->readEncodedStrip(tiff, libtiff->computeStrip(tiff, top, uint16_t(plane)),
                                          strips[size_t(plane)].get(),
                                          tmsize_t(decodedRows) * scanline) < 0)
                return false;
        const uint32_t first = std::max(uint32_t(region.top()), top) - top;
        for (uint32_t at = first / unit * unit; at < rows; at += bandRows) {
            const uint32_t count = std::min(bandRows, rows - at);
            const tmsize_t offset = tmsize_t(at) * scanline;
            if (picture->isContig) {
                picture->put.contig(picture, raster.data(), 0, 0, picture->width, count, 0, 0,
                                    strips[0].get() + offset);
            } else {
                const auto plane = [&](int index) { return strips[size_t(index)].get() + offset; };
                picture->put.separate(picture, raster.data(), 0, 0, picture->width, count, 0, 0,
                                      plane(0), plane(colourPlanes > 1 ? 1 : 0),
                                      plane(colourPlanes > 1 ? 2 : 0),
                                      picture->alpha ? plane(colourPlanes) : nullptr);
            }
            take(raster.data(), int(top + at), int(count));
        }
    }
    return true;
}

// Decodes the first picture of a TIFF file through libtiff's conversion to
// RGBA, a band of rows at a time, each band averaged into the smaller
// picture: the band and one strip (of each plane) or tile are what is held.
// Each strip is decoded once, and each tile when a row of tiles fits a band
// of 64 MB. Pictures turned by their orientation tag, and what libtiff
// cannot read so, go to Qt's reader (*useQt).
QImage readTIFF(const QByteArray &bytes, int longSide, const QRect &wanted, const QString &name,
                Error *error, bool *useQt)
{
    const TIFFReadingLibrary *libtiff = loadedOnce<TIFFReadingLibrary>();
    if (!libtiff) {
        *useQt = true;
        return {};
    }
    TIFFInput input{&bytes, 0};
    TIFF *tiff = libtiff->clientOpen("picture", "rm", &input, readTIFFBytes, writeNoTIFFBytes,
                                     seekTIFF, closeTIFF, sizeOfTIFF, mapNoTIFF, unmapNoTIFF);
    if (!tiff) {
        setError(error, unreadable(QStringLiteral("the TIFF file's header is damaged"), name));
        return {};
    }
    const auto closing = qScopeGuard([&] { libtiff->close(tiff); });
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    libtiff->getField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    libtiff->getField(tiff, TIFFTAG_IMAGELENGTH, &height);
    libtiff->getFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    char message[1024] = {};
    if (orientation != ORIENTATION_TOPLEFT || !libtiff->imageOK(tiff, message)) {
        *useQt = true;
        return {};
    }
    const QSize size(int(std::min<uint32_t>(width, INT_MAX)),
                     int(std::min<uint32_t>(height, INT_MAX)));
    if (size.isEmpty()) {
        setError(error, unreadable(QStringLiteral("the TIFF picture has no size"), name));
        return {};
    }
    if (const QString refusal = pictureSizeRefusal(size, name); !refusal.isEmpty()) {
        setError(error, pictureError(PictureTooLargeError, refusal, name));
        return {};
    }
    const QRect region = wanted.isEmpty() ? QRect(QPoint(), size) : wanted & QRect(QPoint(), size);
    if (region.isEmpty()) {
        setError(error,
                 unreadable(QStringLiteral("the part asked for is outside the picture"), name));
        return {};
    }
    const QSize target = scaledSize(region.size(), std::max(longSide, 1));
    // Bands of about 4 MB of pixels.
    const int band = int(std::clamp<qint64>((qint64(4) << 20) / (qint64(width) * 4), 1, 256));
    // libtiff holds a strip up to the band's last row and decodes it again
    // for every band: a strip taller than a band of a plain picture (grey
    // or RGB of 8 bits, no alpha) is read a row at a time instead.
    uint32_t rowsPerStrip = 0;
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t planar = 0;
    uint16_t photometric = 0xFFFF;
    libtiff->getFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    libtiff->getFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    libtiff->getFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    libtiff->getFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    libtiff->getField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!libtiff->isTiled(tiff) && rowsPerStrip > uint32_t(band) && bits == 8 &&
        planar == PLANARCONFIG_CONTIG &&
        ((photometric == PHOTOMETRIC_MINISBLACK && samples == 1) ||
         (photometric == PHOTOMETRIC_RGB && samples == 3)) &&
        libtiff->scanlineSize(tiff) >= tmsize_t(width) * samples) {
        QImage result(target, samples == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        std::vector<uchar> line(size_t(libtiff->scanlineSize(tiff)));
        if (result.isNull()) {
            setError(error, unreadable(QStringLiteral("out of memory"), name));
            return {};
        }
        RowAverager averager;
        averager.begin(samples, &result, width, region);
        // Rows below the part asked for are not read at all.
        for (int y = 0; y <= region.bottom(); ++y) {
            if (libtiff->readScanline(tiff, line.data(), uint32_t(y), 0) < 0) {
                setError(error,
                         unreadable(QStringLiteral("the TIFF data is damaged or cut short"), name));
                return {};
            }
            averager.addRowAt(line.data(), int(width), y, region);
        }
        averager.flush();
        return result;
    }
    // Otherwise a whole strip (of every plane) or tile is held at a time.
    const qint64 pieceBytes =
        libtiff->isTiled(tiff)
            ? qint64(libtiff->tileSize(tiff))
            : qint64(std::min(rowsPerStrip, height)) * qint64(libtiff->scanlineSize(tiff)) *
                  (planar == PLANARCONFIG_SEPARATE ? std::clamp<qint64>(samples, 1, 4) : 1);
    if (pieceBytes > MaximumTIFFPieceBytes) {
        setError(error, unreadable(QStringLiteral("its pixels are stored in blocks of %1 MB, and "
                                                  "blocks of at most %2 MB can be read")
                                       .arg(pieceBytes >> 20)
                                       .arg(MaximumTIFFPieceBytes >> 20),
                                   name));
        return {};
    }
    TIFFRGBAImage picture;
    // Stopping at the first strip or tile that cannot be read: otherwise
    // libtiff fills the band from whatever its buffer held, and decodes a
    // damaged strip again for every band it spans.
    if (!libtiff->imageBegin(&picture, tiff, 1, message)) {
        setError(error, unreadable(QString::fromUtf8(message), name));
        return {};
    }
    const auto ending = qScopeGuard([&] { libtiff->imageEnd(&picture); });
    picture.req_orientation = ORIENTATION_TOPLEFT;
    const bool alpha = picture.alpha != 0;
    QImage result(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (result.isNull()) {
        setError(error, unreadable(QStringLiteral("out of memory"), name));
        return {};
    }
    RowAverager averager;
    averager.begin(4, &result, width, region);
    const auto take = [&](uint32_t *rows, int top, int count) {
        for (int r = 0; r < count; ++r) {
            auto *row = reinterpret_cast<uchar *>(rows + size_t(r) * width);
            if (alpha) {
                // libtiff gives colour multiplied by alpha; the averager
                // weighs colour by alpha itself.
                for (uint32_t x = 0; x < width; ++x) {
                    uchar *p = row + 4 * size_t(x);
                    if (p[3] != 0 && p[3] != 255)
                        for (int c = 0; c < 3; ++c)
                            p[c] = uchar(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
                }
            }
            averager.addRowAt(row, int(width), top + r, region);
        }
    };
    const auto damaged = [&] {
        setError(error, unreadable(QStringLiteral("the TIFF data is damaged or cut short"), name));
        return QImage();
    };
    if (!libtiff->isTiled(tiff)) {
        if (!readTIFFStrips(libtiff, tiff, &picture, region, band, take))
            return damaged();
        averager.flush();
        return result;
    }
    // libtiff decodes every tile a band meets, whole, again for each band:
    // bands of a whole row of tiles (when its pixels fit in 64 MB) have
    // each tile decoded once.
    uint32_t tileHeight = 0;
    libtiff->getField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    int tileBand = band;
    int first = region.top();
    if (tileHeight > uint32_t(band) && qint64(width) * tileHeight * 4 <= (qint64(64) << 20)) {
        tileBand = int(tileHeight);
        first = region.top() / tileBand * tileBand;
    }
    std::vector<uint32_t> raster(size_t(width) * size_t(tileBand));
    for (int top = first; top <= region.bottom(); top += tileBand) {
        const int rows = std::min(tileBand, region.bottom() + 1 - top);
        picture.row_offset = top;
        picture.col_offset = 0;
        if (!libtiff->imageGet(&picture, raster.data(), width, uint32_t(rows)))
            return damaged();
        take(raster.data(), top, rows);
    }
    averager.flush();
    return result;
}

// ---- PNG rows for output

// Sets up libpng to give rows in the layout of PictureRowsLayout and fills
// the layout in; must run between setjmp and the first row.
void beginRows(png_structp png, png_infop info, PictureRowsLayout *layout)
{
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu ||
        qint64(width) * qint64(height) > MaximumPicturePixels)
        png_error(png, "the picture claims more pixels than can be drawn");
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profileData = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &profileName, &compression, &profileData, &profileLength) &&
        profileData && profileLength > 0)
        layout->iccProfile =
            QByteArray(reinterpret_cast<const char *>(profileData), qsizetype(profileLength));
    png_uint_32 xPerUnit = 0;
    png_uint_32 yPerUnit = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER &&
        xPerUnit > 0 && yPerUnit > 0) {
        layout->xPixelsPerInch = xPerUnit * 0.0254;
        layout->yPixelsPerInch = yPerUnit * 0.0254;
    }
    layout->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (channels < 1 || channels > 4 || (bits != 8 && bits != 16))
        png_error(png, "unsupported pixel layout");
    layout->width = int(width);
    layout->height = int(height);
    layout->components = channels >= 3 ? 3 : 1;
    layout->bitsPerComponent = bits;
    layout->alpha = channels == 2 || channels == 4;
    if (png_get_rowbytes(png, info) !=
        size_t(layout->colourRowBytes() + (layout->alpha ? layout->alphaRowBytes() : 0)))
        png_error(png, "unsupported pixel layout");
}

} // namespace

qint64 tiffBytesRead()
{
    return tiffBytesTaken;
}

bool pictureRowsLayout(const QByteArray &png, PictureRowsLayout *layout)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    PNGInput input;
    input.data = reinterpret_cast<const uchar *>(png.constData());
    input.size = size_t(png.size());
    png_structp reading =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onPNGError, onPNGWarning);
    if (!reading)
        return false;
    png_infop info = png_create_info_struct(reading);
    PictureRowsLayout found;
    if (!info || setjmp(png_jmpbuf(reading))) {
        png_destroy_read_struct(&reading, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(reading, &input, readPNGBytes);
    png_set_chunk_malloc_max(reading, 16 * 1024 * 1024);
    beginRows(reading, info, &found);
    png_destroy_read_struct(&reading, &info, nullptr);
    *layout = found;
    return true;
}

bool readPictureRows(const QByteArray &png, bool alphaPlane,
                     const std::function<void(const uchar *row, qsizetype length)> &take,
                     QString *problem, int *firstBadRow)
{
    PictureRowsLayout layout;
    if (!pictureRowsLayout(png, &layout) || layout.interlaced || (alphaPlane && !layout.alpha)) {
        if (problem)
            *problem = QStringLiteral("the file is no PNG picture that can be read by rows");
        if (firstBadRow)
            *firstBadRow = 0;
        return false;
    }
    PNGInput input;
    input.data = reinterpret_cast<const uchar *>(png.constData());
    input.size = size_t(png.size());
    png_structp reading =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onPNGError, onPNGWarning);
    png_infop info = reading ? png_create_info_struct(reading) : nullptr;
    const qsizetype colourBytes = layout.colourRowBytes();
    const qsizetype alphaBytes = layout.alpha ? layout.alphaRowBytes() : 0;
    std::vector<uchar> row(size_t(colourBytes + alphaBytes));
    // Its size is the length of the rows handed over (read after a longjmp
    // from libpng, where a local copy might not survive).
    std::vector<uchar> out(static_cast<size_t>(alphaPlane ? alphaBytes : colourBytes));
    const int sample = layout.bitsPerComponent / 8;
    const int pixelBytes = (layout.components + (layout.alpha ? 1 : 0)) * sample;
    volatile int done = 0;
    if (!info || setjmp(png_jmpbuf(reading))) {
        if (reading)
            png_destroy_read_struct(&reading, info ? &info : nullptr, nullptr);
        // What cannot be read shows mid grey and opaque.
        std::fill(out.begin(), out.end(), alphaPlane ? uchar(0xFF) : uchar(0x80));
        for (int y = done; y < layout.height; ++y)
            take(out.data(), qsizetype(out.size()));
        if (problem)
            *problem = input.message[0] ? QString::fromUtf8(input.message)
                                        : QStringLiteral("out of memory");
        if (firstBadRow)
            *firstBadRow = done;
        return false;
    }
    png_set_read_fn(reading, &input, readPNGBytes);
    png_set_chunk_malloc_max(reading, 16 * 1024 * 1024);
    PictureRowsLayout again;
    beginRows(reading, info, &again);
    for (int y = 0; y < layout.height; ++y) {
        png_read_row(reading, row.data(), nullptr);
        if (!layout.alpha) {
            take(row.data(), colourBytes);
        } else {
            const int colourPixel = layout.components * sample;
            const uchar *from = row.data();
            uchar *to = out.data();
            for (int x = 0; x < layout.width; ++x, from += pixelBytes) {
                if (alphaPlane) {
                    memcpy(to, from + colourPixel, size_t(sample));
                    to += sample;
                } else {
                    memcpy(to, from, size_t(colourPixel));
                    to += colourPixel;
                }
            }
            take(out.data(), qsizetype(out.size()));
        }
        done = y + 1;
    }
    png_destroy_read_struct(&reading, &info, nullptr);
    return true;
}

QSize statedPictureSize(const QByteArray &bytes)
{
    // A PNG file's header is read here (Qt's reader may refuse to state a
    // size it would not decode).
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        if (bytes.size() < 24 || bytes.mid(12, 4) != "IHDR")
            return {};
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        const quint32 width = qFromBigEndian<quint32>(p + 16);
        const quint32 height = qFromBigEndian<quint32>(p + 20);
        if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
            return {};
        return QSize(int(width), int(height));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed()
                                                                             : size;
}

QString pictureSizeRefusal(const QSize &size, const QString &name)
{
    if (!size.isValid() || qint64(size.width()) * size.height() <= MaximumPicturePixels)
        return {};
    // The program speaks English: its figures are grouped so.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1 cannot be used: it is %2 × %3 pixels (%4 megapixels), and "
                          "pictures of at most %5 megapixels can be placed.")
        .arg(shownName(name), locale.toString(size.width()), locale.toString(size.height()),
             locale.toString(qint64(size.width()) * size.height() / 1000000),
             locale.toString(MaximumPicturePixels / 1000000));
}

QImage readScaledPicture(const QByteArray &bytes, int longSide, const QString &name, Error *error,
                         const QRect &region)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        bool useQt = false;
        QImage image = readPNG(bytes, longSide, region, name, error, &useQt);
        if (!useQt)
            return image;
    }
    if (isWebP(bytes)) {
        bool useQt = false;
        QImage image = readWebP(bytes, longSide, region, name, error, &useQt);
        if (!useQt)
            return image;
    }
    if (isTIFF(bytes)) {
        bool useQt = false;
        QImage image = readTIFF(bytes, longSide, region, name, error, &useQt);
        if (!useQt)
            return image;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (!reader.canRead()) {
            setError(error, unreadable(reader.errorString(), name));
            return {};
        }
    } else {
        const QSize shown = reader.transformation() & QImageIOHandler::TransformationRotate90
                                ? size.transposed()
                                : size;
        if (const QString refusal = pictureSizeRefusal(shown, name); !refusal.isEmpty()) {
            setError(error, pictureError(PictureTooLargeError, refusal, name));
            return {};
        }
        // JPEG decodes scaled; the others scale after decoding. A part is
        // taken of a picture that its orientation leaves as it is.
        QRect part(QPoint(), size);
        if (!region.isEmpty() && reader.transformation() != QImageIOHandler::TransformationNone) {
            setError(error, unreadable(QStringLiteral("a part of a turned picture cannot be read "
                                                      "alone"),
                                       name));
            return {};
        }
        if (!region.isEmpty()) {
            part = region & part;
            if (part.isEmpty()) {
                setError(error, unreadable(QStringLiteral("the part asked for is outside the "
                                                          "picture"),
                                           name));
                return {};
            }
            if (part.size() != size)
                reader.setClipRect(part);
        }
        const QSize target = scaledSize(part.size(), std::max(longSide, 1));
        if (target != part.size())
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        setError(error, unreadable(reader.errorString(), name));
    return image;
}

} // namespace platform
