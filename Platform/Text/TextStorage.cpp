/*
 * Turns changes to an attributed string into one merged edit record and passes it to the layout
 * managers. The overridden primitives change the text through the base class and then call
 * edited(), which merges the change into the record and starts processing unless an editing
 * bracket is open or processing already runs. Processing lets the delegate and attribute fixing
 * add to the record before the layout managers receive it. Adding or removing a manager keeps its
 * back pointer to the storage in step with the list.
 */
#include "TextStorage.h"

#include "LayoutManager.h"

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(TextStorage, [](Class &) {})

TextStorage::TextStorage() = default;

TextStorage::TextStorage(const QString &string, const AttributeDictionary &attributes)
    : MutableAttributedString(string, attributes)
{
}

TextStorage::TextStorage(const AttributedString &other) : MutableAttributedString(other) {}

TextStorage::TextStorage(const TextStorage &other) : MutableAttributedString(other) {}

TextStorage::~TextStorage()
{
    // The managers are shared and may outlive the storage, so their back pointers are cleared
    // here.
    for (const auto &layoutManager : m_layoutManagers)
        layoutManager->setTextStorage(nullptr);
}

void TextStorage::replaceCharactersInRange(const Range &range, const QString &string)
{
    // The text changes first, since edited() clips against the new length(). Replacing 3
    // characters with 5 records a change of +2.
    MutableAttributedString::replaceCharactersInRange(range, string);
    edited(TextStorageEditedCharacters, range, string.size() - range.length);
}

void TextStorage::setAttributes(const AttributeDictionary &attributes, const Range &range)
{
    MutableAttributedString::setAttributes(attributes, range);
    if (range.length > 0)
        edited(TextStorageEditedAttributes, range, 0);
}

void TextStorage::beginEditing()
{
    ++m_editingDepth;
}

void TextStorage::endEditing()
{
    // A surplus call is ignored, which keeps the depth from going negative.
    if (m_editingDepth == 0)
        return;
    if (--m_editingDepth == 0 && m_editedMask != 0)
        processEditing();
}

void TextStorage::edited(unsigned mask, const Range &range, qint64 changeInLength)
{
    ++m_editCount;
    // The range in the text after the change.
    const Range after(range.location, std::max<qint64>(0, range.length + changeInLength));
    // An empty mask means that no edit is pending, so this change starts a new record.
    if (m_editedMask == 0) {
        m_editedRange = after;
        m_changeInLength = changeInLength;
    } else {
        // Move the recorded range by this change, then join them.
        Range recorded = m_editedRange;
        // A record behind the change shifts with it: one at 10 to 15 starts at 13 after 3
        // characters go in at 2. A record reaching into the change is resized: 10 to 20 becomes 10
        // to 15 when 15 to 25 is deleted. One that ends before the change stays put.
        if (recorded.location >= range.max())
            recorded.location += changeInLength;
        else if (recorded.max() > range.location)
            recorded.length = std::max<qint64>(range.location, recorded.max() + changeInLength) -
                              recorded.location;
        m_editedRange = recorded.unionWith(after);
        m_changeInLength += changeInLength;
    }
    m_editedRange = m_editedRange.intersection(Range(0, length()));
    if (m_editedRange.location > length())
        m_editedRange = Range(length(), 0);
    m_editedMask |= mask;
    // Changes made while processing runs are recorded without starting a nested run.
    if (m_editingDepth == 0 && !m_processing)
        processEditing();
}

void TextStorage::invalidateAttributesInRange(const Range &range)
{
    if (length() == 0)
        return;
    // Computed before any fixing, because range may refer to m_editedRange itself, which fixing
    // can change.
    const Range paragraphs = paragraphRangeForRange(range);
    if (paragraphs.length > 0)
        fixAttributesInRange(paragraphs);
}

void TextStorage::processEditing()
{
    if (m_processing)
        return;
    m_processing = true;
    if (m_delegate)
        m_delegate->textStorageWillProcessEditing(*this);
    if (!fixesAttributesLazily() && (m_editedMask != 0)) {
        // Fixing may change attributes; those changes join the edit.
        beginEditing();
        invalidateAttributesInRange(m_editedRange);
        // The depth is lowered directly rather than through endEditing(), which would try to
        // process the edit again.
        --m_editingDepth;
    }
    if (m_delegate)
        m_delegate->textStorageDidProcessEditing(*this);
    // Read after the delegate's second call, so changes made there are included, and copied so
    // that every manager is told the same values.
    const unsigned mask = m_editedMask;
    const Range range = m_editedRange;
    const qint64 delta = m_changeInLength;
    // Layout managers may be removed while they are told: tell a copy.
    const auto layoutManagers = m_layoutManagers;
    for (const auto &layoutManager : layoutManagers)
        layoutManager->textStorageEdited(*this, mask, range, delta);
    // Cleared after the managers are told, so they can still query the record during the call.
    m_editedMask = 0;
    m_editedRange = Range();
    m_changeInLength = 0;
    m_processing = false;
}

void TextStorage::addLayoutManager(const std::shared_ptr<LayoutManager> &layoutManager)
{
    if (!layoutManager || std::find(m_layoutManagers.begin(), m_layoutManagers.end(),
                                    layoutManager) != m_layoutManagers.end())
        return;
    // A manager serves one storage at a time. It leaves the old one first, because removal sets
    // its storage to null and would undo the assignment below.
    if (TextStorage *previous = layoutManager->textStorage(); previous && previous != this)
        previous->removeLayoutManager(layoutManager.get());
    m_layoutManagers.push_back(layoutManager);
    layoutManager->setTextStorage(this);
}

void TextStorage::removeLayoutManager(LayoutManager *layoutManager)
{
    auto it = std::find_if(m_layoutManagers.begin(), m_layoutManagers.end(),
                           [&](const auto &entry) { return entry.get() == layoutManager; });
    if (it == m_layoutManagers.end())
        return;
    auto keep = *it; // alive until detached
    m_layoutManagers.erase(it);
    keep->setTextStorage(nullptr);
}

} // namespace platform
