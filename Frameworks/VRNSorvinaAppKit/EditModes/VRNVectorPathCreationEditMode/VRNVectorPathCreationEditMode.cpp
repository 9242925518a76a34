/*
 * Builds a vector path point by point from clicks and drags, inside a graphics frame that the
 * first point creates. The last element is pending: it follows the mouse through live updates
 * until the next click fixes it and appends another. From the second point on, each new segment is
 * added within a command sequence held in m_sequence, which must be ended or aborted before the
 * next one begins. A double click, Return or a click on the first point commits and leaves the
 * mode, while cancelling takes the pending segment back.
 */
#include "VRNVectorPathCreationEditMode.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationGrabpointController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNAddVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNCloseVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKitExtensions/BezierPathEditing.h"
#include "Categories/GeometryExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/View.h"
#include "Runtime/Log.h"

using platform::Point;
using platform::Rect;

const QString VRNVectorPathCreationEditModeIdentifier =
    QStringLiteral("VRNVectorPathCreationEditMode");

PLATFORM_DEFINE_CLASS(VRNVectorPathCreationEditMode, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("insertNewline:"), &VRNVectorPathCreationEditMode::insertNewline);
    c.addAction(QStringLiteral("deleteBackward:"), &VRNVectorPathCreationEditMode::deleteBackward);
})

namespace {

constexpr quint64 kShiftFlag = 0x20000;
constexpr quint64 kOptionFlag = 0x80000;
constexpr quint64 kCommandFlag = 0x100000;
// Lies clear of the bits 1, 2 and 4 that moveOptionsForModifierFlags sets, so the two can be
// combined with a plain OR.
constexpr quint64 kMoveWithEndPoint = 0x1000;
// Serves both as the value of m_pointType and as the point type passed to the modify command.
constexpr quint64 kEndPoint = 2;
constexpr quint64 kPathPointGrabpoint = 130;
constexpr quint64 kLayerEditable = 8;
constexpr KPXEditState kOpenPathEditState = KPXEditState::OpenPath;

} // namespace

void VRNVectorPathCreationEditMode::init()
{
    VRNGenericEditMode::init();
    setOwnerClass(&staticClass());
    setIdentifier(VRNVectorPathCreationEditModeIdentifier);
    setDefaultCursor(platform::Cursor::crosshairCursor());
    cleanUp();
}

// Command works inverted: bit 1 is set while the key is up. No keys give 1, Option alone gives 2 |
// 1 = 3, and Shift with Command gives 4.
quint64 VRNVectorPathCreationEditMode::moveOptionsForModifierFlags(quint64 flags)
{
    quint64 options = 0;
    if (flags & kOptionFlag)
        options |= 2;
    if (flags & kShiftFlag)
        options |= 4;
    if (!(flags & kCommandFlag))
        options |= 1;
    return options;
}

// Back to the state without a path: index and point type are -1, which the handlers test before
// they touch an element. Dropping m_sequence here neither ends nor aborts it, so a caller with an
// open sequence has to settle it first.
void VRNVectorPathCreationEditMode::cleanUp()
{
    m_shapeView.reset();
    m_vectorPath.reset();
    m_elementIndex = -1;
    m_pointType = -1;
    m_moveOptions = 0;
    m_p = QORNotFoundPoint;
    m_ip = m_p;
    m_sequence.reset();
}

bool VRNVectorPathCreationEditMode::becomeFirstResponder()
{
    // The pending end point follows the mouse with no button down, which takes mouse-moved events
    // and hence a tracking area. The rectangle can be empty because the area covers the view's
    // visible part.
    if (auto view = currentDocumentView()) {
        m_trackingArea = platform::create<platform::TrackingArea>(
            Rect(),
            platform::TrackingMouseMoved | platform::TrackingActiveInKeyWindow |
                platform::TrackingInVisibleRect,
            std::static_pointer_cast<platform::Responder>(self()));
        view->addTrackingArea(m_trackingArea);
        // Remembered because the current document view may be a different one by the time the mode
        // resigns, and the area must come off the view it was added to.
        m_trackedView = view;
    }
    return VRNGenericEditMode::becomeFirstResponder();
}

