// Large PNG pictures go into PDF row by row from their file: colour and
// transparency each in a pass of its own, one picture on several pages
// written once, and rows that cannot be read written grey with a logged
// error. The pictures are made here and read back with pdfimages.
#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Graphics/Image.h"
#include "Graphics/PictureReading.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Error.h"

#include "HandMadePNG.h"
#include "LogCapture.h"
#include "PeakMemory.h"
#include "SanitizedWaits.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// 2,100 × 2,050 pixels: past the size from which pictures go by rows.
constexpr int Width = 2100;
constexpr int Height = 2050;

QByteArray pngOf(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// Values that differ from pixel to pixel and row to row, so a row out of
// place or a channel swapped shows.
int valueAt(int x, int y, int channel)
{
    return (x * (3 + channel) + y * (7 - channel) + channel * 50) & 0xFF;
}

QImage rgbPicture(bool alpha)
{
    QImage image(Width, Height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = qRgba(valueAt(x, y, 0), valueAt(x, y, 1), valueAt(x, y, 2),
                            alpha ? (x + 2 * y) % 251 + 5 : 255);
    }
    return image;
}

QImage greyPicture(bool sixteen)
{
    QImage image(Width, Height, sixteen ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for (int y = 0; y < Height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            if (sixteen)
                reinterpret_cast<quint16 *>(line)[x] = quint16((x * 31 + y * 977) & 0xFFFF);
            else
                line[x] = uchar(valueAt(x, y, 1));
        }
    }
    return image;
}

// Eight colours, one of them half transparent and one clear.
QImage palettePicture()
{
    QImage image(Width, Height, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 128, 0, 255), qRgba(0, 0, 255, 255),
                         qRgba(250, 250, 0, 128), qRgba(0, 0, 0, 0), qRgba(90, 60, 30, 255),
                         qRgba(200, 200, 200, 255), qRgba(10, 250, 240, 255)});
    for (int y = 0; y < Height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < Width; ++x)
            line[x] = uchar((x / 7 + y / 3) % 8);
    }
    return image;
}

struct Listed
{
    QString type, width, height, colour, bits, object;
};

// What pdfimages lists of the file's images, in order.
QList<Listed> listedImages(const QString &pdf)
{
    QString out;
    EXPECT_EQ(
        testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &out),
        0);
    QList<Listed> images;
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 10)
            images.append({f[2], f[3], f[4], f[5], f[7], f[10]});
    }
    return images;
}

// The images of the PDF as PNG files, in order.
QList<QImage> extractedImages(const QString &pdf, const QString &prefix)
{
    EXPECT_EQ(
        testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}),
        0);
    QList<QImage> images;
    for (int i = 0;; ++i) {
        const QString path = prefix + QStringLiteral("-%1.png").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(path))
            break;
        QImageReader reader(path);
        images.append(reader.read());
    }
    return images;
}

// The picture drawn on each of two pages; the PDF's path.
QString drawnOnTwoPages(const Image &image, const QString &name)
{
    const QString pdf =
        QDir(testsupport::temporaryFolder()).filePath(name + QStringLiteral(".pdf"));
    PDFContext context(PDFDataConsumer::forFile(pdf));
    for (int page = 0; page < 2; ++page) {
        context.beginPage(Rect(0, 0, 300, 300));
        context.drawImage(Rect(10, 10, 210, 205), image);
        context.endPage();
    }
    context.close();
    return pdf;
}

} // namespace

