// GIF and JPEG 2000 pictures as the export writes them, compared with what
// was drawn by ImageMagick, a reader of its own.
#include "Views/Export/VRNBitmapEncoder.h"

#include "TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A drawing of flat colours and antialiased edges: a few dozen colours.
QImage flatDrawing()
{
    QImage image(160, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 30, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(10, 10, 70, 60));
    painter.setBrush(QColor(20, 90, 170));
    painter.drawRect(QRectF(90, 20, 50, 50));
    return image;
}

// A photograph's worth of colour: smooth ramps across every hue, thousands
// of colours.
QImage smoothPicture()
{
    QImage image(256, 128, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                QColor::fromHsv(int(x * 359 / (image.width() - 1)),
                                                60 + y * 195 / (image.height() - 1), 230));
    return image;
}

QString written(const QImage &image, const QString &identifier, const QString &name,
                double quality = 0.8, bool alpha = false,
                VRNBitmapColorModel model = VRNBitmapColorModel::RGB)
{
    VRNBitmapEncoder::Options options;
    options.identifier = identifier;
    options.quality = quality;
    options.alpha = alpha;
    options.colorModel = model;
    platform::Error error;
    const QByteArray data = VRNBitmapEncoder::encode(image, options, &error);
    EXPECT_FALSE(data.isEmpty()) << name.toStdString() << ": "
                                 << error.localizedDescription().toStdString();
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    testsupport::writeFile(path, data);
    return path;
}

QString original(const QImage &image, const QString &name)
{
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    image.save(path);
    return path;
}

// ImageMagick's measure of the difference of two pictures' colours.
double difference(const QString &metric, const QString &a, const QString &b)
{
    QString out, err;
    testsupport::runProgram("compare", {"-metric", metric, a, b, "null:"}, &out, &err);
    // RMSE prints "absolute (normalized)"; AE a count of pixels.
    const QString text = err.trimmed();
    if (metric == QLatin1String("RMSE")) {
        const int open = text.indexOf('(');
        return text.mid(open + 1, text.indexOf(')') - open - 1).toDouble();
    }
    return text.section(' ', 0, 0).toDouble();
}

int colourCount(const QString &path)
{
    QString out;
    testsupport::runProgram("identify", {"-format", "%k", path}, &out);
    return out.trimmed().toInt();
}

} // namespace

// A drawing of at most 256 colours keeps every colour exactly; a picture of
// thousands gets a palette of 256 chosen from it, close to what was drawn.
TEST(BitmapEncoder, GIFKeepsFewColoursExactlyAndChoosesAGoodPaletteForMany)
{
    const QImage flat = flatDrawing();
    const QString flatGIF = written(flat, "GIF", "flat.gif");
    EXPECT_EQ(difference("AE", original(flat, "flat.png"), flatGIF), 0);

    const QImage smooth = smoothPicture();
    const QString smoothGIF = written(smooth, "GIF", "smooth.gif");
    const QString smoothPNG = original(smooth, "smooth.png");
    ASSERT_GT(colourCount(smoothPNG), 1000);
    EXPECT_GE(colourCount(smoothGIF), 200);
    EXPECT_LT(difference("RMSE", smoothPNG, smoothGIF), 0.04);
    // Seen from afar (blurred, as the eye mixes a diffused pattern), the
    // colours are closer still.
    QString blurredGIF = smoothGIF + ".blurred.png", blurredPNG = smoothPNG + ".blurred.png";
    testsupport::runProgram("convert", {smoothGIF, "-blur", "0x2", blurredGIF});
    testsupport::runProgram("convert", {smoothPNG, "-blur", "0x2", blurredPNG});
    EXPECT_LT(difference("RMSE", blurredPNG, blurredGIF), 0.015);
}

