/*
 * Draws a ruler strip whose ticks follow the coordinates of a client view, with marker lines over
 * them. Ticks are worked out afresh on each draw by converting between ruler and client, whereas
 * the lines are stored in ruler coordinates and change only through moveRulerline, which then
 * requests a redraw.
 */
#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentRulerView, [](Class &) {})

VRNDocumentRulerView::VRNDocumentRulerView(const Rect &frame, bool horizontal)
    : View(frame), m_horizontal(horizontal)
{
}

void VRNDocumentRulerView::moveRulerline(double from, double to)
{
    if (from != -1 && !m_lines.isEmpty()) {
        // The line nearest to that location goes.
        qsizetype nearest = 0;
        for (qsizetype i = 1; i < m_lines.size(); ++i)
            if (std::abs(m_lines[i] - from) < std::abs(m_lines[nearest] - from))
                nearest = i;
        m_lines.removeAt(nearest);
    }
    if (to != -1)
        m_lines.append(to);
    setNeedsDisplay(true);
}

void VRNDocumentRulerView::drawRect(const Rect &, GraphicsContext &context)
{
    const Rect b = bounds();
    context.setFillColor(Color::deviceGray(0.93));
    context.fillRect(b);
    context.setFillColor(Color::deviceGray(0.55));
    if (m_horizontal)
        context.fillRect(Rect(b.minX(), b.maxY() - 1, b.width(), 1));
    else
        context.fillRect(Rect(b.maxX() - 1, b.minY(), 1, b.height()));

    // Ticks at every 10 units of the client view.
    auto client = m_client.lock();
    const double length = m_horizontal ? b.width() : b.height();
    // Without a client both conversions return their input, so the ticks count ruler points.
    auto toRuler = [&](double value) {
        if (!client)
            return value;
        const Point p = m_horizontal ? Point(value, 0) : Point(0, value);
        const Point r = convertPointFromView(p, client.get());
        return m_horizontal ? r.x : r.y;
    };
    auto toClient = [&](double location) {
        if (!client)
            return location;
        const Point p = m_horizontal ? Point(location, 0) : Point(0, location);
        const Point c = client->convertPointFromView(p, this);
        return m_horizontal ? c.x : c.y;
    };
    // The conversion may reverse direction, so the two ends are sorted before use.
    const double low = std::min(toClient(0), toClient(length));
    const double high = std::max(toClient(0), toClient(length));
    if (!std::isfinite(low) || !std::isfinite(high) || length <= 0)
        return;
    // Ticks every 10 client units, every 100, 1000 ... when the view is
    // zoomed out so far that they would crowd closer than 2 ruler points.
    // Positions are counted from the first tick, never summed, so drawing
    // ends however far from zero the client is scrolled.
    double step = 10;
    // For a length of 500 showing 10000 client units, step 10 would give 1000 ticks against a
    // limit of 250, so step becomes 100.
    while ((high - low) / step > length / 2 && step < 1e300)
        step *= 10;
    // Rounding down starts at or before the visible edge: low -37 with step 10 gives -40.
    const double first = std::floor(low / step) * step;
    const double count = std::floor((high - first) / step);
    const double thickness = m_horizontal ? b.height() : b.width();
    context.setFillColor(Color::deviceGray(0.35));
    // The second bound limits the number of passes by the ruler's length, whatever count comes to.
    for (double n = 0; n <= count && n <= length + 2; ++n) {
        const double value = first + n * step;
        const double at = std::round(toRuler(value));
        // Every tenth tick is long: with step 10, 100 leaves 0 and 110 leaves 10, against a
        // tolerance of 0.5 that absorbs small rounding errors.
        const bool major = std::fmod(std::abs(value), step * 10) < step * 0.05;
        const double tick = major ? thickness * 0.6 : thickness * 0.25;
        if (m_horizontal)
            context.fillRect(Rect(at, b.maxY() - tick, 1, tick));
        else
            context.fillRect(Rect(b.maxX() - tick, at, tick, 1));
    }
    // The ruler lines across the whole thickness.
    context.setFillColor(Color::deviceRGB(0.85, 0.1, 0.1));
    // These positions need no toRuler, and being drawn last they cover the ticks.
    for (double line : m_lines) {
        if (m_horizontal)
            context.fillRect(Rect(std::round(line), b.minY(), 1, b.height()));
        else
            context.fillRect(Rect(b.minX(), std::round(line), b.width(), 1));
    }
}
