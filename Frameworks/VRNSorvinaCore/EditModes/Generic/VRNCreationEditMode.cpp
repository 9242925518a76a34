/*
 * Runs the creation of an object by dragging a rubber band, from the first drag to the completion
 * block. While dragging, the modifier keys change the descriptor in place, so redrawing and
 * listeners work from the same adjusted rectangle. Finishing either finalizes or turns into an
 * abort, and both paths end by leaving the stack if one-shot, running the block and calling
 * cleanUp. The hosting view is told before the delegate at the steps they share. The shape entry
 * and completion block are guarded by m_lock; the other fields are not.
 */
#include "VRNCreationEditMode.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Cursor.h"

#include <cmath>
#include <numbers>
#include <utility>

using platform::Point;
using platform::Rect;

const QString VRNCreationEditModeIdentifier = QStringLiteral("VRNCreationEditModeIdentifier");

PLATFORM_DEFINE_CLASS(VRNCreationEditMode, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Single bits tested with a mask, so other modifiers held at the same time make no difference.
constexpr quint64 kShift = 0x20000;
constexpr quint64 kOption = 0x80000;

// The corners may come in either order: (30, 10) and (10, 40) give origin (10, 10) and size 20 x
// 30.
Rect normalisedRect(const Point &a, const Point &b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The point at the same distance from the centre, at the nearest multiple
// of 45 degrees.
Point constrainedTo45Degrees(const Point &center, const Point &point)
{
    const double dx = point.x - center.x, dy = point.y - center.y;
    const double distance = std::hypot(dx, dy);
    if (distance == 0)
        return point;
    const double step = std::numbers::pi / 4;
    // Rounding the angle in units of the step picks the nearest direction. From (0, 0), the point
    // (10, 6) lies at about 31 degrees, which rounds to 45, and its distance of 11.66 is kept,
    // giving about (8.25, 8.25).
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    return Point(center.x + distance * std::cos(angle), center.y + distance * std::sin(angle));
}

// The union of two rectangles in which an empty one still counts.
Rect unionCountingEmpty(const Rect &a, const Rect &b)
{
    // Works on the edges without testing for emptiness, because a horizontal or vertical line has
    // a rectangle of zero height or width that must still be redrawn.
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

VRNCreationEditMode::VRNCreationEditMode() = default;

void VRNCreationEditMode::init()
{
    VRNGenericEditMode::init();
    setIdentifier(VRNCreationEditModeIdentifier);
    setOwnerClass(&staticClass());
    setDefaultCursor(platform::Cursor::crosshairCursor());
}

void VRNCreationEditMode::prepareForCreationWithShapeType(
    quint64 shapeType, const std::shared_ptr<KPLVectorShapeListEntry> &entry)
{
    setShapeType(shapeType);
    // The entry is filled in for every shape type, though drawRect reads it only for
    // VRNCreationShapeOfEntry. A null entry therefore asks the server even for a line.
    setShapeEntry(entry ? entry
                        : KPLVectorShapeServer::sharedVectorShapeServer()->defaultEntryOfType(1));
}

// Returns a shared pointer copied under the lock, so the entry stays alive for the caller even if
// cleanUp clears the field meanwhile.
std::shared_ptr<KPLVectorShapeListEntry> VRNCreationEditMode::shapeEntry() const
{
    std::lock_guard lock(m_lock);
    return m_shapeEntry;
}

void VRNCreationEditMode::setShapeEntry(const std::shared_ptr<KPLVectorShapeListEntry> &entry)
{
    std::lock_guard lock(m_lock);
    m_shapeEntry = entry;
}

VRNCreationEditMode::CompletionBlock VRNCreationEditMode::completionBlock() const
{
    std::lock_guard lock(m_lock);
    return m_completionBlock;
}

void VRNCreationEditMode::setCompletionBlock(CompletionBlock block)
{
    std::lock_guard lock(m_lock);
    m_completionBlock = std::move(block);
}

// Reading and clearing happen under one hold of the lock, so of two callers only one gets the
// block and the other gets null. The caller runs it after the lock is released, so the block may
// use the accessors here without deadlocking.
VRNCreationEditMode::CompletionBlock VRNCreationEditMode::takeCompletionBlock()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_completionBlock, nullptr);
}

VRNCreationEditModeDelegate *VRNCreationEditMode::hostDelegate() const
{
    return dynamic_cast<VRNCreationEditModeDelegate *>(currentDocumentView().get());
}

namespace {

// The hosting view's side of the messages: a view that implements the
// delegate hears them; a document editor view marks the creation on its
// rulers.
enum class HostStep { Begin, Update, WillFinish, DidFinish, Abort };

// The delegate interface takes precedence: a view that implements it does not get the editor calls
// as well. Without a current view both casts give null and nothing is told.
void tellHost(VRNCreationEditMode &mode, HostStep step)
{
    auto view = mode.currentDocumentView();
    if (auto *delegate = dynamic_cast<VRNCreationEditModeDelegate *>(view.get())) {
        switch (step) {
        case HostStep::Begin:
            delegate->willBeginCreationDragging(mode);
            break;
        case HostStep::Update:
            delegate->didUpdateCreationDragging(mode);
            break;
        case HostStep::WillFinish:
            delegate->willFinishCreationDragging(mode);
            break;
        case HostStep::DidFinish:
            delegate->didFinishCreationDragging(mode);
            break;
        case HostStep::Abort:
            delegate->didAbortCreationDragging(mode);
            break;
        }
        return;
    }
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get());
    if (!editor)
        return;
    switch (step) {
    case HostStep::Begin:
        editor->beginObjectCreation(&mode);
        break;
    case HostStep::Update:
        editor->updateObjectCreationDragging(&mode);
        break;
    // The editor view has no call for this step; it hears of the end through DidFinish or Abort.
    case HostStep::WillFinish:
        break;
    case HostStep::DidFinish:
        editor->endObjectCreation(&mode);
        break;
    case HostStep::Abort:
        editor->abortObjectCreation(&mode);
        break;
    }
}

} // namespace

