#pragma once

#include "EditModes/Generic/VRNCreationEditMode.h"

class DDVSingleLineCreationOverlayViewController;

// "DDVSingleLineCreationToolIdentifier"
extern const QString DDVSingleLineCreationToolIdentifier;

// The line tool (key "L"), first sub-tool of the line group: each drag draws
// one straight line (Shift: in 45 degree steps) that becomes a graphics
// frame at mouse-up, one undo step each, on the editable layer under the
// line's centre; over no such layer nothing is made. A floating overlay
// shows the dragged length and angle (before snapping). The tool stays
// active after a line, and shows no handles while it is.
class DDVSingleLineCreationTool : public VRNCreationEditMode
{
    PLATFORM_OBJECT(DDVSingleLineCreationTool, VRNCreationEditMode)

    DDVSingleLineCreationTool();
    void init() override;

    std::shared_ptr<DDVSingleLineCreationOverlayViewController> overlayController() const
    {
        return m_creationOverlayViewController;
    }
    // The angle from start to end in degrees, within [0, 360).
    static double angleOfLine(const platform::Point &start, const platform::Point &end);

    bool wantsSnapping() override { return true; }
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    bool shouldFinalizeCreationDragging() override;
    void finalizeCreationDragging(VRNDraggingDescriptor *descriptor) override;
    // Closes the overlay; the tool's own settings stay.
    void cleanUp() override;
    bool abort() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;

private:
    std::shared_ptr<DDVSingleLineCreationOverlayViewController> m_creationOverlayViewController;
};
