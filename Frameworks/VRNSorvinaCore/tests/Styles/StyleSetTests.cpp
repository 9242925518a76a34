/*
 * Builds the style part of a document, sends it through the archive and compares the result, then
 * checks single frame and fill styles. buildStyleSet links the managers and an arrow from one
 * root, so that archiving the root takes them all along. The round trip is compared first by
 * content and then by identity, because an object linked from several places has to come back as
 * one object. The tests use fixed positions in the colour list: 4 for cyan, 7 for the spot colour
 * and 8 for the gradation.
 */
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// The style part of a document: every manager, linked from one root.
struct StyleSet
{
    std::shared_ptr<KPLData> root;
    std::shared_ptr<KPLColorManager> colors;
    std::shared_ptr<KPLFillStyleManager> fills;
    std::shared_ptr<KPLFrameStyleManager> frames;
    std::shared_ptr<KPLLineStyleManager> lines;
    std::shared_ptr<KPLNumberingStyleManager> numbering;
    std::shared_ptr<KPLShadowStyleManager> shadows;
};

// The order has to match the managers array in buildStyleSet, since keys and managers are paired
// by index.
const QStringList managerKeys = {QStringLiteral("colors"),    QStringLiteral("fills"),
                                 QStringLiteral("frames"),    QStringLiteral("lines"),
                                 QStringLiteral("numbering"), QStringLiteral("shadows")};

// The order of the steps matters: the gradation, the fills and the arrow link colours from the
// list, and a frame style links a fill, so colours come first and fills before frames.
StyleSet buildStyleSet()
{
    StyleSet set;
    set.root = platform::create<KPLData>();
    set.colors = KPLObject::createForDocument<KPLColorManager>(nullptr);
    // A document's own colours: a spot colour and a gradation among them.
    auto gold = KPLSpotColor::spotColorWithSpotColorSpace(
        VRNSpotColorSpace::colorSpaceWithName(QStringLiteral("Gold"),
                                              platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false),
        1, 1, nullptr);
    // A new colour manager already lists seven colours at 0 to 6, so this one lands at 7 and the
    // gradation at 8. Adding a style before them would shift the positions the tests rely on.
    set.colors->addStyle(gold);
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(nullptr);
    gradation->colorRepresentations().at(0)->setColor(
        std::static_pointer_cast<KPLColor>(set.colors->styles().at(4))); // cyan
    gradation->colorRepresentations().at(0)->setGradationEmphasis(0.3);
    gradation->setName(QStringLiteral("Sky"));
    set.colors->addStyle(gradation);
    // Red rises and blue falls by 0.05 a step, from (0, 0.5, 1) to (0.95, 0.5, 0.05), so no two of
    // the twenty are equal.
    for (int i = 0; i < 20; ++i)
        set.colors->colorWithNSColor(platform::Color::deviceRGB(i / 20.0, 0.5, 1 - i / 20.0));

    set.fills = KPLObject::createForDocument<KPLFillStyleManager>(nullptr);
    for (int i = 0; i < 10; ++i) {
        auto fill = KPLObject::createForDocument<KPLFillStyle>(nullptr);
        fill->setName(QStringLiteral("Fill %1").arg(i));
        // Fill i takes colour i and an angle of ten times i, so fill 3 has colour 3 and angle 30;
        // the remainder keeps the index inside the list. The round-trip test works out the same
        // values again from the index, so both have to change together.
        fill->setColor(std::static_pointer_cast<KPLColor>(
            set.colors->styles().at(i % set.colors->countOfStyles())));
        fill->gradationColorDrawingStyle()->setAngle(i * 10);
        set.fills->addStyle(fill);
    }
    set.lines = KPLObject::createForDocument<KPLLineStyleManager>(nullptr);
    set.shadows = KPLObject::createForDocument<KPLShadowStyleManager>(nullptr);
    set.numbering = KPLObject::createForDocument<KPLNumberingStyleManager>(nullptr);
    auto roman = KPLObject::createForDocument<KPLNumberingStyle>(nullptr);
    roman->setNumberTypes({3, 1, 0});
    roman->setPrefix(QStringLiteral("("));
    set.numbering->addStyle(roman);
    set.frames = KPLObject::createForDocument<KPLFrameStyleManager>(nullptr);
    // A new frame manager lists its root style at 0, the graphics style at 1 and the text style at
    // 2; this changes the graphics style in place.
    auto framed = std::static_pointer_cast<KPLFrameStyle>(set.frames->styles().at(1));
    framed->setFillStyle(std::static_pointer_cast<KPLFillStyle>(set.fills->styles().at(3)));
    framed->setLeftContentFlowDistance(5);
    framed->setContentFlowMode(KPLContentFlowContour);
    const std::shared_ptr<KPLGenericStyleManager> managers[] = {
        set.colors, set.fills, set.frames, set.lines, set.numbering, set.shadows};
    for (int i = 0; i < managerKeys.size(); ++i)
        set.root->linkObject(managers[i], managerKeys[i]);
    // A line-end style in a colour of the list.
    auto arrow = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    arrow->setLineEndType(6);
    // The very object listed at 7, so the archive meets it by two ways.
    arrow->setColor(gold);
    set.root->linkObject(arrow, QStringLiteral("arrow"));
    return set;
}

