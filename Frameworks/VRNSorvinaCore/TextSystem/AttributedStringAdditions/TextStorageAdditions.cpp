/*
 * Finds handled attachments, text fields and style representations in attributed strings, and
 * hands them to a new user. Searches either walk the runs of the attachment attribute or look for
 * attachment characters and then read the attribute there. Field lookup rests on one rule: a field
 * starts with an attachment character carrying a VRNTextFieldAttachment, whose length() counts
 * that character and the marked text after it. Functions that edit the text collect runs or
 * positions first and write afterwards, because an edit would change what is being enumerated.
 */
#include "TextStorageAdditions.h"

#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/Exception.h"

using platform::Range;

namespace VRNSorvinaCore {

namespace {

constexpr qint64 NotFound = Range::NotFound;
const QString CorruptedFieldMessage =
    QStringLiteral("Text field corrupted. No leading text attachment character found!");

bool isMarked(const platform::AttributedString &text, qint64 index)
{
    return index >= 0 && index < text.length() &&
           text.attribute(VRNTextFieldAttributeName, index).isValid();
}

void reportCorruptedField()
{
    VRN_REPORT_ERROR(nullptr, &platform::AttributedString::staticClass(), CorruptedFieldMessage);
}

// A null handler and a subType of NotFound each match everything, independently of one another.
// Handlers are compared by identity.
bool matches(const VRNTextAttachment &attachment, const VRNTextAttachmentHandlerProtocol *handler,
             qint64 subType)
{
    if (handler && attachment.attachmentHandler() != handler)
        return false;
    return subType == NotFound || attachment.attachmentHandlerSubType() == subType;
}

} // namespace

platform::MutableAttributedStringPtr
attributedStringWithHandledAttachment(const VRNTextAttachmentPtr &attachment)
{
    return platform::create<platform::MutableAttributedString>(
        VRNAttachmentCharString, platform::AttributeDictionary{{VRNAttachmentAttributeName,
                                                                platform::toVariant(attachment)}});
}

// Looks at the character alone; whether it carries a handled attachment is for
// handledAttachmentAtIndex() to tell, which in turn looks at the attribute alone.
bool hasAttachmentCharacterAtIndex(const platform::AttributedString &text, qint64 index)
{
    return index >= 0 && index != NotFound && index < text.length() &&
           text.string().at(index) == QChar(platform::AttachmentCharacter);
}

VRNTextAttachmentPtr handledAttachmentAtIndex(const platform::AttributedString &text, qint64 index)
{
    if (index < 0 || index >= text.length())
        return nullptr;
    return platform::objectFromVariant<VRNTextAttachment>(
        text.attribute(VRNAttachmentAttributeName, index));
}

bool containsHandledAttachments(const platform::AttributedString &text)
{
    bool found = false;
    if (text.length() > 0)
        text.enumerateAttribute(VRNAttachmentAttributeName, Range(0, text.length()), 0,
                                [&](const QVariant &value, const Range &, bool *stop) {
                                    if (platform::objectFromVariant<VRNTextAttachment>(value))
                                        found = *stop = true;
                                });
    return found;
}

// The pointer is only compared, never dereferenced. If the attachment sits on several runs, the
// start of the first is returned.
qint64 characterIndexOfHandledAttachment(const platform::AttributedString &text,
                                         const VRNTextAttachment *attachment)
{
    qint64 result = NotFound;
    if (attachment && text.length() > 0)
        text.enumerateAttribute(VRNAttachmentAttributeName, Range(0, text.length()), 0,
                                [&](const QVariant &value, const Range &range, bool *stop) {
                                    if (platform::objectFromVariant(value).get() == attachment) {
                                        result = range.location;
                                        *stop = true;
                                    }
                                });
    return result;
}

qint64 previousAttachmentCharacter(const platform::AttributedString &text, qint64 index)
{
    // Index 0 has nothing before it, and passing -1 on would make QString::lastIndexOf() start
    // from the last character.
    if (index <= 0)
        return NotFound;
    const qint64 found = text.string().lastIndexOf(QChar(platform::AttachmentCharacter), index - 1);
    return found < 0 ? NotFound : found;
}

// Walks back from marked text to the leading character of its field. An attachment character that
// is itself marked lies inside another field, so the walk goes on until it meets an unmarked one.
// Example: an outer field at 2 has length 6, a nested one at 4 has length 2. Index 5 leads to 4,
// which is marked, then to 2, which is not, and the answer is {2, 6}. Index 4 is a field's own
// leading character and answers {4, 2} without walking.
Range rangeForTextFieldAtIndex(const platform::AttributedString &text, qint64 index)
{
    if (index < 0 || index >= text.length())
        return {NotFound, 0};
    if (hasAttachmentCharacterAtIndex(text, index)) {
        if (auto field = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
                handledAttachmentAtIndex(text, index)))
            return {index, field->length()};
    }
    qint64 current = index;
    bool moved = false;
    // Each step moves strictly backwards, so nesting ends at index 0.
    while (isMarked(text, current)) {
        const qint64 previous = previousAttachmentCharacter(text, current);
        if (previous == NotFound) {
            reportCorruptedField();
            return {NotFound, 0};
        }
        current = previous;
        moved = true;
    }
    // Without a step the index was on unmarked text, which is no error. After a walk the field's
    // range is returned without testing that it holds index;
    // fixTextFieldContentAttributesInRange() uses this to spot marking beyond the end.
    if (moved) {
        if (auto field = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
                handledAttachmentAtIndex(text, current)))
            return {current, field->length()};
    }
    return {NotFound, 0};
}

