// The readers placing a picture file uses: the size its header claims (its
// orientation tag applied) checked against the picture budget, and the
// decode at the size a preview or thumbnail draws it (PNG and TIFF by
// rows, JPEG and WebP scaled by their decoders, the others through Qt's
// readers), whole or a part, and a PNG file's rows as a PDF takes them. Whatever the bytes, a
// picture over the budget is never decoded, a decode gives a picture no
// larger than asked or an error that says why, and nothing reads outside
// the data.
#include "Graphics/PictureReading.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // Bounds what one input may make Qt's decoders allocate.
    QImageReader::setAllocationLimit(64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QSize stated = platform::statedPictureSize(input);
    const bool overBudget = !platform::pictureSizeRefusal(stated, QStringLiteral("f")).isEmpty();
    for (const int longSide : {1, 64}) {
        platform::Error error;
        const QImage picture =
            platform::readScaledPicture(input, longSide, QStringLiteral("f"), &error);
        if (picture.isNull()) {
            if (error.isNull() || error.localizedDescription().isEmpty())
                std::abort(); // refused without a word
            continue;
        }
        if (overBudget)
            std::abort(); // decoded although it claims too much
        if (std::max(picture.width(), picture.height()) > std::max(longSide, 1) &&
            stated.isValid() &&
            std::max(stated.width(), stated.height()) > std::max(picture.width(), picture.height()))
            std::abort(); // larger than asked while the picture is larger still
    }
    // A part: never larger than the part.
    const QRect part(1, 2, 7, 5);
    platform::Error error;
    const QImage piece = platform::readScaledPicture(input, 64, QStringLiteral("f"), &error, part);
    if (!piece.isNull() && (piece.width() > part.width() || piece.height() > part.height()))
        std::abort();
    if (piece.isNull() && error.isNull())
        std::abort();
    // A PNG file read for output by rows (a picture of up to 16 megapixels,
    // to keep each input quick): every row handed over at its length, grey
    // past a row that cannot be read.
    platform::PictureRowsLayout layout;
    if (!overBudget && platform::pictureRowsLayout(input, &layout) && !layout.interlaced &&
        qint64(layout.width) * layout.height <= 16 * 1024 * 1024) {
        for (const bool alphaPlane : {false, true}) {
            if (alphaPlane && !layout.alpha)
                continue;
            const qsizetype length = alphaPlane ? layout.alphaRowBytes() : layout.colourRowBytes();
            int rows = 0;
            platform::readPictureRows(input, alphaPlane, [&](const uchar *, qsizetype taken) {
                if (taken != length)
                    std::abort();
                ++rows;
            });
            if (rows != layout.height)
                std::abort();
        }
    }
    return 0;
}
