/*
 * Draws small scenes into bitmap contexts and compares single pixels with colours worked out by
 * hand. Most tests follow one path: create a context, set state, paint, then read points given in
 * y-up base coordinates through a helper that turns them into image rows. Sample points sit away
 * from edges, so antialiasing does not blur the answer. The blend test takes its expected colours
 * from a separate reference version of the formulas, kept here so that the drawing code is not
 * checked against itself. The last test draws nothing and covers the current context of each
 * thread.
 */
#include "Graphics/CairoContext.h"
#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/Pattern.h"
#include "Graphics/PlacedPDFPage.h"
#include "TestDrawing.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>

#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <thread>

using namespace platform;

namespace {

// The pixel under a point of the base space (y up, 1 pixel per point unless
// scaled), as 0..255 channels.
QColor pixelAt(const CairoContext &context, double x, double y, double scale = 1)
{
    const QImage image = context.image();
    const int px = int(std::floor(x * scale));
    // Image rows count down from the top while y counts up from the bottom: in an image 40 high, y
    // 5 is row 40 - 1 - 5 = 34.
    const int py = image.height() - 1 - int(std::floor(y * scale));
    return image.pixelColor(px, py);
}

::testing::AssertionResult near(const QColor &actual, int r, int g, int b, int tolerance = 2,
                                int a = 255)
{
    // Alpha must match as well, and is expected opaque unless the caller says otherwise. An
    // untouched pixel reads as 0, 0, 0 with alpha 0, so only alpha tells it from painted black.
    if (std::abs(actual.red() - r) <= tolerance && std::abs(actual.green() - g) <= tolerance &&
        std::abs(actual.blue() - b) <= tolerance && std::abs(actual.alpha() - a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.red() << ", " << actual.green() << ", " << actual.blue() << ", "
           << actual.alpha() << "), expected (" << r << ", " << g << ", " << b << ", " << a << ")";
}

} // namespace

TEST(CairoContext, TestDrawingShowsItsSamples)
{
    auto context = CairoContext::forBitmap(200, 200);
    testdrawing::draw(*context);
    for (const auto &sample : testdrawing::samples())
        EXPECT_TRUE(
            near(pixelAt(*context, sample.x, sample.y), sample.red, sample.green, sample.blue, 3))
            << sample.what;
}

TEST(CairoContext, FillRulesDecideTheInsideOfOverlappingSubpaths)
{
    // Two same-direction squares, one inside the other: the inner one is
    // inside by non-zero winding and a hole by even-odd.
    for (const auto rule : {WindingRule::NonZero, WindingRule::EvenOdd}) {
        // A new bitmap for each rule, because paint left by the non-zero pass would fill the
        // even-odd hole.
        auto context = CairoContext::forBitmap(40, 40);
        context->setFillColor(Color::black());
        context->beginPath();
        context->addRect(Rect(0, 0, 40, 40));
        context->addRect(Rect(10, 10, 20, 20));
        context->fillPath(rule);
        const bool hole = rule == WindingRule::EvenOdd;
        // The point (20, 20) lies inside both squares, so its winding number is 2: not zero, but
        // even. The point (5, 5) has winding number 1 and is painted under both rules.
        EXPECT_TRUE(near(pixelAt(*context, 20, 20), 0, 0, 0, 2, hole ? 0 : 255));
        EXPECT_TRUE(near(pixelAt(*context, 5, 5), 0, 0, 0));
    }
}

TEST(CairoContext, ClipAndTransformFollowTheGraphicsStateStack)
{
    auto context = CairoContext::forBitmap(100, 100);
    context->saveGState();
    context->translateCTM(50, 50);
    context->scaleCTM(2, 2);
    context->clipToRect(Rect(0, 0, 10, 10)); // device 50..70
    context->setFillColor(Color::deviceRGB(0, 0, 1));
    // Under the transform this covers -150..250 on both axes, more than the whole bitmap, so only
    // the clip can leave pixels empty.
    context->fillRect(Rect(-100, -100, 200, 200));
    context->restoreGState();
    EXPECT_TRUE(near(pixelAt(*context, 60, 60), 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(*context, 75, 60), 0, 0, 0, 2, 0));
    EXPECT_TRUE(near(pixelAt(*context, 45, 45), 0, 0, 0, 2, 0));
    // After the restore the clip and the transform are gone and the fill is
    // black again.
    context->fillRect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), 0, 0, 0));
    // The base matrix holds the flip to y-down rows: y 0 maps to 100, the lower edge of the
    // bitmap, and y 100 maps to 0.
    EXPECT_EQ(context->ctm(), AffineTransform(1, 0, 0, -1, 0, 100));
}

