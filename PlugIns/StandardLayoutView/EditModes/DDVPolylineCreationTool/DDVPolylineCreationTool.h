#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Geometry/BezierPath.h"

#include <QList>

#include <optional>

namespace platform {
class TrackingArea;
}

// "DDVPolylineFrameCreationToolIdentifier"
extern const QString DDVPolylineFrameCreationToolIdentifier;

// The polyline tool of the line group builds one path over several
// gestures: each click adds a straight segment (Shift: in 45 degree steps
// about the last point), each drag adds a curve fitted through the dragged
// stretch, and a rubber band follows the pointer from the last point. A
// double click ends the path open; a click on its first point closes it.
// The path then becomes a graphics frame, one undo step, selected, on the
// editable layer under its centre. When it cannot be added (no editable
// layer there, or a failing command) the path is kept, so that the user
// can go on or press Escape. The first Escape drops the path and keeps the
// tool, a second one leaves it. No handles while the tool is active.
class DDVPolylineCreationTool : public VRNGenericEditMode
{
    PLATFORM_OBJECT(DDVPolylineCreationTool, VRNGenericEditMode)

    DDVPolylineCreationTool() = default;
    void init() override;

    // The path that becomes the frame (document coordinates); none while
    // idle.
    const std::optional<platform::BezierPath> &creationPath() const { return m_creationPath; }
    bool actionIsRunning() const { return m_actionIsRunning; }

    bool handlesSelection() const override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &) override
    {
        return {};
    }
    void handleFirstClick(const platform::Event &event) override;
    void handleMouseMoved(const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void handleMultiClick(const platform::Event &event) override;
    bool abortCurrentAction() override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    bool abort() override;
    void drawRect(const platform::Rect &rect) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;

private:
    // The point with Shift snapped about the last point.
    platform::Point constrained(const platform::Point &point, quint64 modifierFlags) const;
    // Whether the document point lies on the path's first point, as the
    // user sees it (a few screen points around it).
    bool hitsFirstPoint(const platform::Point &point) const;
    // Adds the creation path as a frame; true when it was added (the paths
    // are released then).
    bool createFrame(bool close);
    void releasePaths();
    void invalidate(const platform::Rect &rect) const;

    std::optional<platform::BezierPath> m_tempPath;
    std::optional<platform::BezierPath> m_creationPath;
    std::optional<platform::BezierPath> m_tempDrawPath;
    bool m_actionIsRunning = false;
    std::shared_ptr<platform::TrackingArea> m_mouseMovedTrackingArea;
    std::weak_ptr<platform::View> m_trackedView;
    platform::Point m_lastPoint;
    platform::Point m_firstPoint;
    qsizetype m_placedPoints = 0;
    QList<platform::Point> m_pointArray;
};
