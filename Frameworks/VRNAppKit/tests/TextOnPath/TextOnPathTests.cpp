/*
 * Lays out strings along simple straight paths and checks the glyph outlines, decoration lines and
 * cache entries that result. Text is first prepared in a text storage for the path, then laid out
 * into an accumulator that collects one outline per visible glyph; other tests use the calls that
 * do this in one step. Glyph positions and underline paths can be kept in a cache map owned by the
 * caller, so the order of calls on one map matters. The drawing tests need a current graphics
 * context.
 */
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/TextOnPath.h"
#include "Graphics/CairoContext.h"
#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextStorage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The attributes most tests here share. The defaults are 20 points and left alignment, so a test
// names only what it changes.
AttributeDictionary attributes(double size = 20, TextAlignment alignment = TextAlignment::Left)
{
    ParagraphStyle style;
    style.alignment = alignment;
    return {{FontAttributeName, QVariant::fromValue(*Font::withPostScriptName(
                                    QStringLiteral("NimbusSans-Regular"), size))},
            {ParagraphStyleAttributeName, QVariant::fromValue(style)}};
}

BezierPath line(Point from, Point to)
{
    BezierPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

// The list must not be empty, because the union starts from its first path.
Rect unionOf(const std::vector<BezierPath> &paths)
{
    Rect result = paths.front().bounds();
    for (const BezierPath &path : paths)
        result = result.united(path.bounds());
    return result;
}

} // namespace

TEST(TextOnPath, GlyphsStandOnTheBaselineAlongThePath)
{
    const BezierPath path = line(Point(10, 100), Point(310, 100)); // y down: text stands above it
    const auto glyphs = VRNAppKit::bezierPathsWithGlyphsOnPath(
        path, AttributedString(QStringLiteral("HIH"), attributes()), 0);
    ASSERT_EQ(glyphs.size(), 3u);
    for (const BezierPath &glyph : glyphs) {
        EXPECT_NEAR(glyph.bounds().maxY(), 100, 0.05); // H and I sit on the baseline
        EXPECT_LT(glyph.bounds().minY(), 90);          // and rise above the path
    }
    EXPECT_GT(glyphs[0].bounds().minX(), 10);
    // The path starts at x = 10; the small gap before the first H is its side bearing.
    EXPECT_LT(glyphs[0].bounds().minX(), 13);
    EXPECT_LT(glyphs[0].bounds().maxX(), glyphs[1].bounds().minX());
    EXPECT_LT(glyphs[1].bounds().maxX(), glyphs[2].bounds().minX());

    // Along a path running down the page, the glyphs turn a quarter and
    // follow it: the text extends downwards and stands to its right (+x).
    const auto turned = VRNAppKit::bezierPathsWithGlyphsOnPath(
        line(Point(100, 10), Point(100, 310)),
        AttributedString(QStringLiteral("HIH"), attributes()), 0);
    ASSERT_EQ(turned.size(), 3u);
    // The baseline is now the line x = 100, so the left edges rest on it as the bottom edges did
    // above.
    EXPECT_NEAR(turned[0].bounds().minX(), 100, 0.05);
    EXPECT_GT(turned[0].bounds().maxX(), 110);
    EXPECT_LT(turned[0].bounds().maxY(), turned[1].bounds().minY());
}

