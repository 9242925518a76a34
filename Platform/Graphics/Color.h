#pragma once

#include "Graphics/ColorSpace.h"

#include <QMetaType>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Pattern;
using PatternPtr = std::shared_ptr<const Pattern>;

// Red, green, blue and alpha in 0..1, in the display's sRGB.
struct RGBA
{
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RGBA &, const RGBA &) = default;
};

// A colour: a colour space, one value per component of it (alpha not
// included) and an alpha. A colour in the pattern space carries its pattern
// instead of components. A default-made colour is invalid (no space): setting
// it as a fill or stroke colour, or as a shadow colour, means "none".
//
// Colours are values; the space and the pattern are shared immutable objects.
class Color
{
public:
    Color() = default;
    // Missing components read as 0, surplus ones are dropped.
    Color(ColorSpacePtr space, std::vector<double> components, double alpha = 1.0);

    static Color deviceGray(double white, double alpha = 1.0);
    static Color deviceRGB(double red, double green, double blue, double alpha = 1.0);
    static Color deviceCMYK(double cyan, double magenta, double yellow, double black,
                            double alpha = 1.0);
    // In the shared calibrated spaces (ColorSpace::calibratedGray/RGB()).
    static Color calibratedGray(double white, double alpha = 1.0);
    static Color calibratedRGB(double red, double green, double blue, double alpha = 1.0);
    // A tint of a separation space.
    static Color separation(ColorSpacePtr space, double tint, double alpha = 1.0);
    // A coloured pattern; the alpha scales what the pattern paints.
    static Color withPattern(PatternPtr pattern, double alpha = 1.0);

    static Color black() { return deviceGray(0); }
    static Color white() { return deviceGray(1); }
    static Color clear() { return deviceGray(0, 0); }

    bool isValid() const { return bool(m_space); }
    const ColorSpacePtr &colorSpace() const { return m_space; }
    ColorSpaceModel model() const;
    const std::vector<double> &components() const { return m_components; }
    double component(int index) const;
    double alpha() const { return m_alpha; }
    const PatternPtr &pattern() const { return m_pattern; }

    Color withAlpha(double alpha) const;

    // The colour as the display shows it (sRGB): grey and RGB spaces by their
    // profiles, CMYK through lcms2 with the default CMYK profile, a separation
    // as its alternate colour at the tint. A pattern colour gives the
    // pattern's nominal grey 0.5; an invalid colour transparent black.
    RGBA toRGBA() const;

    // The colour converted into another space through lcms2 (a separation is
    // first taken to its alternate colour). Null for target spaces that
    // cannot hold converted colours (pattern, separation) and for invalid
    // or pattern colours. Converting into the colour's own space answers the
    // colour unchanged.
    std::optional<Color> converted(const ColorSpacePtr &target) const;

    // A property-list form that keeps the space (ICC profiles as data,
    // separations with their alternate), components and alpha; patterns are
    // not encodable (their drawing is code) and encode as an invalid colour.
    QVariantMap toPropertyList() const;
    // The colour of a property list from toPropertyList(); an invalid colour
    // for anything malformed.
    static Color fromPropertyList(const QVariantMap &plist);

    friend bool operator==(const Color &a, const Color &b);

private:
    ColorSpacePtr m_space;
    std::vector<double> m_components;
    double m_alpha = 1.0;
    PatternPtr m_pattern;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Color)
