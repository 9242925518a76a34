#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Geometry/BezierPath.h"

#include <QList>

// "DDVFreehandFrameCreationToolIdentifier"
extern const QString DDVFreehandFrameCreationToolIdentifier;

// The freehand tool of the line group: a drag records the pointer's path
// (drawn as feedback) and at mouse-up a smooth curve fitted through the
// points becomes a graphics frame, one undo step, selected, on the editable
// layer under the curve's centre. A drag of one point, or one that ends
// over no editable layer, makes nothing. No handles while the tool is
// active.
class DDVFreehandCreationTool : public VRNGenericEditMode
{
    PLATFORM_OBJECT(DDVFreehandCreationTool, VRNGenericEditMode)

    DDVFreehandCreationTool() = default;
    void init() override;

    // The recorded points of the running drag (document coordinates).
    const QList<platform::Point> &pointArray() const { return m_pointArray; }

    bool handlesSelection() const override { return false; }
    bool wantsSnapping() override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &) override
    {
        return {};
    }
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void mouseUpFinished() override;
    bool abort() override;
    void drawRect(const platform::Rect &rect) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;

private:
    QList<platform::Point> m_pointArray;
    std::optional<platform::BezierPath> m_draggingPath;
};
