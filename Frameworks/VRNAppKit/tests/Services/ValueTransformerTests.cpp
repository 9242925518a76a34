/*
 * Tests the named value transformers that convert between model values and what the interface
 * shows: colours and hex text, numbers, and image resolutions as plain or coloured text. Most
 * tests fetch a transformer from the registry by name, feed it variants, and check the converted
 * value, the answer to an empty variant and the assertion raised for a wrong type. The coloured
 * resolution text is also tested on instances made directly, which have thresholds of their own.
 * Since registered instances are shared between tests, a changed threshold has to be put back.
 */
#include "Foundation/ValueTransformer.h"
#include "Foundation/ValueTransformers/VRNSizeValueToDPIText.h"
#include "Foundation/ValueTransformers/VRNValueTransformers.h"
#include "Graphics/Color.h"
#include "Runtime/Exception.h"

#include <QLocale>
#include <QSizeF>

#include <gtest/gtest.h>

namespace {

// Registers on each call, so a test also works when run alone; registration therefore has to bear
// repetition. A missing name is recorded with EXPECT because the fatal ASSERT macros cannot be
// used in a function that returns a value.
platform::ValueTransformerPtr named(const QString &name)
{
    VRNRegisterValueTransformers();
    auto transformer = platform::ValueTransformer::valueTransformerForName(name);
    EXPECT_TRUE(transformer) << qPrintable(name);
    return transformer;
}

// Uses the default locale, so the expected text follows the decimal sign of the machine running
// the test.
QString dpi(double value)
{
    return QLocale().toString(value, 'f', 2) + " dpi";
}

TEST(ValueTransformerTest, RegisteredUnderTheirNames)
{
    VRNRegisterValueTransformers();
    // The names are spelled out here instead of using the constants, so a change to a constant's
    // text shows up as a failure.
    for (const char *name : {"VRNWebColorValueTransformer", "VRNIsGreaterThanOneValueTransformer",
                             "VRNBasedOn1ValueTransformer", "VRNSizeValueToDPITextValueTransformer",
                             "VRNSizeValueToDPIStringArrayTransformer",
                             "VRNSizeValueToDPIStringTransformer", "VRN0_1to0_100ValueTransformer"})
        EXPECT_TRUE(platform::ValueTransformer::valueTransformerForName(name)) << name;
    EXPECT_FALSE(platform::ValueTransformer::valueTransformerForName("NoSuchTransformer"));
}

TEST(ValueTransformerTest, WebColourBothWays)
{
    const auto web = named(VRNWebColorValueTransformerName);
    EXPECT_EQ(web->transformedValue(QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0))),
              "FF0000");
    EXPECT_FALSE(web->transformedValue(QVariant()).isValid());
    // The forward direction takes a colour; hex text belongs to the reverse one and is refused.
    EXPECT_THROW(web->transformedValue(QStringLiteral("FF0000")), platform::AssertionFailure);

    const auto rgba = [&](const QVariant &text) {
        return web->reverseTransformedValue(text).value<platform::Color>().toRGBA();
    };
    // The reverse direction accepts a leading # and lower-case digits, although the forward one
    // writes neither.
    const auto green = rgba(QStringLiteral("#00ff00"));
    EXPECT_NEAR(green.green, 1, 1e-6);
    EXPECT_NEAR(green.red + green.blue, 0, 1e-6);
    // A null string and an invalid variant both give opaque black rather than an invalid colour.
    for (const QVariant &blank : {QVariant(QString()), QVariant()}) {
        const auto black = rgba(blank);
        EXPECT_NEAR(black.red + black.green + black.blue, 0, 1e-6);
        EXPECT_EQ(black.alpha, 1);
    }
    EXPECT_THROW(web->reverseTransformedValue(42), platform::AssertionFailure);
}

TEST(ValueTransformerTest, NumberTransformers)
{
    const auto greater = named(VRNIsGreaterThanOneTransformerName);
    // The comparison is strict, so 1 itself gives false.
    EXPECT_EQ(greater->transformedValue(1), false);
    EXPECT_EQ(greater->transformedValue(2), true);
    EXPECT_EQ(greater->transformedValue(QVariant()), false);
    EXPECT_FALSE(greater->allowsReverseTransformation());
    EXPECT_THROW(greater->reverseTransformedValue(2), platform::AssertionFailure);
    EXPECT_THROW(greater->transformedValue(QStringLiteral("2")), platform::AssertionFailure);

    const auto based = named(VRNBasedOn1TransformerName);
    EXPECT_EQ(based->transformedValue(0).toLongLong(), 1);
    EXPECT_EQ(based->reverseTransformedValue(1).toLongLong(), 0);
    // An empty variant counts as 0, and taking one off gives -1.
    EXPECT_EQ(based->reverseTransformedValue(QVariant()).toLongLong(), -1);

    const auto percent = named(VRN0_1to0_100ValueTransformerName);
    EXPECT_DOUBLE_EQ(percent->transformedValue(0.25).toDouble(), 25);
    EXPECT_DOUBLE_EQ(percent->reverseTransformedValue(25).toDouble(), 0.25);
}

