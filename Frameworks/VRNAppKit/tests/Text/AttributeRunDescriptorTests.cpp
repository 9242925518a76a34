// The attribute run descriptor: each attribute of a run as a plain property,
// with the change hook called as the text views rely on.

#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "Foundation/VRNAttributeRunDescriptor/VRNAttributeRunDescriptor.h"

#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/MutableAttributedString.h"
#include "Text/TextAttributes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Records what the hook is told.
class RecordingDescriptor : public VRNAttributeRunDescriptor
{
public:
    // Joins attribute name and hint with a slash, so a change reported without a hint ends in a
    // bare "/".
    void didChangePropertyValueForName(const QString &name, const QString &hint) override
    {
        reports << name + u'/' + hint;
    }
    QStringList reports;
};

// Setting the initial attributes does not go through the hook, so the reports start with the first
// setter a test calls.
std::shared_ptr<RecordingDescriptor> descriptorWith(const AttributeDictionary &attributes)
{
    auto descriptor = create<RecordingDescriptor>();
    descriptor->initWithAttributes(attributes, Range(0, 1), nullptr);
    return descriptor;
}

// A missing font fails the test here but still returns a default Font, since a function with a
// result cannot use ASSERT.
Font sans(double size)
{
    auto font = Font::withPostScriptName("DejaVuSans", size);
    EXPECT_TRUE(font) << "DejaVu Sans is needed";
    return font ? *font : Font();
}

// Keeps just the key paths, one entry per notification, so a test can count how often a key was
// announced.
struct KeyRecorder : KeyValueObserver
{
    void observeValueForKeyPath(const QString &keyPath, Object *, const KeyValueChange &,
                                void *) override
    {
        heard << keyPath;
    }
    QStringList heard;
};

} // namespace