TEST(CairoContext, DashesAlternateFromThePhase)
{
    auto context = CairoContext::forBitmap(100, 10);
    context->setStrokeColor(Color::black());
    // Centred on y 5, the line covers 3..7, so the sampled row is fully inside it.
    context->setLineWidth(4);
    context->setLineDash(5, {10, 10}); // starts 5 into the first dash
    context->beginPath();
    context->moveTo(0, 5);
    context->lineTo(100, 5);
    context->strokePath();
    // Dashes cover 0..5, 15..25, 35..45 ...
    for (int x : {2, 20, 40, 60})
        EXPECT_TRUE(near(pixelAt(*context, x, 5), 0, 0, 0)) << x;
    // These points are the middles of the gaps 5..15, 25..35 and 45..55.
    for (int x : {10, 30, 50})
        EXPECT_TRUE(near(pixelAt(*context, x, 5), 0, 0, 0, 2, 0)) << x;
}

TEST(CairoContext, HairlineIsOnePixelAtAnyScale)
{
    auto context = CairoContext::forBitmap(40, 40);
    context->scaleCTM(4, 4);
    // With antialiasing a thin line may spread faintly over two rows, and the count below would
    // then be 2.
    context->setShouldAntialias(false);
    // Width 0 asks for the thinnest line the device can show, not for no line, and the scale of 4
    // must not thicken it.
    context->setLineWidth(0);
    context->setStrokeColor(Color::black());
    context->beginPath();
    // At this scale y 5.1 becomes 20.4, off the border between two pixel rows, so which row is hit
    // does not hang on rounding.
    context->moveTo(0, 5.1);
    context->lineTo(10, 5.1);
    context->strokePath();
    const QImage image = context->image();
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        covered += image.pixelColor(20, y).alpha() > 0;
    EXPECT_EQ(covered, 1);
}

