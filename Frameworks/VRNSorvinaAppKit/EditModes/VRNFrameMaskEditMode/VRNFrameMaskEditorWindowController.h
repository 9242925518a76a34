#pragma once

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include <memory>

class KPLRepresentation;
class VRNFrameMaskEditMode;

namespace platform {
class Button;
class SegmentedControl;
class Slider;
} // namespace platform

// The small panel of the frame mask edit mode: a segmented control that
// switches between editing the content (segment 0) and the mask (segment 1),
// a slider that shows and sets the content's scale in percent, and a Done
// button that ends the mode. It floats over the document window centred
// under the edited frame, 16 points lower, kept inside the visible area,
// and follows the document as it scrolls and zooms.
//
// A slider drag is one undo step: the press opens a command sequence, each
// move scales the content uniformly about its origin, the release ends the
// sequence. A sequence that cannot be ended is aborted at once (the content
// goes back to where the drag began) and the error is shown.
//
// The edit mode is a back link, set while the panel is shown. Main thread
// only.
class VRNFrameMaskEditorWindowController : public VRNOverlayViewController
{
    PLATFORM_OBJECT(VRNFrameMaskEditorWindowController, VRNOverlayViewController)

    VRNFrameMaskEditorWindowController() = default;
    ~VRNFrameMaskEditorWindowController() override;
    void init() override;
    void loadView() override;

    std::shared_ptr<platform::SegmentedControl> editStateOptionsControl();
    std::shared_ptr<platform::Slider> scalingSlider();
    std::shared_ptr<platform::Button> doneButton();
    VRNCommandSequencePtr commandSequence() const { return m_commandSequence; }
    std::shared_ptr<VRNFrameMaskEditMode> editMode() const { return m_editMode.lock(); }

    // Shows the panel under the mode's frame, with the frame's state and the
    // content's scale.
    void showWindowForEditMode(const std::shared_ptr<VRNFrameMaskEditMode> &mode);
    // Hides the panel and forgets the mode; a slider drag under way is
    // ended.
    void close();

    // Actions
    void done(platform::Object *sender);
    void editStateOptionsDidChange(platform::Object *sender);
    void sizeSliderValueChanged(platform::Object *sender);

    // The segment follows the frame's edit state (1 mask, 0 content).
    void editStateDidChange();
    // The slider shows the larger of the content's scales in percent, at
    // most 100.
    void contentRepresentationDidChange();

    platform::Rect overlayRectForProposedRect(const platform::Rect &rect) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    void stopObserving();
    void placeUnderFrame();
    void endSliderSequence();

    std::shared_ptr<platform::SegmentedControl> m_editStateOptionsControl;
    std::shared_ptr<platform::Slider> m_scalingSlider;
    std::shared_ptr<platform::Button> m_doneButton;
    VRNCommandSequencePtr m_commandSequence;
    std::weak_ptr<VRNFrameMaskEditMode> m_editMode;
    // The content and the frame observed while shown.
    std::shared_ptr<KPLRepresentation> m_observedContent;
    std::shared_ptr<KPLRepresentation> m_observedFrame;
};
