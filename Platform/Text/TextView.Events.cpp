/*
 * Handles commands, focus changes and the mouse. A press fixes the granularity, m_dragOrigin and
 * m_anchor, and mouseDragged builds the growing selection from these, so a drag depends on the
 * press before it. Clicks on attachment cells and links are passed on if the delegate also
 * implements the click interface, after the selection has been set. Taking focus starts the
 * caret's blinking; giving it up, or leaving the window, stops it.
 */
#include "TextView.h"

#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "TextAttachment.h"
#include "TextAttributes.h"
#include "TextStorage.h"
#include "TextViewAttachmentClickDelegate.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// The attachment cell whose frame holds a point of the text view, with that
// frame (view coordinates) and its character's index.
struct AttachmentCellHit
{
    std::shared_ptr<TextAttachment> attachment; // keeps the cell alive
    Rect frame;
    qint64 characterIndex = 0;
};

std::optional<AttachmentCellHit> attachmentCellAtPoint(const TextView &view, const Point &point)
{
    LayoutManager *manager = view.layoutManager();
    TextStorage *storage = view.textStorage();
    TextContainer *container = view.textContainer();
    if (!manager || !storage || !container || storage->length() == 0)
        return std::nullopt;
    const Point origin = view.textContainerOrigin();
    const Point inContainer(point.x - origin.x, point.y - origin.y);
    // The layout manager may answer with the nearest glyph even for a point beside the text, which
    // is why the frame is tested against the point at the end.
    const qint64 glyph = manager->glyphIndexForPoint(inContainer, container);
    if (glyph < 0 || glyph >= manager->numberOfGlyphs())
        return std::nullopt;
    const qint64 character = manager->characterIndexForGlyphAtIndex(glyph);
    // The attachment character is checked as well as the attribute, so ordinary text that happens
    // to carry the attribute is not taken for a cell.
    if (character < 0 || character >= storage->length() ||
        storage->string().at(character) != QChar(AttachmentCharacter))
        return std::nullopt;
    auto attachment =
        objectFromVariant<TextAttachment>(storage->attribute(AttachmentAttributeName, character));
    if (!attachment || !attachment->attachmentCell())
        return std::nullopt;
    Rect frame = manager->boundingRectForGlyphRange(Range(glyph, 1), container);
    // Moves the frame from container to view coordinates, the space of the point it is compared
    // with and of the frame given to the delegate.
    frame.origin.x += origin.x;
    frame.origin.y += origin.y;
    if (!frame.containsPoint(point))
        return std::nullopt;
    return AttachmentCellHit{attachment, frame, character};
}

} // namespace

// --- commands and events

void TextView::doCommandBySelector(const QString &action)
{
    // The delegate comes first; if it returns true, the command counts as done and the view's own
    // method is not run.
    if (m_delegate && m_delegate->textViewDoCommandBySelector(*this, action))
        return;
    View::doCommandBySelector(action);
}

bool TextView::becomeFirstResponder()
{
    if (m_usesFontPanel && window() && window()->isKeyWindow())
        updateFontPanel();
    restartBlinking();
    setNeedsDisplay(true);
    return true;
}

bool TextView::resignFirstResponder()
{
    // Undo grouping and marked text are settled even if the focus is then kept. A refusal returns
    // false before stopBlinking, so the caret goes on blinking in the view that stays first
    // responder.
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    // A field editor that loses the focus ends editing, unless its text is
    // refused.
    if (m_fieldEditor && m_delegate && !endEditingAsFieldEditor(TextMovement::Other))
        return false;
    stopBlinking();
    m_editingBegun = false;
    setNeedsDisplay(true);
    return true;
}

void TextView::keyDown(const Event &event)
{
    if (!isSelectable()) {
        View::keyDown(event);
        return;
    }
    interpretKeyEvents({event});
}

