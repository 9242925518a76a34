#pragma once

#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorViewController.h"

#include "Geometry/Rect.h"

class VRNDocument;
class VRNTextFieldAttachment;
class VRNTextGenerator;
namespace platform {
class TextField;
}

// The editors of generated text fields (date, page number, chapter number,
// index, index marker): each names the generator whose fields it edits, and
// its Apply writes into a field of that generator only, then gives the
// keyboard back to the document's window. Main thread.
class VRNTextGeneratorEditorViewController : public VRNTextAttachmentEditorViewController
{
    PLATFORM_OBJECT(VRNTextGeneratorEditorViewController, VRNTextAttachmentEditorViewController)

public:
    // The shared handler of the editor's generator (none here).
    virtual VRNTextGenerator *textGenerator() const { return nullptr; }
    VRNTextAttachmentHandlerProtocol *attachmentHandler() const override;

    // A text field of the editor's generator goes to applyTo; any other
    // attachment is left alone.
    void applyChangesToAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                                  qint64 index) override;

protected:
    virtual void applyTo(const std::shared_ptr<VRNTextFieldAttachment> & /*field*/,
                         qint64 /*index*/)
    {
    }
    // The document whose text holds the field being edited.
    std::shared_ptr<VRNDocument> documentOfField() const;
    // Typing goes back to the document.
    static void makeMainWindowKey();
    static std::shared_ptr<platform::TextField> editorLabel(const platform::Rect &frame,
                                                            const QString &text);
};
