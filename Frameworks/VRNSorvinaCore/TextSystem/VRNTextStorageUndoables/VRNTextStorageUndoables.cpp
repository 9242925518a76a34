#include "VRNTextStorageUndoables.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"

#include <algorithm>

using platform::AttributeDictionary;
using platform::Range;

namespace VRNTextStorageUndoables {

namespace {

// Registers an inverse that runs with the document while it lives.
void registerInverse(VRNDocument &document, std::function<void(VRNDocument &)> inverse)
{
    const platform::UndoManagerPtr undoManager = document.undoManager();
    if (!undoManager)
        return;
    const std::weak_ptr<VRNDocument> weak =
        std::static_pointer_cast<VRNDocument>(document.shared_from_this());
    undoManager->registerUndo(&document, [weak, inverse = std::move(inverse)] {
        if (const auto live = weak.lock())
            inverse(*live);
    });
}

// The hints of the representations among attributes, to be restored with
// them.
std::vector<std::pair<KPLGenericStyleRepresentationPtr, QStringList>>
hintsOf(const AttributeDictionary &attributes)
{
    std::vector<std::pair<KPLGenericStyleRepresentationPtr, QStringList>> hints;
    for (const QVariant &value : attributes) {
        if (auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(value))
            hints.emplace_back(representation, representation->overrideHints());
    }
    return hints;
}

// The text of a range as it will be put back: its characters with the
// very values they carry (the same style representations and attachments,
// so that runs merge with their neighbours again and an index keeps its
// markers), and the hints of the representations as they are now.
struct SavedText
{
    std::shared_ptr<platform::MutableAttributedString> text;
    std::vector<std::pair<KPLGenericStyleRepresentationPtr, QStringList>> hints;
};

SavedText savedText(const VRNTextStorage &storage, const Range &range)
{
    SavedText saved;
    saved.text = storage.attributedSubstringFromRangeWithoutStyleHandling(range);
    const qint64 length = saved.text->length();
    if (length > 0)
        saved.text->enumerateAttributes(
            Range(0, length), 0, [&](const AttributeDictionary &attributes, const Range &, bool *) {
                for (auto &hint : hintsOf(attributes)) {
                    const bool known =
                        std::any_of(saved.hints.begin(), saved.hints.end(),
                                    [&](const auto &entry) { return entry.first == hint.first; });
                    if (!known)
                        saved.hints.push_back(std::move(hint));
                }
            });
    return saved;
}

// The stored runs of a range as they are: the same values (the same
// representation and attachment objects) and the hints of the
// representations among them, so that putting them back gives the very
// text that was there.
struct RunSnapshot
{
    Range range;
    std::vector<std::pair<Range, AttributeDictionary>> runs;
    std::vector<std::pair<KPLGenericStyleRepresentationPtr, QStringList>> hints;
};

RunSnapshot snapshotOf(const VRNTextStorage &storage, const Range &range)
{
    RunSnapshot snapshot;
    snapshot.range = range;
    for (qint64 index = range.location; index < range.max();) {
        Range run;
        const AttributeDictionary attributes = storage.realAttributesAtIndex(index, &run);
        if (run.location == Range::NotFound)
            break;
        const Range part = run.intersection(range);
        snapshot.runs.emplace_back(part, attributes);
        for (auto &hint : hintsOf(attributes)) {
            const bool known =
                std::any_of(snapshot.hints.begin(), snapshot.hints.end(),
                            [&](const auto &entry) { return entry.first == hint.first; });
            if (!known)
                snapshot.hints.push_back(std::move(hint));
        }
        index = std::max(part.max(), index + 1);
    }
    return snapshot;
}

// What an edit of range may change after it: the rest of the paragraph
// (an edit makes a paragraph's attributes uniform over the whole
// paragraph, beyond the characters it replaces) and the run that follows,
// which joins the edited run where their values are equal and then carries
// that run's dictionary in place of its own.
Range restAfter(const VRNTextStorage &storage, const Range &range)
{
    const qint64 length = storage.length();
    if (range.max() >= length)
        return Range(range.max(), 0);
    const Range paragraph = storage.contents().paragraphRangeForRange(Range(range.max(), 0));
    const qint64 end = std::max(paragraph.max(), range.max());
    if (end >= length)
        return Range(range.max(), end - range.max());
    Range following;
    storage.realAttributesAtIndex(end, &following);
    return Range(range.max(), std::max(end, following.max()) - range.max());
}

// The same dictionary, not only equal values: runs that share one archive
// their values once.
bool sameDictionary(const AttributeDictionary &a, const AttributeDictionary &b)
{
    return a.isEmpty() ? b.isEmpty() : a.isSharedWith(b);
}

void putBackRuns(VRNTextStorage &storage, const RunSnapshot &snapshot)
{
    if (snapshot.range.max() > storage.length())
        return;
    for (const auto &[run, attributes] : snapshot.runs) {
        Range now;
        if (sameDictionary(storage.realAttributesAtIndex(run.location, &now, run), attributes) &&
            now.location == run.location && now.length >= run.length)
            continue;
        storage.setAttributes(attributes, run);
    }
}

void registerReplacement(VRNDocument &document, const VRNTextStoragePtr &storage,
                         const Range &range, qint64 newLength, bool real)
{
    const SavedText old = savedText(*storage, range);
    const RunSnapshot rest = snapshotOf(*storage, restAfter(*storage, range));
    const Range inverse(range.location, newLength);
    registerInverse(document, [storage, old, rest, inverse, real](VRNDocument &live) {
        // Characters that are no longer there are not put back: the step
        // fails on its own and the undo manager goes on.
        if (inverse.max() > storage->length()) {
            VRN_REPORT_ERROR(storage, &VRNTextStorage::staticClass(),
                             QStringLiteral("The characters to put back are no longer there"));
            return;
        }
        registerReplacement(live, storage, inverse, old.text->length(), real);
        storage->beginEditing();
        storage->putBackCharactersInRange(inverse, *old.text, !real);
        putBackRuns(*storage, rest);
        storage->endEditing();
        for (const auto &[representation, list] : old.hints)
            VRNTextStorage::setOverrideHintsQuietly(*representation, list);
        for (const auto &[representation, list] : rest.hints)
            VRNTextStorage::setOverrideHintsQuietly(*representation, list);
    });
}

// What an attribute edit of range may change: besides the range itself, a
// style representation that meets it may be replaced or hinted over its
// whole run.
Range touchedRange(const VRNTextStorage &storage, const Range &range)
{
    const Range all(0, storage.length());
    const Range limit = range.intersection(all);
    if (limit.length <= 0)
        return limit;
    // Ending the edit makes each paragraph's layout values uniform over the
    // whole paragraphs it meets, and putting back the runs of those
    // paragraphs recomputes the hints of their representations, which
    // rewrites the representations' runs beyond them.
    const Range paragraphs = storage.paragraphRangeForRange(limit).unionWith(limit);
    Range touched = paragraphs;
    for (const QString &name : {KPLTextStyleAttributeName, KPLTextParagraphStyleAttributeName}) {
        for (qint64 index = paragraphs.location; index < paragraphs.max();) {
            Range whole;
            const QVariant value = storage.realAttribute(name, index, &whole, all);
            if (whole.location == Range::NotFound)
                break;
            if (value.isValid())
                touched = touched.unionWith(whole);
            index = std::max(whole.max(), index + 1);
        }
    }
    return touched;
}

void restoreSnapshot(VRNDocument &document, const VRNTextStoragePtr &storage,
                     const RunSnapshot &snapshot);

// Registers the restore of the runs an attribute edit of range may touch,
// exactly as they are now: no character is replaced, so equal runs stay one
// run and the representations stay the objects they were.
void registerRangeRestore(VRNDocument &document, const VRNTextStoragePtr &storage,
                          const Range &range)
{
    const RunSnapshot snapshot = snapshotOf(*storage, touchedRange(*storage, range));
    if (snapshot.runs.empty())
        return;
    registerInverse(document, [storage, snapshot](VRNDocument &live) {
        restoreSnapshot(live, storage, snapshot);
    });
}

void restoreSnapshot(VRNDocument &document, const VRNTextStoragePtr &storage,
                     const RunSnapshot &snapshot)
{
    if (snapshot.range.max() > storage->length())
        return;
    registerRangeRestore(document, storage, snapshot.range);
    storage->beginEditing();
    for (const auto &[run, attributes] : snapshot.runs) {
        // Runs the edit left alone stay untouched (and are not laid out
        // again).
        Range now;
        if (sameDictionary(storage->realAttributesAtIndex(run.location, &now, run), attributes) &&
            now.location == run.location && now.length >= run.length)
            continue;
        storage->setAttributes(attributes, run);
    }
    storage->endEditing();
    for (const auto &[representation, list] : snapshot.hints)
        VRNTextStorage::setOverrideHintsQuietly(*representation, list);
}

bool hasAttachmentCharacter(const VRNTextStoragePtr &storage, qint64 index)
{
    if (VRNSorvinaCore::hasAttachmentCharacterAtIndex(storage->contents(), index))
        return true;
    VRN_REPORT_ERROR(storage, &VRNTextStorage::staticClass(),
                     QStringLiteral("No Attachment char at specified character index"));
    return false;
}

} // namespace

void applyChangeOfStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                        const KPLGenericStylePtr &style, const Range &range,
                        const QStringList &overrideHints, const QStringList &changedAttributeKeys)
{
    const Range limit = range.intersection(Range(0, storage->length()));
    qint64 index = limit.location;
    while (index < limit.max()) {
        Range run;
        const AttributeDictionary attributes = storage->realAttributesAtIndex(index, &run);
        const auto hints = hintsOf(attributes);
        registerInverse(document, [storage, attributes, run, hints](VRNDocument &live) {
            setAttributes(live, storage, attributes, run);
            for (const auto &[representation, list] : hints)
                VRNTextStorage::setOverrideHintsQuietly(*representation, list);
        });
        index = std::max(run.max(), index + 1);
    }
    storage->applyChangeOfStyle(style, range, overrideHints, changedAttributeKeys);
}

void setAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                   const AttributeDictionary &attributes, const Range &range)
{
    if (range.length <= 0)
        return;
    const AttributeDictionary old = storage->realAttributesAtIndex(range.location, nullptr);
    const auto hints = hintsOf(old);
    registerInverse(document, [storage, old, range, hints](VRNDocument &live) {
        setAttributes(live, storage, old, range);
        for (const auto &[representation, list] : hints)
            VRNTextStorage::setOverrideHintsQuietly(*representation, list);
    });
    storage->setAttributes(attributes, range);
}

void addAttribute(VRNDocument &document, const VRNTextStoragePtr &storage, const QString &name,
                  const QVariant &value, const Range &range)
{
    registerRangeRestore(document, storage, range);
    storage->addAttribute(name, value, range);
}

void removeAttribute(VRNDocument &document, const VRNTextStoragePtr &storage, const QString &name,
                     const Range &range)
{
    registerRangeRestore(document, storage, range);
    storage->removeAttribute(name, range);
}

void removeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                      const QStringList &names, const Range &range)
{
    registerRangeRestore(document, storage, range);
    storage->removeAttributes(names, range);
}

void setTextStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                  const KPLGenericStylePtr &style, const Range &range)
{
    if (!style)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    addAttribute(document, storage, KPLTextStyleAttributeName,
                 platform::toVariant(
                     KPLTextStyleRepresentation::representationWithStyle(style, storage.get())),
                 range);
}

void setParagraphStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                       const KPLGenericStylePtr &style, const Range &range)
{
    if (!style)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    addAttribute(document, storage, KPLTextParagraphStyleAttributeName,
                 platform::toVariant(KPLTextParagraphStyleRepresentation::representationWithStyle(
                     style, storage.get())),
                 range);
}

namespace {

// One replacement inside an editing bracket, its inverse registered first.
template <typename Text>
void replaceWith(VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range,
                 const Text &text, qint64 newLength, bool real)
{
    registerReplacement(document, storage, range, newLength, real);
    storage->beginEditing();
    if (real)
        storage->realReplaceCharactersInRange(range, text);
    else
        storage->replaceCharactersInRange(range, text);
    storage->endEditing();
}

} // namespace

void replaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range,
                       const platform::AttributedString &text)
{
    replaceWith(document, storage, range, text, text.length(), false);
}

void replaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range,
                       const QString &text)
{
    replaceWith(document, storage, range, text, text.size(), false);
}

void realReplaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                           const Range &range, const platform::AttributedString &text)
{
    replaceWith(document, storage, range, text, text.length(), true);
}

void realReplaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                           const Range &range, const QString &text)
{
    replaceWith(document, storage, range, text, text.size(), true);
}

void restyleTextField(VRNDocument &document, const VRNTextStoragePtr &storage, qint64 index,
                      const KPLGenericStylePtr &style, qint64 subType)
{
    if (!hasAttachmentCharacter(storage, index))
        return;
    const VRNTextAttachmentPtr attachment =
        VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), index);
    if (attachment) {
        const KPLGenericStylePtr oldStyle = attachment->style();
        const qint64 oldSubType = attachment->attachmentHandlerSubType();
        registerInverse(document, [storage, index, oldStyle, oldSubType](VRNDocument &live) {
            restyleTextField(live, storage, index, oldStyle, oldSubType);
        });
    }
    storage->beginEditing();
    storage->restyleTextFieldAt(index, style, subType, document.model());
    storage->endEditing();
}

void updateTextField(VRNDocument &document, const VRNTextStoragePtr &storage, qint64 index,
                     const QVariantMap &values)
{
    if (!hasAttachmentCharacter(storage, index))
        return;
    if (const VRNTextAttachmentPtr attachment =
            VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), index)) {
        const QVariantMap old = attachment->currentValuesForKeysOf(values);
        registerInverse(document, [storage, index, old](VRNDocument &live) {
            updateTextField(live, storage, index, old);
        });
    }
    storage->beginEditing();
    storage->updateTextFieldAt(index, values, document.model());
    storage->endEditing();
}

void convertTextStylesToFreeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                                       const Range &range)
{
    if (storage->rangeForAttribute(KPLTextStyleAttributeName, range).location == Range::NotFound)
        return;
    registerRangeRestore(document, storage, range);
    storage->convertKPLTextStylesToFreeTextStyleAttributesInRange(range);
}

void convertParagraphStylesToFreeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                                            const Range &range)
{
    if (storage->rangeForAttribute(KPLTextParagraphStyleAttributeName, range).location ==
        Range::NotFound)
        return;
    registerRangeRestore(document, storage, range);
    storage->convertKPLTextParagraphStylesToFreeParagraphAttributesInRange(range);
}

} // namespace VRNTextStorageUndoables