bool VRNVectorPathCreationEditMode::resignFirstResponder()
{
    if (auto view = m_trackedView.lock(); view && m_trackingArea)
        view->removeTrackingArea(m_trackingArea);
    m_trackingArea.reset();
    m_trackedView.reset();
    // A sequence still open here (the mode was left from outside, say
    // because its frame went away) is ended as it stands: taking it back
    // would also take back whatever other command joined it meanwhile.
    if (m_sequence) {
        platform::Error error;
        VRNAppKit::endCommandSequence(m_sequence, &error);
    }
    cleanUp();
    return VRNGenericEditMode::resignFirstResponder();
}

// Keeps only handles that can close the path: those of this very path that sit on the element
// starting an open subpath. For a move and two curves, the handle of element 0 stays and those of
// elements 1 and 2 are dropped. handleFirstClick also uses this as its test for a closing click.
// Without a path nothing is kept.
QList<std::shared_ptr<VRNGrabpointRepresentation>>
VRNVectorPathCreationEditMode::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    QList<std::shared_ptr<VRNGrabpointRepresentation>> kept;
    if (!m_vectorPath)
        return kept;
    const auto controller = KPLShapeRepresentationGrabpointController::sharedController();
    const platform::BezierPath &path = m_vectorPath->bezierPath();
    for (const auto &grabpoint : grabpoints) {
        auto object = std::dynamic_pointer_cast<VRNObjectGrabpointRepresentation>(grabpoint);
        if (!object || grabpoint->identifier() != kPathPointGrabpoint ||
            grabpoint->grabpointOwner() != controller || object->object() != m_vectorPath)
            continue;
        const int element = int(object->index());
        // The range test comes first, so the subpath functions are never asked about an element
        // the path does not have.
        if (element < 0 || element >= path.elementCount() ||
            VRNAppKit::subpathContainingElementIsClosed(path, element) ||
            VRNAppKit::subpathStartingElementForElement(path, element) != element)
            continue;
        grabpoint->setCurrentCursor(VRNAppKit::arrowCursorWithAdornment(3));
        kept.append(grabpoint);
    }
    return kept;
}

// m_p and m_ip are kept in frame coordinates, so mouse points pass through here before they are
// stored. Until the frame has a view there is nothing to convert with, and the document point
// comes back unchanged.
platform::Point VRNVectorPathCreationEditMode::toFrame(const Point &documentPoint) const
{
    if (!m_shapeView)
        return documentPoint;
    return m_shapeView->fromDocTransform().transformPoint(documentPoint);
}

void VRNVectorPathCreationEditMode::popAfter(const platform::Error &error)
{
    presentErrorOnHost(error);
    popFromStack();
}

// Pops only while this mode is the active one, so a failed start does not take another mode off
// the stack.
void VRNVectorPathCreationEditMode::leaveIfActive()
{
    if (isActiveEditMode())
        popFromStack();
}

// Moves a point as a live update, for the many small steps of a mouse move or drag;
// moveToFinalPosition makes the lasting change. False means that preparing or executing the
// command failed, with the reason in error.
bool VRNVectorPathCreationEditMode::movePoint(quint64 pointType, qint64 elementIndex,
                                              const Point &point, quint64 options,
                                              platform::Error *error)
{
    auto command = VRNAppKit::createCommand<VRNModifyVectorPathPointsCmd>();
    if (!command->prepareWithVectorPath(m_vectorPath, elementIndex, pointType, point, error))
        return false;
    command->setMoveOptions(int(options));
    return VRNAppKit::executeCommandWithLiveUpdate(command, error);
}

// The pending end point goes to _p, and segments whose control points lie on
// their end points become lines.
bool VRNVectorPathCreationEditMode::moveToFinalPosition(platform::Error *error)
{
    const auto path = m_vectorPath;
    const qint64 index = m_elementIndex;
    const Point p = m_p;
    // No move options are set here: modifier keys shape the live updates, while the final move
    // goes to m_p as it stands.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNModifyVectorPathPointsCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto modify = std::static_pointer_cast<VRNModifyVectorPathPointsCmd>(command);
            modify->setStrippingRedundantElements(true);
            return modify->prepareWithVectorPath(path, index, kEndPoint, p, e);
        },
        error);
}

// Adds a curve whose control points and end point all lie on m_p, so it has no length until the
// mouse moves. The caller must have set m_p in frame coordinates. A path of 2 elements grows to 3,
// and m_elementIndex becomes 2.
bool VRNVectorPathCreationEditMode::appendPendingSegment(platform::Error *error)
{
    auto command = VRNAppKit::createCommand<VRNAddVectorPathElementCmd>();
    if (!command->prepareWithVectorPath(m_vectorPath, error))
        return false;
    command->curveToPoint(m_p, m_p, m_p);
    if (!VRNAppKit::processCommand(command, error))
        return false;
    m_elementIndex = m_vectorPath->elementCount() - 1;
    m_pointType = kEndPoint;
    refreshHandles();
    return true;
}

