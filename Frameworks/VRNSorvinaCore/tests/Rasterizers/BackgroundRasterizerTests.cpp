/*
 * Draws shadows and reflections of simple rectangular frames into small images and measures the
 * pixels: where an edge crosses half darkness, how wide its falloff is, and how far two renderings
 * differ. Each test builds a rasterizer, gets a rendering context from a Frame and calls
 * renderPath inside a drawing callback. The context flags choose the route: 0 takes the screen
 * route with its cached image, KPLDrawingNotToScreen the print route. Cache behaviour is read from
 * the class-wide imagesMade() count, so tests take a starting value and compare differences.
 * Settings, clamping and bounds are checked directly, without drawing.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/Rasterisation/KPLGaussianBlur.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rastertests;

namespace {

// Builds a black shadow without a document. Offsets count y upwards, so a negative height moves
// the shadow down.
std::shared_ptr<KPLShadowRasterizer> shadow(double blur, platform::Size offset)
{
    auto s = KPLShadowRasterizer::shadowForDocument(nullptr);
    s->setColorStyle(RasterTestColor::with(platform::Color::black()));
    s->setBlurRadius(blur);
    s->setShadowOffset(offset);
    return s;
}

// Darkness (0 white .. 1 black) along a row of the image, y counted up.
std::vector<double> darknessAlongRow(const QImage &image, int yUp)
{
    // qGray gives 255 for white paper, so blank pixels become 0 and black ones 1. The index in the
    // row is the pixel's x.
    std::vector<double> row;
    for (int x = 0; x < image.width(); ++x)
        row.push_back(1 - qGray(pixelAt(image, x, yUp)) / 255.0);
    return row;
}

// Where the falling edge of a profile crosses the level (linear between
// pixel centres), searching from `from` on.
double crossing(const std::vector<double> &profile, double level, int from)
{
    // Entry x stands for the pixel centre at x + 0.5. With 0.8 at index 10, 0.3 at index 11 and
    // level 0.5, the result is 10.5 + 0.3 / 0.5 = 11.1. Requiring one value at or above the level
    // and the next below it keeps the divisor positive.
    for (size_t x = size_t(from); x + 1 < profile.size(); ++x)
        if (profile[x] >= level && profile[x + 1] < level)
            return x + 0.5 + (profile[x] - level) / (profile[x] - profile[x + 1]);
    // A profile without such an edge gives -1, which lies far from the positions the tests expect.
    return -1;
}

} // namespace

TEST(GaussianBlur, StepEdgeHasTheGaussianWidth)
{
    // A vertical edge in the middle of a tall image; the middle row is read.
    QImage step(200, 200, QImage::Format_Alpha8);
    // Columns 0 to 99 are opaque and the rest clear, so the ideal edge lies at exactly x = 100.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            step.scanLine(y)[x] = x < 100 ? 255 : 0;
    KPLRasterizing::gaussianBlurAlpha(step, 10);
    std::vector<double> profile;
    // Row 100 is about ten sigma from the top and bottom of the image, so their borders do not
    // affect the profile.
    for (int x = 0; x < 200; ++x)
        profile.push_back(step.constScanLine(100)[x] / 255.0);
    // Blurring must widen the edge without moving it: half darkness stays at 100. The search
    // starts at 50, inside the solid half.
    EXPECT_NEAR(crossing(profile, 0.5, 50), 100, 0.6);
    // 10 % to 90 % of a blurred step is 2.563 sigma.
    EXPECT_NEAR(crossing(profile, 0.1, 50) - crossing(profile, 0.9, 50), 25.63, 1.0);
}

TEST(ShadowRasterizer, PrintShadowOfAFilledFrameSitsOnTheOffsetEdgeWithGaussianFalloff)
{
    // A 100 x 100 frame; the shadow alone is drawn (the frame itself is not).
    const Frame frame = frameWithRect({50, 50, 100, 100});
    // The blur radius is twice the sigma, so the expected 10 % to 90 % width is 2.563 * 5, about
    // 12.8 pt.
    const double blur = 10; // sigma = blur / 2 = 5 pt
    auto s = shadow(blur, {6, -6});
    const QImage image = drawToImage(260, 260, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        s->renderPath(frame.shape->path, context);
    });
    // The shadow covers y 44 to 144, so row 94 runs through its middle, 50 pt or ten sigma from
    // either horizontal edge. The falloff along the row therefore comes from the side edges alone.
    const std::vector<double> row = darknessAlongRow(image, 94);
    const double right = crossing(row, 0.5, 100);
    EXPECT_NEAR(right, 156, 1.0); // the frame's right edge (150) moved by 6
    const double width = crossing(row, 0.1, 100) - crossing(row, 0.9, 100);
    // The width may be off by a fifth, about 2.6 pt, which still tells this sigma from one twice
    // or half as large.
    EXPECT_NEAR(width, 2.563 * 5, 2.563 * 5 * 0.2);
    // Vertically the offset moves the shadow down by 6: its lower edge at 44.
    std::vector<double> column;
    for (int y = 0; y < 260; ++y)
        column.push_back(1 - qGray(pixelAt(image, 100, 259 - y)) / 255.0);
    // column[i] is the darkness at y = 259 - i (top down): find the lower edge.
    double lower = -1;
    // Going down the column the darkness rises at the shadow's top edge and falls at its bottom
    // edge, so looking for a fall finds the lower one.
    for (int i = 0; i + 1 < 260; ++i)
        if (column[size_t(i)] >= 0.5 && column[size_t(i) + 1] < 0.5)
            lower = 259 - (i + 0.5 +
                           (column[size_t(i)] - 0.5) / (column[size_t(i)] - column[size_t(i) + 1]));
    EXPECT_NEAR(lower, 44, 1.0);
    // x = 100 is 44 pt inside the shadow's left edge at 56, far beyond the reach of the blur.
    EXPECT_GT(row[100], 0.95); // solid inside
}

TEST(ShadowRasterizer, PrintNeverTouchesTheScreenCacheAndEachRasterizerKeepsItsOwn)
{
    // Two shadows with different blur and offset share one frame and one group. If they also
    // shared a single cache slot, each draw would replace the other's image and the counts below
    // would keep rising.
    const Frame frame = frameWithRect({20, 20, 60, 60});
    auto soft = shadow(8, {4, -4});
    auto hard = shadow(1, {2, -2});
    auto group = platform::create<KPLRasterizerGroup>();
    group->addRasterizer(soft);
    group->addRasterizer(hard);
    // The drawn image is dropped, since here the number of offscreen images made is what counts.
    auto drawOnce = [&](quint64 flags) {
        drawToImage(120, 120, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context(flags);
            group->renderPath(frame.shape->path, context);
        });
    };
    // The count is static and other tests raise it too, so the checks use the difference from this
    // value.
    const quint64 start = KPLAbstractBackgroundRasterizer::imagesMade();
    drawOnce(0);
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade() - start, 2u);
    drawOnce(0); // both images come from the cache: neither evicted the other
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade() - start, 2u);
    drawOnce(KPLDrawingNotToScreen);
    drawOnce(KPLDrawingNotToScreen);
    // Printing is not cached: two print passes with two shadows each add four images, 2 + 4 = 6.
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade() - start, 6u);
    drawOnce(0); // the screen images are still the cached ones
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade() - start, 6u);

    // A change of the frame's drawn area makes new screen images.
    frame.shape->path = platform::BezierPath::withRect({20, 20, 70, 60});
    // The path is 70 wide instead of 60, so both cached images are stale and both shadows make new
    // ones, 6 + 2 = 8.
    drawOnce(0);
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade() - start, 8u);
}

TEST(ShadowRasterizer, ScreenShadowOnTheDevicePixelsMatchesThePrintedOne)
{
    // The screen image is made on the device's pixels and copied into place;
    // it must land where the full-quality print shadow does, whatever the
    // zoom, sub-pixel scroll, flip, rotation or uneven scale of the view.
    struct Case
    {
        const char *name;
        platform::AffineTransform view;
    };
    // The translations keep the shadow on the 240 x 200 image. With the flip, for instance, y 50.6
    // becomes 230 - 50.6 = 179.4 and y 95.6 becomes 134.4.
    const Case cases[] = {
        {"unscaled", {}},
        {"zoomed 2x", platform::AffineTransform::scaling(2, 2)},
        {"zoomed 1.37x, scrolled by fractions", {1.37, 0, 0, 1.37, 3.3, -7.6}},
        {"uneven scale (no device grid)", {1.5, 0, 0, 0.75, 0.5, 0.25}},
        {"flipped top to bottom", {1, 0, 0, -1, 0.4, 230}},
        {"rotated (no device grid)", {0.94, 0.34, -0.34, 0.94, 60, -20}},
    };
    // The fractional origin keeps the frame's edges off whole pixels, so a screen image placed by
    // rounding would show up as a difference.
    const Frame frame = frameWithRect({40.3, 50.6, 70, 45});
    for (const bool flipLines : {false, true}) {
        // One shadow serves all the views of a pass, so an image cached for the previous view must
        // not be reused for the next.
        auto s = shadow(6, {5, -4});
        s->setFlipTextLineByLine(flipLines);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flipLines ? ", lines flipped" : ""));
            auto draw = [&](quint64 flags) {
                return drawToImage(240, 200, [&](platform::GraphicsContext &gc) {
                    // The view has to be applied before renderPath, because the screen image
                    // depends on the transform in force when the shadow is drawn.
                    gc.concatCTM(c.view);
                    KPLRenderingContext context = frame.context(flags);
                    s->renderPath(frame.shape->path, context);
                });
            };
            const QImage screen = draw(0);
            const QImage print = draw(KPLDrawingNotToScreen);
            int worst = 0;
            double total = 0, ink = 0;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    // The worst pixel catches a local error such as a shifted edge. The sum set
                    // against the print's ink catches a slight difference spread over the whole
                    // shadow.
                    const int d = channelDistance(screen.pixel(x, y), print.pixel(x, y));
                    worst = std::max(worst, d);
                    total += d;
                    ink += 255 - qGray(print.pixel(x, y));
                }
            // This equals a thousand fully black pixels. Without it two blank images would pass
            // the check of the worst pixel.
            EXPECT_GT(ink, 255.0 * 1000); // there is a shadow to compare
            EXPECT_LE(worst, 40);
            EXPECT_LT(total / ink, 0.03);
        }
    }
}

TEST(ShadowRasterizer, ScreenImageSurvivesWholePixelScrollsButNotZoomOrSubPixelMoves)
{
    // The cached image depends on the scale and on the fractional part of the translation, but not
    // on its whole pixels. Each step below changes one of these and reads the count again.
    const Frame frame = frameWithRect({20, 20, 60, 40});
    auto s = shadow(4, {3, -3});
    auto drawAt = [&](const platform::AffineTransform &view) {
        drawToImage(200, 200, [&](platform::GraphicsContext &gc) {
            gc.concatCTM(view);
            KPLRenderingContext context = frame.context(0);
            s->renderPath(frame.shape->path, context);
        });
    };
    const quint64 start = KPLAbstractBackgroundRasterizer::imagesMade();
    auto made = [&] { return KPLAbstractBackgroundRasterizer::imagesMade() - start; };
    drawAt({1.5, 0, 0, 1.5, 0.25, 0});
    EXPECT_EQ(made(), 1u);
    // From 0.25 to 17.25 is 17 whole pixels and from 0 to -9 is nine, so the fractions stay at
    // 0.25 and 0 and the image still fits.
    drawAt({1.5, 0, 0, 1.5, 17.25, -9}); // scrolled by whole pixels
    EXPECT_EQ(made(), 1u);
    // The fraction goes from 0.25 to 0.75, so the edges fall differently on the pixels and a
    // second image is needed.
    drawAt({1.5, 0, 0, 1.5, 17.75, -9}); // half a pixel further
    EXPECT_EQ(made(), 2u);
    // The translation stays as it was, so the third image is due to the scale alone.
    drawAt({2, 0, 0, 2, 17.75, -9}); // zoomed
    EXPECT_EQ(made(), 3u);
}

TEST(ShadowRasterizer, OffscreenImagesAreBounded)
{
    double scale = 0;
    // At 4.2 pixels per point this would need 420000 x 210000 pixels. Both sides must shrink
    // together, which the ratio of 2 checks.
    const QSize huge =
        KPLAbstractBackgroundRasterizer::boundedImageSize({0, 0, 100000, 50000}, 4.2, &scale);
    EXPECT_LE(huge.width(), KPLAbstractBackgroundRasterizer::maximumImageSide);
    // One factor is widened to 64 bits before multiplying, so the product of two int sizes cannot
    // overflow.
    EXPECT_LE(qint64(huge.width()) * huge.height(),
              KPLAbstractBackgroundRasterizer::maximumImagePixels);
    EXPECT_NEAR(huge.width() / double(huge.height()), 2, 0.01);
    const QSize normal =
        KPLAbstractBackgroundRasterizer::boundedImageSize({0, 0, 100, 50}, 4.2, &scale);
    // 100 * 4.2 = 420 and 50 * 4.2 = 210 are within the limits, so the size and the scale handed
    // back are those asked for.
    EXPECT_EQ(normal, QSize(420, 210));
    EXPECT_EQ(scale, 4.2);

    // A frame far larger than any bitmap still draws its shadow.
    const Frame frame = frameWithRect({-40000, -40000, 80000, 40100});
    auto s = shadow(3, {0, 0});
    const QImage image = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        s->renderPath(frame.shape->path, context);
    });
    EXPECT_LT(qGray(pixelAt(image, 50, 50)), 40);
}

TEST(ShadowRasterizer, DefaultsPrefixAndOversize)
{
    auto s = KPLShadowRasterizer::shadowForDocument(nullptr);
    EXPECT_EQ(s->type(), 3u);
    EXPECT_EQ(s->blurRadius(), 1.5);
    EXPECT_EQ(s->shadowOffset(), platform::Size(2, -2));
    EXPECT_EQ(s->transformPrefix()->translation(), platform::Point(2, -2));
    const platform::Rect proposal(0, 0, 100, 50);
    // The proposal moved by (2, -2) and grown by the blur of 1.5 on each side is (0.5, -3.5, 103,
    // 53). It is united with the proposal because the unshadowed area still counts.
    EXPECT_EQ(s->boundsOversize(nullptr, proposal, false),
              proposal.united(platform::Rect(0.5, -3.5, 103, 53)));

    // Offset and rotation share the transform prefix. Setting the offset replaces the translation
    // and must leave the angle at 30.
    s->setRotationAngle(30);
    s->setShadowOffset({5, 7});
    EXPECT_EQ(s->transformPrefix()->translation(), platform::Point(5, 7));
    EXPECT_NEAR(s->rotationAngle(), 30, 1e-9);
    // Set twice on purpose: a setter that toggled the flip would end up unflipped.
    s->setFlippedHorizontally(true);
    s->setFlippedHorizontally(true);
    EXPECT_TRUE(s->flippedHorizontally());
    s->setFlippedHorizontally(false);
    EXPECT_FALSE(s->flippedHorizontally());

    // Opacity is held within 0 to 1, so 1.5 becomes 1 and -1 becomes 0.
    s->setOpacity(1.5);
    EXPECT_EQ(s->opacity(), 1);
    s->setOpacity(-1);
    EXPECT_EQ(s->opacity(), 0);
    s->setFlipTextLineByLine(true);
    auto copy = std::dynamic_pointer_cast<KPLShadowRasterizer>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->flipTextLineByLine());
    // A shadow must have a colour style; null is refused with an exception.
    EXPECT_THROW(s->setColorStyle(nullptr), platform::AssertionFailure);

    EXPECT_NEAR(KPLFloatShadowRasterizer::floatInsetForShadowBounds({0, 0, 240, 100}), 6.4, 1e-9);
    // The height matters as well as the width: at the same width of 240 the inset drops from 6.4
    // to 5 when the height goes from 100 to 10. A width of zero gives no inset.
    EXPECT_EQ(KPLFloatShadowRasterizer::floatInsetForShadowBounds({0, 0, 240, 10}), 5);
    EXPECT_EQ(KPLFloatShadowRasterizer::floatInsetForShadowBounds({0, 0, 0, 10}), 0);
}

TEST(FloatShadowRasterizer, DrawsASoftSheetBehindTheFrame)
{
    // The frame covers x 40 to 160 and y 40 to 120. So (100, 80) is its centre, (45, 80) lies 5 pt
    // inside the left edge and (5, 5) is 35 pt away from it both ways.
    const Frame frame = frameWithRect({40, 40, 120, 80});
    auto f = KPLObject::createForDocument<KPLFloatShadowRasterizer>(nullptr);
    f->setColorStyle(RasterTestColor::with(platform::Color::black()));
    f->setBlurRadius(4);
    const QImage image = drawToImage(200, 160, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        f->renderPath(frame.shape->path, context);
    });
    // Darker in the middle of the sheet than near its side edges; nothing
    // far outside.
    EXPECT_LT(qGray(pixelAt(image, 100, 80)), qGray(pixelAt(image, 45, 80)));
    EXPECT_EQ(pixelAt(image, 5, 5), qRgb(255, 255, 255));
}

TEST(ReflectionRasterizer, MirrorFadesBeyondTheFrame)
{
    auto r = KPLObject::createForDocument<KPLReflectionRasterizer>(nullptr);
    r->setColorStyle(RasterTestColor::with(platform::Color::black()));
    // The default is a float widened to double, which is not equal to the double 0.4, so an exact
    // comparison needs the same conversion.
    EXPECT_EQ(r->height(), double(0.4f));
    r->setHeight(1.5);
    EXPECT_EQ(r->height(), 1);
    r->setOpacity(-1);
    EXPECT_EQ(r->opacity(), 0);
    // Unlike height and opacity the offset is not clamped; a negative one is kept.
    r->setOffset(-5);
    EXPECT_EQ(r->offset(), -5);

    r->setOpacity(1);
    r->setHeight(0.4);
    r->setOffset(3);
    // The reflection starts at the edge of larger y plus the offset, 100 + 3 = 103, and is 0.4 of
    // the bounds' height, 40. Together with the bounds it reaches 143, the height checked next.
    EXPECT_EQ(r->reflectionRectForBounds({0, 0, 50, 100}), platform::Rect(0, 103, 50, 40));
    EXPECT_NEAR(r->boundsOversize(nullptr, {0, 0, 50, 100}, false).height(), 143, 1e-9);

    const Frame frame = frameWithRect({20, 20, 100, 100});
    // With a black fill the grey level in the reflection shows directly how far it has faded.
    frame.shape->fill = platform::Color::black();
    const QImage image = drawToImage(160, 180, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        r->renderPath(frame.shape->path, context);
    });
    // Opaque next to the frame's edge of larger y, fading away from it.
    const int near = qGray(pixelAt(image, 70, 125));
    const int far = qGray(pixelAt(image, 70, 158));
    EXPECT_LT(near, 60);
    EXPECT_GT(far, near + 100);
    EXPECT_EQ(pixelAt(image, 70, 170), qRgb(255, 255, 255));

    // A reflection of no height must return before it makes an offscreen image, so the count stays
    // put.
    r->setHeight(0);
    const quint64 before = KPLAbstractBackgroundRasterizer::imagesMade();
    drawToImage(160, 180, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        r->renderPath(frame.shape->path, context);
    });
    EXPECT_EQ(KPLAbstractBackgroundRasterizer::imagesMade(), before);
}
