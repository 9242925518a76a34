#pragma once

#include "Geometry/Rect.h"

#include <QtGlobal>

namespace platform {

class TextAttachmentCell;
class TextView;

// What a text view's delegate adopts (beside TextViewDelegate) to hear of
// clicks on attachment cells. After its own selection handling, the text view
// passes a click, or a double click, on an attachment's cell, with the cell's
// frame in the text view's coordinates and the attachment character's index.
// A delegate that does not adopt it hears nothing of such clicks.
class TextViewAttachmentClickDelegate
{
public:
    virtual ~TextViewAttachmentClickDelegate() = default;
    virtual void textViewClickedOnCell(TextView &, TextAttachmentCell &, const Rect &cellFrame,
                                       qint64 characterIndex)
    {
        Q_UNUSED(cellFrame)
        Q_UNUSED(characterIndex)
    }
    virtual void textViewDoubleClickedOnCell(TextView &, TextAttachmentCell &,
                                             const Rect &cellFrame, qint64 characterIndex)
    {
        Q_UNUSED(cellFrame)
        Q_UNUSED(characterIndex)
    }
};

} // namespace platform