// The frame's handles follow the path: every placed point gets its own, and
// the closing handle on the first point stays.
void VRNVectorPathCreationEditMode::refreshHandles()
{
    if (m_shapeView)
        m_shapeView->recreateGrabpoints();
}

bool VRNVectorPathCreationEditMode::createFrameRepresentationForPath(
    const platform::BezierPath &documentPath)
{
    auto docView = hostedDocView();
    if (!docView) {
        platform::log(QStringLiteral("Warning: editorView does not conform to "
                                     "VRNKPLDocViewProtocol (VRNVectorPathCreationEditMode)"));
        return false;
    }
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    auto model = docView->documentModel();
    const Rect bounds = documentPath.bounds();
    // The shape is stored relative to its own bounds and the frame's prefix carries the position.
    // With bounds starting at (120, 80), the point (120, 80) becomes (0, 0) in the shape.
    const platform::BezierPath path = documentPath.transformed(
        platform::AffineTransform::translation(-bounds.origin.x, -bounds.origin.y));
    auto position = docView->createPosDescriptorForPoint(Point(bounds.midX(), bounds.midY()), 17);
    auto layerView = position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    auto layer = pageContainerLayerOfView(layerView);
    // The tests run from left to right, so layerView is read only after a layer was found for it.
    // A layer that is not editable refuses the new frame.
    if (!model || !layer || !(layerView->editStateOptions() & kLayerEditable))
        return false;
    // The prefix places the frame within its layer, so the bounds are converted from the document
    // view to the layer's view first.
    const Rect converted = docView->convertRectToView(bounds, layerView.get());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(converted.origin);
    auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(path), prefix, model);
    platform::Error error;
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    if (!frame || !command->prepareWithDestination(layer, frame, &error) ||
        !VRNAppKit::processCommand(command, &error)) {
        // A missing frame leaves error null, and then the method fails without a message.
        if (!error.isNull())
            presentErrorOnHost(error);
        return false;
    }
    // The view is looked up only after the command has put the frame into the layer. The frame's
    // shape is then read back from the frame, so later commands edit the shape it actually holds.
    const auto views = layerView->subviewsWithControlledObject(frame.get());
    if (views.isEmpty())
        return false;
    m_shapeView = views.last();
    m_shapeView->setEditState(kOpenPathEditState);
    m_vectorPath = frame->shape();
    return m_vectorPath != nullptr;
}

// The new path has two elements from the start: the move is element 0 and a curve without length
// is element 1, which becomes the pending one. m_p and m_ip are set last because toFrame needs the
// view that creating the frame supplies.
bool VRNVectorPathCreationEditMode::startPathAt(const Point &documentPoint)
{
    platform::BezierPath path;
    path.moveTo(documentPoint);
    path.curveTo(documentPoint, documentPoint, documentPoint);
    if (!createFrameRepresentationForPath(path))
        return false;
    m_elementIndex = 1;
    m_pointType = kEndPoint;
    m_p = m_ip = toFrame(documentPoint);
    return true;
}

// The first click creates the frame. The second fixes element 1, has no sequence to end, opens one
// and appends element 2. The third fixes element 2 inside that sequence, ends it and opens another
// for element 3. The closing handle is tested before all this, as a click on it must not add a
// point.
void VRNVectorPathCreationEditMode::handleFirstClick(const platform::Event &)
{
    // A click on the path's first point closes it.
    if (auto grabpoint = grabpointUnderMouseDown();
        grabpoint && m_vectorPath && !validateGrabpoints({grabpoint}).isEmpty()) {
        closeAtGrabpoint(grabpoint);
        return;
    }
    const Point clicked = mouseDescriptor()->mouseDownPoint;
    if (!m_shapeView) {
        // The frame's creation is the first point's undo step.
        if (!startPathAt(clicked))
            leaveIfActive();
        return;
    }
    // Set before moveToFinalPosition, which reads m_p as its target, and used again as the start
    // of the next segment.
    m_p = m_ip = toFrame(clicked);
    platform::Error error;
    if (m_elementIndex >= 0 && m_pointType == qint64(kEndPoint) && !moveToFinalPosition(&error)) {
        popAfter(error);
        return;
    }
    if (m_sequence) {
        // The previous point and its segment become one undo step.
        const bool ended = VRNAppKit::endCommandSequence(m_sequence, &error);
        // Cleared whether or not ending succeeded, so that resignFirstResponder does not try to
        // end the same sequence again.
        m_sequence.reset();
        if (!ended) {
            popAfter(error);
            return;
        }
    }
    m_sequence = VRNAppKit::beginCommandSequence();
    if (!appendPendingSegment(&error))
        popAfter(error);
}

