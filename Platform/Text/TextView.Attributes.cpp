/*
 * Reads and changes the character attributes of a text view's selection. The queries reduce the
 * selection to one dictionary, that of its first character or the typing attributes, while the
 * converting helpers return altered copies and leave their input alone. changeCharacterAttributes
 * runs a conversion over the typing attributes and then over every attribute run of the ranges the
 * user may change, with one undo record per changed range. updateFontPanel hands the state of the
 * selection to the shared font panel.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include "Interface/FontPanel.h"
#include "LayoutManager.h"
#include "MutableAttributedString.h"
#include "TextAttributes.h"
#include "TextStorage.h"

namespace platform {

// What the first character of the selection shows (the typing attributes at
// an insertion point or in an empty text).
AttributeDictionary selectionAttributes(const TextView &view)
{
    const TextStorage *storage = view.textStorage();
    const QList<Range> ranges = view.rangesForUserCharacterAttributeChange();
    // An empty range, or one that reaches past the text, falls through to the typing attributes,
    // so the storage is not asked for an index at or beyond its length.
    if (storage && !ranges.isEmpty() && ranges.first().length > 0 &&
        ranges.first().max() <= storage->length())
        return storage->attributesAtIndex(ranges.first().location);
    return view.typingAttributes();
}

Font fontOfAttributes(const AttributeDictionary &attributes)
{
    const Font font = attributes.value(FontAttributeName).value<Font>();
    return font.isValid() ? font : LayoutManager::defaultFont();
}

bool selectionHasFontTrait(const TextView &view, std::uint32_t trait)
{
    return FontPanel::fontHasTrait(fontOfAttributes(selectionAttributes(view)), trait);
}

bool selectionIsUnderlined(const TextView &view)
{
    return selectionAttributes(view).value(UnderlineStyleAttributeName).toInt() !=
           UnderlineStyleNone;
}

AttributeDictionary withFontTrait(const AttributeDictionary &attributes, std::uint32_t trait,
                                  bool add)
{
    AttributeDictionary converted = attributes;
    const Font font = fontOfAttributes(attributes);
    const Font changed = FontPanel::convertFontTrait(font, trait, add);
    // A dictionary without a font gets one even if the conversion changed nothing, which makes the
    // default font explicit. If the font was there and comes back equal, the copy stays as it was.
    if (!(changed == font) || !attributes.contains(FontAttributeName))
        converted.insert(FontAttributeName, QVariant::fromValue(changed));
    return converted;
}

AttributeDictionary withUnderline(const AttributeDictionary &attributes, bool add)
{
    AttributeDictionary converted = attributes;
    // Taking the underline away drops the key instead of storing a "none" value, so the result
    // looks like text that was never underlined.
    if (add)
        converted.insert(UnderlineStyleAttributeName, int(UnderlineStyleSingle));
    else
        converted.remove(UnderlineStyleAttributeName);
    return converted;
}

void TextView::updateFontPanel()
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    AttributeDictionary attributes = m_typingAttributes;
    bool multiple = false;
    const Range range = m_selectedRange;
    if (range.length > 0 && range.max() <= storage->length()) {
        attributes = storage->attributesAtIndex(range.location);
        int runs = 0;
        // Two runs are enough to know that the fonts differ, so the walk stops there: with plain,
        // bold and plain runs it ends at the bold one with runs at 2.
        storage->enumerateAttribute(
            FontAttributeName, range, 0,
            [&runs](const QVariant &, const Range &, bool *stop) { *stop = ++runs > 1; });
        multiple = runs > 1;
    }
    // The panel gets a valid font even when the text names none.
    if (!attributes.value(FontAttributeName).value<Font>().isValid())
        attributes.insert(FontAttributeName, QVariant::fromValue(LayoutManager::defaultFont()));
    FontPanel::sharedFontPanel()->setSelectedAttributes(attributes, multiple);
}

void TextView::changeCharacterAttributes(
    const std::function<AttributeDictionary(const AttributeDictionary &)> &convert,
    const QString &actionName)
{
    TextStorage *storage = textStorage();
    if (!storage || !isEditable())
        return;
    // The typing attributes are converted before any range is looked at. With just an insertion
    // point no text changes, but what is typed next takes the new look.
    setTypingAttributes(convert(m_typingAttributes));
    const QList<Range> ranges = rangesForUserCharacterAttributeChange();
    bool changed = false;
    for (const Range &range : ranges) {
        if (range.length == 0 || range.max() > storage->length())
            continue;
        // A null string: only attributes change.
        if (!shouldChangeTextInRange(range, QString()))
            continue;
        // The old substring serves twice: as the source of the runs and, unchanged, as the content
        // of the undo record. The edits go to a mutable copy, so the enumeration does not walk
        // over runs that are being rewritten. Runs count from 0 within the substring, not within
        // the storage.
        const AttributedStringPtr old = storage->attributedSubstringFromRange(range);
        auto replacement = old->mutableCopy();
        old->enumerateAttributes(
            Range(0, old->length()), 0,
            [&](const AttributeDictionary &attributes, const Range &run, bool *) {
                replacement->setAttributes(convert(attributes), run);
            });
        // Ends the current typing group first, so the attribute change is undone separately from
        // the typing before it.
        breakUndoCoalescing();
        auto record = std::make_shared<EditRecord>();
        record->range = range;
        record->old = old;
        registerUndo(record, actionName);
        m_changing = true;
        storage->beginEditing();
        // The replacement has as many characters as the range, so the ranges still to come in the
        // loop keep their positions.
        storage->replaceCharactersInRange(range, *replacement);
        storage->endEditing();
        m_changing = false;
        changed = true;
    }
    if (!changed)
        return;
    // Called once after the loop, however many ranges were changed; m_changing is false again by
    // then.
    textStorageDidProcessEditing();
    didChangeText();
    setNeedsDisplay(true);
    if (m_usesFontPanel && isActiveFirstResponder())
        updateFontPanel();
}

} // namespace platform
