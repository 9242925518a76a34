/*
 * Paints the text ruler in layers: the background, the ruler line with its ticks and labels, the
 * selector of new tab stops, and the markers on top. drawRect fixes that order and wraps it in one
 * saved graphics state. The steps read the origin, width, scale, unit and marker list that the
 * setters store. Markers are painted in the rectangles from imageRectOfMarker, which mouse
 * handling also tests, so what is seen and what can be clicked agree.
 */
#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Graphics/ColorSpace.h"
#include "Interface/Window.h"

#include <cmath>

using namespace platform;

namespace {

// The k-th labelled tick stands k * interval from the ruler origin and reads k * step, printed
// through format.
struct ScaleSpacing
{
    double interval; // in the unit
    double step;     // label step
    const char *format;
};

// More intervals than any screen can show: a scale this fine is not drawn.
constexpr double kMaximumIntervals = 100000;

// A unit without an entry gives nullopt, and drawRuler then leaves the ruler line without ticks or
// labels.
std::optional<ScaleSpacing> spacingForUnit(unsigned long long unit)
{
    switch (unit) {
    case VRNUnitPointType:
    case VRNUnitNumberType:
        return ScaleSpacing{50, 50, "%.0f"};
    case VRNUnitMeterType:
        return ScaleSpacing{0.01, 0.01, "%.2f"};
    case VRNUnitCentimeterType:
        return ScaleSpacing{2, 2, "%.0f"};
    case VRNUnitMillimeterType:
        return ScaleSpacing{10, 10, "%.0f"};
    case VRNUnitInchType:
        return ScaleSpacing{1, 1, "%.0f"};
    default:
        return std::nullopt;
    }
}

} // namespace

void VRNTextRulerEditor::drawRect(const Rect &, GraphicsContext &context)
{
    context.saveGState();
    drawBackground(context);
    drawRuler(context);
    drawTabStopSelectorCell(context);
    drawRulerMarkers(context);
    context.restoreGState();
}

void VRNTextRulerEditor::drawBackground(GraphicsContext &context)
{
    const Rect b = bounds();
    auto window = this->window();
    const bool active = !m_respectWindowState || (window && window->isMainWindow());
    std::optional<Color> color = active ? m_activeColor : m_inactiveColor;
    // Without a gradient of its own, an inactive ruler borrows the active one.
    std::optional<Gradient> gradient =
        active ? m_activeGradient : (m_inactiveGradient ? m_inactiveGradient : m_activeGradient);
    if (!active && !m_inactiveColor && !m_inactiveGradient && !m_activeGradient)
        gradient = std::nullopt;
    // A valid colour wins over any gradient; the gradient is used when no valid colour is set.
    if (color && color->isValid()) {
        const RGBA rgba = color->toRGBA();
        // Each component moves 60% of the way to white, so 0.5 becomes 0.5 + 0.5 * 0.6 = 0.8,
        // while alpha is kept.
        const Color light =
            Color::deviceRGB(rgba.red + (1 - rgba.red) * 0.6, rgba.green + (1 - rgba.green) * 0.6,
                             rgba.blue + (1 - rgba.blue) * 0.6, rgba.alpha);
        const Gradient blend = Gradient::fromColors(
            ColorSpace::deviceRGB(),
            {Color::deviceRGB(rgba.red, rgba.green, rgba.blue, rgba.alpha), light});
        if (blend.isValid()) {
            VRNDrawGradientInRect(context, blend, b, 90);
        } else {
            context.setFillColor(*color);
            context.fillRect(b);
        }
    } else if (gradient) {
        VRNDrawGradientInRect(context, *gradient, b, 90);
    }
    // Inset by half the line width, the one-point stroke stays wholly inside the bounds instead of
    // losing its outer half.
    VRNStrokePath(context, BezierPath::withRect(b.insetBy(0.5, 0.5)), VRNGrayColor(), 1);
}

void VRNTextRulerEditor::drawRuler(GraphicsContext &context)
{
    const Rect b = bounds();
    // The ruler line.
    VRNStrokeAsHelpPath(context,
                        BezierPath::withRect(Rect(m_origin, b.minY() + kRulerLineY, m_width, 0.5)),
                        VRNGrayColor());

    const auto spacing = spacingForUnit(m_unit);
    // The width of one labelled interval in view points. One inch is 72 points, so at scale 2 it
    // takes 144.
    const double major =
        spacing ? VRNConvertFloatUnit(m_unit, VRNUnitPointType, spacing->interval) * m_scale : 0;
    // A scale without a positive interval has nothing to show; one so fine
    // that no screen could tell its ticks apart is not drawn either.
    if (!spacing || !(major > 0) || !std::isfinite(major) || !(m_width > 0) ||
        m_width / major > kMaximumIntervals)
        return;
    const double minor = major / 10;

    // One interval's ticks, x from its start; y absolute.
    BezierPath ticks;
    const auto tick = [&](double x, double bottom) {
        ticks.moveTo(Point(x, b.minY() + kRulerLineY));
        ticks.lineTo(Point(x, b.minY() + bottom));
    };
    // The path spans ten minor steps: both ends reach down to 6, the middle tick to 9 and the
    // other eight to 11.
    tick(0, 6);
    for (int k = 1; k <= 4; ++k)
        tick(k * minor, 11);
    tick(major / 2, 9);
    for (int k = 6; k <= 9; ++k)
        tick(k * minor, 11);
    tick(major, 6);

    const QFont labelFont = VRNLabelFontForAttributes(m_numberingAttributes, m_numberingFontSize);
    const QColor labelColor = VRNLabelColorForAttributes(m_numberingAttributes, QColor(60, 60, 60));
    // Counted, not summed: far from zero a sum of small steps stops moving.
    const qint64 intervals = qint64(std::ceil(m_width / major));
    for (qint64 k = 0; k < intervals; ++k) {
        const double pos = m_origin + double(k) * major;
        const double label = double(k) * spacing->step;
        context.saveGState();
        // The clip must be set before the translation, because it is given in ruler coordinates.
        // It cuts off the part of the last interval that runs past the ruler's end.
        context.clipToRect(Rect(m_origin, b.minY(), m_width - 0.5, b.height()));
        context.translateCTM(pos, 0);
        VRNStrokeAsHelpPath(context, ticks, VRNDarkGrayColor());
        VRNDrawLabelWithFont(context, QString::asprintf(spacing->format, label),
                             Point(3, b.minY() + 1), labelFont, false, labelColor);
        context.restoreGState();
    }
}

void VRNTextRulerEditor::drawTabStopSelectorCell(GraphicsContext &context)
{
    if (!shouldDrawTabStopSelectorCell())
        return;
    context.saveGState();
    m_selector->drawWithFrame(tabStopSelectorCellRect(), *this, context);
    context.restoreGState();
}

void VRNTextRulerEditor::drawRulerMarkers(GraphicsContext &context)
{
    for (const auto &marker : m_markers) {
        const Rect r = imageRectOfMarker(*marker);
        // Markers whose image lies entirely outside the ruler's span are skipped; one that
        // overlaps an end is still drawn whole.
        if (r.minX() > m_origin + m_width || r.maxX() < m_origin)
            continue;
        const QImage image = marker->isHighlighted()
                                 ? VRNTintedImage(marker->markerImage(), QColor(128, 128, 128))
                                 : marker->markerImage();
        VRNDrawInterfaceImage(context, image, r, false);
    }
}