// The blend formulas of the PDF standard (separable and non-separable), on
// opaque colours in 0..1.
namespace blend {

using RGB = std::array<double, 3>;

// The weights add up to 1, so a grey has its own value as luminosity.
double lum(const RGB &c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Pulls channels that left 0..1 back towards the luminosity, which stays the same. For (1.2, 0.6,
// 0.6) the luminosity is 0.78 and distances from it shrink by 0.22 / 0.42, giving about (1, 0.686,
// 0.686).
RGB clipColor(RGB c)
{
    // All three are taken before the loop, which overwrites the channels they come from. With a
    // luminosity in 0..1, a minimum below 0 or a maximum above 1 also keeps the divisors from
    // being zero.
    const double l = lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double &v : c) {
        if (n < 0)
            v = l + (v - l) * l / (l - n);
        if (x > 1)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

// Adding the same amount to each channel shifts the luminosity by exactly that amount, but may
// push a channel out of range, hence the clipping at the end.
RGB setLum(RGB c, double l)
{
    const double d = l - lum(c);
    for (double &v : c)
        v += d;
    return clipColor(c);
}

double sat(const RGB &c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Stretches the channels so that the smallest is 0 and the largest is s, keeping their order. With
// s 0.8, (0.8, 0.4, 0.2) becomes about (0.8, 0.267, 0). A grey has no spread to stretch and
// becomes black.
RGB setSat(RGB c, double s)
{
    std::array<int, 3> idx{0, 1, 2};
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return c[size_t(a)] < c[size_t(b)]; });
    // References into c, so the assignments below change the colour in place whichever channel
    // holds each rank.
    double &mn = c[size_t(idx[0])], &md = c[size_t(idx[1])], &mx = c[size_t(idx[2])];
    if (mx > mn) {
        // The middle channel must come first, since it needs the old minimum and maximum.
        md = (md - mn) * s / (mx - mn);
        mx = s;
    } else {
        md = mx = 0;
    }
    mn = 0;
    return c;
}

// One channel of the result, where b is the backdrop and s the source. It calls itself for modes
// that are defined through another one.
double separable(BlendMode mode, double b, double s)
{
    switch (mode) {
    case BlendMode::Normal:
        return s;
    case BlendMode::Multiply:
        return b * s;
    case BlendMode::Screen:
        return b + s - b * s;
    case BlendMode::Overlay:
        // Overlay is hard light with backdrop and source swapped, so here the backdrop picks the
        // branch.
        return separable(BlendMode::HardLight, s, b);
    case BlendMode::Darken:
        return std::min(b, s);
    case BlendMode::Lighten:
        return std::max(b, s);
    case BlendMode::ColorDodge:
        // The order of the tests matters: a black backdrop stays black even when s is 1, where the
        // division would be 0 / 0. Colour burn mirrors this for a white backdrop and s 0.
        return b == 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s));
    case BlendMode::ColorBurn:
        return b == 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case BlendMode::HardLight:
        // The upper half of the source range is stretched to 0..1 and screened: s 0.75 over b 0.4
        // screens with 0.5 and gives 0.4 + 0.5 - 0.2 = 0.7.
        return s <= 0.5 ? b * 2 * s : separable(BlendMode::Screen, b, 2 * s - 1);
    case BlendMode::SoftLight: {
        if (s <= 0.5)
            return b - (1 - 2 * s) * b * (1 - b);
        // The two curves meet at b 0.25, where both give 0.5, so there is no jump.
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    case BlendMode::Difference:
        return std::abs(b - s);
    case BlendMode::Exclusion:
        return b + s - 2 * b * s;
    default:
        return s;
    }
}

// The four non-separable modes need all channels at once and are handled here. The rest are
// computed channel by channel.
RGB apply(BlendMode mode, const RGB &b, const RGB &s)
{
    switch (mode) {
    case BlendMode::Hue:
        // Luminosity is set last because changing the saturation also changes the luminosity.
        return setLum(setSat(s, sat(b)), lum(b));
    case BlendMode::Saturation:
        return setLum(setSat(b, sat(s)), lum(b));
    case BlendMode::Color:
        return setLum(s, lum(b));
    case BlendMode::Luminosity:
        return setLum(b, lum(s));
    default:
        return {separable(mode, b[0], s[0]), separable(mode, b[1], s[1]),
                separable(mode, b[2], s[2])};
    }
}

} // namespace blend

class BlendModeTest : public ::testing::TestWithParam<BlendMode>
{
};

TEST_P(BlendModeTest, MatchesTheFormulaOnOpaqueColours)
{
    const BlendMode mode = GetParam();
    // Channel values that are exact in 8 bits.
    const std::vector<std::pair<blend::RGB, blend::RGB>> pairs = {
        {{0.8, 0.4, 0.2}, {0.2, 0.6, 1.0}},
        {{0.2, 0.2, 0.6}, {1.0, 0.8, 0.0}},
        {{0.6, 0.8, 0.4}, {0.4, 0.2, 0.6}},
    };
    for (const auto &[backdrop, source] : pairs) {
        auto context = CairoContext::forBitmap(4, 4);
        context->setFillColor(Color::deviceRGB(backdrop[0], backdrop[1], backdrop[2]));
        context->fillRect(Rect(0, 0, 4, 4));
        // Set only after the backdrop is down, so that the backdrop itself is painted normally and
        // is opaque.
        context->setBlendMode(mode);
        context->setFillColor(Color::deviceRGB(source[0], source[1], source[2]));
        context->fillRect(Rect(0, 0, 4, 4));
        // For the first pair under Multiply, red is 0.8 * 0.2 = 0.16, which is 41 of 255.
        const blend::RGB expected = blend::apply(mode, backdrop, source);
        EXPECT_TRUE(near(pixelAt(*context, 2, 2), int(std::lround(expected[0] * 255)),
                         int(std::lround(expected[1] * 255)), int(std::lround(expected[2] * 255)),
                         3))
            << "mode " << int(mode) << " backdrop " << backdrop[0] << "," << backdrop[1] << ","
            << backdrop[2];
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllSixteen, BlendModeTest,
    ::testing::Values(BlendMode::Normal, BlendMode::Multiply, BlendMode::Screen, BlendMode::Overlay,
                      BlendMode::Darken, BlendMode::Lighten, BlendMode::ColorDodge,
                      BlendMode::ColorBurn, BlendMode::SoftLight, BlendMode::HardLight,
                      BlendMode::Difference, BlendMode::Exclusion, BlendMode::Hue,
                      BlendMode::Saturation, BlendMode::Color, BlendMode::Luminosity));

TEST(CairoContext, AlphaMultipliesWithTheColoursAlpha)
{
    auto context = CairoContext::forBitmap(10, 10);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, 10, 10));
    // Set after the white fill, which must stay opaque. The context alpha and the alpha of the
    // colour then multiply: 0.5 * 0.5 = 0.25.
    context->setAlpha(0.5);
    context->setFillColor(Color::deviceGray(0, 0.5));
    context->fillRect(Rect(0, 0, 10, 10));
    // 25 % black over white.
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), 191, 191, 191));
}

