/*
 * Keeps a list of markers in step with the stops of a gradation view model and turns mouse input
 * into changes of those stops. The markers hold no coordinates: rectangles and hot spots are
 * worked out on demand from the bounds, the stop's values and, for an emphasis, the neighbours in
 * the list. An edit goes to the view model first, and rebuildMarkers() then brings the list up to
 * date where stops moved, came or went. Selection and drag are remembered as marker pointers, so a
 * rebuild has to reuse those objects instead of making equal ones.
 */
#include "Styles/VRNGradationColorView/VRNGradationColorStrip.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include <algorithm>

using namespace platform;

namespace {

using StopViewModel = VRNKPLColorRepresentationViewModel;

double stripClamp(double value, double low, double high)
{
    return std::clamp(value, low, high);
}

} // namespace

VRNGradationColorStrip::VRNGradationColorStrip() = default;

// Passing the view model already shown does nothing. When its stops change from outside,
// rebuildMarkers() has to be called instead.
void VRNGradationColorStrip::setGradationColorViewModel(
    const std::shared_ptr<VRNKPLGradationColorViewModel> &vm)
{
    if (vm == m_viewModel)
        return;
    m_viewModel = vm;
    rebuildMarkers();
}

// For stops A, B, C the list becomes A, emphasis of A, B, emphasis of B, C. An emphasis belongs to
// the stop on its left, so the last stop has none. rectForMarker() and emphasisForOrigin() rely on
// this order.
void VRNGradationColorStrip::rebuildMarkers()
{
    m_markers.clear();
    if (!m_viewModel || m_viewModel->colorRepresentationViewModels().isEmpty()) {
        // During a drag the selection is left alone even if its marker has gone from the list,
        // because the stop may still be dragged back in. mouseUp() settles it.
        if (!m_dragging && m_selected)
            selectMarker(nullptr);
        redraw();
        return;
    }
    const QList<ObjectPtr> &stops = m_viewModel->colorRepresentationViewModels();
    QList<VRNGradationColorMarkerPtr> made;
    made.reserve(stops.size() * 2);
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const auto stop = std::dynamic_pointer_cast<StopViewModel>(stops[i]);
        if (!stop)
            continue;
        VRNGradationColorMarkerPtr marker;
        // The dragged marker is matched by its view model, while the selected one below is matched
        // by the model object. A stop that returns under a new view model therefore still finds
        // its old marker, which is then pointed at the new view model.
        if (m_dragging && m_dragged && m_dragged->colorRepresentationViewModel() == stop)
            marker = m_dragged;
        else if (m_selected && m_selected->type() == VRNGradationColorMarker::ColorStop &&
                 m_selected->colorRepresentationViewModel() &&
                 m_selected->colorRepresentationViewModel()->colorRepresentation() ==
                     stop->colorRepresentation()) {
            marker = m_selected;
            marker->setColorRepresentationViewModel(stop);
        } else
            marker =
                std::make_shared<VRNGradationColorMarker>(VRNGradationColorMarker::ColorStop, stop);
        made.append(marker);
        if (i + 1 < stops.size()) {
            // An emphasis marker keeps being the selected one while its stop
            // and its place stay.
            if (m_selected && m_selected->type() == VRNGradationColorMarker::Emphasis &&
                m_selected->colorRepresentationViewModel() &&
                m_selected->colorRepresentationViewModel()->colorRepresentation() ==
                    stop->colorRepresentation()) {
                m_selected->setColorRepresentationViewModel(stop);
                made.append(m_selected);
            } else
                made.append(std::make_shared<VRNGradationColorMarker>(
                    VRNGradationColorMarker::Emphasis, stop));
        }
    }
    m_markers = made;
    if (!m_dragging && m_selected && !m_markers.contains(m_selected))
        selectMarker(nullptr);
    redraw();
}