TEST(TextOnPath, WhatDoesNotFitIsLeftOutAndReported)
{
    struct Case
    {
        const char *name;
        BezierPath path;
        QString text;
        bool fits;
        // The expected number of glyphs; 0 means the number is not checked, not that nothing may
        // be placed.
        std::size_t placed;
    };
    // A path with only a starting point has no length to set text on.
    BezierPath single;
    single.moveTo(Point(0, 0));
    const Case cases[] = {
        {"fits", line(Point(0, 50), Point(300, 50)), QStringLiteral("HIHI"), true, 4},
        {"longer than the path", line(Point(0, 50), Point(40, 50)), QStringLiteral("HIHIHIHI"),
         false, 0},
        {"second line", line(Point(0, 50), Point(300, 50)), QStringLiteral("HI\nHI"), false, 2},
        {"one element", single, QStringLiteral("HI"), false, 0},
        {"empty text", line(Point(0, 50), Point(300, 50)), QString(), false, 0},
    };
    for (const Case &c : cases) {
        auto storage = VRNAppKit::preadjustedTextStorageWithString(
            c.path, AttributedString(c.text, attributes()), VRNAppKit::textOnPathLayoutManager());
        VRNAppKit::VRNTextOnPathGlyphAccumulator accumulator;
        // The result is true only if the whole text found room. "HI\nHI" still places the two
        // glyphs of its first line but returns false, and empty text returns false as well.
        const bool fitted = VRNAppKit::layoutStringOnPath(
            c.path, *storage, 0, &accumulator, VRNAppKit::textOnPathLayoutManager(), nullptr);
        EXPECT_EQ(fitted, c.fits) << c.name;
        if (c.placed) {
            EXPECT_EQ(accumulator.glyphs.size(), c.placed) << c.name;
        }
        if (QLatin1String(c.name) == QLatin1String("longer than the path")) {
            // Text that is too long is still placed as far as it goes.
            ASSERT_FALSE(accumulator.glyphs.empty());
            EXPECT_LE(unionOf(accumulator.glyphs).maxX(), 40 + 1); // no glyph reaches past the end
        }
    }
}

TEST(TextOnPath, AlignmentAndJustification)
{
    const BezierPath path = line(Point(0, 100), Point(400, 100));
    const auto centred = VRNAppKit::bezierPathsWithGlyphsOnPath(
        path, AttributedString(QStringLiteral("HIH"), attributes(20, TextAlignment::Center)), 0);
    const Rect middle = unionOf(centred);
    // The path runs from 0 to 400, so its middle is 200. The tolerance leaves room for side
    // bearings, which the outlines do not include.
    EXPECT_NEAR(middle.midX(), 200, 2);
    const auto right = VRNAppKit::bezierPathsWithGlyphsOnPath(
        path, AttributedString(QStringLiteral("HIH"), attributes(20, TextAlignment::Right)), 0);
    EXPECT_NEAR(unionOf(right).maxX(), 400, 3);

    // Justified text is spread over the path by kerning.
    const auto spread = VRNAppKit::bezierPathsWithGlyphsOnPath(
        path, AttributedString(QStringLiteral("HIH"), attributes(20, TextAlignment::Justified)), 0);
    ASSERT_EQ(spread.size(), 3u);
    EXPECT_LT(spread[0].bounds().minX(), 5);
    EXPECT_GT(spread[2].bounds().maxX(), 390);
    // Too long a text is squeezed, never tighter than -0.15 of its height.
    AttributeDictionary oneLine = attributes(20, TextAlignment::Justified);
    // The style comes out of the variant as a copy, so it has to be put back after the change.
    // Clipping keeps the long text on one line instead of wrapping it.
    ParagraphStyle clipped = oneLine.value(ParagraphStyleAttributeName).value<ParagraphStyle>();
    clipped.lineBreakMode = LineBreakMode::ByClipping;
    oneLine.insert(ParagraphStyleAttributeName, QVariant::fromValue(clipped));
    auto storage = create<TextStorage>(QStringLiteral("HIHIHIHIHI"), oneLine);
    storage->addLayoutManager(
        std::static_pointer_cast<LayoutManager>(VRNAppKit::textOnPathLayoutManager()->self()));
    // Ten letters at 20 points are far wider than 20, so the kern is negative and runs into its
    // limit; the bound below works out at -3.6. The result is written to the storage as an
    // attribute.
    VRNAppKit::kernTextToFitLength(*storage, 20);
    const double kern = storage->attribute(KernAttributeName, 0).toDouble();
    EXPECT_LT(kern, 0);
    EXPECT_GE(kern, -0.15 * 24);
    // One glyph has nothing to spread: no kern, and no division by zero.
    auto one = create<TextStorage>(QStringLiteral("H"), attributes(20, TextAlignment::Justified));
    one->addLayoutManager(
        std::static_pointer_cast<LayoutManager>(VRNAppKit::textOnPathLayoutManager()->self()));
    VRNAppKit::kernTextToFitLength(*one, 300);
    EXPECT_FALSE(one->attribute(KernAttributeName, 0).isValid());
}