TEST(CairoContext, TransparencyLayerCompositesAsOneGroup)
{
    auto context = CairoContext::forBitmap(30, 10);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, 30, 10));
    context->setAlpha(0.5);
    // The alpha set before this call applies to the finished layer, while fills inside it start
    // out opaque.
    context->beginTransparencyLayer();
    context->setFillColor(Color::deviceRGB(1, 0, 0));
    context->fillRect(Rect(0, 0, 20, 10));
    context->fillRect(Rect(10, 0, 20, 10));
    context->endTransparencyLayer();
    // The overlap is no darker than the rest: the layer is opaque red
    // inside, composited at half opacity once.
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), 255, 128, 128));
    // Here the two fills overlap. Painted separately at half opacity, green and blue would drop
    // twice, from 255 to 128 to 64.
    EXPECT_TRUE(near(pixelAt(*context, 15, 5), 255, 128, 128));
}

TEST(CairoContext, ShadowIsOffsetInBaseSpace)
{
    auto context = CairoContext::forBitmap(60, 60);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, 60, 60));
    context->scaleCTM(2, 2); // the offset must not follow this
    // Base space has y up, so a height of -10 throws the shadow down and to the right. Without
    // blur its edges are sharp.
    context->setShadow(Size(10, -10), 0, Color::deviceRGB(0, 0, 1));
    context->setFillColor(Color::deviceRGB(1, 0, 0));
    context->fillRect(Rect(10, 10, 10, 10)); // device 20..40
    EXPECT_TRUE(near(pixelAt(*context, 30, 30), 255, 0, 0));
    EXPECT_TRUE(near(pixelAt(*context, 45, 15), 0, 0, 255)); // shadow at 30..50, 10..30
    // With the offset reversed the shadow would cover this point, at 10..30 by 30..50.
    EXPECT_TRUE(near(pixelAt(*context, 15, 45), 255, 255, 255));
    // Turning the shadow off stops it.
    context->clearShadow();
    context->fillRect(Rect(0, 20, 5, 5)); // device 0..10, 40..50
    // A shadow still in force would land on 10..20 by 30..40 and turn this point blue.
    EXPECT_TRUE(near(pixelAt(*context, 15, 35), 255, 255, 255));
}

