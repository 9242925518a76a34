/*
 * Turns RGBA pixels into a JP2 file held in memory. encodeJPEG2000 loads OpenJPEG at run time,
 * copies the pixels into one plane for each component and lets quality choose between a lossless
 * and a lossy setup. The codec then writes through the write, skip and seek callbacks, which share
 * one JPEG2000Output on the caller's stack. An error message from the codec lands there too and
 * ends up in the returned error. The codec and the stream point into that object, so both are
 * destroyed before it goes.
 */
#include "VRNBitmapEncoder.Private.h"

#include "Runtime/LoadedLibrary.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <openjpeg.h>

namespace {

// OpenJPEG, loaded with the first JPEG 2000 file written: few processes
// ever write one.
struct JPEG2000WritingLibrary : platform::LoadedFunctions
{
    // decltype takes only the signature from openjpeg.h and makes no link-time reference, so the
    // pointers fit the header while their addresses come from the loaded library.
    decltype(&opj_image_create) imageCreate = nullptr;
    decltype(&opj_image_destroy) imageDestroy = nullptr;
    decltype(&opj_create_compress) createCompress = nullptr;
    decltype(&opj_set_default_encoder_parameters) setDefaultEncoderParameters = nullptr;
    decltype(&opj_setup_encoder) setupEncoder = nullptr;
    decltype(&opj_codec_set_threads) setThreads = nullptr;
    decltype(&opj_set_error_handler) setErrorHandler = nullptr;
    decltype(&opj_set_warning_handler) setWarningHandler = nullptr;
    decltype(&opj_set_info_handler) setInfoHandler = nullptr;
    decltype(&opj_stream_create) streamCreate = nullptr;
    decltype(&opj_stream_set_write_function) streamSetWrite = nullptr;
    decltype(&opj_stream_set_skip_function) streamSetSkip = nullptr;
    decltype(&opj_stream_set_seek_function) streamSetSeek = nullptr;
    decltype(&opj_stream_set_user_data) streamSetUserData = nullptr;
    decltype(&opj_stream_destroy) streamDestroy = nullptr;
    decltype(&opj_start_compress) startCompress = nullptr;
    decltype(&opj_encode) encode = nullptr;
    decltype(&opj_end_compress) endCompress = nullptr;
    decltype(&opj_destroy_codec) destroyCodec = nullptr;

