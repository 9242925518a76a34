#pragma once

#include "EditModes/VRNSelectEditMode/VRNSelectEditMode.h"

#include <QList>

#include <memory>

class KPLContentRepresentationController;
class KPLDocViewSelectionDescriptor;
class KPLFrameView;
class KPXAbstractView;
class VRNFrameMaskEditorWindowController;

extern const QString VRNFrameMaskEditModeIdentifier; // "VRNFrameMaskEditMode"

// Works on the mask of one frame that shows a picture or a PDF page: in the
// mask state (frame edit state 5) the frame's outline moves and resizes
// while the content stays where it is; in the content state (edit state 1)
// the content moves and scales inside the outline. A click on the frame
// chooses the mask, a click on the content the content, a double click on
// the content goes back to the mask. A floating panel under the frame
// switches the two states, scales the content with a slider (one undo step
// per slider drag) and ends the mode.
//
// Clicks, the rubber band and handle drags behave as in the select mode
// (Escape during a drag restores the objects). The mode ends with Return,
// the panel's Done button, a click on nothing (which then acts in the mode
// below) or a selection that leaves the frame (one run-loop turn later).
// The application registers one instance; it is pushed only while exactly
// one selected frame allows mask editing. Main thread only.
class VRNFrameMaskEditMode : public VRNSelectEditMode
{
    PLATFORM_OBJECT(VRNFrameMaskEditMode, VRNSelectEditMode)

    VRNFrameMaskEditMode();
    ~VRNFrameMaskEditMode() override;
    void init() override;

    // The selected frame views whose content is a valid picture or PDF page
    // (image and PDF contents), of those that may be opened for content
    // editing.
    static QList<std::shared_ptr<KPXAbstractView>>
    frameViewsThatAllowMaskEditing(KPLDocViewSelectionDescriptor &descriptor);

    std::shared_ptr<KPLFrameView> frameView() const { return m_frameView; }
    std::shared_ptr<KPLContentRepresentationController> contentRepresentationController() const
    {
        return m_contentRepresentationController;
    }
    std::shared_ptr<VRNFrameMaskEditorWindowController> HUDWindowController() const
    {
        return m_HUDWindowController;
    }
    // The frame's content representation view, or null.
    std::shared_ptr<KPXAbstractView> contentView() const;

    // Starts editing: false, with a beep, unless exactly one selected frame
    // allows mask editing.
    bool becomeFirstResponder() override;
    // Stops editing: the frame goes back to edit state 0, the panel closes.
    bool resignFirstResponder() override;
    bool acceptsFirstResponder() const override { return true; }

    // Return leaves the mode.
    void insertNewline(platform::Object *sender);

    void mouseDown(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &event) override;
    // The select mode's click rule, unless the mouse-down of this click
    // switched between mask and content: that click has chosen already.
    bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
        const platform::Event &event) override;
    void grabpointClicked(const VRNEvent &event) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    // Sets the frame's edit state (5 mask, 1 content) and shows it in the
    // panel. Mask: the content is deselected first. Content: the content
    // is selected alone when there is exactly one.
    void editMask();
    void editContent();

private:
    void scheduledPopFromStack();
    void displayHUDWindow();
    void closeHUDWindow();
    void stopObservingSelection();

    std::shared_ptr<VRNFrameMaskEditorWindowController> m_HUDWindowController;
    std::shared_ptr<KPLFrameView> m_frameView;
    std::shared_ptr<KPLContentRepresentationController> m_contentRepresentationController;
    // The selection descriptor observed while editing.
    std::shared_ptr<KPLDocViewSelectionDescriptor> m_observedSelection;
    bool m_popScheduled = false;
    // The mouse-down of the click under way switched the state.
    bool m_switchedAtMouseDown = false;
};
