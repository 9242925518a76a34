#pragma once

#include "Graphics/Color.h"

#include <vector>

namespace platform {

// A colour ramp: colour stops at locations 0..1, all in one colour space
// (any space but the pattern space; in a separation space the stops are
// tints). Between stops colours
// are interpolated linearly, component by component, in that space. Stops are
// kept sorted by location.
class Gradient
{
public:
    struct Stop
    {
        double location = 0;
        std::vector<double> components; // one per component of the space
        double alpha = 1;
        friend bool operator==(const Stop &, const Stop &) = default;
    };

    Gradient() = default;
    Gradient(ColorSpacePtr space, std::vector<Stop> stops);
    // Two or more colours spread evenly (or at the given locations); each
    // colour is converted into the space. Colours that cannot be converted
    // count as the space's no-ink colour.
    static Gradient fromColors(ColorSpacePtr space, const std::vector<Color> &colors,
                               const std::vector<double> &locations = {});

    bool isValid() const { return m_space && !m_stops.empty(); }
    const ColorSpacePtr &colorSpace() const { return m_space; }
    const std::vector<Stop> &stops() const { return m_stops; }
    // The interpolated colour at a location (clamped to the first and last stop).
    Color colorAt(double location) const;
    bool hasTransparency() const;

private:
    ColorSpacePtr m_space;
    std::vector<Stop> m_stops;
};

// Whether a gradient extends beyond its start and end with the end colours.
enum GradientDrawingOption : unsigned {
    GradientDrawsBeforeStart = 0x1,
    GradientDrawsAfterEnd = 0x2,
};
using GradientDrawingOptions = unsigned;

} // namespace platform
