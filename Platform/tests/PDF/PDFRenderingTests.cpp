// The PDF writer against the Cairo context: the same drawing, rendered by
// pdftoppm from our PDF and by Cairo directly, must agree pixel by pixel.
#include "Graphics/CairoContext.h"
#include "Graphics/Image.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "PDFTestSupport.h"
#include "TestSupport.h"
#include "tests/Graphics/TestDrawing.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString writePDF(const QString &name, double width, double height,
                 const std::function<void(GraphicsContext &)> &draw)
{
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    PDFContext context(PDFDataConsumer::forData(&data), options);
    context.beginPage(Rect(0, 0, width, height));
    draw(context);
    EXPECT_TRUE(context.close());
    QString path = pdftest::saveTemporary(data, name);
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    return path;
}

QImage renderWithProfile(const QString &path)
{
    // pdftoppm shows DeviceCMYK through the same profile as the Cairo context.
    QString profile = testdrawing::cmykProfilePath();
    QStringList options;
    if (QFile::exists(profile))
        options << QStringLiteral("-defaultcmykprofile") << profile;
    return testsupport::renderPDFWithPoppler(path, options);
}

// Ghostscript's rendering, the reference for the blend modes: poppler's
// rasterizer departs from the PDF formulas for Hue and Saturation.
QImage renderWithGhostscript(const QString &path)
{
    QString out = path + QStringLiteral(".gs.png");
    if (testsupport::runProgram(QStringLiteral("gs"),
                                {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                 QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                 QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
                                 QStringLiteral("-sOutputFile=") + out, path}) != 0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

QImage renderWithCairo(int width, int height, const std::function<void(GraphicsContext &)> &draw)
{
    auto context = CairoContext::forBitmap(width, height, 1.0);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, width, height));
    draw(*context);
    return context->image().convertToFormat(QImage::Format_ARGB32);
}

int pixelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Every pixel away from hard edges (its 3 x 3 neighbourhood in Cairo's
// rendering within the tolerance) agrees within the tolerance per channel;
// at hard edges the rasterizers place their anti-aliased pixel differently.
// At least the given share of the pixels is away from edges.
void expectSameAwayFromEdges(const QImage &pdf, const QImage &cairo, int tolerance,
                             double flatShare = 0.8)
{
    ASSERT_EQ(pdf.size(), cairo.size());
    int compared = 0, worst = 0, worstX = 0, worstY = 0;
    for (int y = 1; y + 1 < pdf.height(); ++y)
        for (int x = 1; x + 1 < pdf.width(); ++x) {
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1 && flat; ++dx)
                    flat =
                        pixelDistance(cairo.pixel(x + dx, y + dy), cairo.pixel(x, y)) <= tolerance;
            if (!flat)
                continue;
            ++compared;
            int distance = pixelDistance(pdf.pixel(x, y), cairo.pixel(x, y));
            if (distance > worst) {
                worst = distance;
                worstX = x;
                worstY = y;
            }
        }
    EXPECT_GT(compared, pdf.width() * pdf.height() * flatShare);
    EXPECT_LE(worst, tolerance) << "at pixel " << worstX << ", " << worstY << " (y down)";
}

TEST(PDFRendering, TheSharedTestDrawingMatchesCairoPixelByPixel)
{
    QString path =
        writePDF(QStringLiteral("testdrawing.pdf"), testdrawing::pageWidth, testdrawing::pageHeight,
                 [](GraphicsContext &c) { testdrawing::draw(c); });
    QImage pdf = renderWithProfile(path);
    QImage cairo = renderWithCairo(int(testdrawing::pageWidth), int(testdrawing::pageHeight),
                                   [](GraphicsContext &c) { testdrawing::draw(c); });
    expectSameAwayFromEdges(pdf, cairo, testdrawing::tolerance());
    for (const testdrawing::Sample &s : testdrawing::samples()) {
        QRgb pixel = pdf.pixel(int(s.x), pdf.height() - 1 - int(s.y));
        EXPECT_LE(pixelDistance(pixel, qRgb(s.red, s.green, s.blue)), testdrawing::tolerance())
            << s.what;
    }
}

