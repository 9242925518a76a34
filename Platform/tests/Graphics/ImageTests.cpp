// Images read from files: JPEGs that can be embedded as they stand are read
// from their header and decoded only when their pixels are asked for, with
// the same size, colour space, profile, resolution and pixels as a decode
// at once; the others are decoded at once, as always.
#include "Graphics/Image.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Error.h"

#include "TestPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <thread>

using namespace platform;

namespace {

// A picture of horizontal colour bands over a grey ramp.
QImage bandedPicture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(
                x, y, QColor::fromHsv((y * 360 / height) % 360, 150, 80 + x * 170 / width).rgb());
    return picture.convertToFormat(format);
}

QByteArray jpegBytesOf(const QImage &picture, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return bytes;
}

// The JPEG without its first segment when that is the JFIF one.
QByteArray withoutJFIFSegment(QByteArray jpeg)
{
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])));
    return jpeg;
}

// The JFIF density given in dots per centimetre.
QByteArray withDensityPerCentimetre(QByteArray jpeg, int dots)
{
    // FF D8, FF E0, length (2), "JFIF\0", version (2), unit, x (2), y (2).
    jpeg[13] = 2;
    jpeg[14] = char(dots >> 8);
    jpeg[15] = char(dots & 0xFF);
    jpeg[16] = char(dots >> 8);
    jpeg[17] = char(dots & 0xFF);
    return jpeg;
}

// The image as the image readers make it when they decode at once.
Image decodedAtOnce(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return Image::fromQImage(reader.read());
}

} // namespace

TEST(Image, PassThroughJPEGsAreReadFromTheirHeaderAndDecodedOnDemand)
{
    QImage fine = bandedPicture(160, 96);
    fine.setDotsPerMeterX(11811); // 300 ppi
    fine.setDotsPerMeterY(11811);
    QImage wide = bandedPicture(120, 80);
    wide.setColorSpace(QColorSpace::DisplayP3);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"RGB at 300 ppi", jpegBytesOf(fine)},
        {"grey", jpegBytesOf(bandedPicture(90, 70, QImage::Format_Grayscale8))},
        {"progressive", jpegBytesOf(bandedPicture(101, 67), true)},
        {"with a profile", jpegBytesOf(wide)},
        {"density per centimetre", withDensityPerCentimetre(jpegBytesOf(fine), 40)},
        {"without JFIF segment", withoutJFIFSegment(jpegBytesOf(bandedPicture(64, 48)))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const Image image = Image::fromData(c.bytes, &error);
        ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
        EXPECT_FALSE(image.hasDecodedPixels());
        EXPECT_EQ(image.encoding(), Image::Encoding::JPEG);
        EXPECT_EQ(image.encodedData(), c.bytes);

        const Image expected = decodedAtOnce(c.bytes);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(image.width(), expected.width());
        EXPECT_EQ(image.height(), expected.height());
        EXPECT_EQ(image.bitsPerComponent(), expected.bitsPerComponent());
        EXPECT_EQ(image.bytesPerRow(), expected.bytesPerRow());
        EXPECT_EQ(image.colorSpace()->kind(), expected.colorSpace()->kind());
        EXPECT_EQ(image.colorSpace()->model(), expected.colorSpace()->model());
        EXPECT_EQ(image.iccProfile(), expected.iccProfile());
        EXPECT_DOUBLE_EQ(image.horizontalResolution(), expected.horizontalResolution());
        EXPECT_DOUBLE_EQ(image.verticalResolution(), expected.verticalResolution());
        EXPECT_FALSE(image.hasAlpha());
        EXPECT_FALSE(image.hasDecodedPixels()) << "asking about the image decodes nothing";

        // Every copy shares the one decode.
        const Image copy = image;
        EXPECT_EQ(copy.data(), expected.data());
        EXPECT_TRUE(image.hasDecodedPixels());
        EXPECT_EQ(image.data().constData(), copy.data().constData());
        EXPECT_TRUE(image.decodePixels());
    }
    EXPECT_FALSE(cases[3].bytes.isEmpty());
    EXPECT_FALSE(decodedAtOnce(cases[3].bytes).iccProfile().isEmpty())
        << "the profile case carries a profile";
    EXPECT_NEAR(Image::fromData(cases[0].bytes).horizontalResolution(), 300.0, 0.01);
}