TEST(CairoContext, BlurredShadowSpreadsBeyondTheShape)
{
    auto context = CairoContext::forBitmap(60, 60);
    // With no offset, only the blur can bring the shadow out from under the shape. The bitmap is
    // left unpainted, so alpha outside the square measures the shadow alone.
    context->setShadow(Size(0, 0), 8, Color::black());
    context->setFillColor(Color::deviceRGB(1, 0, 0));
    context->fillRect(Rect(20, 20, 20, 20));
    const int inside = pixelAt(*context, 30, 30).red();
    // Two pixels outside the left edge at 20, while the next sample is 15 pixels away. Only limits
    // and order are checked, as exact values depend on how the blur is computed.
    const int nearEdge = pixelAt(*context, 18, 30).alpha();
    const int far = pixelAt(*context, 5, 30).alpha();
    EXPECT_GT(inside, 250);
    EXPECT_GT(nearEdge, 20);
    EXPECT_LT(far, nearEdge);
}

TEST(CairoContext, PatternTilesInBaseSpace)
{
    // A 2 x 2 checkerboard of 10-point squares: black at (0,0) and (10,10).
    auto pattern = std::make_shared<Pattern>(Rect(0, 0, 20, 20), AffineTransform(), 20, 20,
                                             [](GraphicsContext &cell) {
                                                 // Paints a single cell in the pattern's own
                                                 // coordinates. The steps of 20 equal the cell size,
                                                 // so copies join without gaps.
                                                 cell.setFillColor(Color::black());
                                                 cell.fillRect(Rect(0, 0, 10, 10));
                                                 cell.fillRect(Rect(10, 10, 10, 10));
                                                 cell.setFillColor(Color::white());
                                                 cell.fillRect(Rect(10, 0, 10, 10));
                                                 cell.fillRect(Rect(0, 10, 10, 10));
                                             });
    auto context = CairoContext::forBitmap(80, 80);
    context->scaleCTM(2, 2); // patterns do not follow the current transform
    context->setFillColor(Color::withPattern(pattern));
    context->fillRect(Rect(0, 0, 40, 40));
    for (int ix = 0; ix < 8; ++ix)
        for (int iy = 0; iy < 8; ++iy) {
            // Squares stay 10 pixels wide despite the scale. If the pattern followed the transform
            // they would be 20 wide, and the point (15, 5) would be black instead of white.
            const bool black = (ix + iy) % 2 == 0;
            EXPECT_TRUE(near(pixelAt(*context, ix * 10 + 5, iy * 10 + 5), black ? 0 : 255,
                             black ? 0 : 255, black ? 0 : 255))
                << ix << "," << iy;
        }
}

TEST(CairoContext, PatternMatrixScalesTheCells)
{
    auto pattern = std::make_shared<Pattern>(Rect(0, 0, 2, 2), AffineTransform::scaling(5, 5), 2, 2,
                                             [](GraphicsContext &cell) {
                                                 // The cell is 2 by 2 units and the matrix makes each
                                                 // unit 5 pixels, so cells repeat every 10 pixels.
                                                 // The other two quarters are not painted and must
                                                 // stay transparent.
                                                 cell.setFillColor(Color::black());
                                                 cell.fillRect(Rect(0, 0, 1, 1));
                                                 cell.fillRect(Rect(1, 1, 1, 1));
                                             });
    auto context = CairoContext::forBitmap(20, 20);
    context->setFillColor(Color::withPattern(pattern));
    context->fillRect(Rect(0, 0, 20, 20));
    EXPECT_TRUE(near(pixelAt(*context, 2, 2), 0, 0, 0));
    EXPECT_TRUE(near(pixelAt(*context, 7, 2), 0, 0, 0, 2, 0));
    // This is in the next cell along both axes: 12 - 10 = 2 falls in its first black square.
    EXPECT_TRUE(near(pixelAt(*context, 12, 12), 0, 0, 0));
}