// Drawing code saves and restores around every object; the PDF keeps only
// the saves that take a clip back, and colours, alpha and line state set
// inside a restored level are set again where the level below paints.
TEST(PDFRendering, StateSetInsideSavesIsWrittenOnceAndRestoredAsCairoRestoresIt)
{
    constexpr int Width = 220, Height = 120;
    auto draw = [](GraphicsContext &c) {
        c.setFillColor(Color::deviceRGB(0.2, 0.2, 0.8));
        c.setStrokeColor(Color::deviceRGB(0, 0.5, 0));
        // Twenty objects, each in a save of its own, in the same colours.
        for (int i = 0; i < 20; ++i) {
            c.saveGState();
            c.setFillColor(Color::deviceRGB(0.8, 0.1, 0.1));
            c.setStrokeColor(Color::deviceRGB(0, 0, 1));
            c.setLineWidth(2);
            const Rect square(6 + i * 10.5, 96, 6, 16);
            c.fillRect(square);
            c.strokeRect(square);
            c.restoreGState();
        }
        // A clipped, half-transparent level with a level inside it.
        c.saveGState();
        c.setAlpha(0.5);
        c.setFillColor(Color::deviceRGB(0, 0.7, 0));
        c.clipToRect(Rect(10, 50, 80, 30));
        c.fillRect(Rect(0, 40, 220, 50));
        c.saveGState();
        c.setFillColor(Color::deviceRGB(1, 1, 0));
        c.fillRect(Rect(40, 55, 20, 20));
        c.restoreGState();
        c.fillRect(Rect(70, 55, 10, 20));
        c.restoreGState();
        // The outer colour, opaque and unclipped again.
        c.fillRect(Rect(110, 50, 90, 30));
        // A wide stroke in a level, then the outer width and colour.
        c.saveGState();
        c.setLineWidth(8);
        c.strokeRect(Rect(20, 14, 60, 20));
        c.restoreGState();
        c.strokeRect(Rect(120, 14, 60, 20));
        // Dashes start where the rectangle's path starts and run its way,
        // drawn from each corner in turn.
        c.saveGState();
        c.setLineWidth(3);
        c.setLineDash(4, {9, 5});
        c.beginPath();
        c.moveTo(96, 44);
        c.lineTo(96, 6);
        c.lineTo(12, 6);
        c.lineTo(12, 44);
        c.closePath();
        c.strokePath();
        c.strokeRect(Rect(104, 6, 84, 38));
        c.beginPath();
        c.moveTo(194, 44);
        c.lineTo(104, 44);
        c.lineTo(104, 47);
        c.lineTo(194, 47);
        c.closePath();
        c.strokePath();
        c.restoreGState();
        // A colour set in a level that paints nothing changes nothing.
        c.saveGState();
        c.setFillColor(Color::deviceRGB(1, 0, 0));
        c.restoreGState();
        c.fillRect(Rect(200, 10, 12, 30));
    };
    const QString path = writePDF(QStringLiteral("levels.pdf"), Width, Height, draw);
    // Small objects: many of the pixels are at edges.
    expectSameAwayFromEdges(renderWithProfile(path), renderWithCairo(Width, Height, draw), 2, 0.6);

    const QString content = pdftest::firstPageContent(path);
    ASSERT_FALSE(content.isEmpty());
    // Only the clipped level is saved in the stream.
    EXPECT_EQ(content.count(QStringLiteral("q\n")), 1) << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral("Q\n")), 1) << content.toStdString();
    // The twenty objects' colours and line width once, before the first.
    EXPECT_EQ(content.count(QStringLiteral("0.8 0.1 0.1 rg")), 1) << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral("0 0 1 RG")), 1) << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral("2 w")), 1) << content.toStdString();
    // Rectangles whose first side is horizontal go out as "re"; the one
    // drawn from a vertical side keeps its path.
    EXPECT_GE(content.count(QStringLiteral(" re\n")), 20) << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral(" m\n")), 1) << content.toStdString();
}

