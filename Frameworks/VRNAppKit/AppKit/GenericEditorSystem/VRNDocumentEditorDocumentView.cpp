/*
 * Handles grab-point hovering and ruler marks for a document's view in an editor. Registered grab
 * points become tracking areas in a rebuild deferred to the run loop; mouse events then find the
 * topmost area, test it in the grab point's own coordinates and set its cursor. Ruler marks take a
 * separate path: object creation and grab-point operations start with new lines, move them from
 * the last kept rectangle and erase them at the end. Both share that one rectangle, so their calls
 * must come in the order begin, update, end.
 */
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "Documents/Document.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/RunLoop.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentEditorDocumentView, [](Class &) {})

namespace {

// The grab-point flag that asks for hover tracking.
constexpr quint64 hoverTrackingFlag = 0x800;
// Grab-point flags of an extent that keeps its size on screen, per axis.
constexpr quint64 fixedScreenWidthFlag = 0x2000;
constexpr quint64 fixedScreenHeightFlag = 0x4000;

// All four edges on whole device pixels.
Rect alignedToPixels(const Rect &rect)
{
    // The edges are rounded rather than the size, so neighbouring rectangles still meet: x from
    // 0.4 to 1.6 becomes 0 to 2. A rectangle from 0.1 to 0.4 collapses to zero width.
    const double minX = std::round(rect.minX()), minY = std::round(rect.minY());
    const double maxX = std::round(rect.maxX()), maxY = std::round(rect.maxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

VRNDocumentEditorDocumentView::VRNDocumentEditorDocumentView()
    : m_processingQueue(std::make_shared<OperationQueue>())
{
    // Only memory is set aside here; more than ten grab points can be registered.
    m_grabpoints.reserve(10);
}

VRNDocumentEditorDocumentView::VRNDocumentEditorDocumentView(const Rect &frame)
    : View(frame), m_processingQueue(std::make_shared<OperationQueue>())
{
    m_grabpoints.reserve(10);
}

VRNDocumentEditorDocumentView::~VRNDocumentEditorDocumentView() = default;

VRNDocumentEditorDocumentViewPtr
VRNDocumentEditorDocumentView::createForDocument(const std::shared_ptr<Document> &document)
{
    auto view = create<VRNDocumentEditorDocumentView>();
    view->setDocument(document);
    return view;
}

std::shared_ptr<Document> VRNDocumentEditorDocumentView::document() const
{
    // The view holds its document weakly, so the result is null once the document is gone. The
    // mutex is not recursive: code that already holds it must not call this method or the origin
    // transform getters.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_document.lock();
}

void VRNDocumentEditorDocumentView::setDocument(const std::shared_ptr<Document> &document)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_document = document;
}

bool VRNDocumentEditorDocumentView::becomeFirstResponder()
{
    // A view that is not editable refuses the focus without asking the base class.
    return m_isEditable && View::becomeFirstResponder();
}

bool VRNDocumentEditorDocumentView::resignFirstResponder()
{
    // A view that is not editable gives the focus up at once, so it cannot hold up a change of
    // responder.
    return !m_isEditable || View::resignFirstResponder();
}

// Walks from the window to its editor window controller and on to the current pane. The view
// counts as current only if it lies inside that pane's view; a missing link on the way gives
// false.
bool VRNDocumentEditorDocumentView::isCurrentDocumentView() const
{
    auto window = this->window();
    if (!window)
        return false;
    auto controller =
        std::dynamic_pointer_cast<VRNEditorWindowController>(window->windowController());
    auto pane = controller ? controller->currentEditorViewController() : nullptr;
    // Checked before view() is called, so that a mere question does not ask for a view that is not
    // loaded yet.
    if (!pane || !pane->isViewLoaded())
        return false;
    return isDescendantOf(*pane->view());
}

void VRNDocumentEditorDocumentView::documentSizeChanged(const Size &size)
{
    // The bounds hold the document size, so an equal size means there is nothing to do, whatever
    // the frame is.
    if (bounds().size == size)
        return;
    // A frame without area is first placed at the origin; a frame that already has an extent keeps
    // its position.
    if (frame().size.width == 0 || frame().size.height == 0)
        setFrame(Rect(Point(0, 0), size));
    // The qualified calls go straight to the base class and bypass overrides of these setters.
    // Frame and bounds get the same size, so at this level one document unit is one unit of the
    // view.
    View::setFrameSize(size);
    View::setBoundsSize(size);
}

void VRNDocumentEditorDocumentView::setNeedsDisplayInTransformedRect(const Rect &rect)
{
    // The rectangle comes in document coordinates and passes through the origin transform, as the
    // ruler marks do, so both follow if that transform changes.
    setNeedsDisplayInRect(vrnappkit::transformRect(originTransform(), rect));
}

AffineTransform VRNDocumentEditorDocumentView::originTransform() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The identity, so document and view coordinates coincide here. The inverse getter below must
    // stay the exact counterpart if this changes.
    return AffineTransform();
}

AffineTransform VRNDocumentEditorDocumentView::inverseOriginTransform() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return AffineTransform();
}