bool VRNCreationEditMode::prepareForCreationDragging(const platform::Event &, platform::Error *)
{
    tellHost(*this, HostStep::Begin);
    if (m_delegate)
        m_delegate->willBeginCreationDragging(*this);
    return true;
}

void VRNCreationEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    const quint64 flags = descriptor->modifierFlags;
    if (m_shapeType == VRNCreationShapeRectangle || m_shapeType == VRNCreationShapeOfEntry) {
        Rect &r = descriptor->mouseDraggedRect;
        if (flags & kShift)
            r.size.height = r.size.width;
        // Comes after Shift so that Option doubles the squared rectangle. A drag from (10, 10)
        // with size 40 x 25 becomes 40 x 40 with Shift, and with Option as well becomes 80 x 80 at
        // (-30, -30), still centred on (10, 10).
        if (flags & kOption) {
            r.origin = Point(r.origin.x - r.size.width, r.origin.y - r.size.height);
            r.size = platform::Size(r.size.width * 2, r.size.height * 2);
        }
    } else if (m_shapeType == VRNCreationShapeLine && (flags & kShift)) {
        descriptor->mouseDraggedPoint =
            constrainedTo45Degrees(descriptor->mouseStartPoint, descriptor->mouseDraggedPoint);
        // The rectangle has to follow the corrected end point, since the redisplay below is
        // computed from it and not from the points.
        descriptor->mouseDraggedRect =
            normalisedRect(descriptor->mouseStartPoint, descriptor->mouseDraggedPoint);
    }
    // Must follow the modifier handling, or the area marked for redrawing would miss what Shift
    // and Option added.
    redisplayRubberBand(*descriptor, 0);
    VRNGenericEditMode::handleCreationDragging(descriptor);
    tellHost(*this, HostStep::Update);
    if (m_delegate)
        m_delegate->didUpdateCreationDragging(*this);
}

void VRNCreationEditMode::redisplayRubberBand(const VRNDraggingDescriptor &descriptor,
                                              double outset) const
{
    // Covers the old band as well as the new one, so the old one is erased. Rectangles (0, 0, 50,
    // 50) and (0, 0, 80, 20) with outset 1 redisplay (-1, -1, 82, 52).
    const Rect r = unionCountingEmpty(descriptor.mouseDraggedRect, descriptor.previousDraggingRect);
    setNeedsDisplayInDocRect(Rect(r.minX() - outset, r.minY() - outset, r.width() + 2 * outset,
                                  r.height() + 2 * outset));
}

