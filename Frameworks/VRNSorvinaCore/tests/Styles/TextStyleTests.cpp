/*
 * Checks how a text style keeps its values and turns them into text attributes. A value can live
 * as an attribute or in a linked colour or shadow style, and the attributes of a decoration are
 * written only while it is on. The tests therefore set values in both states and read them through
 * the getters and the attribute dictionary. Generated names depend on a measuring unit shared by
 * the whole process, so tests that change it put it back. The last part draws text and measures
 * the ink in the picture.
 */
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontFamily.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Categories/ObjectCopying.h"

#include "Runtime/Exception.h"
#include "Text/TextAttributes.h"
#include "Text/TextShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

std::shared_ptr<KPLTextStyle> newTextStyle()
{
    return KPLObject::createForDocument<KPLTextStyle>(nullptr);
}

TEST(TextStyle, NewStyleUsesTheCurrentColourEverywhereButTheBackground)
{
    auto style = newTextStyle();
    ASSERT_TRUE(style->font().has_value()) << "a face for Helvetica";
    EXPECT_EQ(style->fontPointSize(), 12);
    for (int type : {0, 2, 3, 4})
        EXPECT_NE(style->colorForType(type), nullptr) << type;
    EXPECT_EQ(style->backgroundColor(), nullptr);
    EXPECT_TRUE(style->textAttributes().contains(platform::ForegroundColorAttributeName));
    EXPECT_FALSE(style->textAttributes().contains(platform::UnderlineColorAttributeName));
    EXPECT_EQ(style->headlineLevel(), 0);
    EXPECT_EQ(style->attributeName(), KPLTextStyleAttributeName);

    // A background colour given and taken away again: the text loses its
    // background too.
    style->setBackgroundColor(
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 1, 0), nullptr));
    EXPECT_TRUE(style->textAttributes().contains(platform::BackgroundColorAttributeName));
    style->setBackgroundColor(nullptr);
    EXPECT_EQ(style->backgroundColor(), nullptr);
    EXPECT_FALSE(style->textAttributes().contains(platform::BackgroundColorAttributeName));
    EXPECT_FALSE(style->styleAttributeForName(platform::BackgroundColorAttributeName).isValid());
}

TEST(TextStyle, ExpansionAndObliquenessAreStoredAsTheTextSystemReadsThem)
{
    auto style = newTextStyle();
    // The factor is stored as its natural logarithm, ln 1.5 = 0.405465, and the getter turns it
    // back.
    style->setExpansionFactor(1.5);
    EXPECT_NEAR(style->styleAttributeForName(platform::ExpansionAttributeName).toDouble(), 0.405465,
                1e-6);
    EXPECT_NEAR(style->expansionFactor(), 1.5, 1e-12);
    style->setExpansionFactor(1);
    // ln 1 is 0, and the attribute is then removed altogether, which also makes expanded() false.
    EXPECT_FALSE(style->styleAttributeForName(platform::ExpansionAttributeName).isValid());
    EXPECT_FALSE(style->expanded());
    style->setExpanded(true);
    EXPECT_NEAR(style->expansionFactor(), 1.5, 1e-12);

    // Degrees are stored as a tangent: tan 15 degrees is 0.267949.
    style->setObliqueness(15);
    EXPECT_NEAR(style->styleAttributeForName(platform::ObliquenessAttributeName).toDouble(),
                0.267949, 1e-6);
    EXPECT_NEAR(style->obliqueness(), 15, 1e-9);
    style->setObliqueness(0);
    EXPECT_FALSE(style->obliqued());
    style->setObliqued(true);
    EXPECT_NEAR(style->obliqueness(), 15, 1e-9);
}

