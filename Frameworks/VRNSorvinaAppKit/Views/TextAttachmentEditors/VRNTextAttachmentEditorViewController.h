#pragma once

#include "Documents/ViewController.h"
#include "Geometry/Size.h"

class KPLObject;
class VRNTextAttachment;
class VRNTextAttachmentHandlerProtocol;

// The base of the editors the text-field panel shows: it holds the field
// being edited (with its character index) and is what the panel drives.
// Apply writes the editor's values into the field (applyChangesToAttachment,
// empty here). Main thread.
class VRNTextAttachmentEditorViewController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNTextAttachmentEditorViewController, platform::ViewController)

public:
    // The handler whose fields the editor edits (none here).
    virtual VRNTextAttachmentHandlerProtocol *attachmentHandler() const { return nullptr; }

    std::shared_ptr<VRNTextAttachment> currentAttachment() const { return m_attachment; }
    qint64 charIndex() const { return m_charIndex; }
    // The document model of the field's text (null without a field).
    std::shared_ptr<KPLObject> documentModel() const;
    platform::Size minViewSize() const { return m_minSize; }

    // Nothing when it is the field edited; otherwise forgets the field
    // edited and takes the new one (null: none).
    virtual void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                                      qint64 index);
    void applyChanges() { applyChangesToAttachment(m_attachment, m_charIndex); }
    virtual void applyChangesToAttachment(const std::shared_ptr<VRNTextAttachment> &,
                                          qint64 /*index*/)
    {
    }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<VRNTextAttachment> m_attachment;
    qint64 m_charIndex = -1;
    platform::Size m_minSize;
};
