/*
 * Shows a dash pattern on a sample line and lets the user drag its lengths and phase. A mouse
 * press picks a handle, each drag turns the pointer position into a new length or phase, writes it
 * to the shared dash and tells the delegate, and the redraw places the handles anew; the release
 * ends the selection. Placing handles and reading a drag are inverse calculations that share
 * handleScale and a start 8 points from the left, so they must be changed together.
 */
#include "AppKit/Dialogs/VRNDashEditor/VRNDashEditView.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Interface/Event.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDashEditView, [](Class &) {})

void VRNDashEditView::setDash(const VRNStrokeDashPtr &dash)
{
    // Pointers are compared, not patterns: setting the same dash again after its lengths were
    // edited asks for no redraw.
    if (dash == m_dash)
        return;
    m_dash = dash;
    setNeedsDisplay(true);
}

void VRNDashEditView::setLineColor(const Color &color)
{
    m_lineColor = color;
    setNeedsDisplay(true);
}

void VRNDashEditView::setLineWidth(double width)
{
    // The width can also move the handles, because handleScale uses it for a dash that scales with
    // the line.
    m_path.setLineWidth(width);
    setNeedsDisplay(true);
}

void VRNDashEditView::setLineCapStyle(LineCapStyle style)
{
    m_path.setLineCapStyle(style);
    setNeedsDisplay(true);
}

void VRNDashEditView::setLineJoinStyle(LineJoinStyle style)
{
    m_path.setLineJoinStyle(style);
    setNeedsDisplay(true);
}

double VRNDashEditView::lineY() const
{
    const Rect b = bounds();
    // A quarter of the height down when the bounds start at 0, for example 15 of 60, which leaves
    // the larger part below for the handles.
    return (b.height() + 2 * b.minY()) / 4;
}

double VRNDashEditView::handleScale() const
{
    // A zero-width line is drawn as the thinnest line the device has, and a
    // pattern scaled to it has no extent: the handles then stand at the
    // pattern's own lengths, so they stay apart and a drag maps to a length.
    const double width = m_path.lineWidth();
    return m_dash && m_dash->scalesToLineWidth() && width > 0 ? width : 1;
}

void VRNDashEditView::calcHandles()
{
    m_handles.clear();
    if (!m_dash)
        return;
    const double s = handleScale();
    const double y = lineY() + 12;
    double sum = 0;
    for (int i = 0; i < m_dash->count(); ++i) {
        sum += m_dash->lengthAtIndex(i);
        // The handle is 8 wide, so its centre lies at 8 + s * (phase + sum). At scale 5 and phase
        // 0, the lengths 4 and 2 put the centres at 28 and 38.
        Rect handle(4 + m_dash->phase() * s + s * sum, y, 8, 8);
        // Crowded handles step downwards.
        if (!m_handles.empty() && handle.intersects(m_handles.back()))
            handle.origin.y = m_handles.back().minY() + 8 + 1;
        m_handles.push_back(handle);
    }
    m_phaseHandle = Rect(8 + m_dash->phase() * s, lineY() + std::max(s, 2.0), 5, 10);
}

int VRNDashEditView::mouseInHandle(const Point &point)
{
    // The handles are placed anew because the dash may have changed since the last drawing. Where
    // handles overlap, the lower index wins, and a length wins over the phase.
    calcHandles();
    for (int i = 0; i < int(m_handles.size()); ++i)
        if (m_handles[size_t(i)].containsPoint(point))
            return i;
    return m_phaseHandle.containsPoint(point) ? kPhaseHandle : -1;
}

void VRNDashEditView::calcDashForPoint(const Point &point)
{
    if (!m_dash)
        return;
    const double s = handleScale();
    if (m_selection == kPhaseHandle) {
        m_dash->setPhase(std::max(0.0, (point.x - 8) / s));
    } else if (m_selection >= 0 && m_selection < m_dash->count()) {
        // Solves the handle position for one length and leaves the others alone, so later handles
        // move along. At scale 5, phase 0 and lengths 4 and 2, dragging the second handle to x =
        // 43 gives (43 - 28) / 5 = 3. Left of its start a length stays at 0.
        std::vector<double> pattern = m_dash->dashPattern();
        double start = 8 + m_dash->phase() * s;
        for (int i = 0; i < m_selection; ++i)
            start += s * pattern[size_t(i)];
        pattern[size_t(m_selection)] = std::max(0.0, (point.x - start) / s);
        m_dash->setDashPattern(pattern.data(), int(pattern.size()));
    } else {
        return;
    }
    if (m_delegate)
        m_delegate->dashDidChange(*this);
}

void VRNDashEditView::mouseDown(const Event &event)
{
    m_selection = mouseInHandle(event.locationInView(*this));
    setNeedsDisplay(true);
}

void VRNDashEditView::mouseDragged(const Event &event)
{
    if (m_selection < 0)
        return;
    // The delegate is called during the drag and could drop the last reference to this view, which
    // is still used afterwards.
    auto keep = shared_from_this();
    calcDashForPoint(event.locationInView(*this));
    setNeedsDisplay(true);
}

void VRNDashEditView::mouseUp(const Event &)
{
    m_selection = -1;
    setNeedsDisplay(true);
}

void VRNDashEditView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    const Rect b = bounds();
    context.saveGState();
    context.setFillColor(Color::white());
    context.fillRect(dirtyRect);
    VRNStrokePath(context, BezierPath::withRect(b.insetBy(0.5, 0.5)), VRNLightGrayColor(), 1);
    if (!m_dash) {
        context.restoreGState();
        return;
    }
    // The copy takes over width, cap and join, so the points and the dash added here do not end up
    // in m_path.
    BezierPath line = m_path;
    line.removeAllPoints();
    line.moveTo(Point(b.minX() + 8, lineY()));
    line.lineTo(Point(b.minX() + b.width() - 8, lineY()));
    m_dash->applyToPath(line);
    context.setStrokeColor(m_lineColor);
    context.strokePath(line);
    calcHandles();
    drawHandles(context);
    const Rect &p = m_phaseHandle;
    context.setFillColor(VRNDarkGrayColor());
    context.beginPath();
    context.moveTo(p.minX(), p.minY());
    context.lineTo(p.minX(), p.minY() + 10);
    context.lineTo(p.minX() + 5, p.minY() + 5);
    context.closePath();
    context.fillPath();
    context.restoreGState();
}

void VRNDashEditView::drawHandles(GraphicsContext &context)
{
    // The phase selection lies outside the usual indexes, so normally only a length's handle is
    // filled. The fill comes first to keep the outline on top.
    if (m_selection >= 0 && m_selection < int(m_handles.size())) {
        context.setFillColor(Color::deviceRGB(0, 0.8, 0));
        context.fillPath(BezierPath::withOvalInRect(m_handles[size_t(m_selection)]));
    }
    BezierPath strokes;
    for (const Rect &handle : m_handles) {
        strokes.moveTo(Point(handle.midX(), lineY() + 3));
        strokes.lineTo(Point(handle.midX(), handle.minY()));
        strokes.appendOvalInRect(handle);
    }
    VRNStrokePath(context, strokes, VRNDarkGrayColor(), 1);
}
