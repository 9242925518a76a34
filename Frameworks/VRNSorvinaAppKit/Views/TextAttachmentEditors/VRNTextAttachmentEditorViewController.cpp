/*
 * Holds the attachment being edited with its character index, and the minimum size of the editor's
 * view.
 */
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorViewController.h"

#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTextAttachmentEditorViewController, [](Class &c) { c.setVersion(1); })

std::shared_ptr<KPLObject> VRNTextAttachmentEditorViewController::documentModel() const
{
    return m_attachment ? m_attachment->documentModel() : nullptr;
}

void VRNTextAttachmentEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    // The attachment already held keeps its stored index; null passes this test and clears both
    // fields, leaving -1 as the index.
    if (attachment && attachment == m_attachment)
        return;
    m_attachment.reset();
    m_charIndex = -1;
    if (attachment) {
        m_attachment = attachment;
        m_charIndex = index;
    }
}

void VRNTextAttachmentEditorViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The size given in loadView becomes the minimum, such as 360 by 60 for page numbers.
    m_minSize = view()->frame().size;
}