// The flags and m_selected are updated before the callback runs, so the callback sees the new
// selection. For an emphasis marker it receives the stop that owns the emphasis, unlike
// selectedColorRepresentationViewModel(), which answers null there.
void VRNGradationColorStrip::selectMarker(const VRNGradationColorMarkerPtr &marker)
{
    if (marker == m_selected)
        return;
    if (m_selected)
        m_selected->setSelected(false);
    m_selected = marker;
    if (m_selected)
        m_selected->setSelected(true);
    if (selectionDidChange)
        selectionDidChange(m_selected ? m_selected->colorRepresentationViewModel() : nullptr);
    redraw();
}

std::shared_ptr<VRNKPLColorRepresentationViewModel>
VRNGradationColorStrip::selectedColorRepresentationViewModel() const
{
    return m_selected && m_selected->type() == VRNGradationColorMarker::ColorStop
               ? m_selected->colorRepresentationViewModel()
               : nullptr;
}

double VRNGradationColorStrip::currentMarkerPosition() const
{
    if (!m_selected || !m_selected->colorRepresentationViewModel())
        return 0;
    const auto &stop = m_selected->colorRepresentationViewModel();
    return m_selected->type() == VRNGradationColorMarker::ColorStop ? stop->gradationColorPosition()
                                                                    : stop->gradationEmphasis();
}

// The limits depend on the kind of marker: 1.2 becomes 1.0 for a stop and 0.9 for an emphasis.
// Without a selection nothing is written.
void VRNGradationColorStrip::setCurrentMarkerPosition(double position)
{
    if (!m_selected || !m_selected->colorRepresentationViewModel())
        return;
    const double clamped =
        stripClamp(position, minCurrentMarkerPosition(), maxCurrentMarkerPosition());
    const auto &stop = m_selected->colorRepresentationViewModel();
    stop->setValueForKey(clamped, m_selected->type() == VRNGradationColorMarker::ColorStop
                                      ? QStringLiteral("gradationColorPosition")
                                      : QStringLiteral("gradationEmphasis"));
    rebuildMarkers();
}

double VRNGradationColorStrip::minCurrentMarkerPosition() const
{
    if (!m_selected)
        return 0;
    return m_selected->type() == VRNGradationColorMarker::Emphasis ? MinimumEmphasis : 0.0;
}

double VRNGradationColorStrip::maxCurrentMarkerPosition() const
{
    if (!m_selected)
        return 0;
    return m_selected->type() == VRNGradationColorMarker::Emphasis ? MaximumEmphasis : 1.0;
}

// ---- Geometry

Rect VRNGradationColorStrip::barRect() const
{
    // With bounds of 240 by 40 at the origin the bar spans x 5 to 235 and y 15 to 25. The 5 at
    // each side is half a marker's width, so markers at positions 0 and 1 still fit in the bounds.
    return Rect(m_bounds.origin.x + 5, m_bounds.origin.y + 15, m_bounds.size.width - 10, 10);
}

Rect VRNGradationColorStrip::colorMarkerArea() const
{
    const Rect bar = barRect();
    return Rect(bar.origin.x, bar.origin.y - 12, bar.size.width, 12);
}

qsizetype VRNGradationColorStrip::indexOfMarker(const VRNGradationColorMarker *marker) const
{
    for (qsizetype i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].get() == marker)
            return i;
    return -1;
}