// With alpha kept, what is clear stays clear and the drawing stays opaque;
// the grey model writes 256 greys; without alpha the clear part is white.
TEST(BitmapEncoder, GIFTransparencyAndGreys)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(10, 5, 20, 10, QColor(30, 120, 60));
    painter.end();
    const struct
    {
        bool alpha;
        VRNBitmapColorModel model;
        const char *corner; // red and alpha at (0, 0)
        const char *middle; // green and alpha at (20, 10)
    } cases[] = {
        {true, VRNBitmapColorModel::RGB, "0", "120 255"},
        {false, VRNBitmapColorModel::RGB, "255 255", "120 255"},
        {false, VRNBitmapColorModel::Grey, "255 255", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path =
            written(picture, "GIF", QStringLiteral("clear%1.gif").arg(++n), 0.8, c.alpha, c.model);
        QString corner, middle;
        testsupport::runProgram(
            "convert",
            {path, "-format", "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.a)]", "info:"}, &corner);
        if (c.alpha) {
            EXPECT_TRUE(corner.endsWith(" 0")) << n << ": " << corner.toStdString();
        } else {
            EXPECT_EQ(corner, QLatin1String(c.corner)) << n;
        }
        if (c.model == VRNBitmapColorModel::Grey) {
            QString grey;
            testsupport::runProgram(
                "convert",
                {path, "-format", "%[fx:int(255*p{20,10}.r)] %[fx:int(255*p{20,10}.g)]", "info:"},
                &grey);
            const QStringList v = grey.split(' ');
            ASSERT_EQ(v.size(), 2) << grey.toStdString();
            EXPECT_EQ(v[0], v[1]);             // grey
            EXPECT_NEAR(v[0].toInt(), 95, 20); // about the green's lightness
            continue;
        }
        testsupport::runProgram(
            "convert",
            {path, "-format", "%[fx:int(255*p{20,10}.g)] %[fx:int(255*p{20,10}.a)]", "info:"},
            &middle);
        EXPECT_EQ(middle, QLatin1String(c.middle)) << n;
    }
}

// Quality 1 keeps every sample (8-bit RGB with its alpha, 16-bit grey);
// lower qualities make smaller files that still look like the picture.
TEST(BitmapEncoder, JPEG2000IsLosslessAtFullQualityAndSmallerBelow)
{
    QImage smooth = smoothPicture();
    {
        QPainter painter(&smooth);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(0, 0, 30, 20, Qt::transparent);
    }
    const QString png = original(smooth, "smooth-alpha.png");
    const QString lossless = written(smooth, "JPEG-2000", "lossless.jp2", 1.0, true);
    EXPECT_EQ(difference("AE", png, lossless), 0);
    QString identified;
    testsupport::runProgram("identify", {"-format", "%m %[channels] %z", lossless}, &identified);
    EXPECT_EQ(identified.trimmed(), QStringLiteral("JP2 srgba 8"));

    // 16-bit grey, every sample kept: a ramp of 1000 levels reads back with
    // all of them.
    QImage ramp(1000, 4, QImage::Format_ARGB32);
    for (int x = 0; x < ramp.width(); ++x)
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixelColor(x, y, QColor::fromRgbF(x / 999.0, x / 999.0, x / 999.0));
    const QString grey =
        written(ramp, "JPEG-2000", "grey.jp2", 1.0, false, VRNBitmapColorModel::Grey);
    QString depth;
    testsupport::runProgram("identify", {"-format", "%[colorspace] %z", grey}, &depth);
    EXPECT_EQ(depth.trimmed(), QStringLiteral("Gray 16"));
    EXPECT_GE(colourCount(grey), 256);

    const QString fine = written(smooth, "JPEG-2000", "fine.jp2", 0.9);
    const QString rough = written(smooth, "JPEG-2000", "rough.jp2", 0.2);
    EXPECT_LT(QFileInfo(rough).size(), QFileInfo(fine).size());
    EXPECT_LT(QFileInfo(fine).size(), QFileInfo(lossless).size());
    // Without alpha the picture is drawn on white.
    QImage onWhite(smooth.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, smooth);
    const QString opaque = original(onWhite, "opaque.png");
    EXPECT_LT(difference("RMSE", opaque, fine), 0.01);
    EXPECT_LT(difference("RMSE", opaque, rough), 0.06);
    // OpenJPEG's own reader takes the file as well.
    if (testsupport::haveProgram("opj_decompress")) {
        const QString decoded = fine + ".png";
        EXPECT_EQ(testsupport::runProgram("opj_decompress", {"-i", fine, "-o", decoded}), 0);
        EXPECT_LT(difference("RMSE", opaque, decoded), 0.01);
    }
}