TEST(Image, JPEGsThatCannotPassThroughAreDecodedAtOnce)
{
    // Turned by its orientation tag: the pixels are turned, the bytes are
    // not, so they are not kept.
    const QByteArray turnedBytes =
        testsupport::withExifOrientation(jpegBytesOf(bandedPicture(80, 40)), 6);
    const Image turned = Image::fromData(turnedBytes);
    ASSERT_FALSE(turned.isNull());
    EXPECT_TRUE(turned.hasDecodedPixels());
    EXPECT_EQ(turned.encoding(), Image::Encoding::None);
    EXPECT_EQ(turned.width(), 40);
    EXPECT_EQ(turned.height(), 80);
    EXPECT_EQ(turned.data(), decodedAtOnce(turnedBytes).data());

    // Cut inside its header: the same error as ever.
    const QByteArray whole = jpegBytesOf(bandedPicture(80, 40));
    Error cutError;
    EXPECT_TRUE(Image::fromData(whole.left(200), &cutError).isNull());
    EXPECT_EQ(cutError.code(), FileReadCorruptFileError);
    EXPECT_TRUE(cutError.localizedDescription().startsWith(QStringLiteral("The image could not")))
        << cutError.localizedDescription().toStdString();

    // Without the quantization table its frame asks for: the decoder fails
    // only after the header, so the file is decoded at once and refused.
    QByteArray noTables = whole;
    const qsizetype dqt = noTables.indexOf(QByteArray("\xFF\xDB", 2));
    ASSERT_GT(dqt, 0);
    noTables.remove(dqt, 2 + ((uchar(noTables[dqt + 2]) << 8) | uchar(noTables[dqt + 3])));
    while (noTables.indexOf(QByteArray("\xFF\xDB", 2)) > 0) {
        const qsizetype next = noTables.indexOf(QByteArray("\xFF\xDB", 2));
        noTables.remove(next, 2 + ((uchar(noTables[next + 2]) << 8) | uchar(noTables[next + 3])));
    }
    Error tablesError;
    EXPECT_TRUE(Image::fromData(noTables, &tablesError).isNull());
    EXPECT_FALSE(tablesError.isNull());

    // A JFIF segment after the scan: the decoder takes its resolution late,
    // so the header alone cannot tell it.
    QByteArray late = whole;
    const QByteArray lateJFIF("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x29\x34\x29\x00\x00", 18);
    late.insert(late.lastIndexOf(QByteArray("\xFF\xD9", 2)), lateJFIF);
    const Image lateImage = Image::fromData(late);
    ASSERT_FALSE(lateImage.isNull());
    EXPECT_TRUE(lateImage.hasDecodedPixels());
    EXPECT_DOUBLE_EQ(lateImage.horizontalResolution(), decodedAtOnce(late).horizontalResolution());
    EXPECT_DOUBLE_EQ(lateImage.verticalResolution(), decodedAtOnce(late).verticalResolution());

    // A picture of another format is decoded at once.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(bandedPicture(30, 20).save(&buffer, "PNG"));
    const Image fromPNG = Image::fromData(png);
    EXPECT_TRUE(fromPNG.hasDecodedPixels());
    EXPECT_EQ(fromPNG.encoding(), Image::Encoding::None);
}