// With a 230 wide bar starting at x 5, a stop at 0.5 has its middle at 5 + 115 = 120 and its
// rectangle starts at x 115. A marker that can't be placed gets an empty rectangle, which hit
// testing and drawing take as "not there".
Rect VRNGradationColorStrip::rectForMarker(const VRNGradationColorMarker &marker) const
{
    const Size size = markerSize();
    const Rect bar = barRect();
    const auto &stop = marker.colorRepresentationViewModel();
    if (!stop)
        return Rect();
    if (marker.type() == VRNGradationColorMarker::ColorStop)
        return Rect(bar.origin.x + stop->gradationColorPosition() * bar.size.width -
                        0.5 * size.width,
                    bar.origin.y - 12, size.width, size.height);
    if (marker.type() != VRNGradationColorMarker::Emphasis)
        return Rect();
    const qsizetype i = indexOfMarker(&marker);
    // An emphasis needs a stop on both sides, and the left one must be its own. A marker that is
    // no longer in the list has index -1 and ends here too.
    if (i <= 0 || i >= m_markers.size() - 1)
        return Rect();
    const auto &left = m_markers[i - 1];
    const auto &right = m_markers[i + 1];
    if (left->type() != VRNGradationColorMarker::ColorStop ||
        right->type() != VRNGradationColorMarker::ColorStop ||
        left->colorRepresentationViewModel() != stop)
        return Rect();
    // With hot spots at 5 and 120, an emphasis of 0.5 puts the middle at 62.5 and the left edge at
    // 57.5.
    const double l = hotSpotOfMarker(*left).x;
    const double r = hotSpotOfMarker(*right).x;
    return Rect(l + stop->gradationEmphasis() * (r - l) - 0.5 * size.width,
                bar.origin.y + bar.size.height + 1, size.width, size.height);
}

// The point where a marker meets the bar: the middle of the top edge for a stop, the middle of the
// bottom edge for an emphasis.
Point VRNGradationColorStrip::hotSpotOfMarker(const VRNGradationColorMarker &marker) const
{
    const Rect rect = rectForMarker(marker);
    if (marker.type() == VRNGradationColorMarker::ColorStop)
        return Point(rect.origin.x + 0.5 * rect.size.width, rect.origin.y + rect.size.height);
    if (marker.type() == VRNGradationColorMarker::Emphasis)
        return Point(rect.origin.x + 0.5 * rect.size.width, rect.origin.y);
    return Point();
}

VRNGradationColorMarkerPtr VRNGradationColorStrip::markerAtPoint(const Point &point) const
{
    // Where markers overlap, the one earlier in the list answers. The width test leaves out
    // markers that have no place.
    for (const auto &marker : m_markers) {
        const Rect rect = rectForMarker(*marker);
        if (rect.size.width > 0 && rect.containsPoint(point))
            return marker;
    }
    return nullptr;
}

// ---- The mouse

bool VRNGradationColorStrip::mouseDown(const Point &point)
{
    // Existing markers are tried first, so a click on a stop selects it and only a free spot in
    // the band can add a new one.
    if (const auto hit = markerAtPoint(point)) {
        selectMarker(hit);
        redraw();
        return true;
    }
    if (!m_viewModel || !colorMarkerArea().containsPoint(point) || !colorForPosition)
        return false;
    const Rect bar = barRect();
    // On a 230 wide bar starting at x 5, a click at x 62.5 gives 57.5 / 230 = 0.25.
    const double position = stripClamp((point.x - bar.origin.x) / bar.size.width, 0, 1);
    const auto color = colorForPosition(position, bar.size.width);
    if (!color)
        return false;
    const auto stop = KPLColorRepresentation::colorRepresentationWithColor(color, position);
    if (!m_viewModel->addColorRepresentation(stop))
        return false;
    rebuildMarkers();
    // The view model was handed the model object, so the new marker is looked up by that same
    // object once the rebuild has created it.
    for (const auto &marker : m_markers)
        if (marker->type() == VRNGradationColorMarker::ColorStop &&
            marker->colorRepresentationViewModel() &&
            marker->colorRepresentationViewModel()->colorRepresentation() == stop) {
            selectMarker(marker);
            break;
        }
    redraw();
    return true;
}

// Rebuilding during a drag leaves m_dragged set, so a dragged marker missing from the list means
// its stop is currently removed.
bool VRNGradationColorStrip::isDraggedMarkerDeleted() const
{
    return m_dragged && !m_markers.contains(m_dragged);
}

