/*
 * Checks stroke, shadow fill, line and shadow styles through their values, through matching,
 * copying and archiving, and through the pixels they leave. Tests build their own styles without a
 * document, so nothing carries over from one to the next. Drawing tests wrap a rectangle in a
 * Frame, render it with drawToImage and sample points with y counted from the bottom. KPLLineStyle
 * and KPLShadow are tested together with the inner style they forward to, and the last test
 * follows replaced styles into the objects that link them.
 */
#include "RasterizerTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace rastertests;

namespace {

// The largest signed 64-bit value, 9223372036854775807, held in an unsigned type; a style answers
// it until an identifier is set.
constexpr quint64 notFound = quint64(std::numeric_limits<qint64>::max());

KPLLineStrokeStylePtr lineStrokeStyle()
{
    return KPLObject::createForDocument<KPLLineStrokeStyle>(nullptr);
}

KPLShadowFillStylePtr shadowFillStyle()
{
    return KPLObject::createForDocument<KPLShadowFillStyle>(nullptr);
}

} // namespace

// Later tests lean on these defaults: the matching test returns to a width of 2 to make two styles
// equal again, and the replacement test draws with that width.
TEST(LineStrokeStyle, NewStyleHoldsOnePlainStrokeAndNoCreator)
{
    auto style = lineStrokeStyle();
    EXPECT_EQ(style->name(), QStringLiteral("Stroke"));
    EXPECT_EQ(shadowFillStyle()->name(), QStringLiteral("Shadow Fill"));
    EXPECT_FALSE(style->isManagedByCreator());
    EXPECT_EQ(style->styleIdentifier(), notFound);
    style->setCreatorClassName(QStringLiteral(""));
    EXPECT_FALSE(style->isManagedByCreator());
    ASSERT_TRUE(style->stroke());
    EXPECT_EQ(style->lineWidth(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<KPLColor>(style->strokeColorStyle()));

    // The line style of the document model makes its stroke style by name.
    auto line = KPLObject::createForDocument<KPLLineStyle>(nullptr);
    EXPECT_EQ(line->lineWidth(), 2);
}

TEST(LineStrokeStyle, ConvenienceValuesAddressTheLastStrokeUnlessProtected)
{
    auto style = lineStrokeStyle();
    auto group = style->rasterizerGroup();
    // With two strokes in the group the getters and setters of the style work on the last one. It
    // reads 7, then 9 after the change, while the first stroke keeps its 2.
    auto second = KPLStrokeRasterizer::strokeWithLineWidth(7, nullptr);
    group->addRasterizer(second);
    EXPECT_EQ(style->lineWidth(), 7);
    style->setLineWidth(9);
    EXPECT_EQ(second->lineWidth(), 9);
    EXPECT_EQ(std::dynamic_pointer_cast<KPLStrokeRasterizer>(group->firstRasterizer())->lineWidth(),
              2);

    // A protected style drops the new value silently: 3 is ignored and 9 remains. Protection has
    // to come off again for the colour change below to take effect.
    style->setProtected(true);
    style->setLineWidth(3);
    EXPECT_EQ(style->lineWidth(), 9);
    style->setProtected(false);

    // Setting a colour also switches a disabled stroke back on, so a colour choice becomes visible
    // at once.
    second->setEnabled(false);
    style->setStrokeColorStyle(RasterTestColor::with(platform::Color::deviceRGB(1, 0, 0)));
    EXPECT_TRUE(second->enabled());

    // With no stroke left the getters fall back to fixed values, a flatness of 1, a width of 0 and
    // no colour, and the setter does nothing instead of making a new stroke.
    group->removeAllRasterizers();
    EXPECT_EQ(style->flatness(), 1.0);
    EXPECT_EQ(style->lineWidth(), 0);
    EXPECT_EQ(style->strokeColorStyle(), nullptr);
    style->setLineWidth(4); // nothing to set
    EXPECT_EQ(style->lineWidth(), 0);
}

TEST(LineStrokeStyle, DrawsAndReachesThroughItsGroup)
{
    auto style = lineStrokeStyle();
    style->setLineStartStyle(nullptr);
    style->setLineEndStyle(nullptr);
    style->setLineWidth(10);
    const Frame frame = frameWithRect({20, 20, 60, 60});
    const platform::Rect proposal(20, 20, 60, 60);
    // The stroke is centred on the outline, so a width of 10 reaches 5 points outwards: the origin
    // moves from 20 to 15 and each side grows from 60 to 70.
    EXPECT_EQ(style->boundsOversize(frame.shape.get(), proposal, false),
              platform::Rect(15, 15, 70, 70));
    // The style is not given the context of the callback. It draws into the current one, which
    // drawToImage has set.
    const QImage image = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        style->renderPath(frame.shape->path, context);
    });
    // The left edge is at x = 20 and its stroke covers 15 to 25, so this point is dark. The centre
    // stays white because rendering the path strokes it without filling it.
    EXPECT_LT(qGray(pixelAt(image, 20, 50)), 60);
    EXPECT_EQ(pixelAt(image, 50, 50), qRgb(255, 255, 255));
}