    // Each name must be that of the function whose type the pointer has; resolve is given the two
    // separately.
    JPEG2000WritingLibrary() : LoadedFunctions(SORVINA_OPENJPEG_SONAME)
    {
        resolve(imageCreate, "opj_image_create");
        resolve(imageDestroy, "opj_image_destroy");
        resolve(createCompress, "opj_create_compress");
        resolve(setDefaultEncoderParameters, "opj_set_default_encoder_parameters");
        resolve(setupEncoder, "opj_setup_encoder");
        resolve(setThreads, "opj_codec_set_threads");
        resolve(setErrorHandler, "opj_set_error_handler");
        resolve(setWarningHandler, "opj_set_warning_handler");
        resolve(setInfoHandler, "opj_set_info_handler");
        resolve(streamCreate, "opj_stream_create");
        resolve(streamSetWrite, "opj_stream_set_write_function");
        resolve(streamSetSkip, "opj_stream_set_skip_function");
        resolve(streamSetSeek, "opj_stream_set_seek_function");
        resolve(streamSetUserData, "opj_stream_set_user_data");
        resolve(streamDestroy, "opj_stream_destroy");
        resolve(startCompress, "opj_start_compress");
        resolve(encode, "opj_encode");
        resolve(endCompress, "opj_end_compress");
        resolve(destroyCodec, "opj_destroy_codec");
    }
};

// The stream the codec writes: a growing buffer it may seek in.
struct JPEG2000Output
{
    QByteArray data;
    // Stays within 0 and data.size() between callbacks, because a skip or seek past the end grows
    // the data at once.
    qint64 position = 0;
    QString failure; // the codec's first error message
};

// Overwrites what lies under the position and grows the buffer only past its end. With 50 bytes
// held, 4 bytes at position 10 replace bytes 10 to 13; at position 48 they make the size 52.
OPJ_SIZE_T writeJPEG2000(void *buffer, OPJ_SIZE_T size, void *user)
{
    auto *out = static_cast<JPEG2000Output *>(user);
    const qint64 end = out->position + qint64(size);
    if (end > out->data.size())
        out->data.resize(end);
    std::memcpy(out->data.data() + out->position, buffer, size);
    out->position = end;
    return size;
}

// Moves relative to the position, backwards for a negative count. A move before the start is
// refused with -1 and changes nothing.
OPJ_OFF_T skipJPEG2000(OPJ_OFF_T count, void *user)
{
    auto *out = static_cast<JPEG2000Output *>(user);
    if (out->position + count < 0)
        return -1;
    out->position += count;
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return count;
}

// Takes an absolute position, so the codec can return to earlier bytes and fill in a length it
// learns later.
OPJ_BOOL seekJPEG2000(OPJ_OFF_T position, void *user)
{
    auto *out = static_cast<JPEG2000Output *>(user);
    if (position < 0)
        return OPJ_FALSE;
    out->position = position;
    if (out->position > out->data.size())
        out->data.resize(out->position);
    return OPJ_TRUE;
}

// Later messages are dropped, since they tend to follow from the first. Trimming removes the line
// break that OpenJPEG puts at the end.
void keepJPEG2000Error(const char *message, void *user)
{
    auto *out = static_cast<JPEG2000Output *>(user);
    if (out->failure.isEmpty())
        out->failure = QString::fromUtf8(message).trimmed();
}

void ignoreJPEG2000Message(const char *, void *) {}

// How many times the picture can be halved and keep a pixel, at most 5:
// the wavelet's resolutions.
int jpeg2000Resolutions(int width, int height)
{
    // Counts the full size as one resolution, so the result is the halvings plus one. A shorter
    // side of 10 gives 5, 2, 1 and then 0, hence 4; a side of 1 gives 1, and 32 or more gives 6.
    int resolutions = 1;
    while (resolutions < 6 && (std::min(width, height) >> resolutions) > 0)
        ++resolutions;
    return resolutions;
}

} // namespace