TEST(TextOnPath, TheCacheReplaysPlacementsForTheSamePath)
{
    const BezierPath path = line(Point(0, 100), Point(400, 100));
    QVariantMap cache;
    // Each call builds a new storage and accumulator; only the cache, captured by reference,
    // carries over from one call to the next.
    auto place = [&](const QString &text, double yOffset) {
        auto storage = VRNAppKit::preadjustedTextStorageWithString(
            path, AttributedString(text, attributes()), VRNAppKit::textOnPathLayoutManager());
        VRNAppKit::VRNTextOnPathGlyphAccumulator accumulator;
        VRNAppKit::layoutStringOnPath(path, *storage, yOffset, &accumulator,
                                      VRNAppKit::textOnPathLayoutManager(), &cache);
        return accumulator.glyphs;
    };
    const auto first = place(QStringLiteral("HIH"), 0);
    ASSERT_TRUE(cache.contains(VRNAppKit::VRNTextOnPathGlyphPositionsKey));
    // A changed text keeps the stored placements until the cache is emptied.
    const auto second = place(QStringLiteral("HIHIH"), 0);
    // Five letters give only three glyphs here, because the positions stored for "HIH" are
    // replayed. A caller that changes the text must therefore empty the cache itself.
    EXPECT_EQ(second.size(), first.size());
    cache.clear();
    EXPECT_EQ(place(QStringLiteral("HIHIH"), 0).size(), 5u);
}

TEST(TextOnPath, DecorationLinesFollowTheStyleMask)
{
    const BezierPath path = line(Point(0, 100), Point(200, 100));
    // 0x200 only chooses the dash pattern. Without a line style in the low bits there is nothing
    // to draw, and the result is empty.
    EXPECT_FALSE(VRNAppKit::textLinePathWithMask(path, 0x200, 0, 100, 0, 1, nullptr, 0));

    // 0x202 joins the dash pattern with the thick style, which doubles the thickness: 2 * 1.5 = 3.
    // The line starts at 10 and is 100 long. With y down, the offset of -3 moves it from 100 to
    // 103.
    const auto thickDashed =
        VRNAppKit::textLinePathWithMask(path, 0x202, 10, 100, -3, 1.5, nullptr, 0);
    ASSERT_TRUE(thickDashed);
    EXPECT_EQ(thickDashed->lineWidth(), 3.0);
    EXPECT_EQ(thickDashed->lineDashPattern(), (std::vector<double>{4, 2}));
    // An open line, moved 3 below the path, from 10 to 110.
    EXPECT_NEAR(thickDashed->bounds().minX(), 10, 1e-6);
    EXPECT_NEAR(thickDashed->bounds().maxX(), 110, 1e-6);
    EXPECT_NEAR(thickDashed->bounds().minY(), 103, 1e-6);
    EXPECT_NEAR(thickDashed->bounds().height(), 0, 1e-6);
    // A closing element would stroke the line back over itself.
    for (int i = 0; i < thickDashed->elementCount(); ++i)
        EXPECT_NE(thickDashed->elementAt(i), PathElement::ClosePath);

    // Double: two lines 0.75 wide, the second twice that further out.
    const auto twice = VRNAppKit::textLinePathWithMask(path, 9, 0, 100, 0, 2, nullptr, 0);
    ASSERT_TRUE(twice);
    // With a thickness of 2, each line is 0.75 * 2 = 1.5 wide and the two lie 2 * 1.5 = 3 apart.
    EXPECT_EQ(twice->lineWidth(), 1.5);
    EXPECT_NEAR(twice->bounds().height(), 3, 1e-6);

    // Breaks cut gaps; a piece after the first not longer than the threshold is dropped.
    const std::vector<Point> breaks{Point(40, 0), Point(50, 0), Point(52, 0), Point(60, 0)};
    const auto broken = VRNAppKit::textLinePathWithMask(path, 1, 0, 100, 0, 1, &breaks, 10);
    ASSERT_TRUE(broken);
    // Each separate piece begins with its own MoveTo, so counting these counts the pieces.
    int moves = 0;
    for (int i = 0; i < broken->elementCount(); ++i)
        moves += broken->elementAt(i) == PathElement::MoveTo;
    EXPECT_EQ(moves, 2); // [0, 32] and [58, 100]; the piece [48, 44] between is empty
}

