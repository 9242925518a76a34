/*
 * Encodes a picture as the bytes of a bitmap file in memory. encode first brings the picture to
 * unpremultiplied RGBA, on white unless RGB keeps its alpha, then picks a writer by the
 * identifier. TIFF goes through libtiff and CMYK JPEG through libjpeg, GIF and JPEG 2000 have
 * writers of their own, and the rest is reduced to a QImage that Qt writes. Grey and CMYK samples
 * come from lcms2, after which white pixels are set to exact paper white. The writers here report
 * a failure by an empty array and a filled error.
 */
#include "VRNBitmapEncoder.h"
#include "VRNBitmapEncoder.Private.h"

#include "VRNSorvinaAppKit.h"

#include "Graphics/ColorManagement.h"
#include "Runtime/LoadedLibrary.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <tiffio.h>

namespace VRNBitmapEncoding {

// Every encoding failure carries the same code, 2, so only the description tells them apart.
platform::Error encodingError(const QString &description)
{
    return platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 2, description);
}

} // namespace VRNBitmapEncoding

namespace {

// The drawn pixels as unpremultiplied RGBA bytes, on white when opaque.
QImage rgbaPixels(const QImage &image, bool opaque)
{
    // The conversion divides the colours by their alpha where the source is premultiplied.
    if (!opaque)
        return image.convertToFormat(QImage::Format_RGBA8888);
    QImage flat(image.size(), QImage::Format_RGBA8888);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    // A new QImage holds undefined pixels, so the white must be laid down before anything is
    // blended over it. Half-transparent black then comes out as a middle grey.
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is returned; a painter must not
        // outlive its work on the device.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat;
}

// The RGBA pixels through lcms2 into another space; one row at a time.
bool transformPixels(const QImage &rgba, cmsHPROFILE to, cmsUInt32Number outFormat,
                     int bytesPerPixel, std::vector<uchar> &out)
{
    // The target profile may be null, which gives false and leaves out untouched. It stays the
    // caller's to close, while the sRGB profile is made and closed here.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = srgb && to ? cmsCreateTransform(srgb, TYPE_RGBA_8, to, outFormat,
                                                              INTENT_RELATIVE_COLORIMETRIC,
                                                              cmsFLAGS_BLACKPOINTCOMPENSATION)
                                         : nullptr;
    // lcms2 no longer needs the profile once the transform exists, so closing it here covers
    // success and failure alike.
    if (srgb)
        cmsCloseProfile(srgb);
    if (!transform)
        return false;
    const int width = rgba.width();
    // The result is packed, width times bytesPerPixel for a row, whereas the source rows follow
    // QImage's own stride. Hence one call for each row.
    out.assign(size_t(width) * size_t(rgba.height()) * size_t(bytesPerPixel), 0);
    for (int y = 0; y < rgba.height(); ++y)
        cmsDoTransform(transform, rgba.constScanLine(y),
                       out.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel),
                       cmsUInt32Number(width));
    cmsDeleteTransform(transform);
    return true;
}

// 8-bit CMYK samples, 0 = no ink; white carries no ink.
void cmykPixels(const QImage &rgba, std::vector<uchar> &cmyk)
{
    // Cannot fail: without a usable profile the pixels are computed by plain arithmetic in the
    // loop below.
    const QByteArray profileData = platform::colormanagement::defaultCMYKProfile();
    cmsHPROFILE profile =
        profileData.isEmpty()
            ? nullptr
            : cmsOpenProfileFromMem(profileData.constData(), cmsUInt32Number(profileData.size()));
    const bool managed = profile && transformPixels(rgba, profile, TYPE_CMYK_8, 4, cmyk);
    if (profile)
        cmsCloseProfile(profile);
    const int width = rgba.width();
    // A managed run has already sized and filled the samples; otherwise the loop needs the room
    // made here.
    if (!managed)
        cmyk.assign(size_t(width) * size_t(rgba.height()) * 4, 0);
    // Runs in both cases. For managed pixels it only corrects white, which a profile may give a
    // trace of ink.
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *row = rgba.constScanLine(y);
        uchar *out = cmyk.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const uchar r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2];
            uchar *px = out + 4 * x;
            if (r == 255 && g == 255 && b == 255) {
                std::memset(px, 0, 4);
            } else if (!managed) {
                // Without a profile: grey component replacement.
                const uchar k = uchar(255 - std::max({r, g, b}));
                // This is the largest of the three channels, so the differences below cannot be
                // negative. For 200, 100, 50 black is 55 and rest 200, which gives cyan 0, magenta
                // 100 * 255 / 200 = 127 and yellow 191. Pure black has a rest of 0 and would
                // divide by zero, so it gets black ink alone.
                const int rest = 255 - k;
                px[0] = rest ? uchar((rest - r) * 255 / rest) : 0;
                px[1] = rest ? uchar((rest - g) * 255 / rest) : 0;
                px[2] = rest ? uchar((rest - b) * 255 / rest) : 0;
                px[3] = k;
            }
        }
    }
}