// Walks through the character attributes one setter at a time. The hook's reports pile up over the
// whole test and are compared at the end, so adding or moving a setter call means changing the
// expected list too.
TEST(AttributeRunDescriptor, CharacterAttributes)
{
    auto d = descriptorWith({});
    // Defaults of a run without the attributes.
    EXPECT_EQ(d->foregroundColor(), Color::black());
    EXPECT_FALSE(d->font().isValid());
    EXPECT_EQ(d->fontPointSize(), 0);
    EXPECT_EQ(d->expansionFactor(), 1);
    EXPECT_EQ(d->obliqueness(), 0);

    d->setForegroundColor(Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(d->attributeForKey(ForegroundColorAttributeName).value<Color>(),
              Color::deviceRGB(1, 0, 0));
    // An invalid colour removes the attribute instead of storing it, after which the getter is
    // back to its default.
    d->setForegroundColor(Color());
    EXPECT_FALSE(d->attributeForKey(ForegroundColorAttributeName).isValid());

    // The switch and the style share one attribute: on stores style 1, and style 0 reads as off.
    d->setHasUnderline(true);
    EXPECT_EQ(d->attributeForKey(UnderlineStyleAttributeName).toInt(), 1);
    d->setUnderlineStyle(0);
    EXPECT_FALSE(d->hasUnderline());

    d->setExpansionFactor(1.5);
    EXPECT_NEAR(d->expansionFactor(), 1.5, 1e-6);
    EXPECT_TRUE(d->expanded());
    // The property is in degrees while the attribute holds the slant as a tangent: tan 15° is
    // about 0.26795. It is stored as a float, so the angle comes back only within a tolerance.
    d->setObliqueness(15);
    EXPECT_NEAR(d->attributeForKey(ObliquenessAttributeName).toDouble(), 0.26795, 1e-5);
    EXPECT_NEAR(d->obliqueness(), 15, 1e-4);
    EXPECT_EQ(d->attributeForKey(ObliquenessAttributeName).typeId(), QMetaType::Float);

    // Superscript off stores 0, which is not subscript either; observers of
    // one hear changes of the other.
    KeyRecorder observer;
    d->addObserver(&observer, "subscript");
    d->setSuperscript(true);
    EXPECT_TRUE(d->superscript());
    d->setSuperscript(false);
    EXPECT_EQ(d->attributeForKey(SuperscriptAttributeName), QVariant(0));
    EXPECT_FALSE(d->subscript());
    EXPECT_EQ(observer.heard.size(), 2);
    // The observer is declared after the descriptor and is destroyed first, so it must be taken
    // off before the test ends.
    d->removeObserver(&observer, "subscript");

    // Eight setter calls give eight reports in call order, including those that remove an
    // attribute or turn it off. Only the superscript ones carry a hint.
    const QStringList expected = {ForegroundColorAttributeName + "/",
                                  ForegroundColorAttributeName + "/",
                                  UnderlineStyleAttributeName + "/",
                                  UnderlineStyleAttributeName + "/",
                                  ExpansionAttributeName + "/",
                                  ObliquenessAttributeName + "/",
                                  SuperscriptAttributeName + "/Superscript",
                                  SuperscriptAttributeName + "/Superscript"};
    EXPECT_EQ(d->reports.join(' ').toStdString(), expected.join(' ').toStdString());
}

// The stroke type is the sign of the stored stroke width: -1, 0 or 1. The shadow properties all
// read from and write to a single shadow attribute.
TEST(AttributeRunDescriptor, StrokesAndShadows)
{
    auto d = descriptorWith({});
    // Switching strokes on stores a width of -3, which reads as type -1. Changing the type to 1
    // keeps the size and turns the sign, giving 3.
    d->setStrokes(true);
    EXPECT_EQ(d->attributeForKey(StrokeWidthAttributeName).toFloat(), -3.0f);
    EXPECT_EQ(d->strokeType(), -1);
    d->setStrokeType(1);
    EXPECT_EQ(d->attributeForKey(StrokeWidthAttributeName).toFloat(), 3.0f);
    d->setStrokeWidth(5);
    EXPECT_EQ(d->attributeForKey(StrokeWidthAttributeName).toFloat(), 5.0f);
    // Cleared so that only the type changes below are counted.
    d->reports.clear();
    d->setStrokeType(1); // the same type: nothing, not even the hook
    EXPECT_TRUE(d->reports.isEmpty());
    // Type 0 removes the width altogether, so its size is gone and the next type has nothing to
    // put a sign on.
    d->setStrokeType(0);
    EXPECT_FALSE(d->attributeForKey(StrokeWidthAttributeName).isValid());
    d->setStrokeType(-1); // from no width: a zero width, which reads as none
    EXPECT_EQ(d->strokeType(), 0);
    // Two reports for three calls: the repeated type was silent, but the step to -1 is reported
    // even though the type still reads 0.
    EXPECT_EQ(
        d->reports.join(' ').toStdString(),
        (StrokeWidthAttributeName + "/Type " + StrokeWidthAttributeName + "/Type").toStdString());

    d->setHasShadow(true);
    EXPECT_EQ(d->shadowYOffset(), 2.0);
    EXPECT_EQ(d->shadowXOffset(), 2.0);
    EXPECT_EQ(d->shadowBlurRadius(), 1.5);
    // The property counts the vertical offset in the opposite direction to the stored shadow, so 4
    // becomes a height of -4.
    d->setShadowYOffset(4);
    EXPECT_EQ(d->attributeForKey(ShadowAttributeName).value<TextShadow>().shadowOffset.height, -4);
    d->setShadowColor(Color::deviceRGB(0, 0, 1));
    EXPECT_EQ(d->shadowColor(), Color::deviceRGB(0, 0, 1));
    // An invalid colour takes away the whole shadow, not just its colour.
    d->setShadowColor(Color());
    EXPECT_FALSE(d->hasShadow());
}

// Size and face changes need a font to start from. One log capture spans the test, so the line
// counts add up across both descriptors.
TEST(AttributeRunDescriptor, FontSizeAndFace)
{
    testsupport::LogCapture log;
    auto without = descriptorWith({});
    // Without a font the call logs an error and stops before the hook.
    without->setFontPointSize(20);
    EXPECT_TRUE(without->reports.isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0],
              "Error: cannot change font. Run descriptor does not contain a font attribute!");

    auto d = descriptorWith({{FontAttributeName, QVariant::fromValue(sans(12))}});
    // A negative size is refused with a second log line, and the font keeps its 12 points.
    d->setFontPointSize(-3);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(d->fontPointSize(), 12);
    d->setFontPointSize(20);
    EXPECT_EQ(d->fontPointSize(), 20);
    EXPECT_EQ(d->font().postScriptName(), "DejaVuSans");
    // Just the change to 20 is reported; the refused size left no entry.
    EXPECT_EQ(d->reports.join(' ').toStdString(), (FontAttributeName + "/Size").toStdString());

    // A face chosen by descriptor keeps the run's size.
    auto bold = create<VRNFontDescriptor>();
    bold->setPostScriptFontName("DejaVuSans-Bold");
    d->setFontDescriptor(bold);
    EXPECT_EQ(d->font().postScriptName(), "DejaVuSans-Bold");
    EXPECT_EQ(d->fontPointSize(), 20);
    // Through key-value coding, as the text proxies reach it.
    bold->setPostScriptFontName("DejaVuSerif");
    // The key leads to the same property, with the descriptor object wrapped in a variant.
    d->setValueForKey(toVariant(bold), "fontDescriptor");
    EXPECT_EQ(d->font().postScriptName(), "DejaVuSerif");
}