TEST(PictureRows, LargePNGsGoIntoPDFRowByRowWithTheirTransparencyOnce)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    struct Case
    {
        const char *name;
        QImage picture;
        const char *colour;
        const char *bits;
        bool mask;
    };
    const Case cases[] = {
        {"rgb", rgbPicture(false), "rgb", "8", false},
        {"rgb-alpha", rgbPicture(true), "rgb", "8", true},
        {"grey", greyPicture(false), "gray", "8", false},
        {"grey-16", greyPicture(true), "gray", "16", false},
        {"palette", palettePicture(), "rgb", "8", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = pngOf(c.picture);
        Error error;
        const Image image = pictureForOutput(png, QString::fromUtf8(c.name), &error);
        ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
        EXPECT_TRUE(isPictureByRows(image));
        EXPECT_EQ(image.width(), Width);
        EXPECT_EQ(image.height(), Height);

        const QString pdf = drawnOnTwoPages(image, QString::fromUtf8(c.name));
        EXPECT_FALSE(image.hasDecodedPixels()) << "the picture was never decoded whole";
        EXPECT_TRUE(testsupport::qpdfCheck(pdf));

        // Per page the image (and its mask), the same objects on both pages.
        const QList<Listed> listed = listedImages(pdf);
        ASSERT_EQ(listed.size(), c.mask ? 4 : 2);
        const Listed &colour = listed[0];
        EXPECT_EQ(colour.type, QStringLiteral("image"));
        EXPECT_EQ(colour.width, QString::number(Width));
        EXPECT_EQ(colour.height, QString::number(Height));
        EXPECT_EQ(colour.colour, QString::fromUtf8(c.colour));
        EXPECT_EQ(colour.bits, QString::fromUtf8(c.bits));
        const int perPage = c.mask ? 2 : 1;
        EXPECT_EQ(listed[perPage].object, colour.object) << "one picture is written once";
        if (c.mask) {
            EXPECT_EQ(listed[1].type, QStringLiteral("smask"));
            EXPECT_EQ(listed[3].object, listed[1].object);
        }

        const QList<QImage> extracted = extractedImages(
            pdf, QDir(testsupport::temporaryFolder()).filePath(QString::fromUtf8(c.name)));
        ASSERT_EQ(extracted.size(), listed.size());
        const QImage &shown = extracted[0];
        ASSERT_EQ(shown.size(), QSize(Width, Height));
        qint64 wrong = 0;
        QString first;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                bool same;
                if (c.picture.format() == QImage::Format_Grayscale16) {
                    const quint16 want =
                        reinterpret_cast<const quint16 *>(c.picture.constScanLine(y))[x];
                    const quint16 got =
                        shown.format() == QImage::Format_Grayscale16
                            ? reinterpret_cast<const quint16 *>(shown.constScanLine(y))[x]
                            : quint16(qGray(shown.pixel(x, y)) * 257);
                    same = shown.format() == QImage::Format_Grayscale16
                               ? got == want
                               : std::abs(int(got) - int(want)) < 257;
                } else {
                    const QRgb want = c.picture.pixel(x, y);
                    const QRgb got = shown.pixel(x, y);
                    same = qRed(want) == qRed(got) && qGreen(want) == qGreen(got) &&
                           qBlue(want) == qBlue(got);
                    if (c.mask)
                        same = same && qGray(extracted[1].pixel(x, y)) == qAlpha(want);
                }
                if (!same && wrong++ == 0)
                    first = QStringLiteral("%1, %2").arg(x).arg(y);
            }
        EXPECT_EQ(wrong, 0) << "first at " << first.toStdString();
    }
}

// The rows of a file cut short that cannot be read are grey, and the log
// says which rows went so.
TEST(PictureRows, RowsThatCannotBeReadAreWrittenGreyWithALoggedError)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    // The file's data ends after its 1,500th row.
    const QByteArray cut = testsupport::handMadePNG(
        Width, Height, [](quint32, quint32 y) { return quint8(y < 1000 ? 10 : 240); }, false, 1500);
    const Image image = pictureForOutput(cut, QStringLiteral("Cut short.png"));
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(isPictureByRows(image));

    testsupport::LogCapture log;
    const QString pdf = drawnOnTwoPages(image, QStringLiteral("cut-short"));
    EXPECT_EQ(log.count(QStringLiteral("cannot be read whole")), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("colour from row 1501 on is left grey")), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));
    const QList<QImage> extracted =
        extractedImages(pdf, QDir(testsupport::temporaryFolder()).filePath("cut-short"));
    ASSERT_EQ(extracted.size(), 2);
    const QImage &shown = extracted[0];
    ASSERT_EQ(shown.size(), QSize(Width, Height));
    EXPECT_EQ(qGray(shown.pixel(7, 999)), 10);
    EXPECT_EQ(qGray(shown.pixel(7, 1000)), 240);
    EXPECT_EQ(qGray(shown.pixel(Width - 1, 1499)), 240);
    EXPECT_EQ(qGray(shown.pixel(0, 1500)), 128);
    EXPECT_EQ(qGray(shown.pixel(Width - 1, Height - 1)), 128);
}