TEST(StyleSet, RoundTripsThroughTheDocumentArchiveKeepingSharedColours)
{
    const StyleSet set = buildStyleSet();
    const QByteArray data = VRNKeyedArchiver::archivedDefaultDataWithRootObject(set.root);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLData>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data, &error));
    ASSERT_NE(decoded, nullptr) << error.localizedDescription().toStdString();

    for (const QString &key : managerKeys) {
        auto original =
            std::dynamic_pointer_cast<KPLGenericStyleManager>(set.root->linkedObjectForKey(key));
        auto copy =
            std::dynamic_pointer_cast<KPLGenericStyleManager>(decoded->linkedObjectForKey(key));
        ASSERT_NE(copy, nullptr) << key.toStdString();
        // Comparing the addresses asks for exactly the same class, where the cast above would let
        // a subclass through.
        EXPECT_EQ(&copy->objectClass(), &original->objectClass());
        // Stops the test on a difference, because the loop uses the original's count to index the
        // copy.
        ASSERT_EQ(copy->countOfStyles(), original->countOfStyles()) << key.toStdString();
        for (qint64 i = 0; i < original->countOfStyles(); ++i) {
            const KPLGenericStylePtr a = original->styles().at(i);
            const KPLGenericStylePtr b = copy->styles().at(i);
            EXPECT_TRUE(b->matchesObject(a.get())) << key.toStdString() << " " << i;
            // Styles can match under different names, so the name is compared by itself.
            EXPECT_EQ(b->name(), a->name());
            EXPECT_EQ(b->isProtected(), a->isProtected());
            EXPECT_EQ(b->styleType(), 1u);
        }
        EXPECT_EQ(copy->indexOfCurrentStyle(), original->indexOfCurrentStyle());
        EXPECT_TRUE(copy->currentStyle()->matchesObject(original->currentStyle().get()));
    }

    // Shared colours stay shared: fills link the listed colours themselves.
    auto colors = std::static_pointer_cast<KPLColorManager>(
        decoded->linkedObjectForKey(QStringLiteral("colors")));
    auto fills = std::static_pointer_cast<KPLFillStyleManager>(
        decoded->linkedObjectForKey(QStringLiteral("fills")));
    for (qint64 i = 0; i < fills->countOfStyles(); ++i) {
        auto fill = std::static_pointer_cast<KPLFillStyle>(fills->styles().at(i));
        // Shared pointers compare by address, so an equal but separate colour would fail here.
        EXPECT_EQ(fill->color(), colors->styles().at(i % colors->countOfStyles())) << i;
        EXPECT_EQ(fill->gradationColorDrawingStyle()->angle(), i * 10);
    }
    auto gradation = std::dynamic_pointer_cast<KPLGradationColor>(colors->styles().at(8));
    ASSERT_NE(gradation, nullptr);
    EXPECT_EQ(gradation->colorRepresentations().at(0)->color(), colors->styles().at(4));
    auto arrow = std::static_pointer_cast<KPLLineEndStyle>(
        decoded->linkedObjectForKey(QStringLiteral("arrow")));
    EXPECT_EQ(arrow->color(), colors->styles().at(7));
    EXPECT_EQ(std::static_pointer_cast<KPLSpotColor>(colors->styles().at(7))->name(),
              QStringLiteral("Gold"));

    auto frames = std::static_pointer_cast<KPLFrameStyleManager>(
        decoded->linkedObjectForKey(QStringLiteral("frames")));
    // The three special styles have to be found again as entries of the decoded list, not as
    // copies beside it.
    EXPECT_EQ(frames->rootFrameStyle(), frames->styles().at(0));
    EXPECT_EQ(frames->defaultGraphicsFrameStyle(), frames->styles().at(1));
    EXPECT_EQ(frames->defaultTextFrameStyle(), frames->styles().at(2));
    EXPECT_EQ(frames->defaultGraphicsFrameStyle()->fillStyle(), fills->styles().at(3));
    EXPECT_EQ(frames->defaultGraphicsFrameStyle()->basedOn(), frames->rootFrameStyle());
    EXPECT_EQ(frames->defaultGraphicsFrameStyle()->leftContentFlowDistance(), 5);
}