// Drops the leading character: {2, 6} becomes {3, 5}, and a field of length 1 gives an empty
// range. A failed lookup is returned as it is, so 1 is never added to NotFound.
Range rangeForTextFieldContentsAtIndex(const platform::AttributedString &text, qint64 index)
{
    const Range field = rangeForTextFieldAtIndex(text, index);
    if (field.location == NotFound)
        return field;
    return {field.location + 1, std::max<qint64>(0, field.length - 1)};
}

// Searches from behind startIndex, which must hold an attachment character, and with wrap goes
// once round the text. With attachments at 2, 5 and 9 and a start at 5, the order is 9, 2 and last
// 5 itself. Unlike in rangeOfAttachmentInRange(), a null handler is no wildcard here.
qint64 findNextTextAttachmentOfHandler(const platform::AttributedString &text,
                                       const VRNTextAttachmentHandlerProtocol *handler,
                                       qint64 startIndex, bool wrap)
{
    if (!hasAttachmentCharacterAtIndex(text, startIndex)) {
        VRN_REPORT_ERROR(nullptr, &platform::AttributedString::staticClass(),
                         QStringLiteral("no attachment at specified character index"));
        return NotFound;
    }
    const QString string = text.string();
    const qint64 length = string.size();
    const QChar mark(platform::AttachmentCharacter);
    qint64 current = startIndex;
    bool wrapped = false;
    while (true) {
        qint64 hit = current + 1 < length ? string.indexOf(mark, current + 1) : -1;
        if (wrapped && hit >= startIndex)
            hit = -1;
        if (hit < 0) {
            if (!wrap || wrapped)
                break;
            wrapped = true;
            hit = string.indexOf(mark, 0);
            if (hit < 0 || hit >= startIndex)
                break;
        }
        const VRNTextAttachmentPtr attachment = handledAttachmentAtIndex(text, hit);
        if (attachment && attachment->attachmentHandler() == handler)
            return hit;
        // An attachment of another handler is skipped with its whole length, so attachments inside
        // such a field are not considered: a hit at 4 with length 3 moves current to 6, and the
        // next search starts at 7. A character without a handled attachment is passed by itself.
        current = attachment ? hit + std::max<qint64>(1, attachment->length()) - 1 : hit;
        if (current < hit)
            current = hit;
    }
    // The full circle ends at the start, so an attachment that is the only one of its handler
    // finds itself.
    if (wrap) {
        const VRNTextAttachmentPtr start = handledAttachmentAtIndex(text, startIndex);
        if (start && start->attachmentHandler() == handler)
            return startIndex;
    }
    return NotFound;
}

