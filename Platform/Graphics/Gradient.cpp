/*
 * Puts colour stops into a regular form and interpolates between them. The constructor sets up
 * what colorAt() relies on: locations in 0..1 in ascending order, and as many components in each
 * stop as the space has. fromColors() converts its colours first and then goes through the same
 * constructor.
 */
#include "Graphics/Gradient.h"

#include <algorithm>

namespace platform {

Gradient::Gradient(ColorSpacePtr space, std::vector<Stop> stops)
    : m_space(std::move(space)), m_stops(std::move(stops))
{
    // Without usable components there is nothing to interpolate, so the gradient becomes the same
    // as a default one and isValid() is false.
    if (!m_space || m_space->kind() == ColorSpace::Kind::Pattern) {
        m_space.reset();
        m_stops.clear();
        return;
    }
    const size_t n = size_t(m_space->numberOfComponents());
    for (Stop &stop : m_stops) {
        stop.location = std::clamp(stop.location, 0.0, 1.0);
        // Missing components become 0 and surplus ones are dropped.
        stop.components.resize(n, 0.0);
    }
    // The sort must be stable: two stops at one location form a hard edge, and their given order
    // decides which colour lies on which side.
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const Stop &a, const Stop &b) { return a.location < b.location; });
}

Gradient Gradient::fromColors(ColorSpacePtr space, const std::vector<Color> &colors,
                              const std::vector<double> &locations)
{
    if (!space)
        return {};
    std::vector<Stop> stops;
    const size_t count = colors.size();
    for (size_t i = 0; i < count; ++i) {
        Stop stop;
        // Three colours without locations land at 0, 0.5 and 1, and a single one at 0.
        if (i < locations.size())
            stop.location = locations[i];
        else
            stop.location = count > 1 ? double(i) / double(count - 1) : 0.0;
        const auto converted = colors[i].converted(space);
        stop.components = converted ? converted->components() : space->noInkComponents();
        stop.alpha = colors[i].alpha();
        stops.push_back(std::move(stop));
    }
    return Gradient(std::move(space), std::move(stops));
}

Color Gradient::colorAt(double location) const
{
    if (!isValid())
        return Color();
    if (location <= m_stops.front().location)
        return Color(m_space, m_stops.front().components, m_stops.front().alpha);
    if (location >= m_stops.back().location)
        return Color(m_space, m_stops.back().components, m_stops.back().alpha);
    for (size_t i = 1; i < m_stops.size(); ++i) {
        const Stop &b = m_stops[i];
        if (location > b.location)
            continue;
        // Here a lies before the location and b at or after it. Stops at 0.2 and 0.6 with location
        // 0.3 give f = 0.25.
        const Stop &a = m_stops[i - 1];
        const double span = b.location - a.location;
        const double f = span > 0 ? (location - a.location) / span : 1.0;
        std::vector<double> components(a.components.size());
        for (size_t c = 0; c < components.size(); ++c)
            components[c] = a.components[c] + f * (b.components[c] - a.components[c]);
        return Color(m_space, std::move(components), a.alpha + f * (b.alpha - a.alpha));
    }
    return Color(m_space, m_stops.back().components, m_stops.back().alpha);
}

bool Gradient::hasTransparency() const
{
    return std::any_of(m_stops.begin(), m_stops.end(),
                       [](const Stop &stop) { return stop.alpha < 1.0; });
}

} // namespace platform