// ---- TIFF into memory

struct TiffBuffer
{
    QByteArray data;
    // Where the next read or write happens; a seek past the end grows the data to match.
    qint64 position = 0;
};

// Gives fewer bytes than asked near the end and 0 at the end, as a file read would.
tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto *b = static_cast<TiffBuffer *>(handle);
    const qint64 n = std::min<qint64>(size, b->data.size() - b->position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, b->data.constData() + b->position, size_t(n));
    b->position += n;
    return tsize_t(n);
}

// Grows the data only when the write passes its end. libtiff also goes back to fill in offsets,
// and those bytes must be replaced in place.
tsize_t tiffWrite(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto *b = static_cast<TiffBuffer *>(handle);
    if (b->position + size > b->data.size())
        b->data.resize(b->position + size);
    std::memcpy(b->data.data() + b->position, buffer, size_t(size));
    b->position += size;
    return size;
}

// A backward move arrives as a wrapped unsigned offset, which the cast to qint64 turns negative
// again. With 100 bytes held, offset 0 from SEEK_END gives 100.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *b = static_cast<TiffBuffer *>(handle);
    qint64 base = whence == SEEK_CUR ? b->position : whence == SEEK_END ? b->data.size() : 0;
    b->position = base + qint64(offset);
    if (b->position > b->data.size())
        b->data.resize(b->position);
    return toff_t(b->position);
}

