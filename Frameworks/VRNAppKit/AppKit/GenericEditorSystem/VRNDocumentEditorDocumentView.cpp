#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "Documents/Document.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/RunLoop.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Window.h"

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentEditorDocumentView, [](Class &) {})

namespace {

// The grab-point flag that asks for hover tracking.
constexpr quint64 hoverTrackingFlag = 0x800;

} // namespace

VRNDocumentEditorDocumentView::VRNDocumentEditorDocumentView()
    : m_processingQueue(std::make_shared<OperationQueue>())
{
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
    std::lock_guard<std::mutex> guard(m_lock);
    return m_document;
}

void VRNDocumentEditorDocumentView::setDocument(const std::shared_ptr<Document> &document)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_document = document;
}

bool VRNDocumentEditorDocumentView::becomeFirstResponder()
{
    return m_isEditable && View::becomeFirstResponder();
}

bool VRNDocumentEditorDocumentView::resignFirstResponder()
{
    return !m_isEditable || View::resignFirstResponder();
}

bool VRNDocumentEditorDocumentView::isCurrentDocumentView() const
{
    auto window = this->window();
    if (!window)
        return false;
    auto controller =
        std::dynamic_pointer_cast<VRNEditorWindowController>(window->windowController());
    auto pane = controller ? controller->currentEditorViewController() : nullptr;
    if (!pane || !pane->isViewLoaded())
        return false;
    return isDescendantOf(*pane->view());
}

void VRNDocumentEditorDocumentView::documentSizeChanged(const Size &size)
{
    if (bounds().size == size)
        return;
    if (frame().size.width == 0 || frame().size.height == 0)
        setFrame(Rect(Point(0, 0), size));
    View::setFrameSize(size);
    View::setBoundsSize(size);
}

void VRNDocumentEditorDocumentView::setNeedsDisplayInTransformedRect(const Rect &rect)
{
    const AffineTransform t = originTransform();
    const Point corners[4] = {t.transformPoint(Point(rect.minX(), rect.minY())),
                              t.transformPoint(Point(rect.maxX(), rect.minY())),
                              t.transformPoint(Point(rect.minX(), rect.maxY())),
                              t.transformPoint(Point(rect.maxX(), rect.maxY()))};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    setNeedsDisplayInRect(Rect(minX, minY, maxX - minX, maxY - minY));
}

AffineTransform VRNDocumentEditorDocumentView::originTransform() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return AffineTransform();
}

AffineTransform VRNDocumentEditorDocumentView::inverseOriginTransform() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return AffineTransform();
}

void VRNDocumentEditorDocumentView::setGrabpointsEditable(bool editable)
{
    m_grabpointsEditable = editable;
    invalidateTrackingAreas();
}

void VRNDocumentEditorDocumentView::setGrabpointCacheValid(bool valid)
{
    if (valid == m_grabpointCacheValid)
        return;
    m_grabpointCacheValid = valid;
    if (!valid)
        m_grabpoints.clear();
    invalidateTrackingAreas();
}

void VRNDocumentEditorDocumentView::registerGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    m_grabpoints.append(grabpoints);
}

void VRNDocumentEditorDocumentView::invalidateTrackingAreas()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    m_trackingAreasInvalid = true;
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
    const auto accepted = manager ? manager->validateGrabpoints(m_grabpoints) : m_grabpoints;
    for (const auto &grabpoint : accepted)
        addTrackingAreaForGrabpoint(grabpoint);
}

void VRNDocumentEditorDocumentView::addTrackingAreaForGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    if (!grabpoint || !grabpoint->checkFlag(hoverTrackingFlag))
        return;
    const Size zoom = convertSizeFromView(Size(1, 1), nullptr);
    Rect rect = grabpoint->transformedBoundsOversizeForZoomFactors(zoom);
    // Grab-point document coordinates count x from the view's horizontal
    // centre.
    rect.origin.x += bounds().width() / 2;
    const double minX = std::round(rect.minX()), minY = std::round(rect.minY());
    const double maxX = std::round(rect.maxX()), maxY = std::round(rect.maxY());
    rect = Rect(minX, minY, maxX - minX, maxY - minY);
    QVariantMap info;
    info.insert(QStringLiteral("Grabpoint"),
                toVariant(std::static_pointer_cast<Object>(grabpoint)));
    auto area = create<TrackingArea>(
        rect, TrackingMouseEnteredAndExited | TrackingMouseMoved | TrackingActiveInKeyWindow,
        std::static_pointer_cast<Responder>(self()), info);
    addTrackingArea(area);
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
    for (auto it = m_ownTrackingAreas.crbegin(); it != m_ownTrackingAreas.crend(); ++it)
        if (mouseInRect(point, (*it)->rect()))
            return *it;
    return nullptr;
}

void VRNDocumentEditorDocumentView::updateMouseCursorWithEvent(const Event &event)
{
    const auto area = trackingAreaWithEvent(event);
    if (!area)
        return;
    const QVariantMap &info = area->userInfo();
    if (auto grabpoint = objectFromVariant<VRNGrabpointRepresentation>(
            info.value(QStringLiteral("Grabpoint")))) {
        auto manager = VRNEditModeManager::sharedEditModeManager();
        const auto accepted = manager
                                  ? manager->validateGrabpoints({grabpoint})
                                  : QList<std::shared_ptr<VRNGrabpointRepresentation>>{grabpoint};
        if (accepted.contains(grabpoint))
            if (auto cursor = grabpoint->currentCursor())
                cursor->set();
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
    for (const auto &area : QList<std::shared_ptr<TrackingArea>>(m_ownTrackingAreas))
        removeTrackingArea(area);
    m_ownTrackingAreas.clear();
}

void VRNDocumentEditorDocumentView::updateTrackingAreas()
{
    View::updateTrackingAreas();
    m_rebuildScheduled = false;
    ++m_rebuilds;
    removeTrackingAreas();
    addTrackingAreas();
    m_trackingAreasInvalid = false;
}

void VRNDocumentEditorDocumentView::beginObjectCreation(Object *)
{
    ++m_creationCounter;
}

void VRNDocumentEditorDocumentView::endObjectCreation(Object *)
{
    if (m_creationCounter > 0)
        --m_creationCounter;
}

void VRNDocumentEditorDocumentView::abortObjectCreation(Object *editMode)
{
    endObjectCreation(editMode);
}

void VRNDocumentEditorDocumentView::drawRect(const Rect &, GraphicsContext &) {}

namespace VRNAppKit {

VRNDocumentEditorDocumentView *enclosingDocumentEditorDocumentView(const View &view)
{
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *documentView = dynamic_cast<VRNDocumentEditorDocumentView *>(super.get()))
            return documentView;
    return nullptr;
}

} // namespace VRNAppKit
