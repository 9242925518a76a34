/*
 * Checks that strokes come out the same through the PDF writer as through the direct drawing to an
 * image, and that a spot colour survives into the PDF as a separate ink. The first test draws four
 * different strokes through one shared function to both targets, renders the PDF back to pixels
 * and compares the areas of even colour. The second draws a single line in a separation colour,
 * has Ghostscript split the page into plates and looks for the ink on them. Both depend on
 * external programs for reading the PDF.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

#include "Graphics/ColorSpace.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace rastertests;

namespace {

constexpr int tolerance = 12; // per channel, as in the drawing layer's own tests

// The strokes under test, each drawn on the test path moved into a band of
// its own.
struct Band
{
    // The band shares ownership of the rasterizer, so one object, with whatever it has cached,
    // serves both drawings.
    KPLRasterizerPtr rasterizer;
    double dy;
};

std::vector<Band> strokeBands()
{
    // Each band uses a different kind of stroke and another colour: two RGB colours, one CMYK and
    // one grey, so the comparison covers colour conversion as well as geometry.
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    rough->setLineWidth(9);
    rough->setColorStyle(RasterTestColor::with(platform::Color::deviceRGB(0.1, 0.3, 0.8)));
    auto zigzag = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    zigzag->setLineWidth(4);
    zigzag->setColorStyle(RasterTestColor::with(platform::Color::deviceRGB(0.8, 0.1, 0.1)));
    auto ends = KPLStrokeRasterizer::strokeWithLineWidth(6, nullptr);
    ends->setLineStartStyle(platform::create<TestLineEnd>());
    ends->setLineEndStyle(platform::create<TestLineEnd>());
    ends->setColorStyle(RasterTestColor::with(platform::Color::deviceCMYK(0, 0.6, 1, 0)));
    auto dashed = KPLStrokeRasterizer::strokeWithLineWidth(8, nullptr);
    // Both ends are cleared so that this band tests the dashes alone: 14 pt drawn, 6 pt left out,
    // repeating every 20 pt.
    dashed->setLineStartStyle(nullptr);
    dashed->setLineEndStyle(nullptr);
    dashed->setDash(VRNStrokeDash::dashWithPattern({14, 6}));
    dashed->setColorStyle(RasterTestColor::with(platform::Color::deviceGray(0.2)));
    // The bands are 100 pt apart. The points of the test path lie between 0 and 100 above dy, so
    // the bare path stays in its band, and the page height of 420 leaves 20 pt above the top one.
    return {{rough, 300}, {zigzag, 200}, {ends, 100}, {dashed, 0}};
}

// The test path: a curve and two straight legs with a sharp corner.
platform::BezierPath testPath(double dy)
{
    platform::BezierPath path;
    path.moveTo({30, 40 + dy});
    path.curveTo({150, 60 + dy}, {60, 100 + dy}, {110, 0 + dy});
    path.lineTo({220, 80 + dy});
    path.lineTo({270, 20 + dy});
    return path;
}

void drawStrokes(const std::vector<Band> &bands, const Frame &frame)
{
    for (const Band &band : bands) {
        // Each band gets a context of its own, so nothing a stroke leaves in it reaches the next.
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        band.rasterizer->renderPath(testPath(band.dy), context);
    }
}

} // namespace

TEST(RasterizerOutput, StrokesDrawnToCairoAndToPDFMatch)
{
    // The frame is needed just for making contexts; the strokes follow testPath and not the
    // frame's own shape.
    const Frame frame = frameWithRect({0, 0, 10, 10});
    // The same rasterizers for both: the rough outline is cached, so both
    // show the same wobble.
    const std::vector<Band> bands = strokeBands();
    const int width = 300, height = 420;
    const QImage cairo =
        drawToImage(width, height, [&](platform::GraphicsContext &) { drawStrokes(bands, frame); });
    const QString pdfPath =
        drawToPDF(QStringLiteral("strokes.pdf"), width, height, [&](platform::GraphicsContext &gc) {
            // The paper is painted white first, so that the blank parts of the page have a
            // definite colour to compare with the image.
            gc.setFillColor(platform::Color::white());
            gc.fillRect(platform::Rect(0, 0, width, height));
            drawStrokes(bands, frame);
        });
    ASSERT_FALSE(pdfPath.isEmpty());
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(pdfPath, &report)) << report.toStdString();
    const QImage pdf = renderPDF(pdfPath);
    // The loops below use the same coordinates in both images, so a difference in size has to end
    // the test here.
    ASSERT_EQ(pdf.size(), cairo.size());

    int compared = 0, inked = 0, worst = 0, worstX = 0, worstY = 0;
    // The outermost pixels are left out because the check reads all eight neighbours.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            // A pixel is compared when its 3 x 3 surroundings in the Cairo image differ from it by
            // no more than the tolerance. Along the edges of strokes two renderers may smooth
            // differently, and those pixels would hide real errors.
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1 && flat; ++dx)
                    flat = channelDistance(cairo.pixel(x + dx, y + dy), cairo.pixel(x, y)) <=
                           tolerance;
            if (!flat)
                continue;
            ++compared;
            inked += qGray(cairo.pixel(x, y)) < 230;
            const int d = channelDistance(pdf.pixel(x, y), cairo.pixel(x, y));
            // The position of the worst pixel is kept for the failure message.
            if (d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
    EXPECT_GT(inked, 3000); // the strokes' insides take part, not only the paper
    EXPECT_LE(worst, tolerance) << "at pixel " << worstX << ", " << worstY << " (y down)";
    // At least 70 % of the page, 88200 of 126000 pixels, must take part; otherwise the match would
    // rest on too few pixels.
    EXPECT_GT(compared, width * height * 7 / 10);
}

TEST(RasterizerOutput, SpotColouredStrokeAppearsOnItsOwnPlate)
{
    if (!testsupport::haveProgram(QStringLiteral("gs")))
        GTEST_SKIP() << "Ghostscript is not installed";
    // The separation carries a CMYK equivalent for devices without that ink. If the writer used it
    // instead of the ink, the colour would show up on the process plates.
    const platform::ColorSpacePtr spot = platform::ColorSpace::separation(
        QStringLiteral("Rasterizer Green"), platform::ColorSpace::deviceCMYK(), {0.8, 0, 0.9, 0});
    auto s = KPLStrokeRasterizer::strokeWithLineWidth(12, nullptr);
    s->setColorStyle(RasterTestColor::with(platform::Color::separation(spot, 1)));
    const Frame frame = frameWithRect({0, 0, 10, 10});
    platform::BezierPath line;
    // The line runs along the middle of the 100 pt page, so the rows checked on it are the same
    // whether y counts up or down. At 12 pt wide it covers y 44 to 56.
    line.moveTo({20, 50});
    line.lineTo({180, 50});
    const QString pdfPath =
        drawToPDF(QStringLiteral("spot.pdf"), 200, 100, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
            s->renderPath(line, context);
        });
    ASSERT_FALSE(pdfPath.isEmpty());
    const QString folder = QFileInfo(pdfPath).absolutePath();
    const QString out = folder + QStringLiteral("/sep.tif");
    // At 72 dpi one pixel is one point, so page coordinates can be used directly on the plates.
    // The tiffsep device writes a file for each ink next to the composite one.
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("gs"),
                                      {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                       QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                       QStringLiteral("-sDEVICE=tiffsep"), QStringLiteral("-r72"),
                                       QStringLiteral("-sOutputFile=") + out, pdfPath}),
              0);
    // The plate is found by the ink's name within its file name. Exactly one match shows that the
    // name went through the PDF unchanged.
    QStringList plates = QDir(folder).entryList({QStringLiteral("sep*Rasterizer Green*.tif")});
    ASSERT_EQ(plates.size(), 1) << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
    const QImage plate(folder + QLatin1Char('/') + plates.first());
    ASSERT_FALSE(plate.isNull());
    // The stroke is inked on the spot plate and the paper beside it is not
    // (whichever way the plate's grey levels run); the process plates stay
    // empty there.
    const int paper = qGray(plate.pixel(5, 5));
    // (100, 50) is on the line and (100, 10) is 34 pt clear of it. The absolute difference works
    // for plates where ink is dark and for those where it is light.
    EXPECT_GT(std::abs(qGray(plate.pixel(100, 50)) - paper), 150);
    EXPECT_EQ(qGray(plate.pixel(100, 10)), paper);
    for (const QString &process : {QStringLiteral("Cyan"), QStringLiteral("Magenta"),
                                   QStringLiteral("Yellow"), QStringLiteral("Black")}) {
        const QImage other(folder + QStringLiteral("/sep(%1).tif").arg(process));
        // A process plate that cannot be loaded is passed over; one that exists must show no more
        // than a slight difference between the line and the paper.
        if (!other.isNull()) {
            EXPECT_LT(std::abs(qGray(other.pixel(100, 50)) - qGray(other.pixel(5, 5))), 30)
                << process.toStdString();
        }
    }
}
