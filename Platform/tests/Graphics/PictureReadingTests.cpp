// Pictures from outside files read with bounded memory: the size a header
// claims is checked before anything is decoded, and a picture is decoded at
// the size it is drawn.
#include "Graphics/PictureReading.h"
#include "Runtime/Error.h"

#include "HandMadePNG.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <functional>
#include <vector>

using namespace platform;

namespace {

QByteArray encodedPicture(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// Four quadrants: red, green above; blue, white below.
QImage quadrantPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           y < height / 2
                               ? (x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                               : (x < width / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    return image;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 &&
           std::abs(qBlue(a) - qBlue(b)) <= 4;
}

// An uncompressed grey TIFF file with its directory before its pixels: its
// first strip of rowsPerStrip rows holds the first storedRows rows alone
// (so many bytes counted in the directory, which names no other strip).
// Pixels of 16 bits are all zero.
QByteArray handMadeTIFF(quint32 width, quint32 height, quint32 rowsPerStrip, quint32 storedRows,
                        quint16 bits = 8)
{
    const auto word = [](QByteArray &out, quint16 value) {
        out.append(char(value & 0xFF)).append(char(value >> 8));
    };
    const auto longWord = [&](QByteArray &out, quint32 value) {
        word(out, quint16(value & 0xFFFF));
        word(out, quint16(value >> 16));
    };
    struct Entry
    {
        quint16 tag, type;
        quint32 value;
    };
    const quint32 pixelsAt = 8 + 2 + 9 * 12 + 4;
    const Entry entries[] = {{256, 4, width},
                             {257, 4, height},
                             {258, 3, bits},
                             {259, 3, 1},
                             {262, 3, 1},
                             {273, 4, pixelsAt},
                             {277, 3, 1},
                             {278, 4, rowsPerStrip},
                             {279, 4, width * storedRows * (bits / 8)}};
    QByteArray file("II*\0", 4);
    longWord(file, 8);
    word(file, 9);
    for (const Entry &entry : entries) {
        word(file, entry.tag);
        word(file, entry.type);
        longWord(file, 1);
        longWord(file, entry.value);
    }
    longWord(file, 0);
    if (bits != 8)
        return file.append(QByteArray(qsizetype(width) * storedRows * (bits / 8), '\0'));
    for (quint32 y = 0; y < storedRows; ++y)
        for (quint32 x = 0; x < width; ++x)
            file.append(char((x * 7 + y * 13) & 0xFF));
    return file;
}

// A TIFF file whose every row lies in one deflated strip (one per plane
// when the planes are separate), or in one tile: sample(x, y, s) gives
// sample s of pixel (x, y), of 8 or 16 bits (YCbCr, photometric 6, is
// subsampled 2 × 2). libtiff takes a compressed strip's bytes from the file
// each time it decodes the strip.
QByteArray onePieceTIFF(quint32 width, quint32 height, quint16 photometric, quint16 bits,
                        quint16 samples, quint16 planar,
                        const std::function<quint16(quint32 x, quint32 y, quint16 s)> &sample,
                        const std::vector<quint32> &colourMap = {}, bool oneTile = false)
{
    struct Entry
    {
        quint16 tag, type; // type 3: 16 bits, 4: 32 bits
        std::vector<quint32> values;
        quint32 bytes() const { return quint32(values.size()) * (type == 3 ? 2 : 4); }
    };
    const quint16 planes = planar == 2 ? samples : 1;
    std::vector<QByteArray> stored(planes);
    for (quint16 plane = 0; plane < planes; ++plane) {
        QByteArray &pixels = stored[plane];
        if (photometric == 6) {
            // YCbCr of 8 bits subsampled 2 × 2: in blocks of four Y, then
            // the Cb and Cr of the block's first pixel.
            for (quint32 y = 0; y < height; y += 2)
                for (quint32 x = 0; x < width; x += 2) {
                    for (const quint32 row : {y, y + 1})
                        for (const quint32 column : {x, x + 1})
                            pixels.append(char(sample(column, row, 0)));
                    pixels.append(char(sample(x, y, 1))).append(char(sample(x, y, 2)));
                }
        }
        for (quint32 y = 0; y < height && photometric != 6; ++y)
            for (quint32 x = 0; x < width; ++x)
                for (quint16 s = 0; s < samples / planes; ++s) {
                    const quint16 value = sample(x, y, quint16(plane + s));
                    pixels.append(char(value & 0xFF));
                    if (bits == 16)
                        pixels.append(char(value >> 8));
                }
        // A zlib stream, as qCompress() makes it after the length it puts first.
        pixels = qCompress(pixels).mid(4);
    }
    std::vector<quint32> counts;
    for (const QByteArray &pixels : stored)
        counts.push_back(quint32(pixels.size()));
    std::vector<Entry> entries = {
        {256, 4, {width}},   {257, 4, {height}},      {258, 3, std::vector<quint32>(samples, bits)},
        {259, 3, {8}},       {262, 3, {photometric}}, {273, 4, std::vector<quint32>(planes, 0)},
        {277, 3, {samples}}, {278, 4, {height}},      {279, 4, counts},
        {284, 3, {planar}}};
    if (!colourMap.empty())
        entries.push_back({320, 3, colourMap});
    if (photometric == 6)
        entries.push_back({530, 3, {2, 2}});
    if (oneTile) {
        // The same pixels as one tile of the whole picture.
        entries.erase(entries.begin() + 7); // no rows per strip
        entries[5].tag = 324;
        entries[7].tag = 325;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        entries.insert(entries.end() - 2, {{322, 4, {width}}, {323, 4, {height}}});
    }
    // The directory, then the values that do not fit in their entries, then
    // the pixels.
    quint32 at = 8 + 2 + quint32(entries.size()) * 12 + 4;
    for (const Entry &entry : entries)
        if (entry.bytes() > 4)
            at += entry.bytes();
    Entry &offsets = *std::find_if(entries.begin(), entries.end(),
                                   [](const Entry &e) { return e.tag == 273 || e.tag == 324; });
    for (quint16 plane = 0; plane < planes; ++plane) {
        offsets.values[plane] = at;
        at += counts[plane];
    }

    QByteArray file("II*\0", 4);
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.append(char((value >> (8 * i)) & 0xFF));
    };
    put(8, 4);
    put(quint32(entries.size()), 2);
    quint32 outside = 8 + 2 + quint32(entries.size()) * 12 + 4;
    for (const Entry &entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(quint32(entry.values.size()), 4);
        if (entry.bytes() > 4) {
            put(outside, 4);
            outside += entry.bytes();
        } else {
            for (const quint32 value : entry.values)
                put(value, entry.type == 3 ? 2 : 4);
            put(0, int(4 - entry.bytes()));
        }
    }
    put(0, 4);
    for (const Entry &entry : entries)
        if (entry.bytes() > 4)
            for (const quint32 value : entry.values)
                put(value, entry.type == 3 ? 2 : 4);
    for (const QByteArray &pixels : stored)
        file.append(pixels);
    return file;
}

} // namespace

TEST(PictureReading, PicturesAreDecodedAtTheSizeTheyAreDrawn)
{
    const QImage source = quadrantPicture(1200, 600);
    QImage withAlpha = source.convertToFormat(QImage::Format_ARGB32);
    withAlpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    for (const Case &c : {Case{"PNG", encodedPicture(source, "png")},
                          Case{"PNG with alpha", encodedPicture(withAlpha, "png")},
                          Case{"JPEG", encodedPicture(source, "jpeg")}}) {
        Error error;
        const QImage small = readScaledPicture(c.bytes, 100, QStringLiteral("q.png"), &error);
        ASSERT_EQ(small.size(), QSize(100, 50))
            << c.name << error.localizedDescription().toStdString();
        EXPECT_TRUE(near(small.pixel(10, 10), qRgb(255, 0, 0))) << c.name;
        EXPECT_TRUE(near(small.pixel(90, 10), qRgb(0, 255, 0))) << c.name;
        EXPECT_TRUE(near(small.pixel(10, 40), qRgb(0, 0, 255))) << c.name;
        EXPECT_TRUE(near(small.pixel(90, 40), qRgb(255, 255, 255))) << c.name;
        // Asked larger than it is: the picture as it is.
        EXPECT_EQ(readScaledPicture(c.bytes, 5000, {}).size(), QSize(1200, 600)) << c.name;
    }
    // A grey PNG, plain and interlaced (read from its last pass), averaged:
    // columns alternate black and white, rows are dark above and light below.
    const auto grey = [](quint32 x, quint32 y) {
        return quint8(y < 400 ? (x % 2 ? 40 : 0) : (x % 2 ? 255 : 215));
    };
    for (const bool interlaced : {false, true}) {
        const QByteArray png = testsupport::handMadePNG(1000, 800, grey, interlaced);
        Error error;
        const QImage small = readScaledPicture(png, 100, {}, &error);
        ASSERT_EQ(small.size(), QSize(100, 80)) << interlaced;
        EXPECT_NEAR(qGray(small.pixel(50, 10)), 20, 2) << interlaced;
        EXPECT_NEAR(qGray(small.pixel(50, 70)), 235, 2) << interlaced;
    }
}

TEST(PictureReading, PicturesClaimingMoreThanTheBudgetAreRefusedUndecoded)
{
    // Headers alone: a million pixels square, and a grey bomb of 30,000
    // pixels square whose few kilobytes inflate to 900 megabytes.
    const auto black = [](quint32, quint32) { return quint8(0); };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *size;
    };
    for (const Case &c :
         {Case{"header", testsupport::handMadePNG(1000000, 1000000, black, false, 1),
               "1,000,000 × 1,000,000 pixels"},
          Case{"grey bomb", testsupport::handMadePNG(30000, 30000, black, false, 300),
               "30,000 × 30,000 pixels"}}) {
        EXPECT_LT(c.bytes.size(), 1024 * 1024) << c.name;
        EXPECT_EQ(statedPictureSize(c.bytes).width(),
                  c.name == std::string("header") ? 1000000 : 30000);
        Error error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(readScaledPicture(c.bytes, 128, QStringLiteral("Bomb.png"), &error).isNull());
        EXPECT_EQ(error.code(), PictureTooLargeError) << c.name;
        const QString message = error.localizedDescription();
        EXPECT_TRUE(message.contains(QStringLiteral("\u201cBomb.png\u201d")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.size))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("at most 268 megapixels")))
            << message.toStdString();
        EXPECT_FALSE(pictureSizeRefusal(statedPictureSize(c.bytes), {}).isEmpty());
    }
    // At the budget's edge, a picture is accepted.
    EXPECT_TRUE(pictureSizeRefusal(QSize(16384, 16384), {}).isEmpty());
    EXPECT_FALSE(pictureSizeRefusal(QSize(16385, 16384), {}).isEmpty());
}

