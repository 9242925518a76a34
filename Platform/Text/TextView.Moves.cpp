/*
 * Carries out the keyboard commands that move the caret, extend the selection, scroll, and select
 * a unit of text. A plain move works out an index and hands it to moveTo, which leaves an empty
 * selection with m_anchor on it. The AndModifySelection commands start from the end of the
 * selection opposite m_anchor and call extendTo, which leaves the anchor where it is. m_goalX
 * remembers the column across successive vertical moves; -1 means none, and horizontal moves reset
 * it. Scroll commands change neither selection nor anchor.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include <algorithm>
#include <cmath>

namespace platform {

// --- moves

void TextView::setGoalX(double x)
{
    // The goal is copied to the text views of all containers of the layout manager, so a run of
    // vertical moves keeps its column whichever of them handles the next key.
    m_goalX = x;
    if (LayoutManager *manager = layoutManager())
        for (const TextContainerPtr &container : manager->textContainers())
            if (container && container->textView())
                container->textView()->m_goalX = x;
}

// Marked text is accepted before the selection is set, because unmarkText edits the storage and
// could disturb a selection made earlier. The anchor is read back from m_selectedRange, so it
// follows what setSelection really stored.
void TextView::moveTo(qint64 index, SelectionAffinity affinity)
{
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    setSelection(Range(index, 0), affinity, true);
    m_anchor = m_selectedRange.location;
    scrollRangeToVisible(m_selectedRange);
}

// Selects from the fixed m_anchor to index, on either side of it: with the anchor at 10, index 4
// gives (4, 6) and index 15 gives (10, 5). The index is clamped to the text, and only the moving
// end is scrolled into view, since the anchor may be far away.
void TextView::extendTo(qint64 index)
{
    breakUndoCoalescing();
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    index = std::clamp<qint64>(index, 0, length);
    const qint64 start = std::min(m_anchor, index);
    setSelection(Range(start, std::abs(index - m_anchor)), SelectionAffinity::Downstream, true);
    scrollRangeToVisible(Range(index, 0));
}

namespace {
// The end of the selection that moves while extending.
qint64 movingEnd(const Range &selection, qint64 anchor)
{
    // For selection (4, 6), anchor 4 gives 10 and anchor 10 gives 4. In an empty selection on its
    // anchor both ends are the same index.
    return selection.location == anchor ? selection.max() : selection.location;
}
} // namespace

void TextView::moveForward(Object *)
{
    setGoalX(-1);
    // A selected range collapses to its end without a further step; only a bare caret moves by a
    // grapheme, so a cluster of several code units is never split.
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.max());
    else
        moveTo(graphemeBoundary(string(), m_selectedRange.location, true));
}

void TextView::moveBackward(Object *)
{
    setGoalX(-1);
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.location);
    else
        moveTo(graphemeBoundary(string(), m_selectedRange.location, false));
}

void TextView::moveRight(Object *)
{
    setGoalX(-1);
    // Collapsing works as in moveForward, but a bare caret steps with visualIndexFrom instead of
    // graphemeBoundary.
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.max());
    else
        moveTo(visualIndexFrom(m_selectedRange.location, true));
}

void TextView::moveLeft(Object *)
{
    setGoalX(-1);
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.location);
    else
        moveTo(visualIndexFrom(m_selectedRange.location, false));
}

void TextView::moveUp(Object *)
{
    // A field editor treats up as a jump to the start of its text, and moveDown as a jump to the
    // end.
    if (m_fieldEditor) {
        moveToBeginningOfDocument(nullptr);
        return;
    }
    // The goal is read before indexVerticallyFrom, and m_goalX is read again after it in case that
    // call has set a column. An existing goal wins: with goal 200, passing a short line that ends
    // at 50 still puts 200 back, so the next longer line is entered at 200. It is stored after
    // moveTo, so nothing done there can lose it.
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(m_selectedRange.location, -1);
    const double keep = goal >= 0 ? goal : m_goalX;
    moveTo(index);
    setGoalX(keep);
}

void TextView::moveDown(Object *)
{
    if (m_fieldEditor) {
        moveToEndOfDocument(nullptr);
        return;
    }
    const double goal = m_goalX;
    // Down starts from the end of a selection where up starts from its beginning; the goal is
    // handled as in moveUp.
    const qint64 index = indexVerticallyFrom(m_selectedRange.max(), 1);
    const double keep = goal >= 0 ? goal : m_goalX;
    moveTo(index);
    setGoalX(keep);
}

void TextView::moveWordForward(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    // The search starts at the end of a selection instead of just collapsing it: from (3, 4) it
    // looks for the next word after 7.
    if (storage)
        moveTo(storage->nextWordFromIndex(m_selectedRange.max(), true));
}

void TextView::moveWordBackward(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (storage)
        moveTo(storage->nextWordFromIndex(m_selectedRange.location, false));
}

void TextView::moveWordRight(Object *sender)
{
    moveWordForward(sender);
}

void TextView::moveWordLeft(Object *sender)
{
    moveWordBackward(sender);
}

void TextView::moveToBeginningOfLine(Object *)
{
    setGoalX(-1);
    moveTo(lineStartForIndex(m_selectedRange.location));
}

void TextView::moveToEndOfLine(Object *)
{
    setGoalX(-1);
    // The last selected character decides the line. Selecting "hello" and its line break gives (0,
    // 6); asking about 6 would already mean the next line, so 5 is used.
    const qint64 from =
        m_selectedRange.length > 0 ? m_selectedRange.max() - 1 : m_selectedRange.location;
    const qint64 end = lineEndForIndex(from);
    const QString text = string();
    // A wrapped line ends after its last character: the caret stays on it.
    const bool wrapped = end < text.size() && end > 0 && !isLineEnd(text.at(end));
    // At a wrap, one index is both the end of this line and the start of the next; Upstream picks
    // the former. At a hard break or the end of the text there is no such choice to make.
    moveTo(end, wrapped ? SelectionAffinity::Upstream : SelectionAffinity::Downstream);
}

void TextView::moveToBeginningOfParagraph(Object *)
{
    setGoalX(-1);
    if (TextStorage *storage = textStorage())
        moveTo(storage->paragraphRangeForRange(Range(m_selectedRange.location, 0)).location);
}

void TextView::moveToEndOfParagraph(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const Range paragraph = storage->paragraphRangeForRange(Range(m_selectedRange.max(), 0));
    qint64 end = paragraph.max();
    const QString text = storage->string();
    // Steps back over the paragraph's terminators so the caret lands before the break: "ab\r\n"
    // ends at 2, not 4. The lower bound stops the loop in a paragraph that holds only its break.
    while (end > paragraph.location && isParagraphEnd(text.at(end - 1)))
        --end;
    moveTo(end);
}

void TextView::moveParagraphForward(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    // The range includes its terminator, so its end is the start of the next paragraph.
    moveTo(storage->paragraphRangeForRange(Range(m_selectedRange.max(), 0)).max());
}

void TextView::moveParagraphBackward(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    qint64 at = m_selectedRange.location;
    qint64 start = storage->paragraphRangeForRange(Range(at, 0)).location;
    // A caret already at a paragraph start asks about the character before it, so repeated presses
    // keep going up. In "ab\ncd" at 3, the paragraph of index 2 gives 0.
    if (start == at && at > 0)
        start = storage->paragraphRangeForRange(Range(at - 1, 0)).location;
    moveTo(start);
}

void TextView::moveToBeginningOfDocument(Object *)
{
    setGoalX(-1);
    moveTo(0);
}

void TextView::moveToEndOfDocument(Object *)
{
    setGoalX(-1);
    moveTo(textStorage() ? textStorage()->length() : 0);
}

void TextView::moveForwardAndModifySelection(Object *)
{
    setGoalX(-1);
    // Stepping from the moving end grows or shrinks the selection by where the anchor is: (4, 3)
    // becomes (4, 4) with anchor 4, but (5, 2) with anchor 7, for one-unit characters.
    extendTo(graphemeBoundary(string(), movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveBackwardAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(graphemeBoundary(string(), movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveRightAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(visualIndexFrom(movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveLeftAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(visualIndexFrom(movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveUpAndModifySelection(Object *)
{
    // The goal column is kept as in moveUp, but the line is counted from the moving end, not from
    // the start of the selection.
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(movingEnd(m_selectedRange, m_anchor), -1);
    const double keep = goal >= 0 ? goal : m_goalX;
    extendTo(index);
    setGoalX(keep);
}

void TextView::moveDownAndModifySelection(Object *)
{
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(movingEnd(m_selectedRange, m_anchor), 1);
    const double keep = goal >= 0 ? goal : m_goalX;
    extendTo(index);
    setGoalX(keep);
}

void TextView::moveWordForwardAndModifySelection(Object *)
{
    setGoalX(-1);
    // Without a storage the selection stays as it is, though the goal column has already been
    // reset.
    if (TextStorage *storage = textStorage())
        extendTo(storage->nextWordFromIndex(movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveWordBackwardAndModifySelection(Object *)
{
    setGoalX(-1);
    if (TextStorage *storage = textStorage())
        extendTo(storage->nextWordFromIndex(movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveWordRightAndModifySelection(Object *sender)
{
    moveWordForwardAndModifySelection(sender);
}

void TextView::moveWordLeftAndModifySelection(Object *sender)
{
    moveWordBackwardAndModifySelection(sender);
}

void TextView::moveToBeginningOfLineAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(lineStartForIndex(movingEnd(m_selectedRange, m_anchor)));
}

void TextView::moveToEndOfLineAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(lineEndForIndex(movingEnd(m_selectedRange, m_anchor)));
}

void TextView::moveToBeginningOfParagraphAndModifySelection(Object *)
{
    setGoalX(-1);
    if (TextStorage *storage = textStorage())
        extendTo(storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0))
                     .location);
}

void TextView::moveToEndOfParagraphAndModifySelection(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const Range paragraph =
        storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0));
    qint64 end = paragraph.max();
    const QString text = storage->string();
    // Terminators are left out of the selection, as in moveToEndOfParagraph.
    while (end > paragraph.location && isParagraphEnd(text.at(end - 1)))
        --end;
    extendTo(end);
}

void TextView::moveParagraphForwardAndModifySelection(Object *)
{
    setGoalX(-1);
    if (TextStorage *storage = textStorage())
        extendTo(
            storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0)).max());
}

void TextView::moveParagraphBackwardAndModifySelection(Object *)
{
    setGoalX(-1);
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = movingEnd(m_selectedRange, m_anchor);
    qint64 start = storage->paragraphRangeForRange(Range(at, 0)).location;
    // At a paragraph start the selection reaches on into the paragraph before, as in
    // moveParagraphBackward.
    if (start == at && at > 0)
        start = storage->paragraphRangeForRange(Range(at - 1, 0)).location;
    extendTo(start);
}

void TextView::moveToBeginningOfDocumentAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(0);
}

void TextView::moveToEndOfDocumentAndModifySelection(Object *)
{
    setGoalX(-1);
    extendTo(textStorage() ? textStorage()->length() : 0);
}

namespace {
// A page is one line less than fits, so a line of context stays in view: height 300 with lines of
// 14 gives 21 - 1 = 20. The result is at least 1 so a small view still moves, a line height under
// 1 counts as 1 to avoid dividing by zero, and the frame stands in when nothing is visible.
int linesPerPage(const TextView &view, double lineHeight)
{
    const Rect visible = view.visibleRect();
    const double height = visible.size.height > 0 ? visible.size.height : view.frame().size.height;
    return std::max(1, int(height / std::max(1.0, lineHeight)) - 1);
}
} // namespace

void TextView::pageUp(Object *)
{
    // The caret rectangle is taken before the move because it gives both the line height and, when
    // no goal is set, the column to remember.
    const Rect caret = insertionPointRectForCharacterIndex(m_selectedRange.location);
    const double goal = m_goalX;
    const qint64 index =
        indexVerticallyFrom(m_selectedRange.location, -linesPerPage(*this, caret.size.height));
    moveTo(index);
    // The goal is measured from the text container, so the container's origin is taken off the
    // caret's view coordinate.
    setGoalX(goal >= 0 ? goal : caret.origin.x - textContainerOrigin().x);
}

void TextView::pageDown(Object *)
{
    // Paging down measures and counts from the end of the selection, paging up from its start.
    const Rect caret = insertionPointRectForCharacterIndex(m_selectedRange.max());
    const double goal = m_goalX;
    const qint64 index =
        indexVerticallyFrom(m_selectedRange.max(), linesPerPage(*this, caret.size.height));
    moveTo(index);
    setGoalX(goal >= 0 ? goal : caret.origin.x - textContainerOrigin().x);
}

void TextView::pageUpAndModifySelection(Object *)
{
    // The line height at the moving end sets the page length, and the anchor stays put while
    // extendTo moves that end.
    const qint64 end = movingEnd(m_selectedRange, m_anchor);
    const Rect caret = insertionPointRectForCharacterIndex(end);
    extendTo(indexVerticallyFrom(end, -linesPerPage(*this, caret.size.height)));
}

void TextView::pageDownAndModifySelection(Object *)
{
    const qint64 end = movingEnd(m_selectedRange, m_anchor);
    const Rect caret = insertionPointRectForCharacterIndex(end);
    extendTo(indexVerticallyFrom(end, linesPerPage(*this, caret.size.height)));
}

void TextView::scrollToBeginningOfDocument(Object *)
{
    scrollRectToVisible(Rect(0, 0, 1, 1));
}

void TextView::scrollToEndOfDocument(Object *)
{
    // A one-point rectangle on the last row is enough to bring the end into view; the lower limit
    // of 0 covers a view less than one point high.
    scrollRectToVisible(Rect(0, std::max(0.0, bounds().maxY() - 1), 1, 1));
}

void TextView::scrollPageUp(Object *)
{
    const Rect visible = visibleRect();
    // Scrolls by the full visible height, without the line of overlap that pageUp keeps, and stops
    // at the top.
    scrollRectToVisible(Rect(visible.origin.x,
                             std::max(0.0, visible.origin.y - visible.size.height),
                             visible.size.width, visible.size.height));
}

void TextView::scrollPageDown(Object *)
{
    const Rect visible = visibleRect();
    scrollRectToVisible(
        Rect(visible.origin.x, visible.maxY(), visible.size.width, visible.size.height));
}

void TextView::selectAll(Object *)
{
    if (!isSelectable())
        return;
    breakUndoCoalescing();
    // With the anchor at 0, a following extend command moves the end of the selection and keeps
    // its start.
    m_anchor = 0;
    setSelection(Range(0, textStorage() ? textStorage()->length() : 0),
                 SelectionAffinity::Downstream, true);
}

void TextView::selectWord(Object *)
{
    breakUndoCoalescing();
    const Range word =
        selectionRangeForProposedRange(m_selectedRange, SelectionGranularity::ByWord);
    // The anchor goes to the start of the word, so extending afterwards moves its end.
    m_anchor = word.location;
    setSelection(word, SelectionAffinity::Downstream, true);
}

void TextView::selectParagraph(Object *)
{
    breakUndoCoalescing();
    const Range paragraph =
        selectionRangeForProposedRange(m_selectedRange, SelectionGranularity::ByParagraph);
    m_anchor = paragraph.location;
    setSelection(paragraph, SelectionAffinity::Downstream, true);
}

void TextView::selectLine(Object *)
{
    breakUndoCoalescing();
    const qint64 start = lineStartForIndex(m_selectedRange.location);
    // The last selected character picks the last line, as in moveToEndOfLine. For an empty
    // selection at 5, max(5, 4) keeps 5 and not the character before the caret.
    qint64 end = lineEndForIndex(std::max(m_selectedRange.location, m_selectedRange.max() - 1));
    const QString text = string();
    // A line that ends in a break takes the break into the selection; a wrapped line has none and
    // stops at its last character.
    if (end < text.size() && isLineEnd(text.at(end)))
        ++end;
    m_anchor = start;
    setSelection(Range(start, end - start), SelectionAffinity::Downstream, true);
}

} // namespace platform