// Looks for attachment characters and filters them with matches(). The range is clipped to the
// text, and the result covers the one character, not the length of a field. The attachment
// argument may be null; otherwise it is cleared first, so it stays null when nothing is found.
Range rangeOfAttachmentInRange(const platform::AttributedString &text, const Range &range,
                               const VRNTextAttachmentHandlerProtocol *handler, qint64 subType,
                               VRNTextAttachmentPtr *attachment, bool forward)
{
    if (attachment)
        attachment->reset();
    const Range limit = range.intersection(Range(0, text.length()));
    if (limit.length <= 0)
        return {NotFound, 0};
    const QString string = text.string();
    const QChar mark(platform::AttachmentCharacter);
    if (forward) {
        for (qint64 hit = string.indexOf(mark, limit.location); hit >= 0 && hit < limit.max();
             hit = string.indexOf(mark, hit + 1)) {
            const VRNTextAttachmentPtr found = handledAttachmentAtIndex(text, hit);
            if (found && matches(*found, handler, subType)) {
                if (attachment)
                    *attachment = found;
                return {hit, 1};
            }
        }
    } else {
        // Stepping back from 0 would pass -1 to lastIndexOf(), which means the last character, and
        // the loop would start over; hence the test for hit > 0.
        for (qint64 hit = string.lastIndexOf(mark, limit.max() - 1);
             hit >= limit.location && hit >= 0;
             hit = hit > 0 ? string.lastIndexOf(mark, hit - 1) : -1) {
            const VRNTextAttachmentPtr found = handledAttachmentAtIndex(text, hit);
            if (found && matches(*found, handler, subType)) {
                if (attachment)
                    *attachment = found;
                return {hit, 1};
            }
        }
    }
    return {NotFound, 0};
}

// Goes by runs of the attribute and does not look at the characters. The block receives the stop
// flag of the enumeration and can end it early.
void enumerateTextAttachmentsOfHandler(const platform::AttributedString &text,
                                       const VRNTextAttachmentHandlerProtocol *handler,
                                       qint64 subType, const Range &range, unsigned options,
                                       const TextAttachmentBlock &block)
{
    const Range limit = range.intersection(Range(0, text.length()));
    if (limit.length <= 0)
        return;
    text.enumerateAttribute(VRNAttachmentAttributeName, limit, options,
                            [&](const QVariant &value, const Range &piece, bool *stop) {
                                auto attachment =
                                    platform::objectFromVariant<VRNTextAttachment>(value);
                                if (attachment && matches(*attachment, handler, subType))
                                    block(attachment, piece, stop);
                            });
}

void enumerateTextAttachmentsInRange(const platform::AttributedString &text, const Range &range,
                                     unsigned options, const TextAttachmentBlock &block)
{
    enumerateTextAttachmentsOfHandler(text, nullptr, NotFound, range, options, block);
}

// Repeats the single search on what is left behind each hit: in {0, 10} a hit at 3 leaves {4, 6}.
// Only the one character is skipped, so attachments inside a field are listed too. The result
// follows the order of the ranges, and overlapping ranges can list an attachment twice.
QList<VRNTextAttachmentPtr> attachmentsOfHandler(const platform::AttributedString &text,
                                                 const VRNTextAttachmentHandlerProtocol *handler,
                                                 qint64 subType, const QList<Range> &ranges)
{
    QList<VRNTextAttachmentPtr> result;
    for (const Range &range : ranges) {
        Range rest = range.intersection(Range(0, text.length()));
        while (rest.length > 0) {
            VRNTextAttachmentPtr found;
            const Range hit = rangeOfAttachmentInRange(text, rest, handler, subType, &found, true);
            if (hit.location == NotFound)
                break;
            result.append(found);
            rest = Range(hit.max(), rest.max() - hit.max());
        }
    }
    return result;
}

