#pragma once

#include "Graphics/ColorSpace.h"

#include <QMetaType>
#include <QVarLengthArray>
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

// The component values of a colour. Up to four (grey, RGB, CMYK, a tint)
// are held in place, so copying and comparing colours, which drawing does for
// every shape, touches no memory beyond the colour itself; more (spaces of
// many inks) are held on the heap. Reads as a std::vector where one is wanted.
class ColorComponents
{
public:
    ColorComponents() = default;
    ColorComponents(std::initializer_list<double> values) : m_values(values) {}
    explicit ColorComponents(const std::vector<double> &values)
        : m_values(values.begin(), values.end())
    {
    }

    size_t size() const { return size_t(m_values.size()); }
    bool empty() const { return m_values.isEmpty(); }
    const double *data() const { return m_values.constData(); }
    double *data() { return m_values.data(); }
    const double *begin() const { return m_values.constData(); }
    const double *end() const { return m_values.constData() + m_values.size(); }
    double operator[](size_t index) const { return m_values[qsizetype(index)]; }
    double &operator[](size_t index) { return m_values[qsizetype(index)]; }
    // New values are 0.
    void resize(size_t count)
    {
        const qsizetype old = m_values.size();
        m_values.resize(qsizetype(count));
        for (qsizetype i = old; i < m_values.size(); ++i)
            m_values[i] = 0.0;
    }
    void clear() { m_values.clear(); }

    operator std::vector<double>() const { return {begin(), end()}; }
    friend bool operator==(const ColorComponents &a, const ColorComponents &b)
    {
        return a.m_values == b.m_values;
    }

private:
    QVarLengthArray<double, 4> m_values;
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
    Color(ColorSpacePtr space, const std::vector<double> &components, double alpha = 1.0);
    Color(ColorSpacePtr space, std::initializer_list<double> components, double alpha = 1.0);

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
    const ColorComponents &components() const { return m_components; }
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
    ColorComponents m_components;
    double m_alpha = 1.0;
    PatternPtr m_pattern;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Color)
