/*
 * Turns colours into and out of hexadecimal text, moves them into device spaces for drawing, and
 * mixes them per component. The lighter and darker functions only choose a target and amounts;
 * colorWithRGBBlendFrom does the arithmetic after taking both colours to calibrated RGB. Failed
 * conversions mostly surface as an invalid Color, while the hexadecimal functions fall back to
 * zero components. The component names all go through one lookup in the framework's string table.
 * Nothing here keeps state between calls.
 */
#include "ColorExtensions.h"

#include "AppKit/VRNContext/VRNContext.h"
#include "Foundation/Bundle.h"

#include <cmath>

using platform::Color;
using platform::ColorSpace;
using platform::ColorSpaceModel;

namespace VRNAppKit {

namespace {

// The unsigned value of the hexadecimal number in a string: leading white
// space and a leading "0x" are skipped, white space between digits too; any
// other character, or no digit at all, gives 0. At most 40 characters count.
unsigned long long hexValue(const QString &string)
{
    // The limit counts leading white space and the prefix as well as digits.
    const QString text = string.left(40);
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // Only a lower-case prefix is skipped: in "0X1F" the X is no digit, so the result is 0.
    if (text.mid(i, 2) == QLatin1String("0x"))
        i += 2;
    unsigned long long value = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace())
            continue;
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            return 0;
        // Unsigned arithmetic wraps, so more than 16 significant digits keep only the low 64 bits;
        // the callers here pass at most two characters.
        value = value * 16 + unsigned(digit);
        anyDigit = true;
    }
    return anyDigit ? value : 0;
}

// Empty when the colour has no calibrated RGB equivalent; colorWithRGBBlendFrom relies on that to
// detect failure.
std::optional<Color> inCalibratedRGB(const Color &color)
{
    return color.converted(ColorSpace::calibratedRGB());
}

} // namespace

Color rgbWhite()
{
    return rgbGrey(1.0);
}

Color rgbBlack()
{
    return rgbGrey(0.0);
}

Color rgbGrey(double grey, double alpha)
{
    return Color::calibratedRGB(grey, grey, grey, alpha);
}

Color colorWithWebColorHexRepresentation(const QString &string)
{
    const QString digits = string.startsWith(QLatin1Char('#')) ? string.mid(1) : string;
    double rgb[3] = {0, 0, 0};
    // The length is taken after the "#" is removed. "#FF8000" gives 255/255, 128/255 and 0.
    if (digits.size() == 6) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = double(hexValue(digits.mid(2 * i, 2))) / 255.0;
    } else if (digits.size() == 3) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = double(hexValue(digits.mid(i, 1))) / 255.0;
    }
    return Color::deviceRGB(rgb[0], rgb[1], rgb[2], 1.0);
}

QString webColorHexRepresentation(const Color &color)
{
    Color rgb = color;
    // A colour already in an RGB model is written with its own components, without conversion; one
    // that cannot be converted comes out as "000000".
    if (color.model() != ColorSpaceModel::RGB) {
        const auto converted = color.converted(ColorSpace::deviceRGB());
        rgb = converted ? *converted : Color::deviceRGB(0, 0, 0);
    }
    auto channel = [&](int index) {
        // Under the default rounding mode 0.5 gives 127.5, which rounds to 128 and prints as "80".
        return qulonglong(std::nearbyint(rgb.component(index) * 255.0)); // half to even
    };
    return QString::asprintf("%02llX%02llX%02llX", channel(0), channel(1), channel(2));
}

Color opaqueColor(const Color &color)
{
    return color.withAlpha(1.0);
}

Color newCGColor(const Color &color)
{
    // An invalid colour is returned before its colour space is dereferenced.
    if (!color.isValid())
        return color;
    switch (color.colorSpace()->kind()) {
    case ColorSpace::Kind::DeviceGray:
    case ColorSpace::Kind::DeviceRGB:
    case ColorSpace::Kind::DeviceCMYK:
    case ColorSpace::Kind::Separation:
    case ColorSpace::Kind::Pattern:
        return color;
    case ColorSpace::Kind::CalibratedGray:
        return color.converted(ColorSpace::deviceGray()).value_or(Color());
    // These leave the switch for the device RGB conversion below; a failed conversion gives an
    // invalid colour.
    case ColorSpace::Kind::CalibratedRGB:
    case ColorSpace::Kind::ICCBased:
        break;
    }
    return color.converted(ColorSpace::deviceRGB()).value_or(Color());
}

Color lighterColorWithLevel(const Color &color, double level)
{
    // The last amount is 0, so the alpha of the colour is kept. With level 0.25 a component of 0.4
    // becomes 0.4 x 0.75 + 1 x 0.25 = 0.55.
    const double amounts[4] = {level, level, level, 0};
    return colorWithRGBBlendFrom(color, rgbWhite(), amounts);
}

Color darkerColorWithLevel(const Color &color, double level)
{
    // With level 0.25 a component of 0.4 becomes 0.4 x 0.75 + 0 = 0.3.
    const double amounts[4] = {level, level, level, 0};
    return colorWithRGBBlendFrom(color, rgbBlack(), amounts);
}

Color colorWithRGBBlendFrom(const Color &color, const Color &other, const double amounts[4])
{
    // Both colours go to the same space first, since components of different spaces or models
    // cannot be mixed index by index.
    const auto a = inCalibratedRGB(color);
    const auto b = inCalibratedRGB(other);
    if (!a || !b)
        return Color();
    double result[4];
    for (int i = 0; i < 3; ++i)
        result[i] = a->component(i) * (1 - amounts[i]) + b->component(i) * amounts[i];
    result[3] = a->alpha() * (1 - amounts[3]) + b->alpha() * amounts[3];
    return Color::calibratedRGB(result[0], result[1], result[2], result[3]);
}

namespace {

// The English word serves as both the lookup key and the fallback when no bundle is found, so
// changing a key below also needs a change in the string table. The bundle is located through the
// class VRNContext.
QString componentName(const char *key)
{
    const QString text = QString::fromLatin1(key);
    const platform::BundlePtr bundle = platform::Bundle::bundleForClass(VRNContext::staticClass());
    if (!bundle)
        return text;
    return bundle->localizedStringForKey(text, QString(),
                                         QStringLiteral("NSColor+VRNAppKitExtensions"));
}

} // namespace

QString localizedStringForRedComponent()
{
    return componentName("Red");
}

QString localizedStringForGreenComponent()
{
    return componentName("Green");
}

QString localizedStringForBlueComponent()
{
    return componentName("Blue");
}

QString localizedStringForCyanComponent()
{
    return componentName("Cyan");
}

QString localizedStringForMagentaComponent()
{
    return componentName("Magenta");
}

QString localizedStringForYellowComponent()
{
    return componentName("Yellow");
}

QString localizedStringForBlackComponent()
{
    return componentName("Black");
}

QString localizedStringForWhiteComponent()
{
    return componentName("White");
}

QString localizedStringForAlphaComponent()
{
    return componentName("Alpha");
}

QString localizedStringForHueComponent()
{
    return componentName("Hue");
}

QString localizedStringForSaturationComponent()
{
    return componentName("Saturation");
}

QString localizedStringForBrightnessComponent()
{
    return componentName("Brightness");
}

} // namespace VRNAppKit