TEST(PictureReading, APictureCutShortIsRefusedWithItsReason)
{
    const auto grey = [](quint32 x, quint32 y) { return quint8((x * 7 + y * 13) & 0xFF); };
    struct Case
    {
        const char *name;
        QByteArray whole;
    };
    const Case cases[] = {{"Cut.png", testsupport::handMadePNG(600, 400, grey)},
                          {"Cut.tif", handMadeTIFF(64, 1024, 1024, 1024)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(readScaledPicture(c.whole, 100, {}).isNull());
        const QImage full = readScaledPicture(c.whole, 1024, {});
        for (const QPoint &at : {QPoint(0, 0), QPoint(5, 300), QPoint(63, 399)})
            EXPECT_EQ(qGray(full.pixel(at)), grey(at.x(), at.y())) << at.x() << "," << at.y();
        for (const qsizetype cut : {c.whole.size() / 2, qsizetype(60)}) {
            Error error;
            EXPECT_TRUE(readScaledPicture(c.whole.left(cut), 100, QString::fromUtf8(c.name), &error)
                            .isNull())
                << cut;
            EXPECT_TRUE(error.localizedDescription().startsWith(
                QStringLiteral("The picture \u201c%1\u201d cannot be read: ").arg(c.name)))
                << error.localizedDescription().toStdString();
        }
    }
    // TIFF files whose strips hold one row of the picture's 1,024: strips
    // taller than the bands the picture is read in, and shorter.
    for (const quint32 rowsPerStrip : {1000u, 200u}) {
        Error error;
        EXPECT_TRUE(readScaledPicture(handMadeTIFF(64, 1024, rowsPerStrip, 1), 100,
                                      QStringLiteral("Short.tif"), &error)
                        .isNull())
            << rowsPerStrip;
        EXPECT_TRUE(error.localizedDescription().startsWith(
            QStringLiteral("The picture \u201cShort.tif\u201d cannot be read: ")))
            << error.localizedDescription().toStdString();
    }
    // A TIFF file whose first strip, 11,904 rows of 12,000 grey pixels of 16
    // bits (272 MB), libtiff would hold whole for every band read.
    Error error;
    EXPECT_TRUE(readScaledPicture(handMadeTIFF(12000, 12000, 11904, 1, 16), 100,
                                  QStringLiteral("Tall.tif"), &error)
                    .isNull());
    EXPECT_EQ(error.localizedDescription().toStdString(),
              QStringLiteral("The picture \u201cTall.tif\u201d cannot be read: its pixels are "
                             "stored in blocks of 272 MB, and blocks of at most 256 MB can be "
                             "read")
                  .toStdString());
}

// WebP and TIFF pictures are decoded at the size they are drawn (WebP by
// its decoder, TIFF a band of rows at a time): with Qt's readers allowed
// 1 MB, a picture of 24 MB decoded shows scaled, whole or in part, with its
// transparency.
TEST(PictureReading, WebPAndTIFFPicturesAreDecodedAtTheSizeTheyAreDrawn)
{
    const QImage source = quadrantPicture(3000, 2000);
    const auto clearedIn = [&](const QRect &area) {
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        return image;
    };
    // A WebP file's setting is its quality, a TIFF file's its compression.
    const auto encoded = [](const QImage &image, const char *format, int setting) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (qstrcmp(format, "webp") == 0)
            writer.setQuality(setting);
        else
            writer.setCompression(setting);
        EXPECT_TRUE(writer.write(image));
        return buffer.data();
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool alpha;
        // The part about the quadrants' meeting point, asked for halved, and
        // how far its height may stray from 50.
        QRect part;
        int partHeightSlack;
        // Whether the part's lower right corner is transparent.
        bool partCornerClear;
        // A file cut to half is refused with the reason, naming the file.
        bool cutShortRefused;
    };
    std::vector<Case> cases;
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        // Transparent: the right third.
        const QImage withAlpha = clearedIn(QRect(2000, 0, 1000, 2000));
        const QRect part(1301, 901, 400, 200);
        cases.push_back({"WebP lossy", encoded(source, "webp", 90), false, part, 1, false, true});
        cases.push_back(
            {"WebP lossless", encoded(source, "webp", 100), false, part, 1, false, false});
        cases.push_back({"WebP lossless with alpha", encoded(withAlpha, "webp", 100), true, part, 1,
                         false, false});
    }
    {
        // Transparent: the lower right quadrant.
        const QImage withAlpha = clearedIn(QRect(1500, 1000, 1500, 1000));
        const QRect part(1300, 900, 400, 200);
        cases.push_back({"TIFF plain", encoded(source, "tiff", 0), false, part, 0, false, false});
        cases.push_back(
            {"TIFF compressed", encoded(source, "tiff", 1), false, part, 0, false, false});
        cases.push_back(
            {"TIFF with alpha", encoded(withAlpha, "tiff", 1), true, part, 0, true, false});
    }
    struct LowLimit
    {
        int before = QImageReader::allocationLimit();
        LowLimit() { QImageReader::setAllocationLimit(1); }
        ~LowLimit() { QImageReader::setAllocationLimit(before); }
    } lowLimit;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const QImage small = readScaledPicture(c.bytes, 300, QStringLiteral("q"), &error);
        ASSERT_EQ(small.size(), QSize(300, 200)) << error.localizedDescription().toStdString();
        EXPECT_TRUE(near(small.pixel(30, 30), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(small.pixel(180, 30), qRgb(0, 255, 0)));
        EXPECT_TRUE(near(small.pixel(30, 170), qRgb(0, 0, 255)));
        EXPECT_EQ(qAlpha(small.pixel(280, 170)), c.alpha ? 0 : 255);
        if (!c.alpha) {
            EXPECT_TRUE(near(small.pixel(280, 170), qRgb(255, 255, 255)));
        }
        const QImage part = readScaledPicture(c.bytes, 100, {}, &error, c.part);
        ASSERT_EQ(part.size().width(), 100) << error.localizedDescription().toStdString();
        EXPECT_NEAR(part.size().height(), 50, c.partHeightSlack);
        EXPECT_TRUE(near(part.pixel(10, 10), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(part.pixel(90, 10), qRgb(0, 255, 0)));
        EXPECT_TRUE(near(part.pixel(10, 40), qRgb(0, 0, 255)));
        if (c.partCornerClear) {
            EXPECT_EQ(qAlpha(part.pixel(90, 40)), 0);
        } else {
            EXPECT_EQ(qAlpha(part.pixel(90, 40)), 255);
        }
        if (c.cutShortRefused) {
            Error cutError;
            EXPECT_TRUE(readScaledPicture(c.bytes.left(c.bytes.size() / 2), 300, "Cut", &cutError)
                            .isNull());
            EXPECT_TRUE(cutError.localizedDescription().contains(QStringLiteral("\u201cCut\u201d")))
                << cutError.localizedDescription().toStdString();
        }
    }
}

