// Pictures read from outside bytes: whatever the data, the image is null or
// holds pixels for its whole size. A JPEG read from its header alone must be
// the picture a decode at once makes: same size, pixels and resolution, and
// its bytes kept unchanged for embedding.
#include "Graphics/Image.h"
#include "Runtime/Error.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // Bounds what one input may make the decoder allocate.
    QImageReader::setAllocationLimit(64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    platform::Error error;
    const platform::Image image = platform::Image::fromData(input, &error);
    if (image.isNull())
        return 0;
    const bool deferred = !image.hasDecodedPixels();
    if (deferred && (image.encoding() != platform::Image::Encoding::JPEG ||
                     image.encodedData() != input || image.hasAlpha()))
        std::abort();
    if (image.data().size() < qsizetype(image.bytesPerRow()) * image.height())
        std::abort();
    if (!image.hasDecodedPixels())
        std::abort();
    if (deferred && image.decodePixels()) {
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const platform::Image atOnce = platform::Image::fromQImage(reader.read());
        if (atOnce.width() != image.width() || atOnce.height() != image.height() ||
            atOnce.data() != image.data() ||
            atOnce.horizontalResolution() != image.horizontalResolution() ||
            atOnce.verticalResolution() != image.verticalResolution() ||
            atOnce.iccProfile() != image.iccProfile())
            std::abort();
    }
    return 0;
}