// A picture of 16,000 × 16,000 pixels (256 megapixels) written into a PDF
// by a second process: its peak memory stays far under what the decoded
// picture alone would take, and its pixels read back right.
TEST(PictureRows, AHugePictureGoesIntoPDFWithinBoundedMemory)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    // The second process writes the PDF where the first one reads it.
    if (qEnvironmentVariableIsEmpty("SORVINA_HUGE_PICTURE_ROWS"))
        qputenv("SORVINA_HUGE_PICTURE_PDF",
                QDir(testsupport::temporaryFolder()).filePath("huge.pdf").toLocal8Bit());
    const QString pdf = qEnvironmentVariable("SORVINA_HUGE_PICTURE_PDF");
    // Squares of 1,600 pixels, and a black block in the top left corner.
    const auto grey = [](quint32 x, quint32 y) {
        return quint8(x < 800 && y < 2400 ? 0 : ((x / 1600 + y / 1600) % 2 ? 220 : 90));
    };
    if (!qEnvironmentVariableIsEmpty("SORVINA_HUGE_PICTURE_ROWS")) {
        const QByteArray png = testsupport::handMadePNG(16000, 16000, grey);
        const Image image = pictureForOutput(png, QStringLiteral("Huge.png"));

        ASSERT_TRUE(isPictureByRows(image));
        PDFContext context(PDFDataConsumer::forFile(pdf));
        context.beginPage(Rect(0, 0, 200, 200));
        context.drawImage(Rect(0, 0, 200, 200), image);
        context.endPage();
        context.close();
        // The decoded picture alone would take 256 MB.
        EXPECT_LT(testsupport::peakResidentKilobytes(),
                  testsupport::scaledMemoryKilobytes(160 * 1024));
        return;
    }
    QString out, err;
    const int code = testsupport::runTestInSecondProcess(
        "SORVINA_HUGE_PICTURE_ROWS",
        QStringLiteral("PictureRows.AHugePictureGoesIntoPDFWithinBoundedMemory"), &out, &err,
        300000);
    EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    const QList<Listed> listed = listedImages(pdf);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].width, QStringLiteral("16000"));
    EXPECT_EQ(listed[0].colour, QStringLiteral("gray"));
    // The page at 72 dpi: 80 pixels of the picture to a pixel of the page,
    // the picture upright.
    const QImage page = testsupport::renderPDFWithPoppler(pdf, {"-r", "72"});
    ASSERT_EQ(page.size(), QSize(200, 200));
    EXPECT_LT(qGray(page.pixel(5, 5)), 30);
    EXPECT_NEAR(qGray(page.pixel(15, 5)), 90, 20);
    EXPECT_NEAR(qGray(page.pixel(25, 5)), 220, 20);
    EXPECT_NEAR(qGray(page.pixel(5, 35)), 220, 20);
    EXPECT_NEAR(qGray(page.pixel(5, 195)), 220, 20);
    // Pixels at full size where the corner block ends.
    const QString prefix = QDir(testsupport::temporaryFolder()).filePath("huge");
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdfimages"),
                                      {QStringLiteral("-png"), pdf, prefix}, nullptr, nullptr,
                                      300000),
              0);
    QFile extracted(prefix + QStringLiteral("-000.png"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    const QImage corner =
        readScaledPicture(extracted.readAll(), 40, QString(), nullptr, QRect(780, 2380, 40, 40));
    ASSERT_EQ(corner.size(), QSize(40, 40));
    EXPECT_EQ(qGray(corner.pixel(19, 19)), 0);
    EXPECT_EQ(qGray(corner.pixel(20, 19)), 220);
    EXPECT_EQ(qGray(corner.pixel(19, 20)), 220);
}

// A shadow falls under what a picture by rows shows, not under its clear
// part.
TEST(PictureRows, AShadowFollowsThePicturesTransparency)
{
    QImage half(Width, Height, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width / 2; ++x)
            half.setPixel(x, y, qRgba(220, 30, 30, 255));
    const Image image = pictureForOutput(pngOf(half), QStringLiteral("Half.png"));
    ASSERT_TRUE(isPictureByRows(image));
    EXPECT_TRUE(hasTransparency(image));
    const QString pdf = QDir(testsupport::temporaryFolder()).filePath("shadow.pdf");
    {
        PDFContext context(PDFDataConsumer::forFile(pdf));
        context.beginPage(Rect(0, 0, 300, 300));
        context.setShadow(Size(20, -20), 0, Color::deviceGray(0, 0.6));
        context.drawImage(Rect(40, 40, 200, 200), image);
        context.endPage();
        context.close();
    }
    const QImage page = testsupport::renderPDFWithPoppler(pdf, {"-r", "72"});
    ASSERT_EQ(page.size(), QSize(300, 300));
    EXPECT_LT(qGray(page.pixel(150, 270)), 180) << "the shadow of the red half";
    EXPECT_GT(qGray(page.pixel(230, 270)), 240) << "no shadow under the clear half";
    EXPECT_EQ(page.pixel(200, 150), qRgb(255, 255, 255)) << "the clear half shows the page";
}

// Drawn into a bitmap, a picture by rows is decoded at the size it is
// drawn, with its transparency, and never whole.
TEST(PictureRows, ABitmapShowsAPictureByRowsWithItsTransparency)
{
    QImage half(Width, Height, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < Height / 2; ++y)
        for (int x = 0; x < Width; ++x)
            half.setPixel(x, y, qRgba(30, 60, 220, 255));
    const Image image = pictureForOutput(pngOf(half), QStringLiteral("Top half.png"));
    ASSERT_TRUE(isPictureByRows(image));
    const auto context = CairoContext::forBitmap(220, 220, 2.0);
    context->drawImage(Rect(10, 10, 90, 90), image);
    const QImage bitmap = context->image();
    EXPECT_EQ(bitmap.pixel(100, 40), qRgba(30, 60, 220, 255)) << "the top half";
    EXPECT_EQ(qAlpha(bitmap.pixel(100, 160)), 0) << "the clear half";
    EXPECT_EQ(qAlpha(bitmap.pixel(210, 40)), 0) << "outside the picture";
    EXPECT_FALSE(image.hasDecodedPixels());
}
