#pragma once

#include "Text/TextAttachment.h"

// The cell of every handled attachment: it takes no room and draws nothing,
// so what shows of a text field is the generated text after its attachment
// character.
class VRNTextAttachmentCell : public platform::TextAttachmentCell
{
public:
    platform::Size cellSize() const override { return {}; }
    void drawWithFrame(platform::GraphicsContext &, const platform::Rect &, qint64) override {}
};