// The buffer belongs to encodeTIFF and must survive the close, so there is nothing to release; 0
// means success.
int tiffClose(thandle_t)
{
    return 0;
}
toff_t tiffSize(thandle_t handle)
{
    return toff_t(static_cast<TiffBuffer *>(handle)->data.size());
}
// 0 says that the data cannot be mapped, so libtiff uses the read callback instead and the
// unmapping has nothing to undo.
int tiffMap(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff, loaded with the first TIFF written: it and the codecs it brings
// are several libraries that a process which never writes a TIFF file need
// not map at start.
struct TIFFWritingLibrary : platform::LoadedFunctions
{
    // The header supplies only types and constants; a further libtiff function needs a pointer
    // here and its resolve call in the constructor.
    decltype(&TIFFClientOpen) clientOpen = nullptr;
    decltype(&TIFFSetField) setField = nullptr;
    decltype(&TIFFDefaultStripSize) defaultStripSize = nullptr;
    decltype(&TIFFWriteScanline) writeScanline = nullptr;
    decltype(&TIFFClose) close = nullptr;

    TIFFWritingLibrary() : LoadedFunctions(SORVINA_TIFF_SONAME)
    {
        resolve(clientOpen, "TIFFClientOpen");
        resolve(setField, "TIFFSetField");
        resolve(defaultStripSize, "TIFFDefaultStripSize");
        resolve(writeScanline, "TIFFWriteScanline");
        resolve(close, "TIFFClose");
    }
};

QByteArray encodeTIFF(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                      platform::Error *error)
{
    QString unavailable;
    const TIFFWritingLibrary *libtiff = platform::loadedOnce<TIFFWritingLibrary>(&unavailable);
    if (!libtiff) {
        platform::setError(
            error, VRNBitmapEncoding::encodingError(
                       QStringLiteral("TIFF files cannot be written: %1").arg(unavailable)));
        return {};
    }
    const int width = rgba.width(), height = rgba.height();
    // The starting values of samples and bits are those of CMYK; the cases change what differs.
    int samples = 4, bits = 8, photometric = PHOTOMETRIC_RGB;
    bool extraAlpha = false;
    std::vector<uchar> bytes;
    std::vector<quint16> grey;
    switch (options.colorModel) {
    case VRNBitmapColorModel::Grey:
        // Grey keeps 16 bits and lives in its own vector, which the row loop below chooses by the
        // bit depth.
        if (!VRNBitmapEncoding::greyPixels(rgba, grey)) {
            platform::setError(error, VRNBitmapEncoding::encodingError(
                                          QStringLiteral("The grey bitmap cannot be made.")));
            return {};
        }
        samples = 1;
        bits = 16;
        photometric = PHOTOMETRIC_MINISBLACK;
        break;
    case VRNBitmapColorModel::CMYK:
        cmykPixels(rgba, bytes);
        photometric = PHOTOMETRIC_SEPARATED;
        break;
    case VRNBitmapColorModel::RGB:
        extraAlpha = options.alpha;
        samples = extraAlpha ? 4 : 3;
        bytes.resize(size_t(width) * size_t(height) * size_t(samples));
        for (int y = 0; y < height; ++y) {
            const uchar *row = rgba.constScanLine(y);
            uchar *out = bytes.data() + size_t(y) * size_t(width) * size_t(samples);
            // Copying three samples of the four-byte pixel drops the alpha; copying four keeps it.
            for (int x = 0; x < width; ++x)
                std::memcpy(out + x * samples, row + 4 * x, size_t(samples));
        }
        break;
    }
    // The number comes from the caller's parameters unchecked, so one outside these four falls
    // back to no compression.
    unsigned compression = options.tiffCompression;
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW &&
        compression != COMPRESSION_PACKBITS && compression != COMPRESSION_ADOBE_DEFLATE)
        compression = COMPRESSION_NONE;
    TiffBuffer buffer;
    // The library keeps the buffer's address as its handle, so the buffer must outlive the close.
    // The name stands for no file on disk.
    TIFF *tiff = libtiff->clientOpen("bitmap", "w", &buffer, tiffRead, tiffWrite, tiffSeek,
                                     tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (!tiff) {
        platform::setError(error, VRNBitmapEncoding::encodingError(
                                      QStringLiteral("The TIFF data cannot be made.")));
        return {};
    }
    // The field setter takes variable arguments, so the compiler cannot convert them. The casts
    // must match the type libtiff reads for each tag.
    libtiff->setField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    libtiff->setField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    libtiff->setField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    libtiff->setField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    libtiff->setField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    libtiff->setField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    libtiff->setField(tiff, TIFFTAG_COMPRESSION, uint16_t(compression));
    if (photometric == PHOTOMETRIC_SEPARATED)
        libtiff->setField(tiff, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    if (extraAlpha) {
        // A fourth sample beyond RGB has to be declared. It is unassociated alpha because the
        // colours are not multiplied by it.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        libtiff->setField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    libtiff->setField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    libtiff->setField(tiff, TIFFTAG_XRESOLUTION, float(options.resolution));
    libtiff->setField(tiff, TIFFTAG_YRESOLUTION, float(options.resolution));
    // The default strip size is worked out from the size of a row, so the width, samples, bits and
    // layout must be set before this call.
    libtiff->setField(tiff, TIFFTAG_ROWSPERSTRIP, libtiff->defaultStripSize(tiff, 0));
    // At width 100 this is 300 bytes for RGB and 200 for 16-bit grey.
    const size_t rowBytes = size_t(width) * size_t(samples) * size_t(bits / 8);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // The grey pointer advances in 16-bit samples and the other in bytes, hence width in one
        // and rowBytes in the other.
        const void *row = bits == 16
                              ? static_cast<const void *>(grey.data() + size_t(y) * size_t(width))
                              : static_cast<const void *>(bytes.data() + size_t(y) * rowBytes);
        ok = libtiff->writeScanline(tiff, const_cast<void *>(row), uint32_t(y), 0) >= 0;
    }
    // Closing writes out what is still pending, including the directory, so the data is complete
    // only after this. It also frees the handle when a row failed.
    libtiff->close(tiff);
    if (!ok) {
        platform::setError(error, VRNBitmapEncoding::encodingError(
                                      QStringLiteral("The TIFF data cannot be written.")));
        return {};
    }
    return buffer.data;
}

// ---- CMYK JPEG through libjpeg

struct JpegErrorExit
{
    // Must stay the first member: the error callback gets a pointer to it and casts that to the
    // whole struct.
    jpeg_error_mgr manager;
    bool failed = false;
};

QByteArray encodeCMYKJPEG(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                          platform::Error *error)
{
    std::vector<uchar> cmyk;
    cmykPixels(rgba, cmyk);
    jpeg_compress_struct info{};
    JpegErrorExit errors;
    // The error manager must be in place before the compressor is created, since creation can
    // already report through it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        // Ends the run at the next check; libjpeg must not longjmp past C++.
        reinterpret_cast<JpegErrorExit *>(common->err)->failed = true;
    };
    jpeg_create_compress(&info);
    // A null pointer makes libjpeg allocate the output itself and enlarge it as needed; the caller
    // then owns it.
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(rgba.width());
    info.image_height = JDIMENSION(rgba.height());
    // The defaults are chosen by the input colour space, so these fields must be set before
    // jpeg_set_defaults.
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK); // writes the Adobe marker
    // Rounds to a whole percentage, 0.8 giving 80, and lifts 0 to 1, the lowest quality of
    // libjpeg's scale.
    jpeg_set_quality(&info, std::clamp(int(options.quality * 100 + 0.5), 1, 100), TRUE);
    info.density_unit = 1;
    info.X_density = UINT16(options.resolution + 0.5);
    info.Y_density = info.X_density;
    jpeg_start_compress(&info, TRUE);
    // Adobe's convention: the samples are stored inverted (255 = no ink).
    std::vector<uchar> row(size_t(rgba.width()) * 4);
    for (int y = 0; y < rgba.height() && !errors.failed; ++y) {
        const uchar *src = cmyk.data() + size_t(y) * row.size();
        // Turns cmykPixels' 0 for no ink into 255, so white paper is stored as four bytes of 255.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uchar(255 - src[i]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    if (!errors.failed)
        jpeg_finish_compress(&info);
    // This leaves the output buffer alone, so it can still be copied below and has to be freed
    // separately.
    jpeg_destroy_compress(&info);
    QByteArray data;
    if (!errors.failed && out)
        data = QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
    free(out);
    if (data.isEmpty())
        platform::setError(error, VRNBitmapEncoding::encodingError(
                                      QStringLiteral("The CMYK JPEG data cannot be written.")));
    return data;
}

QByteArray encodeWithQt(const QImage &image, const char *format, int quality,
                        platform::Error *error)
{
    QByteArray data;
    // The buffer writes straight into data, which is declared first and so outlives it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality keeps the format's default; PNG and BMP are written that way.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        platform::setError(error, VRNBitmapEncoding::encodingError(
                                      QStringLiteral("The %1 data cannot be written: %2")
                                          .arg(QString::fromLatin1(format), writer.errorString())));
        return {};
    }
    return data;
}

} // namespace