// Only a count of exactly two commits, leaving the path open; a third click in the row is ignored.
void VRNVectorPathCreationEditMode::handleMultiClick(const platform::Event &event)
{
    if (event.clickCount() != 2)
        return;
    platform::Error error;
    if (!commitCreationWithClose(false, &error))
        presentErrorOnHost(error);
}

void VRNVectorPathCreationEditMode::closeAtGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    // The pending end point takes the handle's position, and the commit moves it there before it
    // closes the path.
    m_p = grabpoint->position();
    platform::Error error;
    if (!commitCreationWithClose(true, &error))
        presentErrorOnHost(error);
}

void VRNVectorPathCreationEditMode::handleMouseMoved(const platform::Event &event)
{
    // With m_pointType at -1 there is no pending point to move. Outside a placing drag
    // m_moveOptions is 0, so only the modifier keys count.
    if (m_pointType != qint64(kEndPoint) || !m_vectorPath)
        return;
    m_p = toFrame(mouseDescriptor()->currentMousePoint);
    platform::Error error;
    const quint64 options =
        moveOptionsForModifierFlags(quint64(event.modifierFlags())) | m_moveOptions;
    if (!movePoint(kEndPoint, m_elementIndex, m_p, options, &error))
        popAfter(error);
}

// Starts a point whose handles are drawn out by the drag. An open sequence is ended first, which
// makes the previous segment an undo step of its own. A drag that starts the path opens no
// sequence, so the frame's creation stands alone; later drags append their segment inside a new
// one.
bool VRNVectorPathCreationEditMode::prepareForCreationDragging(const platform::Event &,
                                                               platform::Error *error)
{
    const Point start = mouseDescriptor()->mouseDownPoint;
    if (m_sequence) {
        const bool ended = VRNAppKit::endCommandSequence(m_sequence, error);
        m_sequence.reset();
        if (!ended) {
            leaveIfActive();
            return false;
        }
    }
    if (!m_shapeView) {
        if (!startPathAt(start)) {
            leaveIfActive();
            return false;
        }
        // Stays set for every move of this drag, until finishCreationDraggingWithDescriptor or
        // makeLastElementPending clears it.
        m_moveOptions = kMoveWithEndPoint;
        return true;
    }
    m_sequence = VRNAppKit::beginCommandSequence();
    m_p = m_ip = toFrame(start);
    if (!appendPendingSegment(error)) {
        leaveIfActive();
        return false;
    }
    m_moveOptions = kMoveWithEndPoint;
    return true;
}

// The XOR with 2 turns Option's meaning round for the drag: with no keys 1 becomes 3, with Option
// 3 becomes 1. Together with the drag's own bit that makes 0x1003 and 0x1001. A failed move aborts
// the drag and keeps the mode, unless the abort fails too.
void VRNVectorPathCreationEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (!m_vectorPath || m_elementIndex < 0)
        return;
    m_p = toFrame(descriptor->mouseDraggedPoint);
    // During a placing drag Option keeps the opposite handle's length; by
    // default both handles are mirrored.
    const quint64 options =
        (moveOptionsForModifierFlags(descriptor->modifierFlags) ^ 2) | m_moveOptions;
    platform::Error error;
    if (!movePoint(kEndPoint, m_elementIndex, m_p, options, &error))
        abortCreationDragging(descriptor);
}

// The sequence stays open here; the next click, drag or commit ends it. m_ip records the dropped
// position, to which cancelOperation returns the end point.
void VRNVectorPathCreationEditMode::finishCreationDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    m_ip = m_p;
    m_pointType = kEndPoint;
    m_moveOptions = 0;
}

