/*
 * Puts typed and composed text into the storage and answers an input method's questions about
 * text, indexes and screen geometry. Composition text is written straight into the storage and
 * tracked in m_markedRange; a commit deletes it again and sends the final text through
 * userReplace, so the commit is what gets handled as a user edit. Direct storage edits run with
 * m_changing raised and call textStorageDidProcessEditing themselves afterwards. A NotFound
 * location means "no range given" in an argument and "nothing marked" in m_markedRange.
 */
#include "TextView.h"

#include "Interface/Alert.h"
#include "Interface/Window.h"

#include <algorithm>

namespace platform {

// --- input

void TextView::insertText(const QString &text)
{
    insertText(text, Range(Range::NotFound, 0));
}

void TextView::insertText(const QString &text, const Range &replacementRange)
{
    insertAttributedText(*attributedStringForInsertion(text), replacementRange);
}

void TextView::insertAttributedText(const AttributedString &text, const Range &replacementRange)
{
    if (!isEditable()) {
        beep();
        return;
    }
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    Range range = replacementRange;
    // With marked text at (5, 2) and no replacement range, the two characters are deleted and the
    // insertion goes to (5, 0). m_markedRange is cleared before the edit, so it never points at
    // text that is already gone.
    if (hasMarkedText()) {
        // The marked text goes; the commit replaces what it stood for.
        const Range marked = m_markedRange;
        m_markedRange = Range(Range::NotFound, 0);
        m_changing = true;
        storage->beginEditing();
        storage->replaceCharactersInRange(marked, QString());
        storage->endEditing();
        m_changing = false;
        if (range.isNotFound())
            range = Range(marked.location, 0);
        textStorageDidProcessEditing();
    }
    if (range.isNotFound())
        range = m_selectedRange;
    AttributedStringPtr insertion = text.copy();
    // Plain text keeps one look: the incoming attributes are dropped for those of the first
    // character. An empty storage has no index 0 to ask, so there the copy keeps its own.
    if (!m_richText && storage->length() > 0)
        insertion = create<AttributedString>(text.string(), storage->attributesAtIndex(0));
    // Only a pure insertion counts as Typing and can grow a typing record; replacing a range or
    // inserting nothing is Other.
    const bool typing = range.length == 0 && insertion->length() > 0;
    userReplace(range, *insertion, typing ? EditKind::Typing : EditKind::Other,
                QStringLiteral("Typing"));
}

void TextView::setMarkedText(const QString &text, const Range &selectedRange,
                             const Range &replacementRange)
{
    TextStorage *storage = textStorage();
    if (!isEditable() || !storage)
        return;
    Range range = replacementRange;
    // Each update of a composition replaces the previous marked text; the first one replaces the
    // selection.
    if (range.isNotFound())
        range = hasMarkedText() ? m_markedRange : m_selectedRange;
    // The location is clamped first because the room left for the length depends on it: in a
    // storage of 10, (8, 5) becomes (8, 2).
    range.location = std::clamp<qint64>(range.location, 0, storage->length());
    range.length = std::clamp<qint64>(range.length, 0, storage->length() - range.location);
    // If userReplace refuses, the composition does not start and nothing has been marked yet.
    if (!hasMarkedText() && range.length > 0) {
        // The text the composition replaces goes as one undoable step now.
        if (!userReplace(range, AttributedString(), EditKind::Other, QStringLiteral("Typing")))
            return;
        range.length = 0;
    }
    breakUndoCoalescing();
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *attributedStringForInsertion(text));
    storage->endEditing();
    m_changing = false;
    // Empty text ends the composition: the old marked text was just replaced by nothing, so no
    // marked range remains.
    m_markedRange = text.isEmpty() ? Range(Range::NotFound, 0) : Range(range.location, text.size());
    // selectedRange counts from the start of the composed text, not of the storage: (2, 0) in a
    // text placed at 10 puts the caret at 12.
    const qint64 caret =
        range.location + std::clamp<qint64>(selectedRange.location, 0, qint64(text.size()));
    setSelection(Range(caret, std::clamp<qint64>(selectedRange.length, 0, text.size())),
                 SelectionAffinity::Downstream, false);
    m_anchor = m_selectedRange.location;
    textStorageDidProcessEditing();
}

void TextView::unmarkText()
{
    if (!hasMarkedText())
        return;
    TextStorage *storage = textStorage();
    const Range marked = m_markedRange;
    // A marked range that reaches past the storage no longer describes real text, so it is dropped
    // without an edit.
    if (!storage || marked.max() > storage->length()) {
        m_markedRange = Range(Range::NotFound, 0);
        return;
    }
    // The marked text is accepted as it stands.
    const AttributedStringPtr text = storage->attributedSubstringFromRange(marked);
    insertAttributedText(*text, Range(Range::NotFound, 0));
}

QString TextView::substringForProposedRange(const Range &range, Range *actualRange)
{
    const QString text = string();
    // Requests past the end are cut down rather than refused, and actualRange, when given, reports
    // what was really returned.
    const qint64 start = std::clamp<qint64>(range.location, 0, text.size());
    const qint64 length = std::clamp<qint64>(range.length, 0, text.size() - start);
    if (actualRange)
        *actualRange = Range(start, length);
    return text.mid(start, length);
}

QStringList TextView::validAttributesForMarkedText() const
{
    return {UnderlineStyleAttributeName, BackgroundColorAttributeName};
}

Rect TextView::firstRectForCharacterRange(const Range &range, Range *actualRange)
{
    LayoutManager *manager = layoutManager();
    if (actualRange)
        *actualRange = range;
    if (!manager)
        return Rect();
    // The caret rectangle is the answer for an empty range and the fallback when the layout gives
    // no rectangles. Otherwise the first rectangle is used, shifted by the container origin into
    // view coordinates.
    Rect rect = insertionPointRectForCharacterIndex(range.location);
    if (range.length > 0) {
        const QList<Rect> rects =
            manager->selectionRectsForCharacterRange(range, m_container.get());
        if (!rects.isEmpty()) {
            const Point origin = textContainerOrigin();
            rect = rects.first().offsetBy(origin.x, origin.y);
        }
    }
    return convertRectToView(rect, nullptr);
}

qint64 TextView::characterIndexForPoint(const Point &pointInWindow)
{
    const Point local = convertPointFromView(pointInWindow, nullptr);
    // A point outside the view hits no character; without this test it would be turned into some
    // insertion index.
    if (!bounds().containsPoint(local))
        return Range::NotFound;
    return characterIndexForInsertionAtPoint(local);
}

} // namespace platform