// Unlike the list overload, this one asserts that the range does not come from a failed search.
QList<VRNTextAttachmentPtr> attachmentsOfHandler(const platform::AttributedString &text,
                                                 const VRNTextAttachmentHandlerProtocol *handler,
                                                 qint64 subType, const Range &range)
{
    PLATFORM_ASSERT(range.location != NotFound, QStringLiteral("aRange.location != NSNotFound"));
    return attachmentsOfHandler(text, handler, subType, QList<Range>{range});
}

QList<VRNTextAttachmentPtr> handledAttachmentsInRanges(const platform::AttributedString &text,
                                                       const QList<Range> &ranges,
                                                       bool editablesOnly)
{
    QList<VRNTextAttachmentPtr> all = attachmentsOfHandler(text, nullptr, NotFound, ranges);
    if (editablesOnly)
        all.removeIf(
            [](const VRNTextAttachmentPtr &attachment) { return !attachment->isEditable(); });
    return all;
}

QList<VRNTextAttachmentPtr> handledAttachmentsInRange(const platform::AttributedString &text,
                                                      const Range &range, bool editablesOnly)
{
    return handledAttachmentsInRanges(text, {range}, editablesOnly);
}

QList<KPLGenericStyleRepresentationPtr>
styleRepresentationsInRange(const platform::AttributedString &text, const Range &range)
{
    QList<KPLGenericStyleRepresentationPtr> result;
    const Range limit = range.intersection(Range(0, text.length()));
    if (limit.length <= 0)
        return result;
    // The option allows runs to come in shorter pieces than necessary, so one representation can
    // be listed for several neighbouring pieces. Attributes are picked by the type of their value,
    // whatever their key.
    text.enumerateAttributes(
        limit, platform::AttributedStringEnumerationLongestEffectiveRangeNotRequired,
        [&](const platform::AttributeDictionary &attributes, const Range &, bool *) {
            for (const QVariant &value : attributes) {
                if (auto representation =
                        platform::objectFromVariant<KPLGenericStyleRepresentation>(value))
                    result.append(representation);
            }
        });
    return result;
}

// Changes the attachment objects themselves, so other strings that share them see the new user
// too. fixAsCopyForUser() gives the text copies instead.
void fixUsersOfHandledAttachmentsInRange(const platform::AttributedString &text, const Range &range,
                                         platform::Object *user)
{
    for (const VRNTextAttachmentPtr &attachment : handledAttachmentsInRange(text, range, false))
        attachment->setUser(user);
}

void fixUsersOfStyleRepresentationsInRange(const platform::AttributedString &text,
                                           const Range &range, KPLStyleRepresentationUser *user)
{
    for (const KPLGenericStyleRepresentationPtr &representation :
         styleRepresentationsInRange(text, range))
        representation->setUser(user);
}

void fixTextFieldContentAttributesInRange(platform::MutableAttributedString &text,
                                          const Range &range)
{
    const Range limit = range.intersection(Range(0, text.length()));
    if (limit.length <= 0)
        return;
    std::vector<Range> marked;
    text.enumerateAttribute(VRNTextFieldAttributeName, limit, 0,
                            [&](const QVariant &value, const Range &piece, bool *) {
                                if (value.isValid())
                                    marked.push_back(piece);
                            });
    for (const Range &run : marked) {
        const Range field = rangeForTextFieldAtIndex(text, run.location);
        if (field.location == NotFound)
            continue;
        // A field {2, 6} ends at 8. If its marking covers {3, 8}, up to 11, the attribute is
        // removed from {8, 3}; a run that ends at or before 8 is left alone.
        const qint64 end = std::max(field.max(), run.max());
        if (end > field.max())
            text.removeAttribute(VRNTextFieldAttributeName, Range(field.max(), end - field.max()));
    }
}