struct DPICase
{
    // Horizontal and vertical resolution in dpi, not a size in pixels.
    double width;
    double height;
    const char *colour; // "black", "orange", "red"
};

class DPITextTest : public ::testing::TestWithParam<DPICase>
{
};

TEST_P(DPITextTest, ColourFollowsTheRoundedResolution)
{
    const DPICase c = GetParam();
    VRNSizeValueToDPIText transformer; // default thresholds 72 and 300
    const auto text = transformer.transformedValue(QSizeF(c.width, c.height)).value<VRNDPIText>();
    // The text keeps the decimals even though the colour goes by the rounded value: 299.6 is shown
    // as 299.60 but coloured as 300. The cast to float repeats the single precision of the
    // transformer.
    EXPECT_EQ(text.string, dpi(float(c.width)) + " x " + dpi(float(c.height)));
    const auto rgba = text.color.toRGBA();
    // Red and orange both have a strong red part, so the green part tells them apart; anything
    // without strong red counts as black.
    const QString colour = rgba.red > 0.9 ? (rgba.green > 0.3 ? "orange" : "red") : "black";
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(text.bold, colour != "black");
    EXPECT_GT(text.pointSize, 0);
}

// The lower of the two rounded values decides. 299.6 rounds to 300 and stays black, 299.4 rounds
// to 299 and turns orange, 71.4 rounds to 71 and falls below 72, so it is red. Exactly 72 is not
// yet red.
INSTANTIATE_TEST_SUITE_P(Thresholds, DPITextTest,
                         ::testing::Values(DPICase{300, 300, "black"}, DPICase{299.6, 300, "black"},
                                           DPICase{150, 300, "orange"}, DPICase{72, 71.4, "red"},
                                           DPICase{72, 299.4, "orange"}));

TEST(ValueTransformerTest, ClassThresholdsChangeOnlyTheRegisteredInstance)
{
    // Fetched before the threshold changes, because the static setter acts on the registered
    // instance.
    const auto registered = named(VRNSizeValueToDPITextTransformerName);
    VRNSizeValueToDPIText::setMinThreshold(100);
    const auto colourOf = [](const platform::ValueTransformer &t) {
        return t.transformedValue(QSizeF(96, 96)).value<VRNDPIText>().color.toRGBA();
    };
    // 96 lies between the two minimums: below 100 it is red, while with 72 it is only under the
    // upper threshold of 300 and so orange.
    EXPECT_LT(colourOf(*registered).green, 0.1) << "registered instance should colour 96 red";
    VRNSizeValueToDPIText separate;
    EXPECT_GT(colourOf(separate).green, 0.3) << "a separate instance keeps 72";
    // The registered instance outlives this test, so the default is restored for the others.
    VRNSizeValueToDPIText::setMinThreshold(72);
}

TEST(ValueTransformerTest, ResolutionStrings)
{
    const auto single = named(VRNSizeValueToDPIStringTransformerName);
    // Equal values for both directions collapse into one; different ones are joined with " x ".
    EXPECT_EQ(single->transformedValue(QSizeF(300, 300)), dpi(300));
    EXPECT_EQ(single->transformedValue(QSizeF(300, 150)), dpi(300) + " x " + dpi(150));

    const auto list = named(VRNSizeValueToDPIStringArrayTransformerName);
    // Each entry is converted by itself, and one that is not a size passes through unchanged. A
    // bare size outside a list is refused.
    EXPECT_EQ(list->transformedValue(QVariantList{QSizeF(72, 72), QSizeF(300, 150), "other"})
                  .toStringList(),
              (QStringList{dpi(72), dpi(300) + " x " + dpi(150), "other"}));
    EXPECT_THROW(list->transformedValue(QSizeF(1, 1)), platform::AssertionFailure);
}

} // namespace