// The inverse of the emphasis case in rectForMarker(): with stops at 5 and 120 and a left edge of
// 57.5, (57.5 + 5 - 5) / 115 gives 0.5. Without two proper neighbours, or with no distance between
// them, it answers 0.5, which also avoids a division by zero. The caller clamps the result.
double VRNGradationColorStrip::emphasisForOrigin(double x,
                                                 const VRNGradationColorMarker &marker) const
{
    const qsizetype i = indexOfMarker(&marker);
    if (i <= 0 || i >= m_markers.size() - 1)
        return 0.5;
    const auto &left = m_markers[i - 1];
    const auto &right = m_markers[i + 1];
    if (left->type() != VRNGradationColorMarker::ColorStop ||
        right->type() != VRNGradationColorMarker::ColorStop ||
        left->colorRepresentationViewModel() != marker.colorRepresentationViewModel())
        return 0.5;
    const double l = hotSpotOfMarker(*left).x;
    const double r = hotSpotOfMarker(*right).x;
    if (r - l <= 0)
        return 0.5;
    // The marker's middle between the two stops' hot spots.
    return (x + 0.5 * markerSize().width - l) / (r - l);
}

void VRNGradationColorStrip::mouseDragged(const Point &location, double deltaX, double deltaY)
{
    // The drag starts with the first movement, not with the press, and takes the selected marker's
    // drawn origin as its starting point.
    if (!m_dragging) {
        if (!m_selected)
            return;
        m_dragging = true;
        m_dragged = m_selected;
        m_draggedPosition = rectForMarker(*m_dragged).origin;
    }
    // The position adds up unclamped. After overshooting the bar's end by 20 the mouse must come
    // back by 20 before the stop moves again, which keeps the marker under the same spot of the
    // pointer.
    m_draggedPosition.x += deltaX;
    m_draggedPosition.y += deltaY;
    const double x = m_draggedPosition.x;
    const double y = m_draggedPosition.y;
    const Size size = markerSize();
    const Rect bar = barRect();
    const Rect area = colorMarkerArea();
    const auto stop = m_dragged->colorRepresentationViewModel();
    if (!stop || !m_viewModel)
        return;

    if (m_dragged->type() == VRNGradationColorMarker::ColorStop) {
        const bool deleted = isDraggedMarkerDeleted();
        // True once the marker's top edge is under the band's bottom edge. At rest the marker
        // fills the band, so it has to go down by more than its height of 12.
        const bool below = area.origin.y > y + size.height;
        const double position =
            stripClamp((0.5 * size.width + x - bar.origin.x) / bar.size.width, 0, 1);
        if (deleted) {
            // Back in the band: the stop returns where the marker is.
            if (!area.containsPoint(location))
                return;
            stop->colorRepresentation()->setGradationColorPosition(position);
            m_viewModel->addColorRepresentation(stop->colorRepresentation());
            rebuildMarkers();
            return;
        }
        // The last stop is never removed. Pulled down, it falls through to the code below and only
        // follows the mouse sideways.
        if (below && m_viewModel->numberOfColorRepresentations() >= 2) {
            m_viewModel->removeColorRepresentation(stop->colorRepresentation().get());
            rebuildMarkers();
            return;
        }
        stop->setValueForKey(position, QStringLiteral("gradationColorPosition"));
        rebuildMarkers();
        return;
    }
    if (m_dragged->type() == VRNGradationColorMarker::Emphasis) {
        const double emphasis =
            stripClamp(emphasisForOrigin(x, *m_dragged), MinimumEmphasis, MaximumEmphasis);
        stop->setValueForKey(emphasis, QStringLiteral("gradationEmphasis"));
        // No rebuild is needed, since the stops and their order are unchanged and the rectangle is
        // computed from the new emphasis when drawing.
        redraw();
    }
}

void VRNGradationColorStrip::mouseUp()
{
    if (!m_dragging)
        return;
    // This has to be read before m_dragged is reset, as the test depends on it. Rebuilds during
    // the drag kept the removed stop selected, so the selection is cleared here.
    const bool deleted = isDraggedMarkerDeleted();
    m_dragging = false;
    m_dragged.reset();
    m_draggedPosition = Point();
    if (deleted)
        selectMarker(nullptr);
    redraw();
}
