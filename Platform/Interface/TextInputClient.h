#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Runtime/Range.h"

#include <QString>
#include <QStringList>

namespace platform {

// A view that takes text from input methods (compose sequences, CJK input):
// the host widget of a view that implements this turns Qt's input-method
// events into these calls and answers Qt's input-method queries from them.
//
// Marked text is the input method's uncommitted text (the preedit), shown in
// the text with its own look until it is committed (insertText) or dropped
// (unmarkText). Ranges are in UTF-16 units of the client's text; a
// replacement range of Range::NotFound means the marked text, or the
// selection when there is none.
class TextInputClient
{
public:
    virtual ~TextInputClient() = default;

    virtual void insertText(const QString &text, const Range &replacementRange) = 0;
    // selectedRange is relative to the marked text.
    virtual void setMarkedText(const QString &text, const Range &selectedRange,
                               const Range &replacementRange) = 0;
    virtual void unmarkText() = 0;
    virtual bool hasMarkedText() const = 0;
    // Range::NotFound location when there is no marked text.
    virtual Range markedRange() const = 0;
    virtual Range selectedRange() const = 0;
    // The plain text of a range (cut to the text); actualRange gets the range
    // answered.
    virtual QString substringForProposedRange(const Range &range, Range *actualRange) = 0;
    // Attribute names the client shows on marked text.
    virtual QStringList validAttributesForMarkedText() const = 0;
    // The rectangle of the first line of the range, in window coordinates.
    virtual Rect firstRectForCharacterRange(const Range &range, Range *actualRange) = 0;
    // The character index at a point in window coordinates (Range::NotFound
    // when outside the text).
    virtual qint64 characterIndexForPoint(const Point &pointInWindow) = 0;
};

} // namespace platform
