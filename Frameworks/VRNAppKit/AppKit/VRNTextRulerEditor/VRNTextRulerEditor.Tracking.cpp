/*
 * Turns mouse events into marker edits: pressing picks up a marker or makes a new tab stop,
 * dragging moves it or pulls it off the ruler, and releasing commits the result. m_selectedMarker
 * is the marker being dragged, and m_freeMarker is set while that marker is off the ruler and out
 * of m_markers. Bound values and the delegate hear of a drag in mouseUp, not while it is under
 * way. An overlay on the window's content view shows the guide line, the value and the free marker
 * meanwhile. Tracking areas, one for each marker, drive highlighting and tool tips.
 */
#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Menu.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QGuiApplication>

#include <cmath>

using namespace platform;

namespace {

// Marks the tracking areas that belong to markers; its value is the marker's address, used purely
// as an id.
const QString kMarkerKey = QStringLiteral("rulerMarker");

// Whether the rectangle lies wholly below or above the marker band.
bool missesBand(const Rect &rect)
{
    // The comparisons are strict, so an image that just touches the band's edge still counts as on
    // the ruler.
    return rect.maxY() < VRNTextRulerEditor::kRulerLineY ||
           rect.minY() > VRNTextRulerEditor::kBandTop;
}

} // namespace

bool VRNTextRulerEditor::acceptsFirstMouse(const Event *)
{
    return true;
}

// Qt keeps override cursors on a stack, so each push needs exactly one pop. The flag ensures that
// repeated calls push once and that showCursorAfterDrag pops once.
void VRNTextRulerEditor::hideCursorForDrag()
{
    if (m_cursorIsHidden)
        return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorIsHidden = true;
}

void VRNTextRulerEditor::showCursorAfterDrag()
{
    if (!m_cursorIsHidden)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_cursorIsHidden = false;
}

void VRNTextRulerEditor::mouseDown(const Event &event)
{
    const Point p = event.locationInView(*this);
    m_lastMouseDownPoint = p;
    // Clears whatever an earlier drag left behind; mouseUp decides between add, remove and move
    // from these fields.
    m_selectedMarker = m_freeMarker = m_deletedMarker = nullptr;
    m_selectedMarkerIsANewMarker = false;
    closeOverlay();

    const Rect selectorRect = tabStopSelectorCellRect();
    // The selector is tested before the markers, so a press on it never picks up a marker. A press
    // that hits no drawn segment ends here without starting a drag.
    if (shouldDrawTabStopSelectorCell() && m_selector->hitTest(p, selectorRect)) {
        const int segment = m_selector->segmentForPoint(p);
        if (segment < 0)
            return;
        m_selector->setSelectedSegment(segment);
        setNeedsDisplayInRect(selectorRect);
        auto marker = VRNTextRulerMarker::tabStopRulerMarker(
            TextTab(VRNTabStopSelectorCell::tabTypeForSegment(segment), 0));
        // The location 0 given above is a placeholder; this replaces it with the one under the
        // mouse, held within the ruler's ends.
        updateMarkerLocation(*marker, p);
        // The new marker starts free: it is not in m_markers until a drag brings it into the band,
        // so a plain click on the selector adds nothing.
        m_freeMarker = m_selectedMarker = marker;
        m_selectedMarkerIsANewMarker = true;
        makeOverlay();
        hideCursorForDrag();
        updateOverlayWithFreeMarker(m_freeMarker, p);
        return;
    }
    // Where images overlap, the marker that comes first in the list is picked.
    for (const auto &marker : m_markers) {
        if (imageRectOfMarker(*marker).containsPoint(p)) {
            m_selectedMarker = marker;
            break;
        }
    }
    if (m_selectedMarker) {
        makeOverlay();
        hideCursorForDrag();
        updateOverlayWithMarker(m_selectedMarker.get());
    }
}