void VRNDocumentEditorDocumentView::setGrabpointsEditable(bool editable)
{
    // The flag takes effect in the scheduled rebuild, which adds no areas while it is false.
    m_grabpointsEditable = editable;
    invalidateTrackingAreas();
}

void VRNDocumentEditorDocumentView::setGrabpointCacheValid(bool valid)
{
    // Only a change counts: repeating the current value neither clears the list nor schedules a
    // rebuild.
    if (valid == m_grabpointCacheValid)
        return;
    m_grabpointCacheValid = valid;
    // Going invalid drops the registered grab points. Register the new ones before setting the
    // cache valid again, since that change schedules the rebuild that picks them up.
    if (!valid)
        m_grabpoints.clear();
    invalidateTrackingAreas();
}

void VRNDocumentEditorDocumentView::registerGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    // Appends without looking for duplicates and schedules no rebuild itself.
    m_grabpoints.append(grabpoints);
}

void VRNDocumentEditorDocumentView::invalidateTrackingAreas()
{
    // Several invalidations before the next run loop pass lead to one scheduled rebuild;
    // updateTrackingAreas clears the flag again.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    m_trackingAreasInvalid = true;
    // The block holds the view weakly, so a pending rebuild does not keep it alive and does
    // nothing once it is gone.
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(self());
    RunLoop::current().perform(
        [weak] {
            if (auto view = std::dynamic_pointer_cast<VRNDocumentEditorDocumentView>(weak.lock()))
                view->updateTrackingAreas();
        },
        {DefaultRunLoopMode});
}

void VRNDocumentEditorDocumentView::addTrackingAreas()
{
    if (!m_grabpointsEditable || m_grabpoints.isEmpty())
        return;
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // The edit mode manager decides which grab points take part; without a manager each registered
    // one does.
    const auto accepted = manager ? manager->validateGrabpoints(m_grabpoints) : m_grabpoints;
    for (const auto &grabpoint : accepted)
        addTrackingAreaForGrabpoint(grabpoint);
}

void VRNDocumentEditorDocumentView::addTrackingAreaForGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    // Grab points that do not ask for hover tracking get no area and so have no effect on the
    // cursor here.
    if (!grabpoint || !grabpoint->checkFlag(hoverTrackingFlag))
        return;
    // The size of one window point in view units, for example 0.5 by 0.5 at double magnification,
    // so that the area can allow for extents fixed on screen.
    const Size zoom = convertSizeFromView(Size(1, 1), nullptr);
    Rect rect = grabpoint->transformedBoundsOversizeForZoomFactors(zoom);
    // Grab-point document coordinates count x from the view's horizontal
    // centre.
    rect.origin.x += bounds().width() / 2;
    // With bounds 200 wide, a rectangle from x = -4.3 to 3.7 moves to 95.7 to 103.7 and is then
    // rounded to 96 to 104.
    rect = alignedToPixels(rect);
    QVariantMap info;
    // The area carries its grab point along; the hit test and the cursor update read it back under
    // this same key.
    info.insert(QStringLiteral("Grabpoint"),
                toVariant(std::static_pointer_cast<Object>(grabpoint)));
    auto area = create<TrackingArea>(
        rect, TrackingMouseEnteredAndExited | TrackingMouseMoved | TrackingActiveInKeyWindow,
        std::static_pointer_cast<Responder>(self()), info);
    addTrackingArea(area);
    // Kept in a list of its own so that a rebuild can remove just these areas, and so that their
    // order can serve as stacking order.
    m_ownTrackingAreas.append(area);
}