TEST(TextStyle, DecorationsWriteTheirColoursOnlyWhileOn)
{
    auto style = newTextStyle();
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    // The colour is remembered without an attribute. setHasUnderline(true) then writes the style
    // and the colour together, and turning it off removes both.
    style->setUnderlineColor(red);
    EXPECT_FALSE(style->textAttributes().contains(platform::UnderlineColorAttributeName));
    style->setHasUnderline(true);
    EXPECT_EQ(style->textAttributes()
                  .value(platform::UnderlineColorAttributeName)
                  .value<platform::Color>(),
              platform::Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(style->underlineStyle(), 1);
    style->setHasUnderline(false);
    EXPECT_FALSE(style->textAttributes().contains(platform::UnderlineStyleAttributeName));
    EXPECT_FALSE(style->textAttributes().contains(platform::UnderlineColorAttributeName));

    // Stroke: on is -3 (stroke and fill); type and width follow.
    style->setStrokes(true);
    EXPECT_EQ(style->styleAttributeForName(platform::StrokeWidthAttributeName).toDouble(), -3.0);
    EXPECT_EQ(style->strokeType(), -1);
    // The sign of the attribute is the stroke type and its size the width. Type 1 turns -3 into 3,
    // and width 5 keeps the plus sign and gives 5.
    style->setStrokeType(1);
    EXPECT_EQ(style->styleAttributeForName(platform::StrokeWidthAttributeName).toDouble(), 3.0);
    style->setStrokeWidth(5);
    EXPECT_EQ(style->styleAttributeForName(platform::StrokeWidthAttributeName).toDouble(), 5.0);
    style->setStrokes(false);
    style->setStrokeWidth(7);
    EXPECT_FALSE(style->styleAttributeForName(platform::StrokeWidthAttributeName).isValid());

    // A linked colour that changes rewrites its attribute only while in use.
    style->setStrokeColor(red);
    // The colour object is changed here, not the style. After setStrokes(true) the change to blue
    // reaches the style's attribute without a call to the style.
    red->setNSColorObject(platform::Color::deviceRGB(0, 1, 0));
    EXPECT_FALSE(style->textAttributes().contains(platform::StrokeColorAttributeName));
    style->setStrokes(true);
    red->setNSColorObject(platform::Color::deviceRGB(0, 0, 1));
    EXPECT_EQ(
        style->textAttributes().value(platform::StrokeColorAttributeName).value<platform::Color>(),
        platform::Color::deviceRGB(0, 0, 1));

    style->setStrikethroughStyle(2);
    EXPECT_EQ(style->strikethroughStyle(), 2);
    style->setSuperscript(true);
    EXPECT_TRUE(style->superscript());
    style->setSubscript(true);
    EXPECT_FALSE(style->superscript());
    EXPECT_THROW(style->setShadowStyle(nullptr), platform::Exception);
    EXPECT_FALSE(style->hasShadow());
    style->setHasShadow(true);
    EXPECT_TRUE(style->textAttributes()
                    .value(platform::ShadowAttributeName)
                    .canConvert<platform::TextShadow>());
    style->setHasShadow(false);
    EXPECT_FALSE(style->textAttributes().contains(platform::ShadowAttributeName));
    EXPECT_NE(style->shadowStyle(), nullptr) << "the link stays";
    EXPECT_THROW(style->setFontWithName(QStringLiteral("No-Such-Face-Anywhere")),
                 platform::Exception);
}

TEST(TextStyle, NumberFormattersAreKeptCopiedAndArchived)
{
    auto style = newTextStyle();
    ASSERT_TRUE(style->numberFormatterForType(0));
    ASSERT_TRUE(style->numberFormatterForType(1));
    // Type 0 puts points between the numbers and type 1 adds one at the end: {2, 3} gives "2.3"
    // and "2.3.".
    EXPECT_EQ(style->numberFormatterForType(0)->stringForNumbers({3}), QStringLiteral("3"));
    EXPECT_EQ(style->numberFormatterForType(1)->stringForNumbers({2, 3}), QStringLiteral("2.3."));
    EXPECT_EQ(style->numberFormatterForType(2), nullptr);
    EXPECT_THROW(style->setNumberFormatterForType(nullptr, 0), platform::Exception);

    // The arguments are separator, prefix and suffix, so {2, 3} becomes (2-3) and a single 4
    // becomes (4) without a separator.
    style->setNumberFormatterForType(
        VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
            QStringLiteral("-"), QStringLiteral("("), QStringLiteral(")")),
        1);
    // A type outside the known ones is passed over without an exception, and asking for it still
    // gives null.
    style->setNumberFormatterForType(VRNNaturalNumberFormatter::naturalNumberFormatter(), 7);
    EXPECT_EQ(style->numberFormatterForType(1)->stringForNumbers({2, 3}), QStringLiteral("(2-3)"));
    EXPECT_EQ(style->numberFormatterForType(7), nullptr);

    auto copy =
        std::dynamic_pointer_cast<KPLTextStyle>(QORFoundation::copyWithZone(style, nullptr, 3));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->numberFormatterForType(1)->stringForNumbers({4}), QStringLiteral("(4)"));

    platform::Error error;
    auto decoded =
        std::dynamic_pointer_cast<KPLTextStyle>(VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(style), &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->numberFormatterForType(1)->stringForNumbers({2, 3}),
              QStringLiteral("(2-3)"));
    EXPECT_EQ(decoded->numberFormatterForType(0)->stringForNumbers({2, 3}), QStringLiteral("2.3"));
}