// A JPEG cut inside its scan data reads as it always did: the decoder shows
// what is there and fills the rest. Its bytes are not kept: embedded, they
// would be a broken stream.
TEST(Image, JPEGCutInsideItsScanIsDecodedAtOnce)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray whole = jpegBytesOf(bandedPicture(200, 160), progressive);
        const QByteArray cut = whole.left(whole.size() * 6 / 10);
        const Image image = Image::fromData(cut);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.hasDecodedPixels());
        EXPECT_EQ(image.encoding(), Image::Encoding::None);
        const Image expected = decodedAtOnce(cut);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(image.data(), expected.data());
        // With trailing bytes after its end marker, a whole file still passes.
        const Image padded = Image::fromData(whole + QByteArray(64, '\0'));
        EXPECT_FALSE(padded.hasDecodedPixels());
        EXPECT_EQ(padded.data(), decodedAtOnce(whole).data());
    }
}

TEST(Image, ThreadsAskingForPixelsShareOneDecode)
{
    const QByteArray bytes = jpegBytesOf(bandedPicture(400, 300));
    const Image image = Image::fromData(bytes);
    ASSERT_FALSE(image.hasDecodedPixels());
    std::vector<Image> copies(6, image);
    std::vector<const char *> seen(copies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = copies[i].data().constData(); });
    for (auto &thread : threads)
        thread.join();
    for (const char *pixels : seen)
        EXPECT_EQ(pixels, image.data().constData());
    EXPECT_EQ(image.data(), decodedAtOnce(bytes).data());
}

// Drawn into a PDF, a JPEG's file bytes become the image stream unchanged,
// at full pixel size, and its pixels are never decoded.
TEST(Image, PDFEmbedsAPassThroughJPEGWithoutDecodingIt)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    const QString folder = testsupport::temporaryFolder();
    const QString jpegPath = QDir(folder).filePath(QStringLiteral("pass-through.jpg"));
    const QByteArray bytes = jpegBytesOf(bandedPicture(640, 480));
    {
        QFile file(jpegPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    Error error;
    const Image image = Image::fromFile(jpegPath, &error);
    ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
    const QString pdf = QDir(folder).filePath(QStringLiteral("pass-through.pdf"));
    {
        PDFContext context(PDFDataConsumer::forFile(pdf));
        context.beginPage(Rect(0, 0, 320, 240));
        context.drawImage(Rect(0, 0, 320, 240), image);
        context.drawImage(Rect(10, 10, 64, 48), image);
        context.endPage();
        context.close();
    }
    EXPECT_FALSE(image.hasDecodedPixels());
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));

    QString listing;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf},
                                      &listing),
              0);
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << listing.toStdString();
    const QStringList fields = lines[2].simplified().split(QLatin1Char(' '));
    ASSERT_GT(fields.size(), 10);
    EXPECT_EQ(fields.mid(3, 2), QStringList({QStringLiteral("640"), QStringLiteral("480")}));
    EXPECT_EQ(fields[8], QStringLiteral("jpeg"));
    EXPECT_EQ(lines[3].simplified().split(QLatin1Char(' ')).value(10), fields[10])
        << "one image object for both drawings";

    const QString prefix = QDir(folder).filePath(QStringLiteral("extracted"));
    ASSERT_EQ(
        testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, prefix}),
        0);
    QFile extracted(prefix + QStringLiteral("-000.jpg"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), bytes) << "the file's bytes, unchanged";
}

// A 36-megapixel photo is past Qt's default reading limit; it still places,
// passed through or decoded.
TEST(Image, PicturesOfACameraSizeAreRead)
{
    QImage picture(6000, 6000, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 160));
    const QByteArray jpeg = jpegBytesOf(picture);
    Error error;
    const Image passed = Image::fromData(jpeg, &error);
    ASSERT_FALSE(passed.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(passed.width(), 6000);
    EXPECT_EQ(passed.height(), 6000);
    EXPECT_TRUE(passed.decodePixels(&error)) << error.localizedDescription().toStdString();

    // Turned by its orientation tag, it is decoded at once.
    const Image decoded = Image::fromData(testsupport::withExifOrientation(jpeg, 6), &error);
    ASSERT_FALSE(decoded.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded.width(), 6000);
    EXPECT_TRUE(decoded.hasDecodedPixels());
}