TEST(LineStrokeStyle, MatchingArchiveAndCopy)
{
    auto a = lineStrokeStyle();
    auto b = lineStrokeStyle();
    // Sharing one colour object leaves the width as the only thing that differs in the next steps.
    b->setStrokeColorStyle(a->strokeColorStyle());
    EXPECT_TRUE(a->matchesObject(b.get()));
    b->setLineWidth(5);
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setLineWidth(2);
    a->setCreatorClassName(QStringLiteral("StockStrokes"));
    a->setStyleIdentifier(3);
    // The strokes are equal again here, so the creator and identifier alone make the match fail.
    // It holds once both styles carry the same pair.
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setCreatorClassName(QStringLiteral("StockStrokes"));
    b->setStyleIdentifier(3);
    EXPECT_TRUE(a->matchesObject(b.get()));

    // The width and dash differ from those of a new style, so a decoder or copy that lost them and
    // fell back to defaults would be noticed.
    a->setLineWidth(6);
    a->setDash(VRNStrokeDash::dashWithPattern({5, 3}));
    platform::Error error;
    auto decoded =
        std::dynamic_pointer_cast<KPLLineStrokeStyle>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(a),
            {&KPLObject::staticClass(), &VRNStrokeDash::staticClass(),
             &VRNTransformPrefix::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    auto copied = std::dynamic_pointer_cast<KPLLineStrokeStyle>(a->copy());
    // The decoded style and the copy must pass the same checks. A failed cast gives a null
    // pointer, which the first assertion stops before it is used. Single values come before the
    // overall match, so a failure shows which one was lost.
    for (const auto &s : {decoded, copied}) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->creatorClassName(), QStringLiteral("StockStrokes"));
        EXPECT_EQ(s->styleIdentifier(), 3u);
        EXPECT_EQ(s->lineWidth(), 6);
        ASSERT_TRUE(s->dash());
        EXPECT_EQ(s->dash()->dashPattern(), (std::vector<double>{5, 3}));
        EXPECT_TRUE(s->matchesObject(a.get()));
    }
}