TEST(TextStyle, ShadowValuesGoThroughTheLinkedShadowStyle)
{
    auto style = newTextStyle();
    ASSERT_TRUE(style->shadowStyle());
    // Borrowed from the style's link and good only while that link holds, so it is not used after
    // the unlinking at the end.
    auto *shadow = dynamic_cast<KPLShadow *>(style->shadowStyle().get());
    ASSERT_TRUE(shadow);

    // While the shadow is off the values change the shadow style only.
    style->setShadowXOffset(4);
    style->setShadowYOffset(-6);
    EXPECT_EQ(shadow->shadowOffsetX(), 4);
    EXPECT_EQ(style->shadowYOffset(), -6);
    EXPECT_FALSE(style->hasShadow());

    style->setHasShadow(true);
    style->setShadowBlurRadius(3);
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    style->setShadowColor(red);
    EXPECT_EQ(style->shadowBlurRadius(), 3);
    EXPECT_EQ(style->shadowColor(), red);
    // The offset was set while the shadow was off and the rest while it was on. The attribute
    // holds both, since switching on reads the values from the linked style and later setters
    // write the attribute again.
    const auto written =
        style->styleAttributeForName(platform::ShadowAttributeName).value<platform::TextShadow>();
    EXPECT_EQ(written.shadowOffset, platform::Size(4, -6));
    EXPECT_EQ(written.shadowBlurRadius, 3);
    EXPECT_EQ(written.shadowColor, red->colorValue().drawingColor());

    // Without a shadow style there is nothing to set.
    style->unlinkObjectForKey(KPLTextStyleShadowLinkName);
    style->setShadowXOffset(9);
    style->setShadowColor(red);
    // The setters do nothing and raise no error, and the getters fall back to 0 and null: neither
    // the 9 nor the earlier 4 appears.
    EXPECT_EQ(style->shadowXOffset(), 0);
    EXPECT_EQ(style->shadowColor(), nullptr);
}

