/*
 * Draws a slider whose bar shows how a colour changes as one of its components runs from 0 to 1.
 * The cell's scale type picks the component, scaleColors works out the two end colours, scaleStops
 * turns them into gradient stops, and drawWithFrame paints bar and knob from these. Without a
 * valid colour or a known scale type there are no stops, and only the knob is drawn.
 */
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Graphics/ColorSpace.h"
#include "Graphics/Gradient.h"
#include "Interface/Slider.h"

#include <QColor>
#include <QWidget>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNColorScaleSliderCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNColorScaleSlider, [](Class &) {})

namespace {

// A colour already in the wanted model keeps its own colour space; others are converted to the
// device space, with gray for any model but RGB and CMYK. The result can be empty, so callers
// check it.
std::optional<Color> inModel(const Color &color, ColorSpaceModel model)
{
    if (color.model() == model)
        return color;
    const ColorSpacePtr space = model == ColorSpaceModel::RGB    ? ColorSpace::deviceRGB()
                                : model == ColorSpaceModel::CMYK ? ColorSpace::deviceCMYK()
                                                                 : ColorSpace::deviceGray();
    return color.converted(space);
}

} // namespace

// Both ends keep the colour's alpha and its other components. For type 2, a colour of (0.2, 0.5,
// 0.8) gives (0.2, 0, 0.8) and (0.2, 1, 0.8). Type 0 ignores the colour apart from alpha, and
// types outside the handled groups return nothing.
std::optional<std::pair<Color, Color>> VRNColorScaleSliderCell::scaleColors() const
{
    if (!m_color || !m_color->isValid())
        return std::nullopt;
    const double a = m_color->alpha();
    const unsigned t = m_scaleType;
    if (t == 0)
        return std::make_pair(Color::deviceGray(0, a), Color::deviceGray(1, a));
    if ((t >= 1 && t <= 3) || (t >= 7 && t <= 9)) {
        const auto rgb = inModel(*m_color, ColorSpaceModel::RGB);
        if (!rgb)
            return std::nullopt;
        const double r = rgb->component(0), g = rgb->component(1), b = rgb->component(2);
        if (t == 1)
            return std::make_pair(Color::deviceRGB(0, g, b, a), Color::deviceRGB(1, g, b, a));
        if (t == 2)
            return std::make_pair(Color::deviceRGB(r, 0, b, a), Color::deviceRGB(r, 1, b, a));
        if (t == 3)
            return std::make_pair(Color::deviceRGB(r, g, 0, a), Color::deviceRGB(r, g, 1, a));
        float h = 0, s = 0, v = 0;
        QColor::fromRgbF(float(r), float(g), float(b)).getHsvF(&h, &s, &v);
        // Qt reports a hue of -1 for greys. With 0 in its place, the saturation scale of a mid
        // grey runs towards red instead of staying grey.
        h = std::max(h, 0.0f); // achromatic colours have no hue
        const auto hsb = [a](double hh, double ss, double bb) {
            const QColor c = QColor::fromHsvF(float(hh), float(ss), float(bb));
            return Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), a);
        };
        // Hue 0 and hue 1 are the same red, so these two ends are equal and a plain blend would
        // show one flat colour; scaleStops adds the hues between.
        if (t == 7)
            return std::make_pair(hsb(0, s, v), hsb(1, s, v));
        if (t == 8)
            return std::make_pair(hsb(h, 0, v), hsb(h, 1, v));
        return std::make_pair(hsb(h, s, 0), hsb(h, s, 1));
    }
    if ((t >= 4 && t <= 6) || t == 12) {
        const auto cmyk = inModel(*m_color, ColorSpaceModel::CMYK);
        if (!cmyk)
            return std::nullopt;
        double c[4] = {cmyk->component(0), cmyk->component(1), cmyk->component(2),
                       cmyk->component(3)};
        // Types 4, 5 and 6 map to components 0, 1 and 2, and type 12 to component 3. The array is
        // reused, so the start colour is built before the component is set to 1.
        const int varying = t == 12 ? 3 : int(t) - 4;
        c[varying] = 0;
        const Color start = Color::deviceCMYK(c[0], c[1], c[2], c[3], a);
        c[varying] = 1;
        return std::make_pair(start, Color::deviceCMYK(c[0], c[1], c[2], c[3], a));
    }
    return std::nullopt;
}

