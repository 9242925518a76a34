/*
 * Keeps a cell's back reference in step with the attachment that owns it, when cells are replaced,
 * decoded or destroyed.
 */
#include "VRNNSTextAttachment.h"

PLATFORM_DEFINE_CLASS(VRNNSTextAttachment, [](platform::Class &c) { c.setVersion(1); })

VRNNSTextAttachment::VRNNSTextAttachment(platform::FileWrapperPtr fileWrapper)
    : platform::TextAttachment(std::move(fileWrapper))
{
}

VRNNSTextAttachment::~VRNNSTextAttachment()
{
    // The base class still owns the cell here and destroys it after this body, so the cell is
    // detached while both objects exist.
    if (platform::TextAttachmentCell *cell = attachmentCell())
        cell->setAttachment(nullptr);
}

void VRNNSTextAttachment::setAttachmentCell(std::unique_ptr<platform::TextAttachmentCell> cell)
{
    // Detached before the base call, which may destroy the replaced cell.
    if (platform::TextAttachmentCell *previous = attachmentCell();
        previous && previous != cell.get())
        previous->setAttachment(nullptr);
    platform::TextAttachment::setAttachmentCell(std::move(cell));
    if (platform::TextAttachmentCell *current = attachmentCell())
        current->setAttachment(this);
}

bool VRNNSTextAttachment::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const bool decoded = platform::TextAttachment::initWithCoder(coder);
    platform::TextAttachmentCell *cell = attachmentCell();
    if (cell && !cell->attachment())
        cell->setAttachment(this);
    return decoded;
}
