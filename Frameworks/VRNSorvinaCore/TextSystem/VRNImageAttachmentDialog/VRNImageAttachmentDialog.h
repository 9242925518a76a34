#pragma once

#include "Documents/WindowController.h"
#include "Geometry/Size.h"

#include <functional>
#include <memory>

class VRNNumberField;
class VRNTextContainerView;
namespace platform {
class Button;
class ImageView;
class TextAttachment;
} // namespace platform

// The user-defaults key (bool, registered as true) of whether a too-wide
// image is shrunk to its container's width when the dialog opens.
extern const QString VRNImageAttachmentDialogSizeDownKey;

// The modal dialog that sets the size at which an image attachment shows in
// running text: in points or as a fraction of the size it had when the
// dialog opened, proportionally or not, or fitted to the width or height of
// the text container that holds it. Every change shows in the text at once
// (an undoable change of the attachment character); OK keeps it, Cancel puts
// the attachment it opened on back into the text.
//
// The dialog is its own window controller, made for one modal run. Its
// buttons carry these tags: OK 1, Cancel 0; fit width 0, fit height 1.
// Main thread only.
class VRNImageAttachmentDialog : public platform::WindowController
{
    PLATFORM_OBJECT(VRNImageAttachmentDialog, platform::WindowController)

    // 0 when OK changed the size, 1 in every other case.
    using EndHandler = std::function<void(int returnCode)>;

    VRNImageAttachmentDialog() = default;
    void init() override;

    // Opens the dialog on the image attachment at the index of the view's
    // text and runs it modally; the handler (optional) hears how it ended.
    // Nothing opens when the character holds no image attachment.
    static void editImageAttachmentAtIndex(qint64 characterIndex,
                                           const std::shared_ptr<VRNTextContainerView> &view,
                                           EndHandler endHandler = {});

    // The two halves of the class method: prepare shows the opening state
    // (shrinking a too-wide image when the default says so); false when the
    // character holds no image attachment. runModal runs the window until OK
    // or Cancel and answers the return code.
    bool prepare(qint64 characterIndex, const std::shared_ptr<VRNTextContainerView> &view);
    int runModal();
    void setEndHandler(EndHandler handler) { m_endHandler = std::move(handler); }

    // The attachment as given (the text holds a new one after each change).
    const std::shared_ptr<platform::TextAttachment> &attachment() const { return m_attachment; }
    qint64 characterIndex() const { return m_characterIndex; }
    platform::Size openingImageSize() const { return m_openingSize; }
    platform::Size currentImageSize() const { return m_imageSize; }
    // The size of the container that holds the image.
    platform::Size containerSize() const;

    // --- outlets
    std::shared_ptr<VRNNumberField> widthField() const { return m_widthField; }
    std::shared_ptr<VRNNumberField> heightField() const { return m_heightField; }
    std::shared_ptr<VRNNumberField> widthPercentField() const { return m_widthPercentField; }
    std::shared_ptr<VRNNumberField> heightPercentField() const { return m_heightPercentField; }
    std::shared_ptr<platform::Button> proportionalButton() const { return m_proportional; }
    std::shared_ptr<platform::Button> takeOverWidthButton() const { return m_fitWidth; }
    std::shared_ptr<platform::Button> takeOverHeightButton() const { return m_fitHeight; }
    std::shared_ptr<platform::Button> downSizeButton() const { return m_downSize; }
    std::shared_ptr<platform::Button> okButton() const { return m_ok; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancel; }
    std::shared_ptr<platform::ImageView> imageView() const { return m_imageView; }

    // --- actions
    void objectChanged(platform::Object *sender);
    void percentFieldChanged(platform::Object *sender);
    // Tag 0 fits the width, other tags the height (3 points of room).
    void applyContainer(platform::Object *sender);
    void downSizeButtonAction(platform::Object *sender);
    // Tag 1 is OK, other tags cancel.
    void imageAttachmentAbortAction(platform::Object *sender);

    void loadWindow() override;

private:
    void downSizeImageIfNecessary();
    void sizeFieldChanged(bool width, double value);
    void showSize();
    // Puts a new attachment of the rounded-down size in place of the one in
    // the text, undoably; nothing without a character index.
    void updateAttachmentWithSize(const platform::Size &size);
    void putAttachmentInText(const std::shared_ptr<platform::TextAttachment> &replacement);

    std::shared_ptr<VRNNumberField> m_widthField, m_heightField;
    std::shared_ptr<VRNNumberField> m_widthPercentField, m_heightPercentField;
    std::shared_ptr<platform::Button> m_proportional, m_fitWidth, m_fitHeight, m_downSize;
    std::shared_ptr<platform::Button> m_ok, m_cancel;
    std::shared_ptr<platform::ImageView> m_imageView;

    std::shared_ptr<platform::TextAttachment> m_attachment;
    std::weak_ptr<VRNTextContainerView> m_textView;
    qint64 m_characterIndex = -1;
    platform::Size m_openingSize;
    platform::Size m_imageSize;
    EndHandler m_endHandler;
    int m_returnCode = 1;
    bool m_ended = false;
};
