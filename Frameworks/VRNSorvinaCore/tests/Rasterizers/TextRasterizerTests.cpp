/*
 * Covers the rasterizers that put text or motifs along a path: dimension lines, path text and path
 * decorators. Text is checked as a string before it is checked as ink, and placement is checked by
 * scanning the drawn image for dark pixels. Nearly all paths are horizontal lines of known length,
 * so expected positions can be worked out by hand. Some results, such as whether the text fitted
 * or how many motifs were placed, describe drawing that has already happened, so the tests draw
 * first and ask afterwards.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerText.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAdornmentRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace rastertests;

namespace {

// A horizontal line from x = 10 at y = 40. Its length is exactly the argument, so a dimension text
// can be predicted from it; a length of 0 gives two points in the same place.
platform::BezierPath lineOfLength(double length)
{
    platform::BezierPath path;
    path.moveTo({10, 40});
    path.lineTo({10 + length, 40});
    return path;
}

// A dimension line with black ink, a test text style and its text in a gap. Unit, tolerance and
// dimension type keep their defaults, which several tests rely on.
std::shared_ptr<KPLDimensionStrokeRasterizer> dimension()
{
    auto d = KPLObject::createForDocument<KPLDimensionStrokeRasterizer>(nullptr);
    d->setColorStyle(RasterTestColor::with(platform::Color::black()));
    d->setDimensionTextStyle(platform::create<TestTextStyle>());
    d->setDimensionOptions(KPLDimensionStrokeRasterizer::InGap);
    return d;
}

} // namespace

TEST(DimensionStrokeRasterizer, TextReadsTheLengthInTheUnit)
{
    struct Case
    {
        qint64 unit;
        QString number;
    };
    // 72 pt are one inch, so the same line reads 1.00, 2.54, 25.40 or 72.00 depending on the unit,
    // with two decimals in each case.
    const Case cases[] = {{4, "1.00"}, {2, "2.54"}, {3, "25.40"}, {0, "72.00"}};
    auto d = dimension();
    d->setShowUnitType(true);
    for (const Case &c : cases) {
        d->setUnitType(c.unit);
        auto text = d->dimensionTextForPath(lineOfLength(72), nullptr);
        ASSERT_TRUE(text);
        // The unit's short name follows the number directly, without a space, and comes from the
        // measurement library instead of being spelled out here.
        EXPECT_EQ(text->string(), c.number + VRNUnitShortcutName(VRNUnitType(c.unit)))
            << "unit " << c.unit;
    }

    // The unit name is switched off so that the strings below hold only the number and what the
    // tolerance or the type adds.
    d->setShowUnitType(false);
    d->setUnitType(0);
    d->setShowDimensionTolerance(true);
    EXPECT_EQ(d->dimensionTextForPath(lineOfLength(72), nullptr)->string(),
              QStringLiteral("72.00 \u00B10.05"));
    // While both tolerances are equal they share one plus-minus sign. Once the positive one is 0.1
    // and the negative one still 0.05, each is written out with its own sign.
    d->setPositiveTolerance(0.1);
    EXPECT_EQ(d->dimensionTextForPath(lineOfLength(72), nullptr)->string(),
              QStringLiteral("72.00 +0.10, -0.05"));
    d->setShowDimensionTolerance(false);

    const std::pair<unsigned, QString> signs[] = {
        {KPLDimensionStrokeRasterizer::Degrees, QStringLiteral("90.00\u00B0")},
        {KPLDimensionStrokeRasterizer::Radius, QStringLiteral("R90.00")},
        {KPLDimensionStrokeRasterizer::Diameter, QStringLiteral("\u230090.00")},
    };
    // The type changes only the sign around the number: the degree sign follows it, while R and
    // the diameter sign come before it. The number remains the path's length, 90, for degrees as
    // well.
    for (const auto &[type, expected] : signs) {
        d->setDimensionType(type);
        EXPECT_EQ(d->dimensionTextForPath(lineOfLength(90), nullptr)->string(), expected);
    }
    d->setDimensionType(0);
    // A path without length reads as a bare 0, not as 0.00.
    EXPECT_EQ(d->dimensionTextForPath(lineOfLength(0), nullptr)->string(), QStringLiteral("0"));

    d->setDimensionTextStyle(nullptr);
    EXPECT_EQ(d->dimensionTextForPath(lineOfLength(72), nullptr)->string(),
              QStringLiteral("no text style!"));
    // The text style is still null here, yet no message appears: the option for no text is
    // stronger than the missing style, and nothing is returned.
    d->setDimensionOptions(KPLDimensionStrokeRasterizer::NoText);
    EXPECT_FALSE(d->dimensionTextForPath(lineOfLength(72), nullptr));
}

TEST(DimensionStrokeRasterizer, OutlineHasAGapWithTheTextInIt)
{
    auto d = dimension();
    d->setLineStartStyle(nullptr);
    d->setLineEndStyle(nullptr);
    d->setLineWidth(2);
    // The line runs from x = 10 to 190, so its middle, and with it the middle of the gap, is at x
    // = 100.
    const platform::BezierPath path = lineOfLength(180);
    const double w = d->widthOfDimensionTextForPath(path, nullptr);
    ASSERT_GT(w, 10);
    const Frame frame = frameWithRect({0, 0, 10, 10});
    const QImage image = drawToImage(200, 80, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        d->renderPath(path, context);
    });
    // The line runs dark at both ends; around its middle the gap leaves
    // white above and below the line where no glyph stands.
    EXPECT_LT(qGray(pixelAt(image, 15, 40)), 80);
    EXPECT_LT(qGray(pixelAt(image, 185, 40)), 80);
    // The gap is the text width plus a margin of at least 8, or a fifth of the width if that is
    // more. For a width of 30 the margin is 8 and the gap 38, from x = 81 to 119. Column 82 must
    // then be white and column 79 still dark.
    const double gap = w + std::max(8.0, w / 5);
    const int gapStart = int(100 - gap / 2) + 1;
    EXPECT_GT(qGray(pixelAt(image, gapStart, 40)), 200);
    EXPECT_LT(qGray(pixelAt(image, gapStart - 3, 40)), 80);
    int ink = 0;
    // Only the columns that the text itself takes up are scanned, in a band of rows around the
    // line, so the line on either side of the gap adds no ink.
    for (int x = int(100 - w / 2); x < int(100 + w / 2); ++x)
        for (int y = 34; y < 48; ++y)
            ink += qGray(pixelAt(image, x, y)) < 128;
    EXPECT_GT(ink, 20); // the glyphs

    // Without text there is no gap either, and the line runs dark through its middle.
    d->setDimensionOptions(KPLDimensionStrokeRasterizer::NoText);
    const QImage plain = drawToImage(200, 80, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        d->renderPath(path, context);
    });
    EXPECT_LT(qGray(pixelAt(plain, 100, 40)), 80);
}

TEST(DimensionStrokeRasterizer, CopiesAndArchivesFormatAlike)
{
    auto d = dimension();
    d->setUnitType(3);
    d->setShowUnitType(true);
    d->setShowDimensionTolerance(true);
    // Comparing the formatted strings checks unit, unit name and tolerance of the copy in one go,
    // since all of them take part in the text.
    auto copy = std::dynamic_pointer_cast<KPLDimensionStrokeRasterizer>(d->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->dimensionTextForPath(lineOfLength(72), nullptr)->string(),
              d->dimensionTextForPath(lineOfLength(72), nullptr)->string());
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLDimensionStrokeRasterizer>(
        platform::KeyedUnarchiver::unarchivedObject(platform::KeyedArchiver::archivedData(d),
                                                    {&KPLObject::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    // 0.05 stored as a float and widened again is about 0.0500000007, so a comparison with the
    // double 0.05 would fail.
    EXPECT_EQ(decoded->positiveTolerance(), double(0.05f)); // single precision on file
    EXPECT_EQ(decoded->unitType(), 3);
    EXPECT_TRUE(decoded->showUnitType());
    // The 2 is the number of InGap, which dimension() has set.
    EXPECT_EQ(decoded->dimensionOptions(), 2u);
}

TEST(PathTextRasterizer, TextRunsAlongThePathAndReportsFitting)
{
    auto t = KPLObject::createForDocument<KPLPathTextRasterizer>(nullptr);
    EXPECT_EQ(t->type(), 0u);
    t->setTextStyle(platform::create<TestTextStyle>());
    t->setTextString(QStringLiteral("WWWW"));
    t->setAlignment(0); // left
    const platform::BezierPath path = lineOfLength(180);
    const Frame frame = frameWithRect({0, 0, 10, 10});
    // Draws the text and returns the first and last columns with ink, or 200 and -1 if nothing is
    // dark. Each call also renews what allTextWasFitted reports.
    auto inkColumns = [&] {
        const QImage image = drawToImage(200, 80, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            t->renderPath(path, context);
        });
        int first = 200, last = -1;
        for (int x = 0; x < 200; ++x)
            for (int y = 30; y < 60; ++y)
                if (qGray(pixelAt(image, x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair(first, last);
    };
    const auto [first, last] = inkColumns();
    // The four letters start near the path's beginning at x = 10 and end well before its end at x
    // = 190.
    EXPECT_LT(first, 20);
    EXPECT_LT(last, 120);
    EXPECT_TRUE(t->allTextWasFitted());

    t->setLayoutMode(KPLPathTextLayoutMode::Reversed); // from the path's end back to its start
    const auto [rfirst, rlast] = inkColumns();
    // Reversed text begins at the far end, so its ink reaches close to x = 190 and leaves the
    // first part of the path empty.
    EXPECT_GT(rlast, 180);
    EXPECT_GT(rfirst, 80);

    t->setLayoutMode(KPLPathTextLayoutMode::AlongPath);
    t->setTextString(QString(200, QLatin1Char('W')));
    // The columns are of no interest here. The call is needed because fitting is decided while
    // drawing, and 200 letters cannot fit on 180 pt.
    inkColumns();
    EXPECT_FALSE(t->allTextWasFitted());

    t->setAlignment(2);
    // Changing the alignment drops the kept layouts at once, because they were made for the old
    // alignment.
    EXPECT_EQ(t->layoutCacheSize(), 0);

    const platform::Rect proposal(0, 0, 100, 20);
    const platform::Rect grown = t->boundsOversize(frame.shape.get(), proposal, false);
    // The text stands out from its path, so the oversize must reach more than 10 above the
    // proposal.
    EXPECT_LT(grown.minY(), -10);
    t->setTextStyle(nullptr);
    EXPECT_EQ(t->textForPath(path, nullptr)->string(), QStringLiteral("no text style!"));
}

// The way a path text runs is stored as its number; a number no version
// wrote reads as along the path, and every mode survives a round trip.
TEST(PathTextRasterizer, StoredLayoutModesReadBackAndUnknownOnesRunAlongThePath)
{
    struct Case
    {
        qint64 stored;
        KPLPathTextLayoutMode read;
    };
    // Only the exact number 1 means reversed. The last two values are chosen for their low bits:
    // 257 ends in a byte of 1, and 2 to the power 32 plus 1 has 1 in its lower half. A reader that
    // narrowed the number before checking it would take both for reversed.
    const Case cases[] = {
        {0, KPLPathTextLayoutMode::AlongPath},   {1, KPLPathTextLayoutMode::Reversed},
        {2, KPLPathTextLayoutMode::AlongPath},   {-1, KPLPathTextLayoutMode::AlongPath},
        {257, KPLPathTextLayoutMode::AlongPath}, {1ll << 32 | 1, KPLPathTextLayoutMode::AlongPath},
    };
    const QString key = QStringLiteral("KPLPathTextRasterizer.layoutMode");
    for (const Case &c : cases) {
        auto t = KPLObject::createForDocument<KPLPathTextRasterizer>(nullptr);
        // The archive starts out as reversed, so a case that reads as along the path owes this to
        // the number put in its place.
        t->setLayoutMode(KPLPathTextLayoutMode::Reversed);
        // The archive as written, with the mode's number replaced.
        QVariantMap archive =
            platform::PropertyList::read(platform::KeyedArchiver::archivedData(t)).toMap();
        QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
        int replaced = 0;
        for (QVariant &object : objects) {
            // toMap gives a copy, so the changed entry must be assigned back to the list, and the
            // list to the archive further down. An object that is not a map gives an empty one and
            // is skipped.
            QVariantMap entry = object.toMap();
            if (!entry.contains(key))
                continue;
            entry.insert(key, c.stored);
            object = entry;
            ++replaced;
        }
        // Exactly one object may hold the key. If none did, the archive would be decoded unchanged
        // and the cases would prove nothing.
        ASSERT_EQ(replaced, 1);
        archive.insert(QStringLiteral("$objects"), objects);
        const QByteArray data =
            platform::PropertyList::write(archive, platform::PropertyListFormat::Binary);

        platform::Error error;
        auto decoded = std::dynamic_pointer_cast<KPLPathTextRasterizer>(
            platform::KeyedUnarchiver::unarchivedObject(data, {&KPLObject::staticClass()}, &error));
        ASSERT_TRUE(decoded) << c.stored << ": " << error.localizedDescription().toStdString();
        EXPECT_EQ(decoded->layoutMode(), c.read) << c.stored;
        // Key-value access must give the mode that was read, not the unknown number that was
        // stored.
        EXPECT_EQ(decoded->valueForKey(QStringLiteral("layoutMode")).toLongLong(), qint64(c.read))
            << c.stored;
    }

    // Key-value access takes and gives the number.
    auto t = KPLObject::createForDocument<KPLPathTextRasterizer>(nullptr);
    t->setValueForKey(1, QStringLiteral("layoutMode"));
    EXPECT_EQ(t->layoutMode(), KPLPathTextLayoutMode::Reversed);
    // Setting by key follows the same rule as decoding: a number outside the known modes becomes
    // along the path, replacing the reversed mode set just before.
    t->setValueForKey(9, QStringLiteral("layoutMode"));
    EXPECT_EQ(t->layoutMode(), KPLPathTextLayoutMode::AlongPath);
}

// A document's own text style sets the text of a dimension line and of text
// along a path, in its font.
TEST(TextRasterizers, ADocumentTextStyleSetsTheText)
{
    auto style = KPLObject::createForDocument<KPLTextStyle>(nullptr);
    ASSERT_TRUE(style->font().has_value());
    // The size set here must turn up in both texts below, which shows that they take their font
    // from this style.
    style->setFontPointSize(30);
    const platform::BezierPath path = lineOfLength(180);

    auto d = dimension();
    d->setDimensionTextStyle(style);
    const auto measured = d->dimensionTextForPath(lineOfLength(72), nullptr);
    ASSERT_TRUE(measured);
    // With the defaults left by dimension(), the text is the plain length in points, without a
    // unit or a tolerance.
    EXPECT_EQ(measured->string(), QStringLiteral("72.00"));
    EXPECT_EQ(KPLRasterizing::fontAtStart(*measured).pointSize(), 30);

    auto t = KPLObject::createForDocument<KPLPathTextRasterizer>(nullptr);
    t->setTextStyle(style);
    t->setTextString(QStringLiteral("Route"));
    const auto along = t->textForPath(path, nullptr);
    ASSERT_TRUE(along);
    EXPECT_EQ(along->string(), QStringLiteral("Route"));
    EXPECT_EQ(KPLRasterizing::fontAtStart(*along).pointSize(), 30);
}

TEST(PathDecoratorRasterizer, RampLeadsAndAlternatingSides)
{
    // The ramp is 0 at both ends of its range and halfway up in the middle. That it returns to 0
    // at 1 explains the placements that go missing below.
    EXPECT_FLOAT_EQ(KPLPathDecoratorRasterizer::rampFunction(0), 0);
    EXPECT_NEAR(KPLPathDecoratorRasterizer::rampFunction(0.5f), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(KPLPathDecoratorRasterizer::rampFunction(1), 0);

    auto decorator = platform::create<KPLPathDecoratorRasterizer>();
    // A motif scaled to nothing is refused by the setter, before any drawing.
    EXPECT_THROW(decorator->setScale(0), platform::AssertionFailure);
    const Frame motif = frameWithRect({0, 0, 6, 6});
    decorator->setDecorationObject(motif.shape);
    decorator->setInterval(20);
    const platform::BezierPath path = lineOfLength(200); // placements at 0, 20, ... 200
    const Frame frame = frameWithRect({0, 0, 10, 10});
    auto draw = [&] {
        return drawToImage(240, 80, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            decorator->renderPath(path, context);
        });
    };
    draw();
    // 200 / 20 gives 10 steps and so 11 placements, counting both ends of the path.
    EXPECT_EQ(decorator->placementCount(), 11u);

    decorator->setLeadInAndOutLengthProportion(0.1);
    draw();
    // The proportion is taken of the path's length, 0.1 * 200 = 20, for the lead-in and the
    // lead-out alike.
    EXPECT_EQ(decorator->leadInLength(), 20);
    EXPECT_EQ(decorator->leadOutLength(), 20);
    // The ramp is 0 at arc length 0, exactly at the lead-in length, at the
    // start of the lead-out and at the path's end: those four placements are
    // skipped and not counted.
    EXPECT_EQ(decorator->placementCount(), 11u + 7u);
    // The leads are removed again so that all 11 placements are drawn below; the change of sides
    // depends on that odd number.
    decorator->setLeadInAndOutLengthProportion(0);
    EXPECT_EQ(decorator->leadInLength(), 0);

    // With alternating offsets and an odd number of placements the first
    // motif changes side from one drawing to the next.
    decorator->setLateralOffset(15);
    decorator->setLateralOffsetAlternates(true);
    // The first motif is centred at x = 10 and 6 wide, and the next one starts at about 27, so
    // columns 0 to 17 show the first alone. The offset of 15 keeps it clear of the path at y = 40,
    // and the side with more ink gives the sign.
    auto sideOfFirst = [&] {
        const QImage image = draw();
        int above = 0, below = 0;
        for (int x = 0; x < 18; ++x)
            for (int y = 0; y < 80; ++y)
                if (qGray(pixelAt(image, x, y)) < 128)
                    (y > 40 ? above : below)++;
        return above > below ? 1 : -1;
    };
    const int side = sideOfFirst();
    // The alternation carries on across drawings: after 11 placements the next one falls on the
    // other side. An even number would bring the first motif back to the same side.
    EXPECT_EQ(sideOfFirst(), -side);

    // An interval of 0 would never move along the path, so nothing is placed and the counter
    // stands still.
    decorator->setInterval(0);
    const quint64 before = decorator->placementCount();
    draw();
    EXPECT_EQ(decorator->placementCount(), before);
}

TEST(PathDecoratorRasterizer, MotifsAreCentredOnThePathWhateverTheMotifsOwnPlacement)
{
    // A 10 by 10 motif whose outline runs from (0, 0) to its size, placed by
    // its own transform: where it stood on its page, or centred on its
    // origin as a pasted frame is.
    struct Case
    {
        platform::Point translation;
        double rotation;
        double scale;
    };
    // The motif's own placement must not matter: unmoved, centred on its origin, far off the
    // image, and turned by 90 degrees. The one case with scale 2 shows that the motif is still
    // centred after it has been enlarged.
    const Case cases[] = {
        {{0, 0}, 0, 1}, {{-5, -5}, 0, 1}, {{140, -60}, 0, 1}, {{-5, -5}, 0, 2}, {{30, 12}, 90, 1},
    };
    for (const Case &c : cases) {
        const Frame motif = frameWithRect({0, 0, 10, 10});
        auto prefix = VRNTransformPrefix::prefix();
        prefix->rotateByAngle(c.rotation, platform::Point(0, 0));
        prefix->translateTo(c.translation);
        motif.shape->setTransformPrefix(prefix);
        auto decorator = platform::create<KPLPathDecoratorRasterizer>();
        decorator->setDecorationObject(motif.shape);
        decorator->setScale(c.scale);
        // Placements 100 apart keep the motifs well separated even at twice their size, where each
        // is 20 wide.
        decorator->setInterval(100);
        platform::BezierPath path; // placements at x = 20, 120 and 220
        path.moveTo({20, 40});
        path.lineTo({220, 40});
        const Frame frame = frameWithRect({0, 0, 10, 10});
        const QImage image = drawToImage(240, 80, [&](platform::GraphicsContext &) {
            KPLRenderingContext context = frame.context();
            decorator->renderPath(path, context);
        });
        // The bounds start out reversed, beyond the opposite edges, so the first dark pixel sets
        // all four. If nothing is drawn, maxX stays below minX, which the assertion further down
        // reports.
        int minX = 240, maxX = -1, minY = 80, maxY = -1;
        for (int x = 0; x < 240; ++x)
            for (int y = 0; y < 80; ++y)
                if (qGray(pixelAt(image, x, y)) < 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        // Half the motif's size after scaling. At scale 2 it is 10, so the ink should reach from x
        // = 10 to 230 and from y = 30 to 50.
        const double half = 5 * c.scale;
        // The label names the case in each failure message, since all cases share the same checks.
        const std::string label = "translation (" + std::to_string(c.translation.x) + ", " +
                                  std::to_string(c.translation.y) + "), rotation " +
                                  std::to_string(c.rotation) + ", scale " + std::to_string(c.scale);
        ASSERT_GE(maxX, minX) << label << ": nothing drawn";
        EXPECT_NEAR(minX, 20 - half, 1.5) << label;
        // maxX is the number of the last dark column, and that column's right edge lies one
        // further on; hence the + 1 here and for maxY.
        EXPECT_NEAR(maxX + 1, 220 + half, 1.5) << label;
        EXPECT_NEAR(minY, 40 - half, 1.5) << label;
        EXPECT_NEAR(maxY + 1, 40 + half, 1.5) << label;
    }
}