std::shared_ptr<TrackingArea>
VRNDocumentEditorDocumentView::trackingAreaWithEvent(const Event &event) const
{
    if (VRNScalingScrollView *scroll = VRNAppKit::enclosingScalingScrollView(*this)) {
        if (auto container = scroll->overlayViewContainer()) {
            // Overlays win: over one (or anything of the container but
            // itself) no area of this view counts.
            if (auto super = container->superview()) {
                const Point inSuper =
                    super->convertPointFromView(event.locationInWindow(), nullptr);
                if (container->frame().containsPoint(inSuper)) {
                    // Hidden overlays are passed over. A visible one under the mouse ends the
                    // search with null, which leaves the cursor to it.
                    for (const auto &overlay : container->subviews())
                        if (!overlay->isHidden() &&
                            overlay->frame().containsPoint(
                                container->convertPointFromView(inSuper, super.get())))
                            return nullptr;
                }
            }
        }
    }
    const Point point = convertPointFromView(event.locationInWindow(), nullptr);
    auto area = topmostTrackingAreaForMouseLocation(point);
    // The area's rectangle is only a first selection; the grab point's own geometry has the last
    // word.
    return area && pointInTrackingArea(point, *area) ? area : nullptr;
}

std::shared_ptr<TrackingArea>
VRNDocumentEditorDocumentView::topmostTrackingAreaForMouseLocation(const Point &point) const
{
    // Searched from the end, so where areas overlap the one added last wins.
    for (auto it = m_ownTrackingAreas.crbegin(); it != m_ownTrackingAreas.crend(); ++it)
        if (mouseInRect(point, (*it)->rect()))
            return *it;
    return nullptr;
}

bool VRNDocumentEditorDocumentView::pointInTrackingArea(const Point &point,
                                                        const TrackingArea &area) const
{
    auto grabpoint =
        objectFromVariant<VRNGrabpointRepresentation>(area.userInfo().value("Grabpoint"));
    // An area without a grab point has no finer geometry, so its rectangle decides.
    if (!grabpoint)
        return mouseInRect(point, area.rect());
    const Size zoom = convertSizeFromView(Size(1, 1), nullptr);
    const Point position = grabpoint->position();
    const Rect oversize = grabpoint->boundsOversize();
    // From the view into the coordinates of the grab point's user.
    AffineTransform toUser = grabpoint->toDocTransform()->transformStruct().inverted();
    // Undoes the shift by half the width made when the area was added: with bounds 200 wide, x =
    // 130 becomes 30 before the inverse transform is applied.
    const Point inUser = toUser.transformPoint(Point(point.x - bounds().width() / 2, point.y));
    Size screenSize =
        toUser.transformSize(Size(zoom.width * oversize.width(), zoom.height * oversize.height()));
    // A transform that mirrors or rotates can make the extents negative, and a hit rectangle needs
    // positive ones.
    screenSize = Size(std::abs(screenSize.width), std::abs(screenSize.height));
    Rect hit;
    // Each axis is handled alone. A fixed extent is centred on the position: width 8 at zoom 0.5
    // under an identity transform gives 4, so position 29 covers 27 to 31. Otherwise the oversize
    // rectangle is taken as an offset from the position, in the grab point's own units.
    if (grabpoint->checkFlag(fixedScreenWidthFlag)) {
        hit.origin.x = position.x - screenSize.width / 2;
        hit.size.width = screenSize.width;
    } else {
        hit.origin.x = position.x + oversize.minX();
        hit.size.width = oversize.width();
    }
    if (grabpoint->checkFlag(fixedScreenHeightFlag)) {
        hit.origin.y = position.y - screenSize.height / 2;
        hit.size.height = screenSize.height;
    } else {
        hit.origin.y = position.y + oversize.minY();
        hit.size.height = oversize.height();
    }
    // The point is rounded just like the rectangle, so both are compared on the same grid.
    const Rect alignedPoint = alignedToPixels(Rect(inUser, Size()));
    return mouseInRect(alignedPoint.origin, alignedToPixels(hit));
}