TEST(TextStyle, FontDescriptorAndGeneratedName)
{
    auto style = newTextStyle();
    const VRNFontDescriptorPtr descriptor = style->fontDescriptor();
    ASSERT_TRUE(descriptor) << "the font manager lists the face the style uses";
    EXPECT_EQ(descriptor->postScriptFontName(), style->nameOfFont());

    // Another face of the family, at the style's size.
    qint64 familyIndex = 0, faceIndex = 0;
    auto families = VRNFontManager::sharedFontManager()->fontFamiliesContainer();
    families->indexOfFontFamily(&familyIndex, &faceIndex, style->nameOfFont());
    const VRNFontFamilyPtr family = families->fontFamilyAtIndex(familyIndex);
    ASSERT_TRUE(family);
    VRNFontDescriptorPtr other;
    // The last face other than the current one wins. A family with a single face leaves other
    // null, and the part below is left out.
    for (const VRNFontDescriptorPtr &face : family->fontDescriptors())
        if (face->postScriptFontName() != style->nameOfFont())
            other = face;
    if (other) {
        // The size is set before the face, so that 17 has to survive the change of face. The old
        // face and 12 points are put back because the names below depend on them.
        style->setFontPointSize(17);
        style->setFontDescriptor(other);
        EXPECT_EQ(style->nameOfFont(), other->postScriptFontName());
        EXPECT_EQ(style->fontPointSize(), 17);
        style->setFontDescriptor(descriptor);
        style->setFontPointSize(12);
    }

    auto centre = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    // The centre is shared by the whole application, so its unit is kept here and restored at the
    // end. The checks between are EXPECT, which go on after a failure, so that the restoring line
    // is reached.
    const VRNUnitType before = centre->measurementUnitTypeForAppUnitType(1);
    const QString face = style->fontDisplayName();
    EXPECT_FALSE(face.isEmpty());
    // All three rows are the same 12 points with one decimal: 12 / 72 inch is 0.1667 and shows as
    // 0.2, and times 25.4 it is 4.233 mm and shows as 4.2.
    const struct
    {
        VRNUnitType unit;
        QString size;
    } cases[] = {{VRNUnitPointType, QStringLiteral("12.0pt")},
                 {VRNUnitMillimeterType, QStringLiteral("4.2mm")},
                 {VRNUnitInchType, QStringLiteral("0.2in")}};
    for (const auto &c : cases) {
        centre->setMeasurementUnitType(c.unit, 1);
        EXPECT_EQ(KPLTextStyle::styleNameForTextStyle(*style), face + QLatin1Char(' ') + c.size);
    }
    centre->setMeasurementUnitType(before, 1);
}

// The model reads the unit through the installed source, never the
// application's measurement centre: without an interface it names sizes in
// points, and it does so on a worker thread as well.
// A source that says it answers on any thread is asked on a worker too; one
// that does not is asked on the main thread only, and the worker gets the
// headless default's points.
TEST(TextStyle, GeneratedNamesReadTheUnitThroughTheInstalledSource)
{
    class Millimetres : public VRNMeasurementUnitSource
    {
    public:
        explicit Millimetres(bool anyThread) : m_anyThread(anyThread) {}
        VRNUnitType measurementUnitTypeForAppUnitType(qint64 type) const override
        {
            // Other types get points, so a name in millimetres shows that the style asked for the
            // font unit.
            return type == VRNAppFontUnit ? VRNUnitMillimeterType : VRNUnitPointType;
        }
        bool answersOnAnyThread() const override { return m_anyThread; }

    private:
        bool m_anyThread;
    };
    auto style = newTextStyle();
    const QString face = style->fontDisplayName();
    auto nameOnWorker = [&] {
        // The worker is joined before name is read, so only one thread uses the string and the
        // style at a time.
        QString name;
        std::thread worker([&] { name = KPLTextStyle::styleNameForTextStyle(*style); });
        worker.join();
        return name;
    };
    const QString points = face + QStringLiteral(" 12.0pt");
    const QString millimetres = face + QStringLiteral(" 4.2mm");
    // Installing null takes the source away and hands back the one in place, which is installed
    // again at the end, since later tests share it.
    const auto previous = VRNMeasurementUnitSource::install(nullptr);
    EXPECT_EQ(nameOnWorker(), points);
    EXPECT_EQ(KPLTextStyle::styleNameForTextStyle(*style), points);
    struct Case
    {
        bool anyThread;
        QString onWorker;
    };
    // The main thread gets millimetres in both rows. Only the worker depends on the flag: with
    // false it falls back to points.
    for (const Case &c : {Case{true, millimetres}, Case{false, points}}) {
        VRNMeasurementUnitSource::install(std::make_shared<Millimetres>(c.anyThread));
        EXPECT_EQ(nameOnWorker(), c.onWorker) << c.anyThread;
        EXPECT_EQ(KPLTextStyle::styleNameForTextStyle(*style), millimetres) << c.anyThread;
    }
    VRNMeasurementUnitSource::install(previous);
}