// Picks up the path after a segment was taken back. If 3 elements remain, element 2 becomes
// pending and m_ip is the end point of element 1. With fewer than two elements the mode forgets
// the path and its frame, so the next click starts a new one.
void VRNVectorPathCreationEditMode::makeLastElementPending()
{
    if (m_vectorPath && m_vectorPath->elementCount() > 1) {
        m_elementIndex = m_vectorPath->elementCount() - 1;
        m_pointType = kEndPoint;
        m_moveOptions = 0;
        const platform::BezierPath &path = m_vectorPath->bezierPath();
        m_ip = path.elementCount() > 1 ? path.endPointOfElement(int(m_elementIndex) - 1)
                                       : path.endPointOfElement(int(m_elementIndex));
        refreshHandles();
    } else {
        cleanUp();
    }
}

// Aborting the sequence removes the segment this drag added. The drag of the first point has no
// sequence, so its frame stays and element 1 is pending again.
void VRNVectorPathCreationEditMode::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::abortCreationDragging(descriptor);
    if (m_sequence) {
        platform::Error error;
        const bool aborted = VRNAppKit::abortCommandSequence(m_sequence, &error);
        m_sequence.reset();
        if (!aborted) {
            popAfter(error);
            return;
        }
    }
    makeLastElementPending();
}

// The final move and the closing run inside the open sequence, so they form one undo step with the
// segment they finish. Without a sequence, as after the first point alone, nothing is changed and
// the mode just ends. Every outcome pops the mode, so callers only have to present the error.
bool VRNVectorPathCreationEditMode::commitCreationWithClose(bool close, platform::Error *error)
{
    if (m_sequence) {
        if (!moveToFinalPosition(error)) {
            popFromStack();
            return false;
        }
        if (close && !VRNAppKit::createAndProcessCommandOfClass(
                         VRNCloseVectorPathCmd::staticClass(),
                         [path = m_vectorPath](const VRNCommandPtr &command, platform::Error *e) {
                             return std::static_pointer_cast<VRNCloseVectorPathCmd>(command)
                                 ->prepareWithVectorPaths({path}, e);
                         },
                         error)) {
            popFromStack();
            return false;
        }
        const bool ended = VRNAppKit::endCommandSequence(m_sequence, error);
        m_sequence.reset();
        if (!ended) {
            popFromStack();
            return false;
        }
    }
    refreshHandles();
    popFromStack();
    return true;
}

void VRNVectorPathCreationEditMode::keyDown(const platform::Event &event)
{
    interpretKeyEvents({event});
}

void VRNVectorPathCreationEditMode::insertNewline(platform::Object *)
{
    // Return is ignored during a drag, whose moves still need the open sequence and the pending
    // element.
    if (draggingDescriptor()->valid)
        return;
    platform::Error error;
    if (!commitCreationWithClose(false, &error))
        presentErrorOnHost(error);
}

// Points cannot be removed with the delete key while the path is being drawn; it only beeps and
// leaves the path as it is.
void VRNVectorPathCreationEditMode::deleteBackward(platform::Object *)
{
    platform::beep();
}

// Cancels the smallest thing under way: a running drag if there is one, otherwise the pending
// segment. With no open sequence, as after the first point alone, it does nothing and the mode
// stays.
void VRNVectorPathCreationEditMode::cancelOperation(platform::Object *)
{
    if (draggingDescriptor()->valid) {
        abortCreationDragging(draggingDescriptor());
        return;
    }
    if (!m_sequence || !m_vectorPath)
        return;
    platform::Error error;
    const quint64 options =
        moveOptionsForModifierFlags(quint64(platform::Application::currentModifierFlags())) |
        m_moveOptions;
    // The end point goes back to m_ip before the sequence is aborted, and a failed move skips the
    // abort. Either failure shows the error and leaves the mode.
    if (!movePoint(kEndPoint, m_elementIndex, m_ip, options, &error) ||
        !VRNAppKit::abortCommandSequence(m_sequence, &error)) {
        m_sequence.reset();
        popAfter(error);
        return;
    }
    m_sequence.reset();
    if (m_shapeView)
        m_shapeView->deselectAllGrabpoints();
    // The pending segment is gone: the last placed point follows the mouse
    // again, so no later move names the removed element.
    makeLastElementPending();
}

// Reports true even when there was nothing to cancel. The null sender is fine because
// cancelOperation does not use it.
bool VRNVectorPathCreationEditMode::abortCurrentAction()
{
    cancelOperation(nullptr);
    return true;
}

// Changes nothing itself: it only answers whether the mode can be left now, which is not the case
// during a drag.
bool VRNVectorPathCreationEditMode::abort()
{
    return !draggingDescriptor()->valid;
}