void VRNCreationEditMode::finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    tellHost(*this, HostStep::WillFinish);
    if (m_delegate)
        m_delegate->willFinishCreationDragging(*this);
    // A refusal hands over to the abort, which pops, runs the block with false and cleans up
    // itself; returning keeps those steps from running twice.
    if (!shouldFinalizeCreationDragging()) {
        abortCreationDragging(descriptor);
        return;
    }
    // The delegate may be cleared by a step below; keep the one told.
    VRNCreationEditModeDelegate *delegate = m_delegate;
    if (delegate)
        delegate->willFinalizeCreationDragging(*this);
    // The object is made while the mode is still on the stack, before the pop and the completion.
    finalizeCreationDragging(descriptor);
    if (delegate)
        delegate->didFinalizeCreationDragging(*this);
    // Keep the mode alive through the pop.
    const auto keep = self();
    if (m_oneShot)
        popFromStack();
    tellHost(*this, HostStep::DidFinish);
    if (delegate)
        delegate->didFinishCreationDragging(*this);
    // Runs after the host and the delegate have been told, and before cleanUp, so the block can
    // still read the fields of this creation.
    if (auto block = takeCompletionBlock())
        block(true);
    cleanUp();
}

// The descriptor may be null when no drag took place; then there is no rubber band to redisplay
// and the remaining steps are the same.
void VRNCreationEditMode::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    tellHost(*this, HostStep::Abort);
    if (m_delegate)
        m_delegate->didAbortCreationDragging(*this);
    if (descriptor)
        redisplayRubberBand(*descriptor, 1);
    const auto keep = self();
    if (m_oneShot)
        popFromStack();
    if (auto block = takeCompletionBlock())
        block(false);
    cleanUp();
}

bool VRNCreationEditMode::shouldFinalizeCreationDragging()
{
    return m_delegate ? m_delegate->shouldFinalizeCreationDragging(*this) : true;
}

// Only removes the rubber band from the screen; a subclass overrides this to make its object.
void VRNCreationEditMode::finalizeCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (descriptor)
        redisplayRubberBand(*descriptor, 1);
}

// Must come last in a creation, as it drops the delegate and the entry that the steps before it
// use.
void VRNCreationEditMode::cleanUp()
{
    setShapeEntry(nullptr);
    m_delegate = nullptr;
    m_oneShot = true;
    m_shapeType = VRNCreationShapeRectangle;
    setCompletionBlock(nullptr);
}

void VRNCreationEditMode::drawRect(const Rect &)
{
    const VRNDraggingDescriptor *drag = draggingDescriptor();
    auto *context = platform::GraphicsContext::current();
    if (!drag->valid || !context)
        return;
    platform::BezierPath path;
    switch (m_shapeType) {
    // Drawn from the points, since the rectangle has lost the direction: lines from (0, 0) to (10,
    // 10) and from (0, 10) to (10, 0) share one rectangle.
    case VRNCreationShapeLine:
        path.moveTo(drag->mouseStartPoint);
        path.lineTo(drag->mouseDraggedPoint);
        break;
    case VRNCreationShapeRectangle:
        path = platform::BezierPath::withRect(drag->mouseDraggedRect);
        break;
    case VRNCreationShapeOfEntry: {
        auto entry = shapeEntry();
        auto shape = entry ? entry->shapeWithSize(drag->mouseDraggedRect.size) : nullptr;
        if (!shape)
            return;
        path = shape->transformedBezierPath();
        const Rect &r = drag->mouseDraggedRect;
        // Moves a shape path built around the origin to the middle of the band. For (20, 30, 100,
        // 40) the translation is (70, 50).
        path.transformUsingAffineTransform(platform::AffineTransform::translation(
            r.minX() + r.width() / 2, r.minY() + r.height() / 2));
        break;
    }
    default:
        return;
    }
    context->saveGState();
    context->setStrokeColor(platform::Color::white());
    // White in exclusion mode inverts what lies beneath, so the band shows on light and dark pages
    // alike. The saved state keeps this mode from later drawing.
    context->setBlendMode(platform::BlendMode::Exclusion);
    path.setLineDash({1.0}, 0);
    VRNAppKit::strokeAsHelpPathWithLineWidth(path, 0, false);
    context->restoreGState();
}