TEST(TextStyle, MatchingAndFreeStylesFromAttributes)
{
    auto a = newTextStyle();
    auto b = newTextStyle();
    b->setName(QStringLiteral("Other"));
    EXPECT_TRUE(a->matchesObject(b.get()));
    b->setKerning(1.5);
    EXPECT_FALSE(a->matchesObject(b.get()));

    auto manager = KPLObject::createForDocument<KPLColorManager>(nullptr);
    // The style made from attributes below gets no document, and its colours are looked up in this
    // default manager, so the manager has to be set before that call.
    KPLGenericStyleManager::setDefaultStyleManagerOfClass(KPLColorManager::staticClass(), manager);
    auto listedRed = manager->colorWithNSColor(platform::Color::deviceRGB(1, 0, 0));
    const qint64 listed = manager->countOfStyles();
    const QVariantMap attributes = {
        {platform::ForegroundColorAttributeName,
         QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0))},
        {platform::BackgroundColorAttributeName,
         QVariant::fromValue(platform::Color::deviceRGB(0.2, 0.3, 0.4))},
        {platform::KernAttributeName, 2.0},
        {QStringLiteral("SomethingElse"), 1}};
    auto free = KPLTextStyle::textStyleWithAttributesFromDictionary(attributes, nullptr);
    // Red is found in the list and the listed object is linked; the background has no match and
    // gets a colour of its own outside the list. The unknown key is dropped.
    EXPECT_EQ(free->foregroundColor(), listedRed);
    ASSERT_NE(free->backgroundColor(), nullptr);
    EXPECT_EQ(manager->countOfStyles(), listed) << "new colours stay outside the list";
    EXPECT_EQ(free->kerning(), 2.0);
    EXPECT_FALSE(free->textAttributes().contains(QStringLiteral("SomethingElse")));
    EXPECT_EQ(free->styleType(), 0u);
}

} // namespace

#include "Graphics/CairoContext.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

namespace {

// The inked columns of "MMMM" set with the attributes and drawn at 4 pixels
// per point: first and last column with ink.
std::pair<int, int> inkedColumns(const QVariantMap &attributes)
{
    platform::AttributeDictionary dictionary;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    auto storage = platform::create<platform::TextStorage>(QStringLiteral("MMMM"), dictionary);
    auto layout = platform::create<platform::LayoutManager>();
    layout->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(layout);
    auto container = platform::create<platform::TextContainer>(platform::Size(400, 100));
    container->setLineFragmentPadding(0);
    layout->addTextContainer(container);
    // 1600 by 400 pixels at 4 per point make 400 by 100 points, the size of the container and of
    // the white ground.
    auto context = platform::CairoContext::forBitmap(1600, 400, 4.0);
    // The ground has to be opaque white: a transparent pixel reads as red 0 and would count as
    // ink.
    context->setFillColor(platform::Color::white());
    context->fillRect(platform::Rect(0, 0, 400, 100));
    layout->drawGlyphsForGlyphRange(platform::Range(0, layout->numberOfGlyphs()),
                                    platform::Point(20, 100), *context);
    const QImage image = context->image();
    // Both stay at -1 if no ink is found, which the caller checks before it measures.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Darker than middle grey counts as ink, so faint smoothed edges are left out. One
            // such pixel settles the column, and first is set once while last moves on.
            if (qRed(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST(TextStyle, ExpansionAndObliquenessReachTheDrawnText)
{
    auto style = newTextStyle();
    ASSERT_TRUE(style->font().has_value());
    const auto plain = inkedColumns(style->textAttributes());
    ASSERT_GE(plain.first, 0);
    style->setExpansionFactor(1.5);
    const auto wide = inkedColumns(style->textAttributes());
    // Both end columns belong to the text, hence the 1 added: columns 80 to 279 are 200 wide. The
    // quotient must lie within one per cent of 1.5.
    const double ratio = double(wide.second - wide.first + 1) / (plain.second - plain.first + 1);
    EXPECT_NEAR(ratio, 1.5, 0.015);
    EXPECT_NEAR(wide.first, plain.first, 2) << "the text starts where it started";

    // Back to the normal width, so that the slant is the only difference from the plain picture.
    style->setExpansionFactor(1);
    style->setObliqueness(15);
    const auto slanted = inkedColumns(style->textAttributes());
    // The tops of the letters lean to the right by tan 15 degrees of their
    // height; the feet stay.
    EXPECT_GT(slanted.second, plain.second + 4);
    EXPECT_NEAR(slanted.first, plain.first, 3);
}

} // namespace