void VRNDocumentEditorDocumentView::updateMouseCursorWithEvent(const Event &event)
{
    const auto area = trackingAreaWithEvent(event);
    // Over no area the cursor is left as it is; this method does not restore a default.
    if (!area)
        return;
    const QVariantMap &info = area->userInfo();
    if (auto grabpoint = objectFromVariant<VRNGrabpointRepresentation>(
            info.value(QStringLiteral("Grabpoint")))) {
        auto manager = VRNEditModeManager::sharedEditModeManager();
        // Validated again at the time of the event, since the edit mode may accept other grab
        // points than when the areas were built.
        const auto accepted = manager
                                  ? manager->validateGrabpoints({grabpoint})
                                  : QList<std::shared_ptr<VRNGrabpointRepresentation>>{grabpoint};
        if (accepted.contains(grabpoint))
            if (auto cursor = grabpoint->currentCursor())
                cursor->set();
    }
}

void VRNDocumentEditorDocumentView::resetCursorRects()
{
    View::resetCursorRects();
    // The nearest editor scroll view above decides. The search ends there even if it has no
    // document cursor, and then no rectangle is added.
    for (auto super = superview(); super; super = super->superview())
        if (auto *scroll = dynamic_cast<VRNDocumentEditorScrollView *>(super.get())) {
            if (auto cursor = scroll->documentCursor())
                addCursorRect(bounds(), cursor);
            return;
        }
}

void VRNDocumentEditorDocumentView::mouseEntered(const Event &event)
{
    updateMouseCursorWithEvent(event);
}

void VRNDocumentEditorDocumentView::mouseExited(const Event &event)
{
    updateMouseCursorWithEvent(event);
}

void VRNDocumentEditorDocumentView::mouseMoved(const Event &event)
{
    updateMouseCursorWithEvent(event);
}

void VRNDocumentEditorDocumentView::removeTrackingAreas()
{
    // Loops over a copy, so the loop stays valid even if the list changes during removal. Tracking
    // areas added by others stay in place.
    for (const auto &area : QList<std::shared_ptr<TrackingArea>>(m_ownTrackingAreas))
        removeTrackingArea(area);
    m_ownTrackingAreas.clear();
}

void VRNDocumentEditorDocumentView::updateTrackingAreas()
{
    View::updateTrackingAreas();
    // Cleared before the rebuild, so an invalidation that arrives during it can schedule another
    // one.
    m_rebuildScheduled = false;
    ++m_rebuilds;
    // The old areas must go first, or each rebuild would add a second set on top of them.
    removeTrackingAreas();
    addTrackingAreas();
    m_trackingAreasInvalid = false;
}

// Draws or moves two lines per ruler, at the ends of the rectangle. With moveFromKept the lines
// start from the rectangle of the previous call, so a call without it has to come first in an
// operation.
void VRNDocumentEditorDocumentView::markRulers(const Rect &documentRect, bool moveFromKept)
{
    ScrollView *scroll = enclosingScrollView();
    if (!scroll)
        return;
    const Rect rect = vrnappkit::transformRect(originTransform(), documentRect);
    // The old rectangle is read before it is replaced, because the lines are found by their former
    // positions.
    const Rect kept = m_prevGrabOperationRect;
    m_prevGrabOperationRect = rect;
    auto mark = [&](const std::shared_ptr<View> &ruler, bool horizontal) {
        auto *lines = dynamic_cast<VRNDocumentRulerView *>(ruler.get());
        if (!lines || !ruler->superview())
            return;
        // The two ends along the ruler, in its coordinates.
        auto ends = [&](const Rect &r) {
            // The horizontal ruler gets the left and right ends along the top or bottom edge at
            // minY, the vertical one the minY and maxY ends. Converting to the ruler's coordinates
            // accounts for scrolling and magnification.
            const Point a = ruler->convertPointFromView(Point(r.minX(), r.minY()), this);
            const Point b = ruler->convertPointFromView(
                horizontal ? Point(r.maxX(), r.minY()) : Point(r.maxX(), r.maxY()), this);
            return horizontal ? std::make_pair(a.x, b.x) : std::make_pair(a.y, b.y);
        };
        const auto now = ends(rect);
        if (moveFromKept) {
            const auto before = ends(kept);
            lines->moveRulerline(before.first, now.first);
            lines->moveRulerline(before.second, now.second);
        } else {
            // An old position of -1 stands for no earlier line, so only the new position matters.
            lines->moveRulerline(-1, now.first);
            lines->moveRulerline(-1, now.second);
        }
    };
    if (scroll->hasHorizontalRuler())
        mark(scroll->horizontalRulerView(), true);
    if (scroll->hasVerticalRuler())
        mark(scroll->verticalRulerView(), false);
}