void VRNTextRulerEditor::mouseDragged(const Event &event)
{
    if (!m_selectedMarker)
        return;
    // Autoscrolling runs a nested event loop, and this reference keeps the editor alive if that
    // loop drops the last other one.
    auto keep = shared_from_this();
    autoscrollForDrag(event);
    // Taken after autoscrolling, which can move this view beneath the mouse.
    const Point p = event.locationInView(*this);
    if (!m_overlay) {
        makeOverlay();
        updateOverlayWithMarker(m_selectedMarker.get());
    }
    const Rect band(0, kRulerLineY, bounds().width(), kBandTop - kRulerLineY);
    // A free marker that re-enters the band joins the end of the list and stops being free; from
    // the next drag event on it is moved like any other. Clearing m_deletedMarker as well keeps
    // mouseUp from reporting a removal.
    if (m_freeMarker && band.containsPoint(p)) {
        // Back on the ruler.
        updateOverlayWithFreeMarker(nullptr, p);
        m_markers.push_back(m_freeMarker);
        m_freeMarker = m_deletedMarker = nullptr;
        setNeedsDisplay(true);
        return;
    }
    // This image follows the mouse in both directions, unlike imageRectOfMarker, whose height is
    // fixed. That is what lets a vertical pull leave the band.
    const Rect image = imageRectForMarkerAtPoint(*m_selectedMarker, p);
    // Markers that are not removable fall through to the other branch and just slide along the
    // ruler however far the mouse strays.
    if (missesBand(image) && m_selectedMarker->isRemovable() && !m_freeMarker) {
        // Pulled off.
        m_freeMarker = m_deletedMarker = m_selectedMarker;
        std::erase(m_markers, m_selectedMarker);
        updateOverlayWithMarker(nullptr);
        updateOverlayWithFreeMarker(m_freeMarker, p);
    } else {
        // A free marker's location is kept up to date too, so it already matches the mouse's path
        // when the marker returns to the ruler.
        updateMarkerLocation(*m_selectedMarker, p);
        if (m_freeMarker) {
            updateOverlayWithMarker(nullptr);
            updateOverlayWithFreeMarker(m_freeMarker, p);
        } else {
            updateOverlayWithMarker(m_selectedMarker.get());
        }
    }
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::mouseUp(const Event &)
{
    // Writing bindings and calling the delegate run outside code that may release the editor, so
    // it is held until the end.
    auto keep = shared_from_this();
    if (m_selector->selectedSegment() >= 0) {
        m_selector->setSelectedSegment(-1);
        setNeedsDisplayInRect(tabStopSelectorCellRect());
    }
    showCursorAfterDrag();
    closeOverlay();
    if (!m_selectedMarker)
        return;
    const auto marker = m_selectedMarker;
    const bool isOff = m_freeMarker != nullptr;
    // Removal is reported for a marker that was on the ruler before the drag. A new one that was
    // put on and pulled off again was never announced, so it takes the next branch and is dropped.
    if (m_deletedMarker && isOff && !m_selectedMarkerIsANewMarker) {
        propagateBinding(QStringLiteral("tabStops"));
        if (m_delegate)
            m_delegate->textRulerEditorDidRemoveMarker(*this, *m_deletedMarker);
    } else if (m_selectedMarkerIsANewMarker) {
        if (!isOff) {
            propagateBinding(QStringLiteral("tabStops"));
            if (m_delegate)
                m_delegate->textRulerEditorDidAddMarker(*this, *marker);
        }
        // A new tab stop released off the ruler is dropped.
    } else {
        // Writes back just the value this marker stands for. A plain click without a drag gets
        // here as well, so it also writes the value and tells the delegate.
        switch (marker->type()) {
        case VRNTextRulerMarker::FirstLineHeadIndent:
            propagateBinding(QStringLiteral("firstLineHeadIndent"));
            break;
        case VRNTextRulerMarker::HeadIndent:
            propagateBinding(QStringLiteral("headIndent"));
            break;
        case VRNTextRulerMarker::TailIndent:
            propagateBinding(QStringLiteral("tailIndent"));
            break;
        case VRNTextRulerMarker::TabStop:
            propagateBinding(QStringLiteral("tabStops"));
            break;
        default:
            break;
        }
        if (m_delegate)
            m_delegate->textRulerEditorDidMoveMarker(*this, *marker);
    }
    m_freeMarker = m_selectedMarker = nullptr;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::rightMouseDown(const Event &event)
{
    const Point p = event.locationInView(*this);
    // Kept for addTabMarker, which places its new stop at the last point pressed.
    m_lastMouseDownPoint = p;
    auto marker = markerAtPoint(p);
    if (!marker)
        return;
    auto menu = contextMenuForTextRulerMarker(marker);
    View::popUpContextMenu(menu, event, this);
}

// --- hover and tool tips

void VRNTextRulerEditor::updateTrackingAreas()
{
    Control::updateTrackingAreas();
    // A copy of the list, so that removing areas does not disturb the loop.
    const auto areas = trackingAreas();
    for (const auto &area : areas)
        removeTrackingArea(area);
    auto self = std::static_pointer_cast<Responder>(shared_from_this());
    addTrackingArea(
        create<TrackingArea>(bounds(), TrackingCursorUpdate | TrackingActiveInKeyWindow, self));
    // The loop above removed the marker areas as well, so they are rebuilt here.
    updateTrackingAreasForMarkers();
}

// Marker areas are fixed rectangles, so they must be rebuilt when markers move or the list
// changes. Areas without the marker key, such as the one covering the whole view, are left in
// place.
void VRNTextRulerEditor::updateTrackingAreasForMarkers()
{
    const auto areas = trackingAreas();
    for (const auto &area : areas)
        if (area->userInfo().contains(kMarkerKey))
            removeTrackingArea(area);
    auto self = std::static_pointer_cast<Responder>(shared_from_this());
    for (const auto &marker : m_markers) {
        const Rect r = imageRectOfMarker(*marker);
        // Rounds outwards to whole points so the area covers the entire image: 10.3 to 18.6
        // becomes 10 to 19, a width of 9.
        const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
        const Rect aligned(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
        addTrackingArea(create<TrackingArea>(
            aligned,
            TrackingMouseEnteredAndExited | TrackingCursorUpdate | TrackingActiveInKeyWindow, self,
            QVariantMap{{kMarkerKey, QVariant::fromValue(quintptr(marker.get()))}}));
    }
}

void VRNTextRulerEditor::mouseEntered(const Event &event)
{
    Control::mouseEntered(event);
    auto area = event.trackingArea();
    if (!area || !area->userInfo().contains(kMarkerKey))
        return;
    // The id is looked up among the current markers, so an area left over from a removed marker
    // finds no match and is ignored.
    if (auto marker = markerWithId(area->userInfo().value(kMarkerKey).value<quintptr>())) {
        marker->setHighlighted(true);
        setToolTip(toolTipTextForMarker(*marker));
        setNeedsDisplayInRect(imageRectOfMarker(*marker));
    }
}

void VRNTextRulerEditor::mouseExited(const Event &event)
{
    Control::mouseExited(event);
    auto area = event.trackingArea();
    if (!area || !area->userInfo().contains(kMarkerKey))
        return;
    if (auto marker = markerWithId(area->userInfo().value(kMarkerKey).value<quintptr>())) {
        marker->setHighlighted(false);
        setToolTip(QString());
        setNeedsDisplayInRect(imageRectOfMarker(*marker));
    }
}

void VRNTextRulerEditor::cursorUpdate(const Event &)
{
    Cursor::arrowCursor()->set();
}

void VRNTextRulerEditor::viewDidMoveToWindow()
{
    Control::viewDidMoveToWindow();
    if (window())
        updateTrackingAreas();
    setNeedsDisplay(true);
}

// --- autoscroll

bool VRNTextRulerEditor::autoscrollForDrag(const Event &event)
{
    // The scroll view around the nearest overlay container is preferred; the editor's own
    // enclosing one is the fallback. The result tells whether scrolling took place.
    ScrollView *scrollView = nullptr;
    for (auto view = superview(); view; view = view->superview())
        if (auto container = std::dynamic_pointer_cast<VRNOverlayViewContainer>(view)) {
            scrollView = container->enclosingScrollView();
            break;
        }
    if (!scrollView)
        scrollView = enclosingScrollView();
    auto *app = Application::instance();
    if (!scrollView || !app)
        return false;
    auto document = scrollView->documentView();
    if (!document || !document->autoscroll(event))
        return false;
    auto clip = scrollView->contentView();
    // Converted to window coordinates, because the loop compares it with the event's location in
    // the window.
    const Rect visible = clip->superview()
                             ? clip->superview()->convertRectToView(clip->frame(), nullptr)
                             : clip->frame();
    auto keep = shared_from_this();
    // Periodic events wake the loop while the mouse is held still outside the visible area, so
    // scrolling goes on without movement.
    app->startPeriodicEvents(0.1, 0.1);
    Event current = event;
    const unsigned long long mask = eventMaskFor(EventType::LeftMouseUp) |
                                    eventMaskFor(EventType::LeftMouseDragged) |
                                    eventMaskFor(EventType::Periodic);
    while (auto next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode)) {
        if (next->type() == EventType::LeftMouseUp) {
            // The editor still gets it as its mouse-up.
            app->postEvent(*next, true);
            break;
        }
        // The latest drag is remembered because periodic events only set the pace; scrolling
        // follows this position.
        if (next->type() == EventType::LeftMouseDragged)
            current = *next;
        // Once the mouse is back in the visible part, control returns to mouseDragged.
        if (visible.containsPoint(current.locationInWindow()))
            break;
        document->autoscroll(current);
    }
    app->stopPeriodicEvents();
    return true;
}

// --- drag feedback

void VRNTextRulerEditor::makeOverlay()
{
    // Closing first ensures that no more than one overlay exists. Without a window m_overlay stays
    // null, and the update methods then do nothing.
    closeOverlay();
    auto window = this->window();
    if (!window || !window->contentView())
        return;
    const auto content = window->contentView();
    // The area over the text: the scroll view's visible part, else the
    // overlay container, else the whole window.
    ViewPtr area;
    if (auto *scrollView = enclosingScrollView())
        area = scrollView->contentView();
    if (!area)
        for (auto view = superview(); view; view = view->superview())
            if (std::dynamic_pointer_cast<VRNOverlayViewContainer>(view)) {
                area = view;
                break;
            }
    // The overlay becomes a subview of the content view, so the area's frame is taken from its
    // superview to the window and from there into content coordinates.
    Rect frame = content->bounds();
    if (area && area != content && area->superview())
        frame = content->convertRectFromView(
            area->superview()->convertRectToView(area->frame(), nullptr), nullptr);
    m_overlay = create<VRNTextRulerMarkerOverlayView>(frame);
    content->addSubview(m_overlay);
}

void VRNTextRulerEditor::closeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->removeFromSuperview();
    m_overlay = nullptr;
}

Point VRNTextRulerEditor::convertPointToOverlayView(const Point &point, const View *view) const
{
    PLATFORM_PARAMETER_ASSERT(view != nullptr);
    // The conversion goes through window coordinates, so both views must be in a window; otherwise
    // the zero point is returned.
    if (!window() || !view->window())
        return Point(0, 0);
    return view->convertPointFromView(convertPointToView(point, nullptr), nullptr);
}

void VRNTextRulerEditor::updateOverlayWithMarker(const VRNTextRulerMarker *marker)
{
    if (!m_overlay)
        return;
    // Null clears the guide line and its text. Otherwise the line stands at the marker's own
    // position, not at the mouse, so it stops at the ruler's ends with the marker.
    if (marker) {
        const Point anchor = displayLocationOfMarker(*marker);
        m_overlay->setLineXPosValue(convertPointToOverlayView(anchor, m_overlay.get()).x);
        m_overlay->setToolTipPosition(
            convertPointToOverlayView(Point(anchor.x, kBandTop), m_overlay.get()));
        m_overlay->setLineToolTipText(toolTipTextForMarker(*marker));
    } else {
        m_overlay->setLineXPosValue(std::nullopt);
        m_overlay->setToolTipPosition(Point(0, 0));
        m_overlay->setLineToolTipText(QString());
    }
    m_overlay->setNeedsDisplay(true);
}

void VRNTextRulerEditor::updateOverlayWithFreeMarker(const VRNTextRulerMarkerPtr &marker,
                                                     const Point &point)
{
    if (!m_overlay)
        return;
    // With a marker, the point is in this view's coordinates and is converted for the overlay;
    // null takes the free marker off the overlay.
    if (marker) {
        m_overlay->setFreeMarkerPosition(convertPointToOverlayView(point, m_overlay.get()));
        m_overlay->setFreeMarker(marker);
    } else {
        m_overlay->setFreeMarker(nullptr);
        m_overlay->setFreeMarkerPosition(point);
    }
    m_overlay->setNeedsDisplay(true);
}
