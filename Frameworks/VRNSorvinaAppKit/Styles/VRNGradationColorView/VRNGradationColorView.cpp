/*
 * Puts a gradation strip on screen and feeds it mouse events. The view keeps no markers of its
 * own: it gives the strip its bounds, asks it for rectangles while drawing, and is asked to redraw
 * through the strip's needsDisplay callback. Mouse positions are converted to view coordinates,
 * and drags are passed on as differences between successive events.
 */
#include "Styles/VRNGradationColorView/VRNGradationColorView.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Event.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGradationColorView, [](Class &c) {
    c.addProperty(QStringLiteral("value"), &VRNGradationColorView::value,
                  &VRNGradationColorView::setValue);
})

VRNGradationColorView::VRNGradationColorView(const Rect &frame) : View(frame)
{
    m_strip.setBounds(bounds());
    m_strip.needsDisplay = [this] { setNeedsDisplay(true); };
}

ObjectPtr VRNGradationColorView::value() const
{
    return m_strip.gradationColorViewModel();
}

// Null fails the cast as well, so setting null keeps the gradation shown so far.
void VRNGradationColorView::setValue(const ObjectPtr &value)
{
    if (auto gradation = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(value))
        m_strip.setGradationColorViewModel(gradation);
}

void VRNGradationColorView::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay(true);
}

void VRNGradationColorView::setFrame(const Rect &frame)
{
    View::setFrame(frame);
    m_strip.setBounds(bounds());
}

void VRNGradationColorView::drawRect(const Rect &, GraphicsContext &context)
{
    // The bar and all marker rectangles derive from the strip's bounds, so these are refreshed
    // before anything is measured.
    m_strip.setBounds(bounds());
    const Rect bar = m_strip.barRect();
    context.setShouldAntialias(false);
    if (const auto gradation = m_strip.gradationColorViewModel()) {
        GraphicsContextScope scope(context);
        context.saveGState();
        // The clip is meant for the gradation alone. It must be restored before the markers are
        // drawn, because they lie outside the bar.
        context.clipToRect(bar);
        gradation->drawGradationColorInRect(bar, 0, 0);
        context.restoreGState();
    }
    context.setStrokeColor(Color::deviceGray(0.2));
    context.setLineWidth(1);
    context.strokeRect(bar);
    for (const auto &marker : m_strip.markers())
        drawMarker(*marker, context);
    context.setShouldAntialias(true);
}

void VRNGradationColorView::drawMarker(const VRNGradationColorMarker &marker,
                                       GraphicsContext &context) const
{
    const Rect rect = m_strip.rectForMarker(marker);
    // The strip answers an empty rectangle for a marker it can't place, such as an emphasis
    // without a stop on each side.
    if (rect.size.width <= 0)
        return;
    const Color frame =
        marker.isSelected() ? Color::deviceRGB(0.1, 0.35, 0.85) : Color::deviceGray(0.25);
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width, h = rect.size.height;
    BezierPath shape;
    if (marker.type() == VRNGradationColorMarker::ColorStop) {
        // A square of the stop's colour with a point up to the bar.
        const auto &stop = marker.colorRepresentationViewModel();
        const auto color = stop ? stop->color() : nullptr;
        context.setFillColor(marker.isSelected() ? frame : Color::white());
        shape.moveTo({x, y});
        shape.lineTo({x + w, y});
        // The sides stop 4 below the top, which leaves room for the point. Its tip at the middle
        // of the top edge is the marker's hot spot.
        shape.lineTo({x + w, y + h - 4});
        shape.lineTo({x + 0.5 * w, y + h});
        shape.lineTo({x, y + h - 4});
        shape.closePath();
        context.fillPath(shape);
        context.setFillColor(color ? color->NSColorObject() : Color::black());
        // The size of 8 fits the marker width of 10 with a margin of 1 on either side. The margin
        // shows the fill set above, which marks the selection.
        context.fillRect(Rect(x + 1, y + 1, 8, 8));
    } else {
        // A diamond pointing down to the bar.
        context.setFillColor(marker.isSelected() ? frame : Color::deviceGray(0.85));
        shape.moveTo({x + 0.5 * w, y});
        shape.lineTo({x + w, y + 0.5 * h});
        shape.lineTo({x + 0.5 * w, y + h});
        shape.lineTo({x, y + 0.5 * h});
        shape.closePath();
        context.fillPath(shape);
    }
    // The outline is stroked last so that neither fill covers it.
    context.setStrokeColor(frame);
    context.strokePath(shape);
}

void VRNGradationColorView::mouseDown(const Event &event)
{
    m_lastLocation = event.locationInView(*this);
    if (!m_strip.mouseDown(m_lastLocation))
        beep();
}

void VRNGradationColorView::mouseDragged(const Event &event)
{
    const Point location = event.locationInView(*this);
    const double dx = location.x - m_lastLocation.x;
    const double dy = location.y - m_lastLocation.y;
    // Updated at every event, because the strip adds the differences up. Measuring from the press
    // point would count earlier movement again.
    m_lastLocation = location;
    m_strip.mouseDragged(location, dx, dy);
}

void VRNGradationColorView::mouseUp(const Event &)
{
    m_strip.mouseUp();
}