TEST(ShadowFillStyle, ShadowValuesAndMatching)
{
    auto style = shadowFillStyle();
    ASSERT_TRUE(style->shadow());
    EXPECT_EQ(style->blurRadius(), 1.5);
    EXPECT_EQ(style->shadowOffset(), platform::Size(2, -2));
    style->setFlippedHorizontally(true);
    // The second call with the same value must leave the style flipped: the setter stores a state
    // and does not toggle it.
    style->setFlippedHorizontally(true);
    EXPECT_TRUE(style->flippedHorizontally());
    style->setFlippedVertically(false);
    EXPECT_FALSE(style->flippedVertically());
    // Setting x alone keeps y, so (2, -2) becomes (5, -2). The transform prefix reports the same
    // numbers as its translation.
    style->setShadowOffsetX(5);
    EXPECT_EQ(style->shadowOffset(), platform::Size(5, -2));
    EXPECT_EQ(style->transformPrefix()->translation(), platform::Point(5, -2));

    // The document's shadow style reaches the blur and offset through it.
    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    EXPECT_EQ(shadow->blurRadius(), 1.5);
    // The space needed is the blur radius plus the distance of the default offset along an axis,
    // 1.5 + 2 = 3.5.
    EXPECT_EQ(shadow->extraSpace(), 1.5 + 2);

    auto a = shadowFillStyle();
    auto b = shadowFillStyle();
    b->setFillColorStyle(a->fillColorStyle());
    EXPECT_TRUE(a->matchesObject(b.get())); // neither has a creator
    a->setCreatorClassName(QStringLiteral("StockShadows"));
    b->setCreatorClassName(QStringLiteral("StockShadows"));
    a->setStyleIdentifier(1);
    b->setStyleIdentifier(2);
    // The same creator is not enough, since identifiers 1 and 2 name different styles.
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setStyleIdentifier(1);
    EXPECT_TRUE(a->matchesObject(b.get()));
    // An equal creator and identifier do not hide different values: a blur of 4 against 1.5 breaks
    // the match.
    b->setBlurRadius(4);
    EXPECT_FALSE(a->matchesObject(b.get()));

    auto protectedStyle = shadowFillStyle();
    protectedStyle->setProtected(true);
    protectedStyle->setBlurRadius(9);
    EXPECT_EQ(protectedStyle->blurRadius(), 1.5);
}

TEST(ShadowFillStyle, RendersTheShadowOfTheContextsFrame)
{
    auto style = shadowFillStyle();
    style->setBlurRadius(2);
    style->setShadowOffset({10, -10});
    // The frame covers x 20 to 70 and y 40 to 90. Moved by (10, -10), its shadow covers 30 to 80
    // both ways. The point (55, 45) is well inside that, while (25, 85) lies 5 points outside on
    // both axes, beyond the reach of a blur of 2. It is white although the frame covers it,
    // because only the shadow is drawn.
    const Frame frame = frameWithRect({20, 40, 50, 50});
    const QImage image = drawToImage(120, 120, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        style->renderShadowInRenderingContext(context);
    });
    EXPECT_LT(qGray(pixelAt(image, 55, 45)), 128);          // inside the moved shadow
    EXPECT_EQ(pixelAt(image, 25, 85), qRgb(255, 255, 255)); // the frame's own corner
}

