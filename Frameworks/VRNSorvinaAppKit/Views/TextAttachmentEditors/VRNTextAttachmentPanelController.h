#pragma once

#include "Documents/WindowController.h"

#include "Runtime/Range.h"

class VRNTextAttachment;
class VRNTextAttachmentEditorViewController;
class VRNTextContainerView;
namespace platform {
class Button;
class View;
} // namespace platform

// The floating text-field panel: it shows the editor registered for the
// handler of the field it is given (a default view without a field or
// without an editor), grows to fit the editor and never shrinks below its
// first size, and applies the editor's values with Apply or Apply and
// Close, after which the field is selected again in the text it came from;
// Apply and Find goes on to the next field of the same kind. While shown
// it follows the selection of the text being edited. Closing it lets the
// editor forget its field. A process-wide singleton; main thread.
class VRNTextAttachmentPanelController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNTextAttachmentPanelController, platform::WindowController)

public:
    static std::shared_ptr<VRNTextAttachmentPanelController> sharedController();

    // Shows the field's editor (null: none) and brings the panel to front.
    // The text view (may be null) is the one whose selection the panel
    // follows and in which it selects the field again after Apply.
    void updateForAttachment(const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index,
                             const std::shared_ptr<VRNTextContainerView> &textView = nullptr);
    // Shows the field selected exactly (its whole length) in the text view,
    // else the default view.
    void updateForSelection(const platform::Range &range,
                            const std::shared_ptr<VRNTextContainerView> &textView);
    std::shared_ptr<VRNTextContainerView> currentTextContainerView() const
    {
        return m_textView.lock();
    }
    std::shared_ptr<VRNTextAttachmentEditorViewController> accessoryViewController() const
    {
        return m_editor;
    }

    void apply(platform::Object *sender);
    void applyAndClose(platform::Object *sender);
    // Apply, then select the next field of the same handler (wrapping
    // around); beeps when there is none.
    void applyAndFind(platform::Object *sender);

    std::shared_ptr<platform::Button> applyButton() const { return m_apply; }
    std::shared_ptr<platform::Button> applyAndCloseButton() const { return m_applyAndClose; }
    std::shared_ptr<platform::Button> applyAndFindButton() const { return m_applyAndFind; }
    std::shared_ptr<platform::View> defaultView() const { return m_defaultView; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void setAccessoryViewController(
        const std::shared_ptr<VRNTextAttachmentEditorViewController> &editor);

    std::shared_ptr<VRNTextAttachmentEditorViewController> m_editor;
    std::shared_ptr<platform::View> m_container;
    std::shared_ptr<platform::View> m_defaultView;
    std::shared_ptr<platform::Button> m_apply;
    std::shared_ptr<platform::Button> m_applyAndClose;
    std::shared_ptr<platform::Button> m_applyAndFind;
    std::weak_ptr<VRNTextContainerView> m_textView;
    double m_originalWidth = 0;
    double m_originalHeight = 0;
};