namespace VRNBitmapEncoding {

bool greyPixels(const QImage &rgba, std::vector<quint16> &grey)
{
    const QByteArray profileData = platform::colormanagement::genericGrayProfileData();
    // If the profile cannot be opened, the null handle makes transformPixels return false, so it
    // needs no check of its own here.
    cmsHPROFILE gray =
        cmsOpenProfileFromMem(profileData.constData(), cmsUInt32Number(profileData.size()));
    std::vector<uchar> bytes;
    const bool ok = transformPixels(rgba, gray, TYPE_GRAY_16, 2, bytes);
    if (gray)
        cmsCloseProfile(gray);
    if (!ok)
        return false;
    // Two bytes make one sample. They are copied because a byte vector must not be read through a
    // quint16 pointer.
    grey.resize(bytes.size() / 2);
    std::memcpy(grey.data(), bytes.data(), bytes.size());
    // Paper stays paper: what the drawing left white is exactly white.
    const int width = rgba.width();
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *row = rgba.constScanLine(y);
        // Only an exact 255, 255, 255 is pinned to 65535; a near-white such as 254, 254, 254 keeps
        // its converted value.
        for (int x = 0; x < width; ++x)
            if (row[4 * x] == 255 && row[4 * x + 1] == 255 && row[4 * x + 2] == 255)
                grey[size_t(y) * size_t(width) + size_t(x)] = 65535;
    }
    return true;
}

} // namespace VRNBitmapEncoding

