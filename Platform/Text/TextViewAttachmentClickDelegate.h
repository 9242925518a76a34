#pragma once

#include "Geometry/Rect.h"

#include <QVariant>
#include <QtGlobal>

namespace platform {

class TextAttachmentCell;
class TextView;

// What a text view's delegate adopts (beside TextViewDelegate) to hear of
// clicks on attachment cells. After its own selection handling, the text view
// passes a click, or a double click, on an attachment's cell, with the cell's
// frame in the text view's coordinates and the attachment character's index.
// A delegate that does not adopt it hears nothing of such clicks, nor of
// clicks on links.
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
    // A single click on a character that carries LinkAttributeName (a QUrl
    // or a string); true when the delegate handled the link.
    virtual bool textViewClickedOnLink(TextView &, const QVariant &link, qint64 characterIndex)
    {
        Q_UNUSED(link)
        Q_UNUSED(characterIndex)
        return false;
    }
};

} // namespace platform