TEST(TextOnPath, UnderlinesBreakAtDescendersAndEverythingIsDrawn)
{
    auto storage = create<TextStorage>(QStringLiteral("gypsy"), attributes(40));
    auto measure = create<LayoutManager>();
    measure->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(measure);
    measure->addTextContainer(create<TextContainer>(Size(1000, 1000)));
    // The call takes only the storage, so the layout manager and its container are attached
    // beforehand. The underline is tested at an offset of -4, below the baseline.
    const auto breaks = VRNAppKit::descenderBreaksForString(*storage, Range(0, 5), -4);
    ASSERT_TRUE(breaks);
    EXPECT_GE(breaks->size(), 8u); // g, y, p, y each cross the underline twice or more
    // Each break needs a start and an end, so the number of points is even.
    EXPECT_EQ(breaks->size() % 2, 0u);
    // An empty range gives no result, not an empty list.
    EXPECT_FALSE(VRNAppKit::descenderBreaksForString(*storage, Range(3, 0), -4));

    // Drawn into a flipped bitmap: glyphs above the path, the underline below it.
    auto context = CairoContext::forBitmap(400, 200, 1.0, true);
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, 400, 200));
    GraphicsContext::setCurrent(context.get());
    // H has no descender, so dark pixels below the baseline can come only from the underline.
    AttributedString text(QStringLiteral("HHHH HHHH"), [] {
        AttributeDictionary a = attributes(30);
        a.insert(UnderlineStyleAttributeName, UnderlineStyleThick);
        return a;
    }());
    QVariantMap cache;
    EXPECT_TRUE(
        VRNAppKit::drawTextOnPath(line(Point(20, 120), Point(380, 120)), text, 0, nullptr, &cache));
    GraphicsContext::setCurrent(nullptr);
    const QImage image = context->image();
    // Counts the dark pixels in a rectangle; x1 and y1 themselves are not included.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += qGray(image.pixel(x, y)) < 128;
        return count;
    };
    EXPECT_GT(dark(20, 100, 380, 118), 500); // the glyphs
    EXPECT_GT(dark(30, 121, 370, 130), 300); // the underline below the baseline
    // Nothing may be drawn further down, which also catches text placed on the wrong side of the
    // path.
    EXPECT_EQ(dark(0, 140, 400, 200), 0);
    // The underline's key contains the character range, nine characters with the space, so
    // underlines of different ranges do not share an entry.
    EXPECT_TRUE(cache.contains(QStringLiteral("VRNUnderlinePath_{0, 9}_0.00")));
}

TEST(TextOnPath, AnotherPathEmptiesTheWholeCache)
{
    auto context = CairoContext::forBitmap(100, 100, 1.0, true);
    GraphicsContext::setCurrent(context.get());
    const AttributedString text(QStringLiteral("HI"), attributes());
    // The text has no underline, so drawing does not write this entry again; if it is gone
    // afterwards, the cache was emptied.
    QVariantMap cache{
        {QStringLiteral("VRNUnderlinePath_{0, 2}_0.00"), 1}}; // left by a caller, no checksum
    VRNAppKit::drawTextOnPath(line(Point(0, 50), Point(100, 50)), text, 0, nullptr, &cache);
    EXPECT_FALSE(cache.contains(QStringLiteral("VRNUnderlinePath_{0, 2}_0.00")));
    // This is a copy, so it still holds the first positions after the next call has replaced those
    // in the cache.
    const QVariant positions = cache.value(VRNAppKit::VRNTextOnPathGlyphPositionsKey);
    EXPECT_TRUE(positions.isValid());
    VRNAppKit::drawTextOnPath(line(Point(0, 60), Point(120, 60)), text, 0, nullptr, &cache);
    // The path moved from y = 50 to y = 60, so the first glyph's position must differ. Equal
    // values would mean that the old placements were replayed on the new path.
    EXPECT_NE(cache.value(VRNAppKit::VRNTextOnPathGlyphPositionsKey)
                  .toList()
                  .front()
                  .value<VRNAppKit::VRNPathGlyphInfo>()
                  .point.y,
              positions.toList().front().value<VRNAppKit::VRNPathGlyphInfo>().point.y);
    GraphicsContext::setCurrent(nullptr);
}
