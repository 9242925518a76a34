#pragma once

#include "Documents/WindowController.h"

class VRNTextAttachment;
class VRNTextAttachmentEditorViewController;
namespace platform {
class Button;
class View;
} // namespace platform

// The floating text-field panel: it shows the editor registered for the
// handler of the field it is given (a default view without a field or
// without an editor), grows to fit the editor and never shrinks below its
// first size, and applies the editor's values with Apply or Apply and
// Close. Closing it lets the editor forget its field. A process-wide
// singleton; main thread.
class VRNTextAttachmentPanelController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNTextAttachmentPanelController, platform::WindowController)

public:
    static std::shared_ptr<VRNTextAttachmentPanelController> sharedController();

    // Shows the field's editor (null: none) and brings the panel to front.
    void updateForAttachment(const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index);
    std::shared_ptr<VRNTextAttachmentEditorViewController> accessoryViewController() const
    {
        return m_editor;
    }

    void apply(platform::Object *sender);
    void applyAndClose(platform::Object *sender);

    std::shared_ptr<platform::Button> applyButton() const { return m_apply; }
    std::shared_ptr<platform::Button> applyAndCloseButton() const { return m_applyAndClose; }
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
    double m_originalWidth = 0;
    double m_originalHeight = 0;
};