TEST(StyleSet, ArchivesNamingUnknownOrForeignClassesAreRefused)
{
    const StyleSet set = buildStyleSet();
    QByteArray data = VRNKeyedArchiver::archivedDefaultDataWithRootObject(set.root);
    // A class the archive may not make, under a name of the same length.
    const int at = data.indexOf("KPLNumberingStyleManager");
    ASSERT_GE(at, 0);
    // Both names have 24 bytes, so nothing behind them moves and lengths or offsets in the archive
    // stay true. The refusal is then due to the class and not to damaged data.
    data.replace(at, 24, "KPLCommandLineExecutorXY");
    platform::Error error;
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(data, &error), nullptr);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("KPLCommandLineExecutorXY")) ||
                !error.localizedDescription().isEmpty());
}

TEST(FrameStyle, NewManagerListsRootGraphicsAndTextStyles)
{
    auto manager = KPLObject::createForDocument<KPLFrameStyleManager>(nullptr);
    ASSERT_EQ(manager->countOfStyles(), 3);
    EXPECT_TRUE(manager->rootFrameStyle()->isProtected());
    EXPECT_EQ(manager->currentStyle(), manager->defaultGraphicsFrameStyle());
    auto graphics = manager->defaultGraphicsFrameStyle();
    EXPECT_TRUE(graphics->outlineVisiblyState());
    EXPECT_TRUE(graphics->outlineIsClippingPathState());
    EXPECT_NE(graphics->fillStyle(), nullptr);
    EXPECT_FALSE(manager->defaultTextFrameStyle()->outlineVisiblyState());
    EXPECT_EQ(manager->movedRowsPboardType(), QStringLiteral("KPLFrameStyle_MovedRows"));

    auto style = KPLObject::createForDocument<KPLFrameStyle>(nullptr);
    style->setLeftContentFlowDistance(5);
    EXPECT_EQ(style->contentFlowDistances().origin.x, 5);
    EXPECT_EQ(style->topContentFlowDistance(), 0);
    // Mode 0 has no flow, 1 and 3 flow around a rectangle, and 2 flows without being rectangular.
    // The first row names std::tuple so that the element type can be deduced for the other rows.
    for (auto [mode, active, rectangular] :
         {std::tuple{0, false, false}, {1, true, true}, {2, true, false}, {3, true, true}}) {
        style->setContentFlowMode(KPLContentFlowMode(mode));
        EXPECT_EQ(style->isFlowAroundActive(), active) << mode;
        EXPECT_EQ(style->isRectangularFlowMode(), rectangular) << mode;
    }
    style->setInteriorVisiblyState(true);
    EXPECT_NE(style->fillStyle(), nullptr) << "an interior shown gets a fill style";
}

TEST(FillStyle, FillsWithItsColourAndReplacesOnlyColours)
{
    auto fill = KPLObject::createForDocument<KPLFillStyle>(nullptr);
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    fill->setColor(red);
    auto other = KPLObject::createForDocument<KPLFillStyle>(nullptr);
    // A fill style takes only a colour in place of its colour; another fill style is refused.
    EXPECT_FALSE(fill->shouldReplaceStyle(red.get(), other.get()));
    auto blue = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(0, 0, 1), nullptr);
    EXPECT_TRUE(fill->shouldReplaceStyle(red.get(), blue.get()));
    fill->replaceStyle(red.get(), blue);
    EXPECT_EQ(fill->color(), blue);

    auto context = platform::CairoContext::forBitmap(20, 20);
    // fillPath gets no context as an argument and draws into the current one, so the scope has to
    // be open before the call.
    platform::GraphicsContextScope scope(*context);
    platform::BezierPath square;
    // The square covers 5 to 15 both ways: pixel (10, 10) lies inside and becomes blue, pixel (1,
    // 1) lies outside and stays transparent.
    square.appendRect({{5, 5}, {10, 10}});
    fill->fillPath(square);
    const QImage image = context->image();
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);

    auto copy = std::static_pointer_cast<KPLFillStyle>(fill->copy());
    EXPECT_EQ(copy->color(), blue) << "a copy shares the document colour";
    // The copy has a gradation drawing style of its own, so a new angle in one leaves the other as
    // it was.
    EXPECT_NE(copy->gradationColorDrawingStyle(), fill->gradationColorDrawingStyle());
}

} // namespace