TEST(LineStrokeStyle, StylesSharingAColourKeepSharingItThroughTheArchive)
{
    auto color =
        KPLColor::createColorWithNSColor(platform::Color::deviceCMYK(0.2, 0.4, 0, 0), nullptr);
    ASSERT_TRUE(color);
    auto first = lineStrokeStyle();
    auto second = lineStrokeStyle();
    auto fill = shadowFillStyle();
    first->setStrokeColorStyle(color);
    second->setStrokeColorStyle(color);
    fill->setFillColorStyle(color);
    // The three styles go into one list so that they are archived in a single pass; separate
    // archives could not record that they share a colour.
    auto root = platform::create<KPLList>();
    root->addObject(first);
    root->addObject(second);
    root->addObject(fill);

    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLObject>(platform::KeyedUnarchiver::unarchivedObject(
        platform::KeyedArchiver::archivedData(root),
        {&KPLObject::staticClass(), &VRNStrokeDash::staticClass(),
         &VRNTransformPrefix::staticClass()},
        &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    ASSERT_EQ(decoded->count(), 3);
    auto a = std::dynamic_pointer_cast<KPLLineStrokeStyle>(decoded->objectAtIndex(0));
    auto b = std::dynamic_pointer_cast<KPLLineStrokeStyle>(decoded->objectAtIndex(1));
    auto f = std::dynamic_pointer_cast<KPLShadowFillStyle>(decoded->objectAtIndex(2));
    ASSERT_TRUE(a && b && f);
    ASSERT_TRUE(a->strokeColorStyle());
    // These compare pointers, not colour values, so three equal but separate colours would fail.
    EXPECT_EQ(a->strokeColorStyle(), b->strokeColorStyle());
    EXPECT_EQ(a->strokeColorStyle(), f->fillColorStyle());
    EXPECT_TRUE(a->matchesObject(first.get()));
    EXPECT_TRUE(f->matchesObject(fill.get()));
    // The decoded colour is a new object, so it is compared with the original by its value.
    EXPECT_EQ(KPLRasterizing::colorOf(a->strokeColorStyle()), color->NSColorObject());
}

TEST(LineStyle, DrawsAndSizesThroughItsStrokeStyle)
{
    auto style = KPLObject::createForDocument<KPLLineStyle>(nullptr);
    // This is the object the line style itself holds, so removing the line ends here changes what
    // the line style draws and measures.
    auto stroke = std::dynamic_pointer_cast<KPLLineStrokeStyle>(style->lineStrokeStyle());
    ASSERT_TRUE(stroke);
    stroke->setLineStartStyle(nullptr);
    stroke->setLineEndStyle(nullptr);
    style->setLineWidth(10);
    const Frame frame = frameWithRect({20, 20, 60, 60});
    const platform::Rect proposal(20, 20, 60, 60);
    // Only a frame that shows its outline grows by the stroke.
    frame.shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    EXPECT_EQ(style->boundsOversize(frame.shape.get(), proposal, false),
              platform::Rect(15, 15, 70, 70));
    frame.shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    EXPECT_EQ(style->boundsOversize(frame.shape.get(), proposal, false), proposal);

    // The outline flag is off at this point and the stroke still appears: the flag affects the
    // bounds, but renderPath draws whatever it is asked to.
    const QImage image = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        style->renderPath(frame.shape->path, context);
    });
    EXPECT_LT(qGray(pixelAt(image, 20, 50)), 60);
    EXPECT_EQ(pixelAt(image, 50, 50), qRgb(255, 255, 255));

    // Without a stroke style nothing is drawn and nothing grows.
    style->setLineStrokeStyle(nullptr);
    // The flag goes back on so that the unchanged bounds can only come from the missing stroke
    // style and not from a hidden outline.
    frame.shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    EXPECT_EQ(style->boundsOversize(frame.shape.get(), proposal, false), proposal);
    const QImage empty = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        style->renderPath(frame.shape->path, context);
    });
    EXPECT_EQ(pixelAt(empty, 20, 50), qRgb(255, 255, 255));
}

TEST(Shadow, DrawsSizesAndPlacesThroughItsShadowFillStyle)
{
    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    auto fill = std::dynamic_pointer_cast<KPLShadowFillStyle>(shadow->shadowFillStyle());
    ASSERT_TRUE(fill);
    shadow->setBlurRadius(2);
    shadow->setShadowOffset({10, -10});
    EXPECT_EQ(fill->shadowOffset(), platform::Size(10, -10));
    EXPECT_EQ(shadow->transformPrefix()->translation(), platform::Point(10, -10));

    // A whole prefix set on the shadow must reach the fill style, and both must answer the same
    // angle. The tolerance allows for rounding when the angle is worked out.
    auto turned = VRNTransformPrefix::prefix();
    turned->rotateToAngle(30, {0, 0});
    shadow->setTransformPrefix(turned);
    EXPECT_NEAR(fill->rotationAngle(), 30, 1e-9);
    EXPECT_NEAR(shadow->transformPrefix()->rotationAngle(), 30, 1e-9);
    // A new prefix clears the rotation, but the offset lives in the prefix too, so it has to be
    // set again before drawing.
    shadow->setTransformPrefix(VRNTransformPrefix::prefix());
    shadow->setShadowOffset({10, -10});

    const Frame frame = frameWithRect({20, 40, 50, 50});
    const platform::Rect proposal(20, 40, 50, 50);
    frame.shape->setShadowStyle(shadow);
    frame.shape->changeRepresentationFlag(KPLRepresentationShadowVisible, true);
    ASSERT_TRUE(frame.shape->checkRepresentationFlag(KPLRepresentationShadowVisible));
    EXPECT_EQ(shadow->boundsOversize(frame.shape.get(), proposal, false),
              fill->boundsOversize(frame.shape.get(), proposal, false));
    // Without this check the comparison above would also pass if both styles simply handed back
    // the proposal.
    EXPECT_NE(shadow->boundsOversize(frame.shape.get(), proposal, false), proposal);
    frame.shape->changeRepresentationFlag(KPLRepresentationShadowVisible, false);
    EXPECT_EQ(shadow->boundsOversize(frame.shape.get(), proposal, false), proposal);

    // The shadow flag was just switched off, yet the shadow is drawn: as with strokes, the flag
    // governs the bounds and not a direct call to render.
    const QImage image = drawToImage(120, 120, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context(KPLDrawingNotToScreen);
        shadow->renderShadowInRenderingContext(context);
    });
    EXPECT_LT(qGray(pixelAt(image, 55, 45)), 128);          // inside the moved shadow
    EXPECT_EQ(pixelAt(image, 25, 85), qRgb(255, 255, 255)); // the frame's own corner
}

