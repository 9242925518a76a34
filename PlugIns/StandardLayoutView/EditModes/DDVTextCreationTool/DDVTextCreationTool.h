#pragma once

#include "EditModes/DDVSelectTool/DDVSelectTool.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

class KPLFrameView;

extern const QString DDVTextCreationToolIdentifier; // "DDVTextCreationToolIdentifier"

// The text tool of the layout view. Pressing on a text frame starts typing
// there at once (the insertion point goes under the mouse); dragging on
// empty space draws a new text frame through the shared frame creation mode
// and typing starts in it; a click on empty space with nothing selected
// opens the frame creation panel for a typed rectangle; a click on the area
// of a frame without content makes it a text frame (one undo step) and
// starts typing. Typing is the text edit mode, which the tool pushes with
// itself as sender. The select tool also uses the tool to start typing after
// a double click.
//
// Between the end of a creation and its completion the views of the new
// frame are kept in the user data under "viewArray". Main thread only.
class DDVTextCreationTool : public VRNGenericEditMode,
                            public VRNFrameCreationEditModeDelegate,
                            public DDVTextEditingStarter
{
    PLATFORM_OBJECT(DDVTextCreationTool, VRNGenericEditMode)

    DDVTextCreationTool();
    void init() override;

    // Pushes the text edit mode for the frame view (which must not be
    // null): with the mouse event, the mode takes the same mouse-down;
    // without, typing starts at the start of the frame's text.
    void startTextEditingWithEvent(const platform::Event *event,
                                   const std::shared_ptr<KPXAbstractView> &frameView);
    // The same, making this tool active first (taking over the other
    // mode's records) when it is not.
    void startTextEditingWithEvent(const platform::Event *event,
                                   const std::shared_ptr<KPXAbstractView> &frameView,
                                   VRNEditMode &activeMode) override;

    bool handlesSelection() const override { return false; }
    void mouseDown(const platform::Event &event) override;
    void handleFirstClick(const platform::Event &event) override;
    bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
        const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &) override;
    void deselectAllItems();

    // ---- Frame creation delegate
    bool frameCreationEditModeDidCreateFrameRepresentation(
        VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame,
        platform::Error *error) override;
    void didFinalizeCreationDragging(VRNCreationEditMode &mode) override;
    void didFinishCreationDragging(VRNCreationEditMode &mode) override;
    void didAbortCreationDragging(VRNCreationEditMode &) override {}

private:
    // The shared frame creation mode, configured for a text frame with this
    // tool as delegate; null when the manager has none.
    std::shared_ptr<VRNFrameCreationEditMode> configuredFrameCreationMode();
    void openFrameCreationPanel(const platform::Event &event);
    // A click on a frame's area: an empty frame becomes a text frame; a
    // text frame starts typing. False for frames with other contents.
    bool clickOnFrameArea(const std::shared_ptr<KPLFrameView> &frameView);
};