namespace VRNBitmapEncoding {

QByteArray encodeJPEG2000(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                          platform::Error *error)
{
    QString unavailable;
    const JPEG2000WritingLibrary *opj = platform::loadedOnce<JPEG2000WritingLibrary>(&unavailable);
    if (!opj) {
        platform::setError(
            error, encodingError(
                       QStringLiteral("JPEG 2000 files cannot be written: %1").arg(unavailable)));
        return {};
    }
    const int width = rgba.width(), height = rgba.height();
    const bool grey = options.colorModel == VRNBitmapColorModel::Grey;
    const bool alpha = options.colorModel == VRNBitmapColorModel::RGB && options.alpha;
    std::vector<quint16> greySamples;
    if (grey && !greyPixels(rgba, greySamples)) {
        platform::setError(error, encodingError(QStringLiteral("The grey bitmap cannot be made.")));
        return {};
    }
    // CMYK takes the three-component path and is written as RGB.
    const int components = grey ? 1 : alpha ? 4 : 3;
    std::vector<opj_image_cmptparm_t> parameters(static_cast<size_t>(components));
    for (opj_image_cmptparm_t &component : parameters) {
        // Zeroing also sets the offsets x0 and y0; a dx and dy of 1 mean no component is
        // subsampled.
        std::memset(&component, 0, sizeof component);
        component.dx = component.dy = 1;
        component.w = OPJ_UINT32(width);
        component.h = OPJ_UINT32(height);
        component.prec = grey ? 16 : 8;
        component.sgnd = 0;
    }
    opj_image_t *image = opj->imageCreate(OPJ_UINT32(components), parameters.data(),
                                          grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!image) {
        platform::setError(error,
                           encodingError(QStringLiteral("The JPEG 2000 picture cannot be made.")));
        return {};
    }
    image->x0 = image->y0 = 0;
    // x1 and y1 are the far edges, one past the last pixel, so with an origin of 0 they equal the
    // size.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    if (alpha)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgba.constScanLine(y);
        // The planes are packed without row padding: at width 100, pixel 5 of row 2 is sample 205.
        const size_t first = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            if (grey) {
                image->comps[0].data[first + size_t(x)] = greySamples[first + size_t(x)];
                continue;
            }
            // With three components the loop stops before the fourth byte, which leaves the alpha
            // out.
            for (int c = 0; c < components; ++c)
                image->comps[c].data[first + size_t(x)] = row[4 * x + c];
        }
    }

    opj_cparameters_t settings;
    opj->setDefaultEncoderParameters(&settings);
    settings.tcp_numlayers = 1;
    settings.numresolution = jpeg2000Resolutions(width, height);
    // The colour transform mixes the first three components, so grey must go without it.
    settings.tcp_mct = components >= 3 ? 1 : 0;
    if (options.quality >= 1) {
        // Lossless: the reversible wavelet, every bit kept.
        settings.irreversible = 0;
        // A rate of 0 asks for no compression limit on the single layer, so nothing is cut off.
        settings.tcp_rates[0] = 0;
        settings.cp_disto_alloc = 1;
    } else {
        // The quality asks for a fidelity: from 25 dB of peak signal to noise
        // at 0, where the picture is rough, to 60 dB near 1, where no
        // difference shows.
        settings.irreversible = 1;
        settings.cp_fixed_quality = 1;
        // A quality of 0.8 gives 25 + 28 = 53 dB.
        settings.tcp_distoratio[0] = float(25 + 35 * std::clamp(options.quality, 0.0, 1.0));
    }
    JPEG2000Output output;
    opj_codec_t *codec = opj->createCompress(OPJ_CODEC_JP2);
    bool written = codec != nullptr;
    opj_stream_t *stream = nullptr;
    if (written) {
        // The handlers go in before the setup, so that a complaint about the settings is kept as
        // well.
        opj->setErrorHandler(codec, keepJPEG2000Error, &output);
        opj->setWarningHandler(codec, ignoreJPEG2000Message, nullptr);
        opj->setInfoHandler(codec, ignoreJPEG2000Message, nullptr);
        written = opj->setupEncoder(codec, &settings, image);
    }
    if (written) {
        // OpenJPEG wants the thread count after the encoder's setup and before the compression
        // starts.
        opj->setThreads(codec, std::clamp(QThread::idealThreadCount(), 1, 4));
        stream = opj->streamCreate(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
        written = stream != nullptr;
    }
    if (written) {
        // No free function is given, because output lives on the stack and the stream must not
        // release it.
        opj->streamSetUserData(stream, &output, nullptr);
        opj->streamSetWrite(stream, writeJPEG2000);
        opj->streamSetSkip(stream, skipJPEG2000);
        opj->streamSetSeek(stream, seekJPEG2000);
        // The three steps must run in this order, and the first that fails skips the rest.
        written = opj->startCompress(codec, image, stream) && opj->encode(codec, stream) &&
                  opj->endCompress(codec, stream);
    }
    // Success and failure both pass through here, so each object that was made is released once;
    // the image stays the caller's throughout.
    if (stream)
        opj->streamDestroy(stream);
    if (codec)
        opj->destroyCodec(codec);
    opj->imageDestroy(image);
    // Bytes written before a failure are dropped, so a caller never gets half a file.
    if (!written || output.data.isEmpty()) {
        platform::setError(
            error, encodingError(output.failure.isEmpty()
                                     ? QStringLiteral("The JPEG 2000 data cannot be written.")
                                     : QStringLiteral("The JPEG 2000 data cannot be written: %1")
                                           .arg(output.failure)));
        return {};
    }
    return output.data;
}

} // namespace VRNBitmapEncoding
