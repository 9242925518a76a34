#pragma once

#include "Text/TextAttachment.h"

#include <memory>

// A text attachment that keeps its cell's back reference right: its current
// cell always refers to it, and a cell that leaves it (replaced, or with the
// attachment going away) refers to no attachment from then on, so no cell
// ever points to an attachment that no longer holds it or no longer exists.
// The attachment owns its cell; a cell's own clean-up sees it detached.
class VRNNSTextAttachment : public platform::TextAttachment
{
    PLATFORM_OBJECT(VRNNSTextAttachment, platform::TextAttachment)
    VRNNSTextAttachment() = default;
    explicit VRNNSTextAttachment(platform::FileWrapperPtr fileWrapper);
    ~VRNNSTextAttachment() override;

    // Detaches the previous cell, sets the new one (null: a default cell) and
    // makes it refer to this attachment.
    void setAttachmentCell(std::unique_ptr<platform::TextAttachmentCell> cell);

    // After decoding, a cell that refers to no attachment is given this one.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};
