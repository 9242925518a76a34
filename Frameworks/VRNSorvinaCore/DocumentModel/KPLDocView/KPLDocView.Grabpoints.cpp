/*
 * Runs one drag of selection handles in the document view, from preparation through moves and
 * modifier changes to finish or abort. Preparation collects the handles, builds the operation and
 * records the master handle's starting position and angle in members. Each move is constrained or
 * snapped, then handed to the operation as a step relative to the previous move, so those members
 * must be set before the first move. A successful preparation pushes a cursor, which finishing or
 * aborting pops.
 */
#include "KPLDocView.h"

#include "KPLDocViewSelectionDescriptor.h"
#include "KPLSheetView.h"
#include "VRNKPLDocViewProtocol.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKitExtensions/BezierPathShapes.h"
#include "Categories/GeometryExtensions.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include <cmath>

using platform::Point;

namespace {

constexpr quint64 RotationHandleIdentifier = 101;

void pushDraggingCursor(VRNGrabpointOperation &operation)
{
    // Each push here needs one matching pop, or the cursor stack stays out of step after the drag.
    const std::shared_ptr<platform::Cursor> cursor = operation.draggingCursor();
    (cursor ? cursor : platform::Cursor::closedHandCursor())->push();
}

// The angle of the point around the centre, in degrees, computed in single
// precision as the drag has always done.
double angleAround(const Point &point, const Point &center)
{
    // atan2 gives -180 to 180 degrees once converted, so callers bring differences back into range
    // with normalizedOnce.
    const float radians = std::atan2(float(point.y - center.y), float(point.x - center.x));
    return double(radians) * 180.0 / M_PI;
}

// Into [0, 360) for values at most one turn outside.
double normalizedOnce(double degrees)
{
    // Only one turn is added or removed: 370 becomes 10 and -30 becomes 330.
    if (degrees >= 360)
        return degrees - 360;
    if (degrees < 0)
        return degrees + 360;
    return degrees;
}

} // namespace

// Returns null without touching the error when there is no master handle or selection descriptor;
// a refused preparation also returns null, but passes on its error.
std::shared_ptr<VRNGrabpointOperation>
KPLDocView::prepareGrabpointDragging(const VRNGrabpointRepresentationPtr &masterGrab,
                                     const KPXAbstractViewPtr &view, quint64 modifierFlags,
                                     platform::Error *error)
{
    if (!masterGrab || !m_selDescr)
        return nullptr;
    const QList<VRNGrabpointRepresentationPtr> handles =
        m_selDescr->collectGrabpointsWithMasterGrab(masterGrab, view);
    const auto delegate = std::dynamic_pointer_cast<VRNGrabpointOperationDelegate>(m_host.lock());
    const auto operation = VRNGrabpointOperation::operationWithType(
        VRNGrabpointOperationType::DragHorizontally | VRNGrabpointOperationType::DragVertically,
        masterGrab, handles, m_selDescr.get(), delegate, true);
    if (!operation->prepareForGrabpointOperationWithModifierFlags(modifierFlags, error)) {
        // Handles prepared before the one that refused have opened edit
        // brackets and left ghosts: take all of that back.
        platform::Error refusal = error ? *error : platform::Error();
        operation->abortOperation();
        if (error)
            *error = refusal;
        return nullptr;
    }
    // Pushed only once preparation has succeeded, so the refusal path above has no cursor to pop.
    pushDraggingCursor(*operation);
    m_oldMasterGrabPos = masterGrab->transformedPosition();
    m_previousMasterGrabPos = m_oldMasterGrabPos;
    const auto user = std::dynamic_pointer_cast<KPXAbstractView>(masterGrab->user());
    m_oldMasterGrabAngle = user ? user->rotationAngle() : 0;
    m_previousMasterGrabAngle = m_oldMasterGrabAngle;
    const Point center = QORGetPointOfRect(8, operation->transformedUnionRectOfGrabpoints());
    // The offset ties the pointer's angle to the view's rotation. With the handle at 90 degrees
    // and the view at 30, it is 60; a pointer at 100 then means a rotation of 40.
    m_angleOffset =
        angleAround(operation->originalPositionOfMasterGrab(), center) - m_oldMasterGrabAngle;
    return operation;
}

void KPLDocView::grabpointOperationModifierFlagsChanged(VRNGrabpointOperation &operation,
                                                        quint64 flags)
{
    // The operation must know the new flags before it is asked for the cursor that replaces the
    // current one.
    operation.modifierFlagsChanged(flags);
    platform::Cursor::pop();
    pushDraggingCursor(operation);
}