std::vector<Color> VRNColorScaleSliderCell::scaleStops() const
{
    const auto ends = scaleColors();
    if (!ends)
        return {};
    if (m_scaleType != 7)
        return {ends->first, ends->second};
    // Saturation and brightness of the hue scale's ends are the colour's own.
    const auto rgb = inModel(*m_color, ColorSpaceModel::RGB);
    // For type 7 scaleColors has already made the same conversion and would have returned nothing
    // on failure, so rgb holds a value here.
    float h = 0, s = 0, v = 0;
    QColor::fromRgbF(float(rgb->component(0)), float(rgb->component(1)), float(rgb->component(2)))
        .getHsvF(&h, &s, &v);
    std::vector<Color> stops;
    // Seven stops, one every 60 degrees, with the remainder bringing the last back to the first
    // hue. Between neighbouring stops only one RGB component changes, so straight blending gives
    // the true hues.
    for (int sextant = 0; sextant <= 6; ++sextant) {
        const QColor c = QColor::fromHsvF(float(sextant % 6) / 6.0f, s, v);
        stops.push_back(Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), m_color->alpha()));
    }
    return stops;
}

// Bounds of 100 by 20 at the origin give a bar at (6, 1) of 88 by 11. The 6 point margins leave
// room for the knob's radius of 5.5 at both ends, and bounds narrower than 12 give width 0.
Rect VRNColorScaleSliderCell::barRect(const Rect &bounds) const
{
    // The groove, grown 7 points upward.
    return Rect(bounds.minX() + 6, bounds.midY() - 2 - 7, std::max(0.0, bounds.width() - 12), 11);
}

void VRNColorScaleSliderCell::drawWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    const Rect bar = barRect(frame);
    if (const std::vector<Color> stops = scaleStops(); !stops.empty()) {
        const BezierPath track = BezierPath::withRoundedRect(bar, 2, 2);
        const ColorSpacePtr space = stops.front().colorSpace();
        context.saveGState();
        // The gradient is clipped to the rounded track, but the outline is stroked after the
        // restore, as the clip would cut off its outer half.
        context.clipToPath(track);
        VRNDrawGradientInRect(context, Gradient::fromColors(space, stops), bar, 0);
        context.restoreGState();
        VRNStrokePath(context, track, VRNGrayColor(), 1);
    }
    // The knob at the value.
    double fraction = 0;
    // In a view that is not a Slider, or with an empty range, the knob stays at the left end.
    // Otherwise a value of 25 in 0 to 100, on a bar from 6 to 94, puts its centre at 6 + 0.25 * 88
    // = 28.
    if (auto *slider = dynamic_cast<Slider *>(&view)) {
        const double span = slider->maxValue() - slider->minValue();
        if (span > 0)
            fraction = std::clamp((doubleValue() - slider->minValue()) / span, 0.0, 1.0);
    }
    const double x = bar.minX() + fraction * bar.width();
    const Rect knob(x - 5.5, bar.maxY() - 7, 11, 11);
    const BezierPath disc = BezierPath::withOvalInRect(knob);
    // The shadow applies to the fill only; the outline is stroked after the restore and casts
    // none.
    context.saveGState();
    context.setShadow(Size(0, 1), 2, Color::deviceGray(0, 0.4));
    context.setFillColor(isEnabled() ? Color::white() : Color::deviceGray(0.9));
    context.fillPath(disc);
    context.restoreGState();
    VRNStrokePath(context, disc, VRNGrayColor(), 1);
}

void VRNColorScaleSlider::init()
{
    m_cell = create<VRNColorScaleSliderCell>();
    Slider::init();
}

// The cast is unchecked and relies on init having installed this kind of cell.
std::shared_ptr<VRNColorScaleSliderCell> VRNColorScaleSlider::scaleCell() const
{
    return std::static_pointer_cast<VRNColorScaleSliderCell>(cell());
}

void VRNColorScaleSlider::redisplay()
{
    // Schedules a repaint through Qt rather than painting at once; without a widget there is
    // nothing to refresh.
    if (QWidget *w = controlWidget())
        w->update();
}