// A TIFF picture whose strips or tiles are taller than the bands it is read
// in, in a layout libtiff converts to RGBA itself (a palette, 16-bit grey,
// CMYK, RGB in separate planes), has each strip or tile decoded once, not
// again for every band, and shows the same pixels, whole or in part.
TEST(PictureReading, TallTIFFStripsAndTilesAreDecodedOnce)
{
    // 64 × 2048 pixels: the picture is read in bands of 256 rows.
    const quint32 width = 64;
    const quint32 height = 2048;
    std::vector<quint32> colourMap(3 * 256);
    for (quint32 i = 0; i < 256; ++i) {
        colourMap[i] = i * 257;
        colourMap[256 + i] = (255 - i) * 257;
        colourMap[512 + i] = ((i * 5) & 255) * 257;
    }
    const auto paletteIndex = [](quint32 x, quint32 y, quint16) {
        return quint16((x + 3 * y) & 255);
    };
    const auto paletteColour = [](int x, int y) {
        const int i = (x + 3 * y) & 255;
        return qRgb(i, 255 - i, (i * 5) & 255);
    };
    struct Case
    {
        const char *name;
        QByteArray file;
        std::function<QRgb(int x, int y)> colour;
    };
    const Case cases[] = {
        {"palette", onePieceTIFF(width, height, 3, 8, 1, 1, paletteIndex, colourMap),
         paletteColour},
        {"grey of 16 bits",
         onePieceTIFF(
             width, height, 1, 16, 1, 1,
             [](quint32 x, quint32 y, quint16) { return quint16(((3 * x + y) & 255) * 257); }),
         [](int x, int y) {
             const int v = (3 * x + y) & 255;
             return qRgb(v, v, v);
         }},
        {"CMYK",
         onePieceTIFF(width, height, 5, 8, 4, 1,
                      [](quint32 x, quint32 y, quint16 s) {
                          return quint16(s == 0 ? (4 * x) & 255 : s == 1 ? y & 255 : 0);
                      }),
         [](int x, int y) { return qRgb(255 - ((4 * x) & 255), 255 - (y & 255), 255); }},
        {"palette in one tile",
         onePieceTIFF(width, height, 3, 8, 1, 1, paletteIndex, colourMap, true), paletteColour},
        // Rows in blocks of two: bands and parts start on a block. (The
        // colours are those libtiff's whole-picture reading gives.)
        {"YCbCr subsampled",
         onePieceTIFF(
             width, height, 6, 8, 3, 1,
             [](quint32 x, quint32 y, quint16 s) {
                 return quint16(s == 0 ? (3 * x + y) & 255 : s == 1 ? 60 + (y & 127) : 200);
             }),
         nullptr},
        {"RGB in separate planes",
         onePieceTIFF(width, height, 2, 8, 3, 2,
                      [](quint32 x, quint32 y, quint16 s) {
                          return quint16(s == 0 ? (4 * x) & 255 : s == 1 ? y & 255 : 100);
                      }),
         [](int x, int y) { return qRgb((4 * x) & 255, y & 255, 100); }},
    };
    const QPoint points[] = {{0, 0}, {63, 0}, {5, 300}, {40, 1023}, {17, 1800}, {63, 2047}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage reference;
        std::function<QRgb(int x, int y)> colour = c.colour;
        if (!colour) {
            QBuffer buffer;
            buffer.setData(c.file);
            reference = QImageReader(&buffer, "tiff").read().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(reference.size(), QSize(int(width), int(height)));
            colour = [&](int x, int y) { return reference.pixel(x, y); };
        }
        const qint64 before = tiffBytesRead();
        Error error;
        const QImage whole = readScaledPicture(c.file, int(height), QStringLiteral("t"), &error);
        const qint64 read = tiffBytesRead() - before;
        ASSERT_EQ(whole.size(), QSize(int(width), int(height)))
            << error.localizedDescription().toStdString();
        // The strip and the directory, taken once (eight bands of the strip,
        // each decoded from the strip's start, take about 4.5 times as much).
        EXPECT_LT(read, c.file.size() * 5 / 4);
        for (const QPoint &p : points)
            EXPECT_EQ(whole.pixel(p), colour(p.x(), p.y())) << p.x() << "," << p.y();
        // A part low in the strip: the rows above it are decoded, once.
        const QRect part(8, 1501, 40, 300);
        const qint64 beforePart = tiffBytesRead();
        const QImage piece = readScaledPicture(c.file, 300, QStringLiteral("t"), &error, part);
        EXPECT_LT(tiffBytesRead() - beforePart, c.file.size() * 5 / 4);
        ASSERT_EQ(piece.size(), part.size()) << error.localizedDescription().toStdString();
        for (const QPoint &p : {QPoint(0, 0), QPoint(39, 0), QPoint(5, 100), QPoint(39, 299)})
            EXPECT_EQ(piece.pixel(p), colour(p.x() + part.left(), p.y() + part.top()))
                << p.x() << "," << p.y();
    }
}