void KPLDocView::masterGrabpointOfOperationHasBeenMovedTo(VRNGrabpointOperation &operation,
                                                          const Point &to)
{
    const VRNGrabpointRepresentationPtr master = operation.masterGrab();
    if (!master)
        return;
    const quint64 flags = operation.modifierFlags();
    if (master->identifier() == RotationHandleIdentifier) {
        const Point center = QORGetPointOfRect(8, operation.transformedUnionRectOfGrabpoints());
        double angle = normalizedOnce(angleAround(to, center) - m_angleOffset);
        if (flags & platform::ShiftKeyMask)
            angle = QORSnapAngleToStandardAngles(angle);
        // Going from 350 to 10 gives -340, normalized to a step of 20; a step back of 5 is passed
        // on as 355.
        const double delta = normalizedOnce(angle - m_previousMasterGrabAngle);
        m_previousMasterGrabAngle = angle;
        operation.rotateByAngle(delta, center);
        return;
    }
    Point point = to;
    if ((flags & platform::ShiftKeyMask) && master->isSelectable()) {
        // The angle is constrained in the space fromDocTransform leads to, measured from where the
        // drag began, and the result is converted back.
        const platform::AffineTransform fromDoc = master->fromDocTransform()->transformStruct();
        const platform::AffineTransform toDoc = master->toDocTransform()->transformStruct();
        const Point start = fromDoc.transformPoint(m_oldMasterGrabPos);
        const Point wanted = fromDoc.transformPoint(point);
        const Point snapped = VRNAppKit::QORSnapPointToStandardAngles(start, wanted);
        const double tolerance = currentCatchPadding();
        // An axis that strays from the start by no more than the tolerance is put back on it: with
        // start x 100 and tolerance 4, 103 becomes 100.
        const Point kept(std::abs(snapped.x - start.x) <= tolerance ? start.x : snapped.x,
                         std::abs(snapped.y - start.y) <= tolerance ? start.y : snapped.y);
        point = toDoc.transformPoint(kept);
    }
    if (!(flags & platform::ControlKeyMask)) {
        if (const KPLSheetViewPtr sheet = visibleSheetViewAtPoint(point)) {
            const QList<VRNGrabpointRepresentationPtr> handles = operation.grabpoints();
            // Bit 1 allows horizontal snapping, bit 2 vertical. One handle that cannot move along
            // an axis clears that bit for the whole drag, so 3 becomes 1 without vertical
            // movement.
            unsigned snapType = 3;
            for (const VRNGrabpointRepresentationPtr &handle : handles) {
                if (!(handle->operationMask() & VRNGrabpointOperationType::DragHorizontally))
                    snapType &= ~1u;
                if (!(handle->operationMask() & VRNGrabpointOperationType::DragVertically))
                    snapType &= ~2u;
            }
            sheet->setItemsToSnap(handles);
            sheet->setSnappingFlags(snappingFlags());
            sheet->setSnapType(snapType);
            const quint64 options = smartGuideOptions();
            sheet->setEdgeSmartGuidesEnabled(options & 0x2);
            sheet->setCenterSmartGuidesEnabled(options & 0x1);
            Point inSheet = sheet->inverseTransformPoint(point);
            sheet->performSnapOfGrabpointRepresentation(master, inSheet, snapType);
            // Cleared so the sheet does not keep this drag's handles as its items to snap.
            sheet->setItemsToSnap({});
            point = sheet->transformPoint(inSheet);
        }
    }
    const Point delta(point.x - m_previousMasterGrabPos.x, point.y - m_previousMasterGrabPos.y);
    // Stores the constrained position, not the raw pointer, so the steps add up to where the
    // handle really is.
    m_previousMasterGrabPos =
        Point(m_previousMasterGrabPos.x + delta.x, m_previousMasterGrabPos.y + delta.y);
    operation.translateXBy(delta.x, delta.y);
}

void KPLDocView::finishGrabpointDragging(VRNGrabpointOperation &operation)
{
    // Whatever the handles' controllers register at the finish is one undo
    // step, however many commands and changes it takes.
    const auto model = documentModel();
    const auto document =
        std::dynamic_pointer_cast<platform::Document>(model ? model->baseDocument() : nullptr);
    const platform::UndoManagerPtr undoManager = document ? document->undoManager() : nullptr;
    if (undoManager)
        undoManager->beginUndoGrouping();
    // Runs even without an undo manager; grouping is then simply left out.
    operation.finishOperation();
    if (undoManager)
        undoManager->endUndoGrouping();
    platform::Cursor::pop();
}

void KPLDocView::abortGrabpointDragging(VRNGrabpointOperation &operation)
{
    operation.abortOperation();
    platform::Cursor::pop();
}
