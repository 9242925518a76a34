/*
 * Pins down the colour helpers: reading and writing web hex text, lightening, darkening and
 * blending, the colour made for a drawing context, and the component names. The tests call the
 * free functions directly and compare the results with colours built through the factories of
 * Color. Comparisons are exact except where blending or a change of colour space may round, where
 * a tolerance is used.
 */
#include "AppKit/Colors/ColorExtensions.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::ColorSpace;

TEST(ColorExtensions, ReadsTheWebFormat)
{
    struct Case
    {
        const char *text;
        double red, green, blue;
    };
    // A short form digit is taken as its plain value, not doubled: F gives 15 / 255, not 1.0. A
    // wrong digit count (4, 0 or 8) gives opaque black, while an unreadable pair zeroes just its
    // own channel, so "#00GG10" still keeps blue at 16 / 255.
    const Case cases[] = {
        {"#FF8000", 1.0, 128 / 255.0, 0.0},
        {"ff8000", 1.0, 128 / 255.0, 0.0},
        {"#F80", 15 / 255.0, 8 / 255.0, 0.0},
        {"#FF80", 0, 0, 0},
        {"#", 0, 0, 0},
        {"12345678", 0, 0, 0},
        {"#GG0000", 0, 0, 0},
        {"#00GG10", 0, 0, 16 / 255.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRNAppKit::colorWithWebColorHexRepresentation(QString::fromLatin1(c.text)),
                  Color::deviceRGB(c.red, c.green, c.blue, 1.0))
            << c.text;
}

TEST(ColorExtensions, WritesTheWebFormat)
{
    EXPECT_EQ(VRNAppKit::webColorHexRepresentation(Color::deviceRGB(1.0, 0.5, 0.0)), "FF8000");
    // The text has no place for alpha, so a half transparent colour writes the same six digits.
    EXPECT_EQ(VRNAppKit::webColorHexRepresentation(Color::deviceRGB(1.0, 0.5, 0.0, 0.5)), "FF8000");
    // Half way cases go to the even integer: 0.5 * 255 = 127.5 -> 128,
    // 2.5 -> 2.
    EXPECT_EQ(VRNAppKit::webColorHexRepresentation(Color::deviceRGB(2.5 / 255, 0, 1)), "0200FF");
    // Round trip through the reader.
    for (const char *text : {"00FF7F", "123456", "ABCDEF"})
        EXPECT_EQ(VRNAppKit::webColorHexRepresentation(
                      VRNAppKit::colorWithWebColorHexRepresentation(text)),
                  text);
}

TEST(ColorExtensions, BlendsInCalibratedRGBKeepingAlpha)
{
    const Color lighter = VRNAppKit::lighterColorWithLevel(Color::calibratedRGB(0, 0, 0, 0.4), 0.5);
    EXPECT_EQ(lighter, Color::calibratedRGB(0.5, 0.5, 0.5, 0.4));
    const Color darker = VRNAppKit::darkerColorWithLevel(Color::calibratedRGB(1, 0.5, 0), 1);
    EXPECT_EQ(darker, Color::calibratedRGB(0, 0, 0));
    EXPECT_EQ(VRNAppKit::lighterColorWithLevel(Color::calibratedRGB(0.2, 0.3, 0.4), 0),
              Color::calibratedRGB(0.2, 0.3, 0.4));
    // Each component, alpha included, moves by its own amount: a + (b - a) * amount. Green goes
    // 0.4 + (0 - 0.4) * 1 = 0, blue 0.6 - 0.6 * 0.5 = 0.3, and alpha 1 + (0.5 - 1) * 2 = 0, past
    // the second colour's 0.5.
    const double amounts[4] = {0, 1, 0.5, 2}; // not clamped
    const Color blend = VRNAppKit::colorWithRGBBlendFrom(
        Color::calibratedRGB(0.2, 0.4, 0.6, 1), Color::calibratedRGB(1, 0, 0, 0.5), amounts);
    EXPECT_NEAR(blend.component(0), 0.2, 1e-12);
    EXPECT_NEAR(blend.component(1), 0.0, 1e-12);
    EXPECT_NEAR(blend.component(2), 0.3, 1e-12);
    EXPECT_NEAR(blend.alpha(), 0.0, 1e-12);
    EXPECT_EQ(VRNAppKit::rgbGrey(0.3, 0.7), Color::calibratedRGB(0.3, 0.3, 0.3, 0.7));
}

TEST(ColorExtensions, ContextColourOfEachSpace)
{
    const auto kindOf = [](const Color &c) {
        return VRNAppKit::newCGColor(c).colorSpace()->kind();
    };
    EXPECT_EQ(kindOf(Color::calibratedRGB(0.1, 0.2, 0.3)), ColorSpace::Kind::DeviceRGB);
    EXPECT_EQ(kindOf(Color::calibratedGray(0.5)), ColorSpace::Kind::DeviceGray);
    EXPECT_EQ(kindOf(Color(ColorSpace::sRGB(), {0.1, 0.2, 0.3})), ColorSpace::Kind::DeviceRGB);
    const Color cmyk = Color::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.5);
    // A colour already in a device space comes back equal, with its components and alpha
    // untouched.
    EXPECT_EQ(VRNAppKit::newCGColor(cmyk), cmyk);
    const Color converted = VRNAppKit::newCGColor(Color::calibratedRGB(1, 1, 1, 0.25));
    EXPECT_NEAR(converted.component(0), 1.0, 0.01);
    EXPECT_EQ(converted.alpha(), 0.25);
    EXPECT_EQ(VRNAppKit::opaqueColor(cmyk).alpha(), 1.0);
}

TEST(ColorExtensions, ComponentNamesComeFromTheFrameworkTable)
{
    // The table's own text for alpha differs from its key, so a lookup that
    // misses the table would show.
    EXPECT_EQ(VRNAppKit::localizedStringForAlphaComponent(), "Opacity");
    EXPECT_EQ(VRNAppKit::localizedStringForCyanComponent(), "Cyan");
    EXPECT_EQ(VRNAppKit::localizedStringForBrightnessComponent(), "Brightness");
}
