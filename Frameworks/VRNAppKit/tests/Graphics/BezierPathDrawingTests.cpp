#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathHitTesting.h"

#include "Graphics/CairoContext.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

using namespace platform;

namespace {

// A 4x zoomed, y-up bitmap context made current for the test.
struct ZoomedCanvas
{
    std::unique_ptr<CairoContext> context = CairoContext::forBitmap(80, 80);
    GraphicsContextScope scope{*context};
    ZoomedCanvas()
    {
        context->scaleCTM(4, 4);
        context->setStrokeColor(Color::black());
        context->setFillColor(Color::black());
    }
    int coveredPixels() const
    {
        const QImage image = context->image();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    }
    // Covered pixels of one device column / row (row 0 at the top).
    int coveredInColumn(int x) const
    {
        const QImage image = context->image();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    }
};

} // namespace

TEST(BezierPathDrawing, HelpPathIsOneDevicePixelAtZoomFour)
{
    ZoomedCanvas canvas;
    BezierPath line;
    line.moveTo(Point(2, 5.1));
    line.lineTo(Point(18, 5.1));
    line.setLineWidth(3); // the path's own width does not matter
    VRNAppKit::strokeAsHelpPathWithLineWidth(line, 1, false);
    EXPECT_EQ(canvas.coveredInColumn(40), 1);
    // The line follows the zoom: it spans device x 8..72.
    EXPECT_EQ(canvas.coveredInColumn(5), 0);
    EXPECT_EQ(canvas.coveredInColumn(70), 1);
    // The transform is back.
    EXPECT_EQ(canvas.context->ctm(), AffineTransform(4, 0, 0, -4, 0, 80));
}

TEST(BezierPathDrawing, DegeneratePathsDrawNothingButFlatLinesDo)
{
    ZoomedCanvas canvas;
    BezierPath point;
    point.moveTo(Point(5, 5));
    VRNAppKit::strokeAsHelpPath(point);
    BezierPath zeroLength;
    zeroLength.moveTo(Point(5, 5));
    zeroLength.lineTo(Point(5, 5));
    VRNAppKit::strokeAsHelpPath(zeroLength);
    VRNAppKit::fillAsHelpPath(BezierPath());
    EXPECT_EQ(canvas.coveredPixels(), 0);

    BezierPath vertical;
    vertical.moveTo(Point(10.1, 2));
    vertical.lineTo(Point(10.1, 12));
    VRNAppKit::strokeAsHelpPath(vertical);
    EXPECT_GT(canvas.coveredPixels(), 30);
}

TEST(BezierPathDrawing, AntiAliasingIsOnAfterwardsWhateverItWas)
{
    ZoomedCanvas canvas;
    canvas.context->setShouldAntialias(false);
    BezierPath line;
    line.moveTo(Point(1, 1));
    line.lineTo(Point(9, 9));
    VRNAppKit::strokeAsHelpPath(line);
    EXPECT_TRUE(canvas.context->shouldAntialias());
    canvas.context->setShouldAntialias(false);
    BezierPath handle = BezierPath::withRect(Rect(-2, -2, 4, 4));
    VRNAppKit::strokeAsGrabpointAtPoint(handle, Point(5, 5), 1, false);
    // The grab-point variants restore the saved state instead.
    EXPECT_FALSE(canvas.context->shouldAntialias());
}

TEST(BezierPathDrawing, GrabpointKeepsItsPixelSizeAtTheDevicePositionOfThePoint)
{
    ZoomedCanvas canvas;
    const BezierPath handle = BezierPath::withRect(Rect(-3, -3, 6, 6)); // device pixels
    VRNAppKit::fillAsGrabpointAtPoint(handle, Point(10, 10), false);
    // User (10, 10) is device (40, 40) from the bottom: rows 37..42 from the
    // top, columns 37..42.
    EXPECT_EQ(canvas.coveredPixels(), 36);
    const QImage image = canvas.context->image();
    EXPECT_GT(qAlpha(image.pixel(37, 37)), 0);
    EXPECT_GT(qAlpha(image.pixel(42, 42)), 0);
    EXPECT_EQ(qAlpha(image.pixel(43, 40)), 0);

    BezierPath outline = BezierPath::withRect(Rect(-3, -3, 6, 6));
    VRNAppKit::strokeAsGrabpointAtPoint(outline, Point(2, 2), 1, false);
    EXPECT_EQ(outline.lineWidth(), 1);
    EXPECT_EQ(canvas.context->ctm(), AffineTransform(4, 0, 0, -4, 0, 80));
}

// The debugging aid draws each element's box in red, one device pixel wide:
// a curve's box spans its control polygon, a line's box is the line. The
// context's colour and the paths' class-wide default line width stay as
// they were.
TEST(BezierPathDrawing, ElementBoxesAreDrawnInRedAndChangeNoDefault)
{
    ZoomedCanvas canvas;
    const double defaultWidth = BezierPath::defaultLineWidth();
    BezierPath path;
    path.moveTo(Point(2, 2));
    path.lineTo(Point(8, 2));
    // From (8, 2) through the controls (16, 4) and (10, 12) to (18, 18):
    // the box spans x 8..18 and y 2..18.
    path.curveTo(Point(18, 18), Point(16, 4), Point(10, 12));
    VRNAppKit::drawElementsBoundingBoxes(path);
    const QImage boxes = canvas.context->image();
    int red = 0, other = 0;
    for (int y = 0; y < boxes.height(); ++y)
        for (int x = 0; x < boxes.width(); ++x) {
            const QRgb pixel = boxes.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            (qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60 ? red : other) += 1;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
    // The curve's box: its right edge runs the height of the box (device
    // rows 8..72); left of the curve's box only the line's flat box shows.
    int rightEdge = 0;
    for (int x = 70; x <= 73; ++x)
        rightEdge = std::max(rightEdge, canvas.coveredInColumn(x));
    EXPECT_GE(rightEdge, 60);
    EXPECT_EQ(canvas.coveredInColumn(20), 1);
    EXPECT_EQ(BezierPath::defaultLineWidth(), defaultWidth);

    // The context strokes in its own colour again.
    BezierPath line;
    line.moveTo(Point(1, 19));
    line.lineTo(Point(19, 19));
    VRNAppKit::strokeAsHelpPath(line);
    const QImage after = canvas.context->image();
    int black = 0;
    for (int y = 2; y <= 6; ++y)
        black += qAlpha(after.pixel(40, y)) > 0 && qRed(after.pixel(40, y)) < 60;
    EXPECT_EQ(black, 1);
}