// Paragraph setters change fields of an existing paragraph style and do not create one. The line
// height part is a chain in which each step starts from the minimum and maximum left by the one
// before, so its order matters.
TEST(AttributeRunDescriptor, ParagraphAttributes)
{
    // Without a paragraph style nothing changes and the hook is not called.
    auto none = descriptorWith({});
    none->setHeadIndent(10);
    none->setTabStops({TextTab(TextTabType::LeftTab, 5)});
    EXPECT_FALSE(none->paragraphStyle());
    EXPECT_TRUE(none->tabStops().isEmpty());
    EXPECT_TRUE(none->reports.isEmpty());
    // Clearing the style as a whole is not ignored like the setters above; it raises an assertion.
    EXPECT_THROW(none->setParagraphStyle(std::nullopt), AssertionFailure);

    auto d = descriptorWith({{ParagraphStyleAttributeName, QVariant::fromValue(ParagraphStyle())}});
    // The property is a positive distance while the style stores it negated, so 10 becomes -10. A
    // negative input is held at 0.
    d->setTailIndent(10);
    EXPECT_EQ(d->paragraphStyle()->tailIndent, -10);
    EXPECT_EQ(d->tailIndent(), 10);
    d->setTailIndent(-5);
    EXPECT_EQ(d->paragraphStyle()->tailIndent, 0);

    // Tab stops are sorted by location when set: 100, 20, 50 come back as 20, 50, 100.
    d->setTabStops({TextTab(TextTabType::LeftTab, 100), TextTab(TextTabType::RightTab, 20),
                    TextTab(TextTabType::CenterTab, 50)});
    EXPECT_EQ(d->tabStops(), QList<TextTab>({TextTab(TextTabType::RightTab, 20),
                                             TextTab(TextTabType::CenterTab, 50),
                                             TextTab(TextTabType::LeftTab, 100)}));

    // Line heights: exact without a layout manager starts at 14 points.
    EXPECT_FALSE(d->canEditLineHeight());
    d->setLineHeightType(VRNLineHeightExact);
    EXPECT_EQ(d->minimumLineHeight(), 14);
    EXPECT_EQ(d->maximumLineHeight(), 14);
    EXPECT_TRUE(d->canEditLineHeight());
    EXPECT_FALSE(d->canEditMaximumLineHeight());
    d->setMinimumLineHeight(16); // exact: the maximum follows
    EXPECT_EQ(d->maximumLineHeight(), 16);
    // Leaving exact keeps the minimum of 16 and sets the maximum to 0, which stands for no upper
    // limit.
    d->setLineHeightType(VRNLineHeightAtLeast);
    EXPECT_EQ(d->minimumLineHeight(), 16);
    EXPECT_EQ(d->maximumLineHeight(), 0);
    d->setMinimumLineHeight(12);
    // The later call wins: with a minimum of 12, a maximum of 10 pulls the minimum down to 10
    // instead of being raised to 12.
    d->setMaximumLineHeight(10); // at least: the minimum comes down to it
    EXPECT_EQ(d->minimumLineHeight(), 10);
    d->setLineHeightType(VRNLineHeightAutomatic);
    EXPECT_EQ(d->lineHeightType(), VRNLineHeightAutomatic);
    // Six line height setters ran on this descriptor: exact, 16, at least, 12, 10 and automatic.
    // Each reports once, even where both limits move.
    EXPECT_EQ(d->reports.count(ParagraphStyleAttributeName + "/LineHeight"), 6);

    // With a font and a layout manager the start is the font's line height.
    const Font font = sans(20);
    auto withFont =
        descriptorWith({{FontAttributeName, QVariant::fromValue(font)},
                        {ParagraphStyleAttributeName, QVariant::fromValue(ParagraphStyle())}});
    // A plain Object is enough as layout manager here, as the expected height comes from the
    // font's own metrics.
    withFont->setLayoutManager(create<Object>());
    withFont->setLineHeightType(VRNLineHeightExact);
    EXPECT_EQ(withFont->minimumLineHeight(), font.metrics().lineHeight);
    EXPECT_GT(withFont->minimumLineHeight(), 20);
}

// Splits a range into one descriptor per stretch of equal attributes. The text has three:
// characters 0 to 2 without kerning, 3 and 4 with 1.0, and 5 to 8 with 2.0.
TEST(AttributeRunDescriptor, OnePerRun)
{
    auto text = create<MutableAttributedString>("aaabbcccc");
    text->addAttribute(KernAttributeName, 1.0, Range(3, 2));
    text->addAttribute(KernAttributeName, 2.0, Range(5, 4));
    // A Range is a location and a length, so this covers characters 1 to 7. The outer runs are
    // clipped to it: the first starts at 1 and the last ends after three of its four characters.
    const auto descriptors = VRNAppKit::attributeRunDescriptorsForRange(text, Range(1, 7));
    ASSERT_EQ(descriptors.size(), 3);
    EXPECT_EQ(descriptors[0]->range(), Range(1, 2));
    EXPECT_EQ(descriptors[1]->range(), Range(3, 2));
    EXPECT_EQ(descriptors[2]->range(), Range(5, 3));
    EXPECT_EQ(descriptors[2]->kerning(), 2.0);
    EXPECT_EQ(descriptors[1]->attributedString(), text);
    EXPECT_TRUE(VRNAppKit::attributeRunDescriptorsForRange(text, Range(2, 0)).isEmpty());
    // Each range is split separately: (0, 1) lies in one run, and (4, 2) covers characters 4 and
    // 5, which belong to two, making three in all.
    EXPECT_EQ(VRNAppKit::attributeRunDescriptorsForRanges(text, {Range(0, 1), Range(4, 2)}).size(),
              3);

    // The descriptor edits its own copy, never the text.
    descriptors[0]->setKerning(7);
    // Character 1 lies inside the range of the edited descriptor and still has no kerning in the
    // text.
    EXPECT_FALSE(text->attribute(KernAttributeName, 1).isValid());
}