TEST(PDFRendering, AllSixteenBlendModesAreWrittenAndRenderAsCairoRendersThem)
{
    // One cell per mode: an orange backdrop, then a half-covering blue-green
    // square in that mode; separable and non-separable modes alike.
    auto draw = [](GraphicsContext &c) {
        for (int mode = 0; mode < 16; ++mode) {
            double x = 10 + (mode % 4) * 50, y = 10 + (mode / 4) * 50;
            c.setFillColor(Color::deviceRGB(0.9, 0.5, 0.2));
            c.fillRect(Rect(x, y, 40, 40));
            c.saveGState();
            c.setBlendMode(BlendMode(mode));
            c.setFillColor(Color::deviceRGB(0.2, 0.6, 0.7));
            c.fillRect(Rect(x + 20, y, 20, 40));
            c.restoreGState();
        }
    };
    QString path = writePDF(QStringLiteral("blend.pdf"), 210, 210, draw);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    for (int mode = 0; mode < 16; ++mode)
        EXPECT_TRUE(bytes.contains("/BM /" + PDFContext::blendModeName(BlendMode(mode))))
            << PDFContext::blendModeName(BlendMode(mode)).constData();

    QImage pdf = renderWithGhostscript(path);
    QImage cairo = renderWithCairo(210, 210, draw);
    ASSERT_EQ(pdf.size(), cairo.size());
    for (int mode = 0; mode < 16; ++mode) {
        double x = 10 + (mode % 4) * 50, y = 10 + (mode / 4) * 50;
        for (double dx : {10.0, 30.0}) { // backdrop alone, then the blend
            int px = int(x + dx), py = 209 - int(y + 20);
            EXPECT_LE(pixelDistance(pdf.pixel(px, py), cairo.pixel(px, py)), 6)
                << PDFContext::blendModeName(BlendMode(mode)).constData() << " at x+" << dx;
        }
    }
}

} // namespace

namespace {

TEST(PDFRendering, ImagesShadowsLayersAndGradientAlphaMatchCairo)
{
    // A 2 x 2 image with alpha (opaque red, opaque green / half blue, clear)
    // and a JPEG that is embedded as it stands.
    Image pixels(2, 2, 8, ColorSpace::deviceRGB(),
                 QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00", 12),
                 QByteArray("\xFF\xFF\x80\x00", 4));
    pixels.setInterpolates(false);
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(qRgb(40, 160, 220));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 95);
    }
    Image jpegImage = Image::fromData(jpeg);
    ASSERT_FALSE(jpegImage.isNull());

    auto draw = [&](GraphicsContext &c) {
        c.drawImage(Rect(10, 110, 80, 80), pixels);
        c.drawImage(Rect(110, 110, 80, 80), jpegImage);
        // A shadow offset down-right, hard enough to sample its middle.
        c.saveGState();
        c.setShadow(Size(20, -20), 2, Color::deviceRGB(0, 0, 0, 0.5));
        c.setFillColor(Color::deviceRGB(1, 0.8, 0));
        c.fillRect(Rect(10, 40, 40, 40));
        c.restoreGState();
        // A layer at half alpha: the overlap of its two squares is not darker.
        c.saveGState();
        c.setAlpha(0.5);
        c.beginTransparencyLayer();
        c.setFillColor(Color::deviceRGB(0, 0, 1));
        c.fillRect(Rect(110, 10, 40, 40));
        c.fillRect(Rect(130, 30, 40, 40));
        c.endTransparencyLayer();
        c.restoreGState();
        // A gradient from opaque red to clear red, over white.
        c.saveGState();
        c.clipToRect(Rect(60, 85, 40, 20));
        c.drawLinearGradient(
            Gradient::fromColors(ColorSpace::deviceRGB(),
                                 {Color::deviceRGB(1, 0, 0, 1), Color::deviceRGB(1, 0, 0, 0)}),
            Point(60, 0), Point(100, 0));
        c.restoreGState();
    };
    QString path = writePDF(QStringLiteral("images.pdf"), 200, 200, draw);
    QString list =
        pdftest::programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_TRUE(list.contains(QStringLiteral(" jpeg "))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral(" smask "))) << list.toStdString();

    QImage pdf = renderWithProfile(path);
    QImage cairo = renderWithCairo(200, 200, draw);
    ASSERT_EQ(pdf.size(), cairo.size());
    struct Probe
    {
        int x, y; // page coordinates, y up
        const char *what;
    } probes[] = {{30, 170, "red pixel"},
                  {70, 170, "green pixel"},
                  {30, 130, "half-alpha blue"},
                  {70, 130, "clear pixel"},
                  {150, 150, "JPEG"},
                  {30, 60, "shape over its shadow"},
                  {55, 25, "shadow alone"},
                  {120, 20, "layer, one square"},
                  {140, 40, "layer, overlap"},
                  {190, 90, "background"},
                  {62, 95, "gradient, opaque end"},
                  {80, 95, "gradient, half alpha"},
                  {98, 95, "gradient, clear end"}};
    for (const Probe &p : probes) {
        int x = p.x, y = 199 - p.y;
        EXPECT_LE(pixelDistance(pdf.pixel(x, y), cairo.pixel(x, y)), 12)
            << p.what << std::hex << " pdf " << pdf.pixel(x, y) << " cairo " << cairo.pixel(x, y);
    }
}

} // namespace
