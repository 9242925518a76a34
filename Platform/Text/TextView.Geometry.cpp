/*
 * Translates between character indexes and places in the view, and finds the indexes that caret
 * movement needs. The layout manager works in container coordinates, so textContainerOrigin is
 * subtracted from points going in and added to rectangles coming out. Line starts and ends follow
 * the laid-out lines, with the paragraph as a fallback. Vertical movement starts from the caret
 * rectangle and keeps its column in m_goalX, crossing into neighbouring containers when it leaves
 * this one; horizontal movement follows the direction of the text.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include <algorithm>

namespace platform {

// --- geometry

Rect TextView::insertionPointRectForCharacterIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    const Point origin = textContainerOrigin();
    if (!manager || !storage || !m_container)
        return Rect(origin.x, origin.y, 1, 12);
    const qint64 length = storage->length();
    index = std::clamp<qint64>(index, 0, length);
    const Font font = m_typingAttributes.value(FontAttributeName).value<Font>();
    const bool atEnd = index == length;
    // After a final paragraph end the caret belongs on an empty line that has no glyphs: in "ab"
    // plus a newline, index 3 has no character to measure. The layout manager describes that line
    // as the extra line fragment, as it does for an empty text.
    const bool afterParagraphEnd = atEnd && length > 0 && isParagraphEnd(storage->string().back());
    if (length == 0 || afterParagraphEnd) {
        manager->ensureLayoutForAll();
        Rect extra = manager->extraLineFragmentRect();
        if (manager->extraLineFragmentTextContainer() == m_container.get()) {
            const Rect used = manager->extraLineFragmentUsedRect();
            return Rect(origin.x + used.origin.x, origin.y + extra.origin.y, 1, extra.size.height);
        }
        // The extra line is not in this container, so the caret goes to the top line, moved in by
        // the padding. Its height comes from the typing font, or is 14 without a valid one.
        const double padding = m_container->lineFragmentPadding();
        return Rect(origin.x + padding, origin.y, 1,
                    font.isValid() ? font.metrics().lineHeight : 14);
    }
    // The caret stands at the leading edge of the character, or at the
    // trailing edge of the one before it at the end of the text and of lines
    // (upstream).
    const bool trailing =
        atEnd || (m_affinity == SelectionAffinity::Upstream && index > 0 &&
                  lineStartForIndex(index) == index && index != lineStartForIndex(index - 1));
    // At a wrap one index has two places. With the wrap at 5, upstream measures character 4 and
    // puts the caret at the end of the upper line; downstream measures character 5 and puts it at
    // the start of the lower one. The subtraction cannot go below 0, since an empty text has
    // returned already.
    const qint64 character = trailing ? index - 1 : index;
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(character);
    manager->ensureLayoutForGlyphRange(Range(glyph, 1));
    // The glyph was laid out in another container, so its coordinates mean nothing here and a
    // placeholder at the origin is returned.
    if (manager->textContainerForGlyphAtIndex(glyph) != m_container.get())
        return Rect(origin.x, origin.y, 1, 12);
    const Rect line = manager->lineFragmentRectForGlyphAtIndex(glyph);
    const Point location = manager->locationForGlyphAtIndex(glyph);
    // Odd bidi levels are right-to-left.
    const bool rtl = manager->bidiLevelForGlyphAtIndex(glyph) % 2 == 1;
    double x = line.origin.x + location.x;
    const double advance = manager->advanceForGlyphAtIndex(glyph);
    // The leading edge is the left side of a left-to-right glyph but the right side of a
    // right-to-left one. For a glyph at 20 with advance 8, left-to-right gives 20 leading and 28
    // trailing, right-to-left 28 leading and 20 trailing.
    if (trailing != rtl)
        x += advance;
    return Rect(origin.x + x, origin.y + line.origin.y, 1, line.size.height);
}

qint64 TextView::characterIndexForInsertionAtPoint(const Point &pointInView)
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container)
        return 0;
    const Point origin = textContainerOrigin();
    return manager->characterIndexForInsertionAtPoint(
        Point(pointInView.x - origin.x, pointInView.y - origin.y), m_container.get());
}

qint64 TextView::lineStartForIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage)
        return 0;
    const qint64 length = storage->length();
    if (length == 0)
        return 0;
    // The end of the text is a line of its own after a paragraph end, so it is its own start.
    // Otherwise it belongs to the last character's line: for "ab", newline, "cd", index 5 is
    // looked up as 4 and gives 3.
    if (index >= length) {
        if (isParagraphEnd(storage->string().back()))
            return length;
        index = length - 1;
    }
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(index);
    Range lineGlyphs;
    manager->lineFragmentRectForGlyphAtIndex(glyph, &lineGlyphs);
    // Without glyphs for the line, the paragraph's start stands in for the line's.
    if (lineGlyphs.length == 0)
        return storage->paragraphRangeForRange(Range(index, 0)).location;
    return manager->characterRangeForGlyphRange(lineGlyphs).location;
}

qint64 TextView::lineEndForIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage)
        return 0;
    const qint64 length = storage->length();
    if (index >= length)
        return length;
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(index);
    Range lineGlyphs;
    manager->lineFragmentRectForGlyphAtIndex(glyph, &lineGlyphs);
    const QString text = storage->string();
    qint64 end = lineGlyphs.length == 0 ? storage->paragraphRangeForRange(Range(index, 0)).max()
                                        : manager->characterRangeForGlyphRange(lineGlyphs).max();
    // The end lies before the line's terminator, so a caret sent there stays on this line: in
    // "ab", newline, "cd", index 1 gives 3 and then 2. The result does not fall below index, and
    // deleteToEndOfLine relies on getting the same index back when the caret is already at the
    // end.
    if (end > index && end > 0 && isLineEnd(text.at(end - 1)))
        --end;
    return end;
}

namespace {

// Where a move down past the last line shown ends: the end of the text, or,
// when the text does not fit into the containers, its last character that
// they show. The rest is hidden: a caret there would stand nowhere on the
// screen.
qint64 lastIndexShown(LayoutManager &manager, qint64 length)
{
    // Walks from the last container backwards, since trailing containers may hold no glyphs.
    const auto &containers = manager.textContainers();
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        manager.ensureLayoutForTextContainer(it->get());
        const Range glyphs = manager.glyphRangeForTextContainer(it->get());
        if (glyphs.length == 0)
            continue;
        // With 100 characters of which the containers show the first 80, the result is 79, the
        // last one visible.
        const qint64 shown = manager.characterRangeForGlyphRange(glyphs).max();
        return shown < length ? std::max<qint64>(shown - 1, 0) : length;
    }
    return length;
}

} // namespace

qint64 TextView::indexVerticallyFrom(qint64 index, int lines)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage || !m_container)
        return index;
    const Rect caret = insertionPointRectForCharacterIndex(index);
    const Point origin = textContainerOrigin();
    // The column is taken once and kept over successive moves, so passing through a short line
    // does not lose it. It is stored in container coordinates, which lets it be reused in the
    // other containers.
    if (m_goalX < 0)
        setGoalX(caret.origin.x - origin.x);
    const double goal = m_goalX;
    const double step = std::max(1.0, caret.size.height);
    // Aims at the middle of the target line, taking lines to be as high as the caret. For a caret
    // from 40 to 50, one line up is 35 and two are 25; one line down is 55 and two are 65.
    const double y = lines < 0 ? caret.minY() - step * 0.5 - step * (-lines - 1)
                               : caret.maxY() + step * 0.5 + step * (lines - 1);
    // Past the first or last line the move goes on in the container before
    // or after this one (linked frames), to its last or first line at the
    // same place across; past the first or last container, to the start or
    // the end of the text.
    const auto &containers = manager->textContainers();
    // Stays -1 if this container is not in the list. The loop upwards then has nothing to visit,
    // and the one downwards is skipped by its own test.
    qint64 own = -1;
    for (qint64 i = 0; i < qint64(containers.size()) && own < 0; ++i)
        if (containers[std::size_t(i)] == m_container)
            own = i;
    const auto indexInContainer = [&](qint64 i, bool lastLine) -> qint64 {
        TextContainer *container = containers[std::size_t(i)].get();
        manager->ensureLayoutForTextContainer(container);
        const Range glyphs = manager->glyphRangeForTextContainer(container);
        // Reports -1 for a container without text, so that the search moves on to the next one.
        if (glyphs.length == 0)
            return -1;
        const Rect line =
            manager->lineFragmentRectForGlyphAtIndex(lastLine ? glyphs.max() - 1 : glyphs.location);
        return manager->characterIndexForInsertionAtPoint(Point(goal, line.midY()), container);
    };
    if (y - origin.y < 0) {
        for (qint64 i = own - 1; i >= 0; --i)
            if (const qint64 found = indexInContainer(i, true); found >= 0)
                return found;
        return 0;
    }
    manager->ensureLayoutForTextContainer(m_container.get());
    Rect used = manager->usedRectForTextContainer(m_container.get());
    // The extra line is counted in, or a move down to an empty last line would be taken for a move
    // past the text.
    if (manager->holdsExtraLineFragment(m_container.get()))
        used = used.united(manager->extraLineFragmentRect());
    if (y - origin.y > used.maxY()) {
        if (own >= 0)
            for (qint64 i = own + 1; i < qint64(containers.size()); ++i)
                if (const qint64 found = indexInContainer(i, false); found >= 0)
                    return found;
        return lastIndexShown(*manager, storage->length());
    }
    // Here y is in view coordinates already, so the goal gets the origin added to match it.
    return characterIndexForInsertionAtPoint(Point(goal + origin.x, y));
}

qint64 TextView::visualIndexFrom(qint64 index, bool right)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage || storage->length() == 0)
        return index;
    // In right-to-left text, right goes backwards.
    const qint64 length = storage->length();
    // The direction is read from the character about to be crossed: the one at index when going
    // right, the one before it when going left. The clamp keeps the probe on a real character at
    // both ends of the text.
    const qint64 probe = std::clamp<qint64>(right ? index : index - 1, 0, length - 1);
    const bool rtl =
        manager->bidiLevelForGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(probe)) % 2 == 1;
    // Forward in the text is right in left-to-right text and left in right-to-left text, and these
    // are the two cases where the flags differ.
    return graphemeBoundary(storage->string(), index, right != rtl);
}

} // namespace platform