void VRNDocumentEditorDocumentView::eraseRulerMarks()
{
    ScrollView *scroll = enclosingScrollView();
    if (!scroll)
        return;
    // Read before the reset, since the lines are erased by the positions they were last moved to.
    const Rect kept = m_prevGrabOperationRect;
    m_prevGrabOperationRect = Rect();
    auto erase = [&](const std::shared_ptr<View> &ruler, bool horizontal) {
        auto *lines = dynamic_cast<VRNDocumentRulerView *>(ruler.get());
        if (!lines || !ruler->superview())
            return;
        const Point a = ruler->convertPointFromView(Point(kept.minX(), kept.minY()), this);
        const Point b = ruler->convertPointFromView(
            horizontal ? Point(kept.maxX(), kept.minY()) : Point(kept.maxX(), kept.maxY()), this);
        // The reverse of the first marking: the old position is the line's place and -1 is the new
        // one.
        lines->moveRulerline(horizontal ? a.x : a.y, -1);
        lines->moveRulerline(horizontal ? b.x : b.y, -1);
    };
    if (scroll->hasHorizontalRuler())
        erase(scroll->horizontalRulerView(), true);
    if (scroll->hasVerticalRuler())
        erase(scroll->verticalRulerView(), false);
}

void VRNDocumentEditorDocumentView::beginObjectCreation(VRNEditMode *editMode)
{
    // Counted even without an edit mode, so that each begin is matched by one end or abort.
    ++m_creationCounter;
    if (editMode)
        markRulers(editMode->draggingDescriptor()->mouseDraggedRect, false);
}

void VRNDocumentEditorDocumentView::updateObjectCreationDragging(VRNEditMode *editMode)
{
    if (editMode)
        markRulers(editMode->draggingDescriptor()->mouseDraggedRect, true);
}

void VRNDocumentEditorDocumentView::endObjectCreation(VRNEditMode *)
{
    // Stops at zero, so an end without a begin cannot make the counter negative. The marks are
    // erased in either case.
    if (m_creationCounter > 0)
        --m_creationCounter;
    eraseRulerMarks();
}

void VRNDocumentEditorDocumentView::abortObjectCreation(VRNEditMode *editMode)
{
    endObjectCreation(editMode);
}

void VRNDocumentEditorDocumentView::prepareForGrabpointOperation(VRNGrabpointOperation &operation)
{
    // Starts with new lines at the union of the grab points; the update below then moves them from
    // there.
    markRulers(operation.transformedUnionRectOfGrabpoints(), false);
}

void VRNDocumentEditorDocumentView::updateGrabpointOperation(VRNGrabpointOperation &operation)
{
    markRulers(operation.transformedUnionRectOfGrabpoints(), true);
}

void VRNDocumentEditorDocumentView::grabpointOperationFinished(VRNGrabpointOperation &)
{
    eraseRulerMarks();
}

void VRNDocumentEditorDocumentView::grabpointOperationAborted(VRNGrabpointOperation &)
{
    // Aborting clears the rulers just as finishing does; undoing the operation itself is not done
    // here.
    eraseRulerMarks();
}

void VRNDocumentEditorDocumentView::drawRect(const Rect &, GraphicsContext &) {}

namespace VRNAppKit {

VRNDocumentEditorDocumentView *enclosingDocumentEditorDocumentView(const View &view)
{
    // Starts at the superview, so a document view passed in is not its own answer. The result is a
    // plain pointer that does not keep the view alive, or null if no ancestor matches.
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *documentView = dynamic_cast<VRNDocumentEditorDocumentView *>(super.get()))
            return documentView;
    return nullptr;
}

} // namespace VRNAppKit
