/*
 * Strokes are drawn into small off-screen images, or asked for their outline and oversize, and the
 * pixels and rectangles that come back are compared with worked-out values. A stroke comes from
 * blackStroke or createForDocument, a Frame supplies the rendering context and the shape, and
 * renderPath runs inside drawToImage. Many tests keep one stroke through several draws or
 * measurements and change a setting in between, so the order of setters and calls is part of what
 * they check: nothing kept from an earlier call may outlive the change. Two tests send a stroke
 * through an archive and back.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace rastertests;

namespace {

// Black on the white image gives the grey thresholds in these tests their meaning. The line ends
// stay as the rasterizer made them, so a test that measures a bare line sets both to null itself.
std::shared_ptr<KPLStrokeRasterizer> blackStroke(double width)
{
    auto s = KPLStrokeRasterizer::strokeWithLineWidth(width, nullptr);
    s->setColorStyle(RasterTestColor::with(platform::Color::black()));
    return s;
}

// Two separate open subpaths in one path, one straight and one curved, so trimming, offsetting,
// dashing and line ends all have open ends and a bend to work on.
platform::BezierPath openPath()
{
    platform::BezierPath path;
    path.moveTo({20, 50});
    path.lineTo({180, 50});
    path.moveTo({20, 120});
    path.curveTo({180, 120}, {70, 180}, {130, 60});
    return path;
}

// Counts the pixels darker than middle grey: the comparison adds 1 or 0. A faint antialiased edge
// pixel does not count, so the number suits comparing two drawings better than measuring an exact
// area.
int darkPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

} // namespace

// The settings are those that reshape a path or its line attributes: trim, lateral offset, dash,
// cap, heads, roughness and zigzag. A rasterizer that applied one of them directly to the path it
// was handed, and not to a path of its own, would spoil the caller's next use of it.
TEST(StrokeRasterizer, DrawingNeverChangesTheCallersPath)
{
    auto plain = blackStroke(6);
    plain->setTrimLength(5);
    plain->setLateralOffset(3);
    plain->setDash(VRNStrokeDash::dashWithPattern({8, 4}));
    plain->setLineCapStyle(1);
    auto withEnds = blackStroke(4);
    withEnds->setLineStartStyle(platform::create<TestLineEnd>());
    withEnds->setLineEndStyle(platform::create<TestLineEnd>());
    withEnds->setDash(VRNStrokeDash::dashWithPattern({8, 4}));
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    rough->setColorStyle(RasterTestColor::with(platform::Color::black()));
    rough->setLineWidth(7);
    auto zigzag = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    zigzag->setColorStyle(RasterTestColor::with(platform::Color::black()));

    const Frame frame = frameWithRect({10, 10, 50, 50});
    // The list names its element type because its four members point to different classes, from
    // which no common type could be deduced.
    for (const std::shared_ptr<KPLAbstractStrokeRasterizer> &r :
         std::initializer_list<std::shared_ptr<KPLAbstractStrokeRasterizer>>{plain, withEnds, rough,
                                                                             zigzag}) {
        // A new path for each rasterizer, so that damage done by one cannot show up as the failure
        // of the next.
        platform::BezierPath path = openPath();
        // The width differs from the 6, 4 and 7 set above, so a stroke that wrote its own width
        // into this path would leave it unlike the copy taken on the next line.
        path.setLineWidth(0.5);
        const platform::BezierPath before = path;
        drawToImage(200, 200, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            r->renderPath(path, context);
        });
        // The class name in the message tells which pass of the loop failed.
        EXPECT_EQ(path, before) << r->objectClass().name().toStdString();
    }
}

TEST(StrokeRasterizer, OversizeCountsHalfTheLineWidthAndTheAllowance)
{
    const Frame frame = frameWithRect({0, 0, 100, 100});
    const platform::Rect proposal(0, 0, 100, 100);
    // A width of 10 gives 5 on each side: the origin moves to -5 and the size grows by 10, to 110.
    // Both line ends are removed below so that no head adds to this.
    auto s = blackStroke(10);
    s->setLineStartStyle(nullptr);
    s->setLineEndStyle(nullptr);
    // The shape has never been drawn: its path carries the default width, yet
    // the stroke's own half width counts.
    EXPECT_EQ(s->boundsOversize(frame.shape.get(), proposal, false),
              platform::Rect(-5, -5, 110, 110));

    // The allowance takes the size of the offset without its sign, and the shadow's space of 3 is
    // not added to it: the result is 4, not 7. With the half width that makes 5 + 4 = 9 on each
    // side, so the origin is -9 and the size 100 + 18 = 118.
    s->setLateralOffset(-4);
    auto shadow = platform::create<TestShadowStyle>();
    shadow->space = 3;
    s->setShadow(shadow);
    EXPECT_EQ(s->allowanceIgnoringMiterLimit(false), 4);
    EXPECT_EQ(s->boundsOversize(frame.shape.get(), proposal, false),
              platform::Rect(-9, -9, 118, 118));

    // A disabled stroke asks for no room at all, so the proposal comes back unchanged in spite of
    // the width, offset and shadow still set.
    s->setEnabled(false);
    EXPECT_EQ(s->boundsOversize(frame.shape.get(), proposal, false), proposal);
    // A representation without a valid shape gives the proposal.
    EXPECT_EQ(blackStroke(10)->boundsOversize(nullptr, proposal, false), proposal);
}

// With a head the stroke is no longer a plain stroked line but one outline to be filled. A dash
// set on the stroke must therefore be worked into that outline, which is checked here first by its
// bounds and then by its pixels.
TEST(StrokeRasterizer, LineEndsMakeAFilledOutlineThatShowsTheDash)
{
    auto s = blackStroke(6);
    auto noHead = platform::create<TestLineEnd>();
    // A line end of type 0 counts as no head, so the start of the line is neither shortened nor
    // decorated and only the far end changes.
    noHead->type = 0;
    s->setLineStartStyle(noHead);
    s->setLineEndStyle(platform::create<TestLineEnd>());
    platform::BezierPath line;
    line.moveTo({20, 50});
    line.lineTo({180, 50});

    auto outline = s->arrowPathFromOriginalPath(line, nullptr);
    ASSERT_TRUE(outline);
    // The head at the end reaches the path's end; the line stops 18 pt before.
    EXPECT_NEAR(outline->bounds().maxX(), 180, 0.5);
    // Nothing reaches out past the start: no head stands there, and the line begins at the path's
    // own first point.
    EXPECT_NEAR(outline->bounds().minX(), 20, 0.5);

    const Frame frame = frameWithRect({0, 0, 10, 10});
    // The lambda holds the stroke and the line by reference, so a dash set between two calls shows
    // in the second image.
    auto draw = [&] {
        return drawToImage(200, 100, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            s->renderPath(line, context);
        });
    };
    // The sample at (60, 50) lies on the centre of the 6 pt line and far from its ends, so a solid
    // stroke must be nearly black there.
    const QImage solid = draw();
    EXPECT_LT(qGray(pixelAt(solid, 60, 50)), 60);
    s->setDash(VRNStrokeDash::dashWithPattern({10, 10}));
    const QImage dashed = draw();
    int gaps = 0;
    // Columns 22 to 149 are 128 samples along the centre line, all before the line's end at 180 -
    // 18 = 162. With 10 on and 10 off about half of them, 64, fall in gaps. The bounds of 40 and
    // 90 leave room for grey columns at the edges of the dashes.
    for (int x = 22; x < 150; ++x)
        gaps += qGray(pixelAt(dashed, x, 50)) > 200;
    EXPECT_GT(gaps, 40);
    EXPECT_LT(gaps, 90);

    // A one-element path, and a short path the heads use up, draw nothing.
    platform::BezierPath dot;
    dot.moveTo({50, 50});
    EXPECT_FALSE(s->arrowPathFromOriginalPath(dot, nullptr));
    // From here both ends carry a head, so the line has to give up the head length twice.
    s->setLineStartStyle(platform::create<TestLineEnd>());
    platform::BezierPath shortLine;
    shortLine.moveTo({50, 50});
    shortLine.lineTo({80, 50}); // 30 pt; the heads take 36
    EXPECT_FALSE(s->arrowPathFromOriginalPath(shortLine, nullptr));
}

// Whether a stroke draws heads is kept between draws: a line end style
// that changes its type afterwards, or a new one, shows at the next draw.
TEST(StrokeRasterizer, LineEndChangesAfterADrawShowAtTheNextDraw)
{
    auto s = blackStroke(4);
    s->setLineStartStyle(nullptr);
    auto end = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    end->setLineEndType(0);
    s->setLineEndStyle(end);
    platform::BezierPath line;
    line.moveTo({20, 50});
    line.lineTo({180, 50});
    const Frame frame = frameWithRect({0, 0, 10, 10});
    auto draw = [&] {
        return darkPixels(drawToImage(200, 100, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            s->renderPath(line, context);
        }));
    };
    // The first draw makes the stroke settle whether it has heads; the second draw then works from
    // what was kept and must give the same count.
    const int plain = draw();
    EXPECT_EQ(draw(), plain);
    // The stroke still holds the same style object, so none of its own setters is called here. It
    // has to notice the change from the style itself.
    end->setLineEndType(1);
    const int headed = draw();
    // The margin of 20 pixels makes sure that a whole head appeared, and not just a few edge
    // pixels that crossed the threshold.
    EXPECT_GT(headed, plain + 20);
    s->setLineEndStyle(nullptr);
    EXPECT_LT(draw(), headed - 20);
    s->setLineEndStyle(end);
    // Attaching the same style again must restore the same picture exactly, so this comparison has
    // no tolerance.
    EXPECT_EQ(draw(), headed);
}

// The oversize counts the line ends as drawing does, however often it was
// measured before: a head that appears, goes, comes back or grows with the
// line width shows at the next measurement.
TEST(StrokeRasterizer, LineEndChangesAfterAMeasurementShowInTheNextOversize)
{
    auto s = blackStroke(4);
    s->setLineStartStyle(nullptr);
    auto end = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    end->setLineEndType(0);
    s->setLineEndStyle(end);
    Frame frame = frameWithRect({0, 0, 10, 10});
    // The frame's rectangle gives way to an open line, because line ends need a path with free
    // ends to stand on.
    frame.shape->path = platform::BezierPath();
    frame.shape->path.moveTo({20, 50});
    frame.shape->path.lineTo({180, 50});
    // These are the bounds of the bare line: 160 wide and 0 high. Whatever height the oversize has
    // therefore comes from the stroke alone.
    const platform::Rect proposal(20, 50, 160, 0);
    auto oversize = [&] { return s->boundsOversize(frame.shape.get(), proposal, false); };

    const platform::Rect plain = oversize();
    // The repeated question may be answered from what the first one left behind, and must agree
    // with it.
    EXPECT_EQ(oversize(), plain);
    end->setLineEndType(1);
    const platform::Rect headed = oversize();
    EXPECT_GT(headed.height(), plain.height() + 4);
    // A head may only add room. Greater height alone would also be true of a rectangle that had
    // moved away from the line.
    EXPECT_TRUE(headed.containsRect(plain));
    s->setLineEndStyle(nullptr);
    EXPECT_EQ(oversize(), plain);
    s->setLineEndStyle(end);
    EXPECT_EQ(oversize(), headed);
    // Going from width 4 to 8 raises the half width from 2 to 4, which adds exactly 4 to the
    // height of a line without heads. A gain of more than 4 thus shows that the head grew too.
    s->setLineWidth(8);
    EXPECT_GT(oversize().height(), headed.height() + 4);
    // Two changes fall between measurements here, the head's type and the width, and both must be
    // seen for the first rectangle to return.
    end->setLineEndType(0);
    s->setLineWidth(4);
    EXPECT_EQ(oversize(), plain);
}

TEST(StrokeRasterizer, GradationColourUnlessOverridden)
{
    auto s = blackStroke(30);
    s->setLineStartStyle(nullptr);
    s->setLineEndStyle(nullptr);
    // This replaces the black set by blackStroke. At a width of 30 the line covers y from 35 to
    // 65, which leaves plenty of room to sample inside and outside it.
    s->setColorStyle(platform::create<TestGradation>());
    platform::BezierPath line;
    line.moveTo({0, 50});
    line.lineTo({200, 50});
    const Frame frame = frameWithRect({0, 0, 10, 10});
    const QImage gradation = drawToImage(200, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        s->renderPath(line, context);
    });
    // White to black from left to right, inside the stroke only.
    EXPECT_GT(qGray(pixelAt(gradation, 10, 50)), qGray(pixelAt(gradation, 190, 50)) + 150);
    // The point at y = 90 lies outside the stroke and must stay pure white, which shows that the
    // gradation is clipped to the stroke's form.
    EXPECT_EQ(pixelAt(gradation, 100, 90), qRgb(255, 255, 255));
    const QImage overridden = drawToImage(200, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        // An override colour replaces the gradation altogether, so both ends must be the same red.
        // The tolerance of 2 per channel allows for rounding.
        context.setOverrideColor(platform::Color::deviceRGB(1, 0, 0));
        s->renderPath(line, context);
    });
    EXPECT_LE(channelDistance(pixelAt(overridden, 10, 50), qRgb(255, 0, 0)), 2);
    EXPECT_LE(channelDistance(pixelAt(overridden, 190, 50), qRgb(255, 0, 0)), 2);
}

TEST(StrokeRasterizer, SettingsAndTheirLimits)
{
    auto s = blackStroke(2);
    EXPECT_THROW(s->setTrimLength(-1), platform::AssertionFailure);
    EXPECT_THROW(platform::create<KPLStrokeRasterizer>(), platform::AssertionFailure);
    // At the width of 2 the automatic pattern is 6 on and 6 off. It is checked before the width is
    // scaled, so these numbers belong to width 2.
    s->setAutoDash();
    EXPECT_EQ(s->dash()->dashPattern(), (std::vector<double>{6, 6}));
    // Scaling multiplies the width the stroke has now: 2 * 2.5 = 5.
    s->scaleWidthBy(2.5);
    EXPECT_EQ(s->lineWidth(), 5);

    // A stored mitre limit of 0 (or none) reads as 10.
    s->setMiterLimit(0);
    platform::Error error;
    // The dash made by setAutoDash is part of this archive, so its class is listed beside
    // KPLObject among the classes that may be decoded.
    auto decoded =
        std::dynamic_pointer_cast<KPLStrokeRasterizer>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(s),
            {&KPLObject::staticClass(), &VRNStrokeDash::staticClass()}, &error));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->miterLimit(), 10);
}

// A document keeps dashed strokes: its archive opens with the dash.
TEST(StrokeRasterizer, DashedStrokesOpenFromADocumentArchive)
{
    auto s = KPLObject::createForDocument<KPLStrokeRasterizer>(nullptr);
    // Four entries with different neighbours, so a lost, shortened or reordered pattern would be
    // noticed.
    s->setDash(VRNStrokeDash::dashWithPattern({6, 2, 1, 2}));
    auto document = platform::create<KPLData>();
    platform::Error error;
    // The same document goes to the archiver and to the unarchiver, the way a document stores and
    // reopens its own objects.
    auto decoded =
        std::dynamic_pointer_cast<KPLStrokeRasterizer>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            VRNKeyedArchiver::archivedDataWithRootObject(s, document), document, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    ASSERT_TRUE(decoded->dash());
    EXPECT_EQ(decoded->dash()->dashPattern(), (std::vector<double>{6, 2, 1, 2}));
}

TEST(RoughStrokeRasterizer, CacheTellsShapesApartAndStaysBounded)
{
    // The key must depend on the form of a path and not on its position. The test follows one
    // cache through different forms, a moved form, a changed setting and finally more forms than
    // it may hold.
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    rough->setLineWidth(4);
    rough->setRoughness(0.1); // a wobble well inside the 4 pt line
    // Two open paths of equal bounds and length but different form.
    platform::BezierPath a, b;
    // Path a leaves the side at x = 0 open, path b the side at y = 0. Each of the two points
    // tested below lies on a side that only one of them draws.
    a.moveTo({0, 0});
    a.lineTo({100, 0});
    a.lineTo({100, 50});
    a.lineTo({0, 50});
    b.moveTo({0, 0});
    b.lineTo({0, 50});
    b.lineTo({100, 50});
    b.lineTo({100, 0});
    EXPECT_NE(rough->pathKeyForPath(a), rough->pathKeyForPath(b));
    // Path b is outlined first. If its key matched a's, the later call for a would be handed b's
    // outline.
    auto outlineB = rough->roughPathFromPath(b);
    ASSERT_TRUE(outlineB);
    EXPECT_TRUE(outlineB->containsPoint({0, 25}));  // b runs up the left side
    EXPECT_FALSE(outlineB->containsPoint({50, 0})); // a's bottom edge, not b's

    // The same form moved elsewhere hits the cache: the same wobble, moved.
    auto first = rough->roughPathFromPath(a);
    platform::BezierPath moved = a.transformed(platform::AffineTransform::translation(300, 200));
    EXPECT_EQ(rough->pathKeyForPath(moved), rough->pathKeyForPath(a));
    auto again = rough->roughPathFromPath(moved);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(*again, first->transformed(platform::AffineTransform::translation(300, 200)));

    // The same roughness keeps the cache; another empties it.
    EXPECT_EQ(rough->cachedPathCount(), 2);
    rough->setRoughness(0.1);
    EXPECT_EQ(rough->cachedPathCount(), 2);
    rough->setRoughness(0.3);
    EXPECT_EQ(rough->cachedPathCount(), 0);

    // The end point runs from x = 10 to 159, so each of the 150 lines is a new form and needs an
    // entry of its own. The limit is checked after every one, since a check after the loop would
    // miss a cache that overshot in between.
    for (int i = 0; i < 150; ++i) {
        platform::BezierPath line;
        line.moveTo({0, 0});
        line.lineTo({10.0 + i, 5});
        ASSERT_TRUE(rough->roughPathFromPath(line));
        ASSERT_LT(rough->cachedPathCount(), KPLRoughStrokeRasterizer::cacheLimit);
    }
}

TEST(RoughStrokeRasterizer, ZeroRoughnessDrawsThePlainOutline)
{
    auto rough = KPLObject::createForDocument<KPLRoughStrokeRasterizer>(nullptr);
    rough->setColorStyle(RasterTestColor::with(platform::Color::black()));
    rough->setLineWidth(8);
    rough->setRoughness(0);
    auto plain = blackStroke(8);
    plain->setLineStartStyle(nullptr);
    plain->setLineEndStyle(nullptr);
    platform::BezierPath path = platform::BezierPath::withRect({30, 30, 120, 60});
    const Frame frame = frameWithRect({0, 0, 10, 10});
    // Taking the base class lets one lambda draw both kinds of stroke with the same path and
    // frame.
    auto draw = [&](KPLRasterizer &r) {
        return drawToImage(200, 120, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            r.renderPath(path, context);
        });
    };
    const int roughDark = darkPixels(draw(*rough));
    const int plainDark = darkPixels(draw(*plain));
    // The rectangle's sides add up to 360, which at a width of 8 makes about 2880 dark pixels. The
    // 3 percent allowed is thus some 86 pixels, enough for differences along the edges.
    EXPECT_NEAR(roughDark, plainDark, plainDark * 0.03);
}

TEST(ZigZagStrokeRasterizer, AmplitudeShapesTheLineAndTheOversize)
{
    auto zigzag = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    zigzag->setColorStyle(RasterTestColor::with(platform::Color::black()));
    zigzag->setLineWidth(1);
    platform::BezierPath line;
    line.moveTo({10, 50});
    line.lineTo({190, 50});
    // The tiny height follows the flat line while keeping the frame's rectangle from being empty.
    const Frame frame = frameWithRect({10, 50, 180, 0.0001});
    // Finds the first and last rows that hold ink. The start values 100 and 0 are reversed so that
    // the first dark pixel sets both. Columns near the line's ends are left out, and the threshold
    // of 160 is more lenient than usual because a slanting 1 pt line spreads over several grey
    // pixels.
    auto rows = [&] {
        const QImage image = drawToImage(200, 100, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            zigzag->renderPath(line, context);
        });
        int low = 100, high = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 20; x < 180; ++x)
                if (qGray(pixelAt(image, x, y)) < 160) {
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
        return std::pair(low, high);
    };
    const auto [low, high] = rows();
    // No amplitude has been set yet, so this is the default: 5 to either side of the line at y =
    // 50.
    EXPECT_NEAR(low, 45, 1.5);
    EXPECT_NEAR(high, 55, 1.5);
    zigzag->setAmplitude(0);
    const auto [flatLow, flatHigh] = rows();
    EXPECT_GE(flatLow, 48);
    EXPECT_LE(flatHigh, 51);

    zigzag->setAmplitude(5);
    const platform::Rect proposal(0, 0, 100, 100);
    const Frame square = frameWithRect(proposal);
    auto plain = KPLObject::createForDocument<KPLZigZagStrokeRasterizer>(nullptr);
    // Without amplitude but with the same line width, this stroke gives the oversize that owes
    // nothing to the zigzag. The amplitude of 5 must then add exactly 5 on each side, which is 10
    // in width and in height.
    plain->setAmplitude(0);
    plain->setLineWidth(1);
    const platform::Rect base = plain->boundsOversize(square.shape.get(), proposal, false);
    EXPECT_EQ(
        zigzag->boundsOversize(square.shape.get(), proposal, false),
        platform::Rect(base.minX() - 5, base.minY() - 5, base.width() + 10, base.height() + 10));
}