TEST(CairoContext, SpotColourShowsItsAlternateAtTheTint)
{
    // The last argument is the colour at full tint, given in the alternate space.
    auto space = ColorSpace::separation("Gold", ColorSpace::deviceRGB(), {1.0, 0.8, 0.0});
    ASSERT_TRUE(space);
    auto context = CairoContext::forBitmap(10, 10);
    context->setFillColor(Color::separation(space, 0.5));
    context->fillRect(Rect(0, 0, 10, 10));
    // Half way between paper white and the full-tint colour.
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), 255, 230, 128));
}

TEST(CairoContext, ImageTopRowLandsAtTheTop)
{
    // 2 x 2 RGB: top row red, green; bottom row blue, white.
    QByteArray data("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    // Each row is 2 pixels of 3 bytes. The byte count passed with the data is needed because the
    // bytes include zeros, which would otherwise end the string early.
    Image image(2, 2, 8, ColorSpace::deviceRGB(), data);
    // Each source pixel then becomes a flat 10 by 10 block, with no blending between neighbours at
    // the sample points.
    image.setInterpolates(false);
    auto context = CairoContext::forBitmap(20, 20);
    context->drawImage(Rect(0, 0, 20, 20), image);
    EXPECT_TRUE(near(pixelAt(*context, 5, 15), 255, 0, 0));
    EXPECT_TRUE(near(pixelAt(*context, 15, 15), 0, 255, 0));
    EXPECT_TRUE(near(pixelAt(*context, 5, 5), 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(*context, 15, 5), 255, 255, 255));
}

TEST(CairoContext, RedrawnImagesShowTheirOwnPixels)
{
    // Images of the same size drawn one after the other (the context keeps
    // converted images for redrawing) each show their own pixels.
    auto context = CairoContext::forBitmap(4, 4);
    for (int round = 0; round < 2; ++round)
        for (const char value : {'\x10', '\x80', '\xf0'}) {
            // Each image is gone before the next is made, so a new one may sit at the same
            // address. Keeping converted images by address or size alone could bring back old
            // pixels. The second round repeats the values after others were drawn.
            const Image image(1, 1, 8, ColorSpace::deviceGray(), QByteArray(1, value));
            context->drawImage(Rect(0, 0, 4, 4), image);
            // Plain char may be signed, so without the cast 0x80 could be expected as -128.
            EXPECT_TRUE(near(pixelAt(*context, 2, 2), uchar(value), uchar(value), uchar(value)));
        }
}

TEST(CairoContext, GlyphRunStandsUprightOnItsBaseline)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(font))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // A glyph run holds glyph indices, not characters, so FreeType is used just to look up the T.
    // The face and then the library are released before drawing, as the run names the font by its
    // path.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, font.toUtf8().constData(), 0, &face), 0);
    const quint32 glyph = FT_Get_Char_Index(face, 'T');
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    auto context = CairoContext::forBitmap(60, 60);
    GlyphRun run;
    run.fontFile = font;
    run.fontSize = 50;
    run.glyphs = {glyph};
    // Positions match the glyph list entry by entry. This one puts the baseline at y 10.
    run.positions = {Point(5, 10)};
    run.text = QStringLiteral("T");
    context->setFillColor(Color::black());
    context->drawGlyphRun(run);
    // The bar of the T is near the cap height (about 36 above the baseline),
    // the stem at the centre down to the baseline; nothing below it.
    EXPECT_GT(pixelAt(*context, 10, 44).alpha(), 200);
    EXPECT_GT(pixelAt(*context, 20, 15).alpha(), 200);
    EXPECT_EQ(pixelAt(*context, 20, 5).alpha(), 0);
    EXPECT_EQ(pixelAt(*context, 10, 20).alpha(), 0);
}