// Only attributes are written, so the text keeps its length and the collected runs and indexes
// stay valid. A representation is treated in one of three ways: without a style its key is
// removed, with a user it is replaced by a new one, and without a user it is taken over in place.
void fixAsCopyForUser(platform::MutableAttributedString &text, VRNTextStorage *user,
                      bool keepOverrideHints)
{
    const qint64 length = text.length();
    if (length == 0)
        return;
    // Representations: collected first, then written, so the walk reads
    // runs that do not change under it.
    struct Change
    {
        Range range;
        QString key;
        KPLGenericStyleRepresentationPtr replacement; // null: remove the key
    };
    std::vector<Change> changes;
    text.enumerateAttributes(
        Range(0, length), 0,
        [&](const platform::AttributeDictionary &attributes, const Range &run, bool *) {
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                auto representation =
                    platform::objectFromVariant<KPLGenericStyleRepresentation>(it.value());
                if (!representation)
                    continue;
                const KPLGenericStylePtr style = representation->style();
                if (!style) {
                    changes.push_back({run, it.key(), nullptr});
                } else if (representation->user()) {
                    // The instance comes from the class of the old representation, so a subclass
                    // is kept; the plain class serves only if the cast fails. The old
                    // representation stays with its user.
                    auto fresh = std::dynamic_pointer_cast<KPLGenericStyleRepresentation>(
                        representation->objectClass().createInstance());
                    if (!fresh)
                        fresh = platform::create<KPLGenericStyleRepresentation>();
                    fresh->initWithStyle(style, nullptr);
                    if (keepOverrideHints)
                        fresh->setOverrideHints(representation->overrideHints());
                    fresh->setUser(user);
                    changes.push_back({run, it.key(), fresh});
                } else {
                    representation->setUser(user);
                }
            }
        });
    for (const Change &change : changes) {
        if (change.replacement)
            text.addAttribute(change.key, platform::toVariant(change.replacement), change.range);
        else
            text.removeAttribute(change.key, change.range);
    }
    // Attachments: each becomes a copy of itself for the new user.
    std::vector<std::pair<qint64, VRNTextAttachmentPtr>> attachments;
    enumerateTextAttachmentsInRange(
        text, Range(0, length), 0,
        [&](const VRNTextAttachmentPtr &attachment, const Range &piece, bool *) {
            // One attachment object may cover several characters in a run. Each character gets a
            // copy of its own: a run {4, 2} yields entries for 4 and 5.
            for (qint64 i = piece.location; i < piece.max(); ++i)
                attachments.emplace_back(i, attachment);
        });
    for (const auto &[index, attachment] : attachments) {
        VRNTextAttachmentPtr copy = attachment->copyAttachment();
        copy->setUser(user);
        text.addAttribute(VRNAttachmentAttributeName, platform::toVariant(copy), Range(index, 1));
    }
}

// Asks the attachments first, while their positions still hold, and updates afterwards. The two
// lists run in parallel: changes[i] belongs to the field at due[i].
void updateTextFieldsInRange(VRNTextStorage &storage, const Range &range,
                             const KPLObjectPtr &documentModel)
{
    QList<qint64> due;
    QList<QVariantMap> changes;
    enumerateTextAttachmentsInRange(
        storage, range, 0, [&](const VRNTextAttachmentPtr &attachment, const Range &at, bool *) {
            QVariantMap change;
            if (attachment->needsUpdateForTextStorage(&storage, at.location, &change)) {
                due.append(at.location);
                changes.append(change);
            }
        });
    // With fields at 3 and 10, updating 10 first leaves 3 where it is; the other way round, two
    // more characters in the first would move the second to 12. A nested field starts behind its
    // outer one and so is done before it.
    for (qsizetype i = due.size() - 1; i >= 0; --i)
        storage.updateTextFieldAt(due[i], changes[i], documentModel);
}

} // namespace VRNSorvinaCore