VRNBitmapEncoder::Options VRNBitmapEncoder::Options::fromParameters(const QString &identifier,
                                                                    const QVariantMap &parameters)
{
    Options options;
    options.identifier = identifier;
    options.resolution = parameters.value(QStringLiteral("Resolution"), 72).toDouble();
    // Written as a negation so that a NaN is caught along with zero, negative numbers and text
    // that does not parse.
    if (!(options.resolution > 0))
        options.resolution = 72;
    options.alpha = parameters.value(QStringLiteral("Alpha"), false).toBool();
    // 0 is grey and 2 is CMYK; a missing value or another number means RGB.
    const unsigned model = parameters.value(QStringLiteral("ColorModel"), 1).toUInt();
    options.colorModel = model == 0   ? VRNBitmapColorModel::Grey
                         : model == 2 ? VRNBitmapColorModel::CMYK
                                      : VRNBitmapColorModel::RGB;
    // A value that does not parse as a number becomes 0, the lowest quality; only a missing one
    // gets 0.8.
    options.quality =
        std::clamp(parameters.value(QStringLiteral("Quality"), 0.8).toDouble(), 0.0, 1.0);
    options.tiffCompression = parameters.value(QStringLiteral("CompressionType"), 1).toUInt();
    return options;
}

// Alpha survives only in RGB, so grey and CMYK count as opaque even when the alpha option is set.
bool VRNBitmapEncoder::isOpaque(const Options &options)
{
    return options.colorModel != VRNBitmapColorModel::RGB || !options.alpha;
}

QByteArray VRNBitmapEncoder::encode(const QImage &image, const Options &options,
                                    platform::Error *error)
{
    // Every writer below gets these pixels, four bytes each in the order red, green, blue, alpha.
    const QImage rgba = rgbaPixels(image, isOpaque(options));
    const QString &id = options.identifier;
    if (id == QLatin1String("TIFF"))
        return encodeTIFF(rgba, options, error);
    if (id == QLatin1String("GIF"))
        return VRNBitmapEncoding::encodeGIF(rgba, options, error);
    if (id == QLatin1String("JPEG-2000"))
        return VRNBitmapEncoding::encodeJPEG2000(rgba, options, error);
    // QImage keeps its resolution per metre: 72 dots per inch are 2834.6, rounded to 2835.
    const int dotsPerMeter = int(options.resolution / 0.0254 + 0.5);
    auto withResolution = [dotsPerMeter](QImage picture) {
        picture.setDotsPerMeterX(dotsPerMeter);
        picture.setDotsPerMeterY(dotsPerMeter);
        return picture;
    };
    const bool jpeg = id == QLatin1String("JPEG");
    if (jpeg && options.colorModel == VRNBitmapColorModel::CMYK)
        return encodeCMYKJPEG(rgba, options, error);
    QImage picture;
    if (options.colorModel == VRNBitmapColorModel::Grey) {
        std::vector<quint16> grey;
        if (!VRNBitmapEncoding::greyPixels(rgba, grey)) {
            platform::setError(error, VRNBitmapEncoding::encodingError(
                                          QStringLiteral("The grey bitmap cannot be made.")));
            return {};
        }
        // QImage aligns its rows to 4 bytes and the grey samples are packed, so each row is copied
        // alone. At width 5 a row has 10 bytes of samples but takes 12 in the image.
        picture = QImage(rgba.width(), rgba.height(), QImage::Format_Grayscale16);
        for (int y = 0; y < rgba.height(); ++y)
            std::memcpy(picture.scanLine(y), grey.data() + size_t(y) * size_t(rgba.width()),
                        size_t(rgba.width()) * 2);
        // JPEG and BMP hold 8-bit grey.
        if (id != QLatin1String("PNG"))
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
    } else if (options.colorModel == VRNBitmapColorModel::RGB && options.alpha && !jpeg &&
               id != QLatin1String("BMP")) {
        picture = rgba;
    } else {
        // CMYK asked of PNG or BMP ends here too and is written as RGB, already flattened on
        // white.
        picture = rgba.convertToFormat(QImage::Format_RGB32);
    }
    // Set last, because the grey image is built afresh and carries no resolution from the source.
    picture = withResolution(picture);
    if (jpeg)
        return encodeWithQt(picture, "jpeg", int(options.quality * 100 + 0.5), error);
    if (id == QLatin1String("PNG"))
        return encodeWithQt(picture, "png", -1, error);
    if (id == QLatin1String("BMP"))
        return encodeWithQt(picture, "bmp", -1, error);
    // Reached by an identifier that no branch above knows; the message names it.
    platform::setError(error,
                       VRNBitmapEncoding::encodingError(
                           QStringLiteral("Bitmaps in the format %1 cannot be written.").arg(id)));
    return {};
}
