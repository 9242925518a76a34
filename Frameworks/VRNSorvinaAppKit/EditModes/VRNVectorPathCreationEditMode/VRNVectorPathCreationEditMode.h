#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"
#include "Geometry/BezierPath.h"

#include <QString>

#include <memory>

namespace platform {
class TrackingArea;
}
class KPXAbstractView;
class KPLVectorPath;

// "VRNVectorPathCreationEditMode"
extern const QString VRNVectorPathCreationEditModeIdentifier;

// Draws a new Bezier path point by point, like a pen. Each click places an
// on-path point, a press and drag places one and pulls out its handles
// (symmetric; Option keeps the opposite handle's length, Command moves the
// handles apart, Shift snaps their angle); the segment to the next point
// follows the mouse. Return or a double click finishes the path open, a click
// on its first point closes it. The path becomes a graphics frame on the
// selected, editable layer under the first point.
//
// Undo: the frame's creation is one step, every later point one more. Escape
// through the manager removes the pending segment and leaves the mode with
// every placed point kept; an Escape that reaches the mode itself makes the
// last placed point follow the mouse again and keeps the mode.
//
// The mode keeps one trailing curve element (the pending segment) whose end
// point follows the mouse; positions held are in the frame's coordinates.
class VRNVectorPathCreationEditMode : public VRNGenericEditMode
{
    PLATFORM_OBJECT(VRNVectorPathCreationEditMode, VRNGenericEditMode)

    VRNVectorPathCreationEditMode() = default;
    void init() override;

    // The frame view being drawn and its path (null before the first point).
    std::shared_ptr<KPXAbstractView> shapeRepresentationView() const { return m_shapeView; }
    std::shared_ptr<KPLVectorPath> vectorPath() const { return m_vectorPath; }
    // Index of the pending element; -1 when none.
    qint64 elementIndex() const { return m_elementIndex; }

    // Move-option bits for a modifier state: 2 with Option, 4 with Shift,
    // plus 1 unless Command is held.
    static quint64 moveOptionsForModifierFlags(quint64 flags);

    bool handlesSelection() const override { return false; }
    bool wantsSnapping() override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>> validateGrabpoints(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints) override;
    void handleFirstClick(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &event) override;
    void handleMouseMoved(const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void keyDown(const platform::Event &event) override;
    void cancelOperation(platform::Object *sender) override;
    void insertNewline(platform::Object *sender);
    void deleteBackward(platform::Object *sender);
    // A click on the path's first point: closes it and finishes.
    void closeAtGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);
    bool abortCurrentAction() override;
    bool abort() override;

private:
    bool movePoint(quint64 pointType, qint64 elementIndex, const platform::Point &point,
                   quint64 options, platform::Error *error);
    // The frame with a move to the point and a pending segment from it.
    bool startPathAt(const platform::Point &documentPoint);
    bool createFrameRepresentationForPath(const platform::BezierPath &path);
    bool commitCreationWithClose(bool close, platform::Error *error);
    void refreshHandles();
    bool appendPendingSegment(platform::Error *error);
    bool moveToFinalPosition(platform::Error *error);
    platform::Point toFrame(const platform::Point &documentPoint) const;
    void makeLastElementPending();
    void popAfter(const platform::Error &error);
    // Leaves the stack when this is the active mode: a tool starts the path
    // (first click or drag) before it pushes this mode, and a start that
    // fails then leaves the tool where it is.
    void leaveIfActive();
    void cleanUp();

    std::shared_ptr<KPXAbstractView> m_shapeView;
    std::shared_ptr<KPLVectorPath> m_vectorPath;
    qint64 m_elementIndex = -1;
    qint64 m_pointType = -1;
    quint64 m_moveOptions = 0;
    platform::Point m_p;
    platform::Point m_ip;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
    std::weak_ptr<platform::View> m_trackedView;
    VRNCommandSequencePtr m_sequence;
};