// Replacing a style through a manager reaches the strokes, shadows and
// frames that link it: they take part in the style-usage protocol as owners
// of the styles they hold.
TEST(StyleReplacement, ColoursAndShadowsAreReplacedInStrokesShadowsAndFrames)
{
    auto manager = KPLObject::createForDocument<KPLColorManager>(nullptr);
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    auto blue = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(0, 0, 1), nullptr);
    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    auto otherShadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    ASSERT_TRUE(red && blue && shadow && otherShadow);

    auto lineStyle = lineStrokeStyle();
    lineStyle->setLineStartStyle(nullptr);
    lineStyle->setLineEndStyle(nullptr);
    lineStyle->setStrokeColorStyle(red);
    auto stroke = lineStyle->stroke();
    ASSERT_TRUE(stroke);
    // The shadow now has two users of different kinds, a stroke inside a line style and a frame,
    // and one replacement has to find both.
    stroke->setShadow(shadow);
    auto fill = shadowFillStyle();
    fill->setFillColorStyle(red);
    const Frame frame = frameWithRect({20, 20, 60, 60});
    frame.shape->setShadowStyle(shadow);

    // The colour: the stroke and the shadow take the new one.
    KPLObjectList affected;
    ASSERT_TRUE(manager->replaceStyle(red, blue, {}, &affected));
    // The stroke and the separate shadow fill are the two that linked red. The frame is not
    // counted, as its own fill is a plain colour value and not a linked style.
    EXPECT_EQ(affected.size(), 2);
    EXPECT_EQ(lineStyle->strokeColorStyle(), blue);
    EXPECT_EQ(fill->fillColorStyle(), blue);
    const QImage image = drawToImage(100, 100, [&](platform::GraphicsContext &) {
        KPLRenderingContext context = frame.context();
        lineStyle->renderPath(frame.shape->path, context);
    });
    // The default width of 2 covers x 19 to 21 around the left edge, so pixel 20 is fully inside
    // the stroke. The limit of 40 leaves room for small differences in colour conversion.
    EXPECT_LT(channelDistance(pixelAt(image, 20, 50), qRgb(0, 0, 255)), 40);

    // The shadow style: the stroke and the frame take the new one.
    ASSERT_TRUE(manager->replaceStyle(shadow, otherShadow, {}, &affected));
    // The same list is passed again and holds 2 entries, not 4, so each successful replacement
    // starts it afresh.
    EXPECT_EQ(affected.size(), 2);
    EXPECT_EQ(stroke->shadow(), otherShadow);
    EXPECT_EQ(frame.shape->shadowStyle(), otherShadow);

    // A colour does not stand in for a shadow, nor a shadow for a colour:
    // refused, and nothing changes.
    EXPECT_FALSE(manager->replaceStyle(otherShadow, red, {}, &affected));
    EXPECT_FALSE(manager->replaceStyle(blue, otherShadow, {}, &affected));
    EXPECT_EQ(stroke->shadow(), otherShadow);
    EXPECT_EQ(frame.shape->shadowStyle(), otherShadow);
    EXPECT_EQ(fill->fillColorStyle(), blue);
}