void TextView::mouseDown(const Event &event)
{
    if (!isSelectable())
        return;
    if (hasMarkedText())
        unmarkText();
    breakUndoCoalescing();
    // A negative goal means none is set, so the next vertical move takes its column from the
    // caret's new place.
    setGoalX(-1);
    const qint64 index = characterIndexForInsertionAtPoint(event.locationInView(*this));
    // A count of 0 is treated as a single click.
    const int clicks = std::max(1, event.clickCount());
    const bool extend = event.modifierFlags() & ShiftKeyMask;
    m_granularity = clicks >= 3   ? SelectionGranularity::ByParagraph
                    : clicks == 2 ? SelectionGranularity::ByWord
                                  : SelectionGranularity::ByCharacter;
    if (extend) {
        // Shift keeps the existing anchor and makes it an empty drag origin, so a drag that
        // follows pivots around the same point.
        m_dragOrigin = Range(m_anchor, 0);
        extendTo(index);
        return;
    }
    const Range start = selectionRangeForProposedRange(Range(index, 0), m_granularity);
    // The whole unit is remembered, not just the clicked index: a double click at 7 in a word from
    // 5 to 9 stores 5 with length 4 and puts the anchor at 5.
    m_dragOrigin = start;
    m_anchor = start.location;
    setSelection(start, SelectionAffinity::Downstream, true);
    // A click on an attachment's cell goes on to a delegate that asks for it.
    if (clicks > 2)
        return;
    // The click interface is optional, so the cast yields null for a delegate without it, and for
    // no delegate at all.
    auto *listener = dynamic_cast<TextViewAttachmentClickDelegate *>(delegate());
    if (!listener)
        return;
    if (const auto hit = attachmentCellAtPoint(*this, event.locationInView(*this))) {
        // The callback may drop the last outside reference to the view; this one keeps it alive
        // until the call returns. The cell is kept by the attachment in hit.
        auto keep = shared_from_this();
        TextAttachmentCell &cell = *hit->attachment->attachmentCell();
        if (clicks == 2)
            listener->textViewDoubleClickedOnCell(*this, cell, hit->frame, hit->characterIndex);
        else
            listener->textViewClickedOnCell(*this, cell, hit->frame, hit->characterIndex);
        return;
    }
    // A single click on a link.
    TextStorage *storage = textStorage();
    const qint64 at =
        clicks == 1 && storage ? characterIndexForPoint(event.locationInWindow()) : Range::NotFound;
    if (at >= 0 && at < storage->length()) {
        const QVariant link = storage->attribute(LinkAttributeName, at);
        if (link.isValid()) {
            auto keep = shared_from_this();
            listener->textViewClickedOnLink(*this, link, at);
        }
    }
}

void TextView::mouseDragged(const Event &event)
{
    if (!isSelectable())
        return;
    // Scrolls first, so that the event's point is converted with the new scroll position.
    autoscroll(event);
    const qint64 index = characterIndexForInsertionAtPoint(event.locationInView(*this));
    const Range here = selectionRangeForProposedRange(Range(index, 0), m_granularity);
    const qint64 start = std::min(m_dragOrigin.location, here.location);
    // By character the selection ends at the pointer's index itself; by word or paragraph it takes
    // in the whole unit under the pointer.
    const qint64 end =
        std::max(m_dragOrigin.max(),
                 m_granularity == SelectionGranularity::ByCharacter ? index : here.max());
    // The unit first clicked stays selected whichever way the drag goes, because the anchor moves
    // to its far end. With an origin of 5 to 9, dragging to a word from 12 to 16 selects 5 to 16
    // with the anchor at 5; dragging back to a word from 0 to 3 selects 0 to 9 with the anchor at
    // 9.
    if (index < m_dragOrigin.location) {
        m_anchor = m_dragOrigin.max();
        setSelection(Range(start, m_anchor - start), SelectionAffinity::Downstream, true);
    } else {
        m_anchor = m_dragOrigin.location;
        setSelection(Range(m_anchor, end - m_anchor), SelectionAffinity::Downstream, true);
    }
}

void TextView::mouseUp(const Event &)
{
    updateInsertionPointStateAndRestartTimer(true);
}

void TextView::resetCursorRects()
{
    if (isSelectable())
        addCursorRect(visibleRect(), Cursor::IBeamCursor());
}

void TextView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    // Without a window there is no caret to show, so the timer must not go on ticking.
    if (!window())
        stopBlinking();
}

} // namespace platform