TEST(CairoContext, PlacedPDFPageKeepsItsOwnCoordinates)
{
    // A 100 x 80 page with a red square at its lower-left corner, written by
    // Cairo's PDF surface.
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/placed.pdf");
    {
        cairo_surface_t *surface = cairo_pdf_surface_create(path.toUtf8().constData(), 100, 80);
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 50, 30, 30); // y-down: the bottom-left 30 x 30
        cairo_fill(cr);
        // The context holds a reference to the surface, so both must be released before the PDF is
        // finished on disk. That has to happen before the page is drawn below.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    auto context = CairoContext::forBitmap(200, 200);
    context->translateCTM(50, 50);
    context->drawPDFPage(PlacedPDFPage{path, 0, PDFBox::Media});
    // The page origin lands at (50, 50), so the square covers 50..80 on both axes. Drawn upside
    // down, it would be at y 100..130.
    EXPECT_TRUE(near(pixelAt(*context, 65, 65), 255, 0, 0));
    // This point and the next are on the page but outside the square: blank paper is transparent,
    // not white.
    EXPECT_TRUE(near(pixelAt(*context, 95, 65), 0, 0, 0, 2, 0));
    EXPECT_TRUE(near(pixelAt(*context, 65, 95), 0, 0, 0, 2, 0));
    // A missing file draws nothing and does not fail.
    context->drawPDFPage(PlacedPDFPage{path + "x", 0, PDFBox::Crop});
}

TEST(CairoContext, LinearGradientInterpolatesAndExtends)
{
    const Gradient gradient =
        Gradient::fromColors(ColorSpace::deviceGray(), {Color::black(), Color::white()});
    auto context = CairoContext::forBitmap(100, 10);
    // Only the extension past the end is asked for, so pixels left of x 25 must stay empty while
    // those right of 75 take the end colour.
    context->drawLinearGradient(gradient, Point(25, 0), Point(75, 0), GradientDrawsAfterEnd);
    EXPECT_EQ(pixelAt(*context, 10, 5).alpha(), 0); // not before the start
    // Pixel 50 has its centre at 50.5, which is 0.51 of the way and gives about 130, hence the
    // wider tolerance.
    EXPECT_TRUE(near(pixelAt(*context, 50, 5), 128, 128, 128, 4));
    EXPECT_TRUE(near(pixelAt(*context, 90, 5), 255, 255, 255));
}

TEST(GraphicsContext, CurrentContextIsPerThread)
{
    auto a = CairoContext::forBitmap(1, 1);
    auto b = CairoContext::forBitmap(1, 1);
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    {
        GraphicsContextScope scope(*a);
        // Starts as a non-null pointer, so finding null afterwards proves that the other thread
        // stored what it saw.
        GraphicsContext *seenByOther = a.get();
        std::thread other([&] {
            seenByOther = GraphicsContext::current();
            // Making b current on the other thread must not replace a on this one, which is
            // checked after the join.
            GraphicsContextScope inner(*b);
            EXPECT_EQ(GraphicsContext::current(), b.get());
        });
        // The lambda works on local variables by reference, so the thread must end before they are
        // read or go out of scope.
        other.join();
        EXPECT_EQ(seenByOther, nullptr);
        EXPECT_EQ(GraphicsContext::current(), a.get());
        {
            // An inner scope on the same thread replaces the current context, and its end brings
            // back the one before, not null.
            GraphicsContextScope nested(*b);
            EXPECT_EQ(GraphicsContext::current(), b.get());
        }
        EXPECT_EQ(GraphicsContext::current(), a.get());
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
}
