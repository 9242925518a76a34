/*
 * Carries out the editing commands that keys are bound to: deletion, insertion and word
 * completion. Each delete command spans the text between the selection's location and a boundary,
 * or takes the selection itself, and leaves the removal to deleteRange. Insert commands end in
 * insertText, but in a field editor newline, tab, backtab and cancel end the editing through
 * endEditingAsFieldEditor instead. Completion gets its words from the delegate and puts the chosen
 * one in place with userReplace.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Alert.h"
#include "Interface/Window.h"

#include <algorithm>

namespace platform {

// --- deletion

void TextView::deleteBackward(Object *)
{
    const qint64 at = m_selectedRange.location;
    // Steps by grapheme and not by character, so a letter goes together with its combining mark:
    // with the letter at 4, the mark at 5 and the caret at 6, the range is 4 with length 2.
    const qint64 from = graphemeBoundary(string(), at, false);
    deleteRange(Range(from, at - from), EditKind::DeleteBackward);
}

void TextView::deleteForward(Object *)
{
    const qint64 at = m_selectedRange.location;
    const qint64 to = graphemeBoundary(string(), at, true);
    deleteRange(Range(at, to - at), EditKind::DeleteForward);
}

void TextView::deleteWordBackward(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 from = storage->nextWordFromIndex(at, false);
    deleteRange(Range(from, at - from), EditKind::DeleteBackward);
}

void TextView::deleteWordForward(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 to = storage->nextWordFromIndex(at, true);
    deleteRange(Range(at, to - at), EditKind::DeleteForward);
}

void TextView::deleteToBeginningOfLine(Object *)
{
    const qint64 at = m_selectedRange.location;
    // This is the line as laid out, so in a wrapped paragraph the deletion stops at the wrap.
    // deleteToBeginningOfParagraph goes on to the start of the paragraph.
    const qint64 from = lineStartForIndex(at);
    deleteRange(Range(from, at - from), EditKind::Other);
}

void TextView::deleteToEndOfLine(Object *)
{
    const qint64 at = m_selectedRange.location;
    qint64 to = lineEndForIndex(at);
    // At the end of a line the line end itself goes.
    if (to == at)
        to = graphemeBoundary(string(), at, true);
    deleteRange(Range(at, to - at), EditKind::Other);
}

void TextView::deleteToBeginningOfParagraph(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 from = storage->paragraphRangeForRange(Range(at, 0)).location;
    deleteRange(Range(from, at - from), EditKind::Other);
}

void TextView::deleteToEndOfParagraph(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const Range paragraph = storage->paragraphRangeForRange(Range(at, 0));
    qint64 to = paragraph.max();
    const QString text = storage->string();
    // The paragraph range includes its terminator, which should survive when there is text before
    // it. The loop steps back over as many terminator characters as there are, and its bound at
    // the caret keeps the index valid in an empty text.
    while (to > at && isParagraphEnd(text.at(to - 1)))
        --to;
    // Nothing but the terminator lay ahead, so the terminator itself is deleted and the next
    // paragraph joins this one.
    if (to == at)
        to = graphemeBoundary(text, at, true);
    deleteRange(Range(at, to - at), EditKind::Other);
}

void TextView::deleteSelection(Object *)
{
    if (m_selectedRange.length > 0)
        deleteRange(m_selectedRange, EditKind::Other);
}

// --- insertion commands

bool TextView::endEditingAsFieldEditor(TextMovement movement)
{
    // Marked text is settled before the delegate is asked, so the delegate judges the text as it
    // will stand.
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    // A cancel cannot be refused, so the delegate is not asked. On refusal the method returns
    // false before m_editingBegun is cleared, and neither the end callback nor the notification
    // goes out.
    if (m_delegate && movement != TextMovement::Cancel &&
        !m_delegate->textShouldEndEditing(*this)) {
        beep();
        return false;
    }
    m_editingBegun = false;
    // The window hears of it first: the delegate may take the editor out
    // of the window.
    const auto shownIn = movement == TextMovement::Return ? window() : nullptr;
    if (m_delegate)
        m_delegate->textDidEndEditing(*this, movement);
    if (shownIn)
        shownIn->fieldEditorDidEndEditingWithReturn();
    NotificationCenter::defaultCenter()->post(TextDidEndEditingNotification, shared_from_this(),
                                              {{QStringLiteral("TextMovement"), int(movement)}});
    return true;
}

void TextView::insertNewline(Object *)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Return);
        return;
    }
    // Starts a new undo group at the line break, so undoing does not take the lines before it
    // along. insertNewlineIgnoringFieldEditor leaves the grouping to insertText.
    breakUndoCoalescing();
    insertText(QStringLiteral("\n"));
}

void TextView::insertNewlineIgnoringFieldEditor(Object *)
{
    insertText(QStringLiteral("\n"));
}

void TextView::insertTab(Object *)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Tab);
        return;
    }
    insertText(QStringLiteral("\t"));
}

void TextView::insertTabIgnoringFieldEditor(Object *)
{
    insertText(QStringLiteral("\t"));
}

void TextView::insertBacktab(Object *)
{
    // Outside a field editor a backtab does nothing.
    if (m_fieldEditor)
        endEditingAsFieldEditor(TextMovement::Backtab);
}

void TextView::insertLineBreak(Object *)
{
    // The separator breaks the line without ending the paragraph.
    insertText(QString(QChar(LineSeparatorCharacter)));
}

void TextView::insertParagraphSeparator(Object *)
{
    breakUndoCoalescing();
    insertText(QStringLiteral("\n"));
}

void TextView::insertContainerBreak(Object *)
{
    insertText(QStringLiteral("\f"));
}

void TextView::cancelOperation(Object *sender)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Cancel);
        return;
    }
    // In ordinary text, cancel asks for completion of the word at the caret.
    complete(sender);
}

void TextView::complete(Object *)
{
    const Range range = rangeForUserCompletion();
    if (range.isNotFound() || range.length == 0 || !isEditable())
        return;
    long index = 0;
    const QStringList words = completionsForPartialWordRange(range, &index);
    // Covers both an index of -1, meaning no choice, and a delegate that answers with an index
    // outside its own list.
    if (index >= 0 && index < words.size())
        insertCompletion(words.at(index), range, true);
}

QStringList TextView::completionsForPartialWordRange(const Range &range, long *index)
{
    if (!m_delegate) {
        if (index)
            *index = -1;
        return {};
    }
    // The delegate gets a pointer to this local, so it can write its choice even when the caller
    // passed no index. An empty list is reported as -1 whatever the delegate wrote.
    long chosen = 0;
    const QStringList words = m_delegate->textViewCompletions(*this, {}, range, &chosen);
    if (index)
        *index = words.isEmpty() ? -1 : chosen;
    return words;
}

void TextView::insertCompletion(const QString &word, const Range &range, bool isFinal)
{
    if (!userReplace(range, *attributedStringForInsertion(word), EditKind::Other,
                     QStringLiteral("Typing")))
        return;
    // A provisional completion leaves the part the user has not typed selected, so that further
    // typing replaces it. For a range at 10 of length 3 and a word of 8 characters, the selection
    // is 13 with length 5. A refused replacement has already returned, leaving the selection
    // alone.
    if (!isFinal && word.size() > range.length) {
        m_anchor = range.location + range.length;
        setSelection(Range(m_anchor, word.size() - range.length), SelectionAffinity::Downstream,
                     false);
    }
}

} // namespace platform
