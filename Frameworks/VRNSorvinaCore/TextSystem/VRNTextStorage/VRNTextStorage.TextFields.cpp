// Text fields and handled attachments of a storage: regenerating, restyling
// and updating fields, turning text into fields and back, the selection
// rule that keeps fields whole, and the calls that tell handlers of edits.
#include "VRNTextStorage.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/Exception.h"

#include <algorithm>
#include <vector>

using platform::Range;

namespace {

// Reported by the methods that take an index when it holds no attachment character; they then
// return without changing the text.
const QString NoAttachmentCharacter =
    QStringLiteral("No Attachment char at specified character index");
// Reported when a character is marked as field contents but the walk backwards finds no attachment
// character that could own it.
const QString CorruptedField =
    QStringLiteral("Text field corrupted. No leading text attachment character found!");

} // namespace

// Runs before the text changes, so the range passed on is still counted in the old text.
// Attachments without a handler are passed over.
void VRNTextStorage::willRemoveAttachments(const QList<VRNTextAttachmentPtr> &attachments,
                                           const Range &range)
{
    if (attachments.isEmpty())
        return;
    const KPLObjectPtr document = documentModel();
    const auto self = shared_from_this();
    for (const VRNTextAttachmentPtr &attachment : attachments) {
        if (VRNTextAttachmentHandlerProtocol *handler = attachment->attachmentHandler())
            handler->textStorageWillRemoveAttachment(self, attachment, range, document);
    }
}

// Counterpart for the time after the edit. It passes no range, because the characters are already
// gone from the text.
void VRNTextStorage::hasRemovedAttachments(const QList<VRNTextAttachmentPtr> &attachments)
{
    if (attachments.isEmpty())
        return;
    const KPLObjectPtr document = documentModel();
    const auto self = shared_from_this();
    for (const VRNTextAttachmentPtr &attachment : attachments) {
        if (VRNTextAttachmentHandlerProtocol *handler = attachment->attachmentHandler())
            handler->textStorageHasRemovedAttachment(self, attachment, document);
    }
}

void VRNTextStorage::hasInsertedAttachment(const VRNTextAttachmentPtr &attachment, qint64 index,
                                           const Range &insertionRange,
                                           const KPLObjectPtr &documentModel)
{
    if (VRNTextAttachmentHandlerProtocol *handler = attachment->attachmentHandler())
        handler->textStorageHasInsertedAttachment(shared_from_this(), attachment, index,
                                                  insertionRange, documentModel);
}

// Tells the handler of each attachment in the range that it was inserted. The range is clipped to
// the text first, so one that reaches past the end is allowed and an empty remainder does nothing.
void VRNTextStorage::informAttachmentHandlersAboutInsertion(const Range &range)
{
    const Range limit = range.intersection(Range(0, length()));
    if (limit.length <= 0)
        return;
    bool fetched = false;
    KPLObjectPtr document;
    // Collected first and told afterwards, so that no handler runs while the contents are still
    // being enumerated.
    std::vector<std::pair<qint64, VRNTextAttachmentPtr>> found;
    VRNSorvinaCore::enumerateTextAttachmentsInRange(
        *m_contents, limit, 0,
        [&](const VRNTextAttachmentPtr &attachment, const Range &piece, bool *) {
            found.emplace_back(piece.location, attachment);
        });
    for (const auto &[index, attachment] : found) {
        // The document model is looked up at the first attachment found and then reused; text
        // without attachments never asks for it.
        if (!fetched) {
            document = documentModel();
            fetched = true;
        }
        hasInsertedAttachment(attachment, index, limit, document);
    }
}

// Merges the values into the attachment's attributes and tells its handler. The field's visible
// text stays as it is; updateTextFieldAt regenerates it as well.
void VRNTextStorage::updateAttachmentAt(qint64 index, const QVariantMap &values,
                                        const KPLObjectPtr &documentModel)
{
    if (!VRNSorvinaCore::hasAttachmentCharacterAtIndex(*m_contents, index)) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(), NoAttachmentCharacter);
        return;
    }
    const VRNTextAttachmentPtr attachment =
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index);
    if (!attachment) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(), NoAttachmentCharacter);
        return;
    }
    // Must be read before the merge below, which overwrites the same keys; the handler gets both
    // old and new values.
    const QVariantMap old = attachment->currentValuesForKeysOf(values);
    attachment->attributeDictionary().insert(values);
    if (VRNTextAttachmentHandlerProtocol *handler = attachment->attachmentHandler())
        handler->textStorageAttributesOfAttachmentChanged(shared_from_this(), index, old, values,
                                                          documentModel);
}

// Swaps the text behind the attachment character and keeps the character itself. The text may be
// an attributed string or a plain string; any other variant, including an invalid one, empties the
// field.
void VRNTextStorage::replaceContentsOfTextFieldAt(qint64 index, const QVariant &text)
{
    if (!VRNSorvinaCore::hasAttachmentCharacterAtIndex(*m_contents, index)) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(), NoAttachmentCharacter);
        return;
    }
    const Range contents = VRNSorvinaCore::rangeForTextFieldContentsAtIndex(*m_contents, index);
    if (contents.location == Range::NotFound)
        return;
    // A field lies in its storage: a stale length from a damaged archive
    // never reaches past the end.
    const Range limit = contents.intersection(Range(0, length()));
    // With contents (5, 10) in a text of 8 characters the limit is (5, 3), so 8 - 5 = 3 characters
    // are replaced. The lower bound of 0 covers contents that start at or past the end, where the
    // intersection is empty.
    const Range replaced(contents.location, std::max<qint64>(0, limit.max() - contents.location));
    qint64 newLength = 0;
    // Groups the replacement, the new lengths and the reference fixing into one edit.
    beginEditing();
    // Lengths first, references after: trimming the marking needs the
    // fields' new ends.
    if (auto attributed = platform::objectFromVariant<platform::AttributedString>(text)) {
        newLength = attributed->length();
        realReplaceCharactersInRange(replaced, *attributed);
    } else if (text.typeId() == QMetaType::QString) {
        newLength = text.toString().size();
        realReplaceCharactersInRange(replaced, text.toString());
    } else {
        // Anything else is no text: the field shows nothing.
        realReplaceCharactersInRange(replaced, QString());
    }
    updateTextFieldLength(index, newLength);
    // One more than the new length, so that the attachment character is covered along with its
    // contents.
    fixReferencesInRange(Range(index, newLength + 1));
    endEditing();
}

// Sets the field's length, passes the difference on to the fields around it and marks the new
// contents. Call it after the characters have been replaced, since the marking is laid over the
// text as it now stands.
void VRNTextStorage::updateTextFieldLength(qint64 index, qint64 newContentLength)
{
    if (!VRNSorvinaCore::hasAttachmentCharacterAtIndex(*m_contents, index)) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(), NoAttachmentCharacter);
        return;
    }
    const VRNTextAttachmentPtr attachment =
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index);
    if (!attachment)
        return;
    const qint64 oldLength = attachment->length();
    // A field's length counts its attachment character, so five characters of contents give a
    // length of 6.
    attachment->setLength(newContentLength + 1);
    // Example: an inner field of length 4 that receives five characters gets length 6, so the
    // difference is 2 and an enclosing field of length 10 becomes 12.
    const qint64 delta = newContentLength + 1 - oldLength;
    // The walk starts at the field's own attachment character. That character is marked only if
    // the field lies inside another one, so a field at the top level ends the loop at once.
    qint64 current = index;
    // Enclosing fields grow or shrink with their inner field; each step moves
    // strictly backwards.
    while (delta != 0 && current < length() &&
           realAttribute(VRNTextFieldAttributeName, current).isValid()) {
        const qint64 previous = VRNSorvinaCore::previousAttachmentCharacter(*m_contents, current);
        if (previous == Range::NotFound) {
            VRN_REPORT_ERROR(shared_from_this(), &staticClass(), CorruptedField);
            break;
        }
        current = previous;
        // The lower bound of 1 keeps room for the outer field's own attachment character.
        if (auto outer = VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, current))
            outer->setLength(std::max<qint64>(1, outer->length() + delta));
    }
    // Replaced text does not have to bring the marking along, so it is set here on the contents
    // only. The attachment character at the index is left out, because a marking there would mean
    // that the field is nested.
    if (newContentLength > 0)
        addAttribute(VRNTextFieldAttributeName, VRNNullValue(), Range(index + 1, newContentLength));
}

// Gives the field another style and regenerates its text from it. A style that cannot generate
// replacement text is reported and leaves the field untouched.
void VRNTextStorage::restyleTextFieldAt(qint64 index, const KPLGenericStylePtr &style,
                                        qint64 subType, const KPLObjectPtr &documentModel)
{
    if (!VRNSorvinaCore::hasAttachmentCharacterAtIndex(*m_contents, index)) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(), NoAttachmentCharacter);
        return;
    }
    const VRNTextAttachmentPtr attachment =
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index);
    const auto replacement = std::dynamic_pointer_cast<KPLTextReplacementStyle>(style);
    if (!attachment || !replacement) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(),
                         QStringLiteral("Do not try to restyle text field with a style that is "
                                        "no text replacement style!"));
        return;
    }
    // Style and subtype are set before generating, because the attachment itself is handed to the
    // generator.
    attachment->setStyle(style);
    attachment->setAttachmentHandlerSubType(subType);
    const auto generated = replacement->generateTextForTextFieldAttachment(
        attachment, shared_from_this(), index, documentModel);
    // No generated text becomes an invalid variant, which empties the field but keeps its
    // attachment character.
    replaceContentsOfTextFieldAt(index, generated ? platform::toVariant(generated) : QVariant());
}

// Stores new values in the field and then regenerates its text with the style it already has.
// Without a replacement style the field ends up empty.
void VRNTextStorage::updateTextFieldAt(qint64 index, const QVariantMap &values,
                                       const KPLObjectPtr &documentModel)
{
    const auto field = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index));
    if (!field) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(),
                         QStringLiteral("attachment is no text field attachment"));
        return;
    }
    // Comes before generating, so that the style works from the new values. The same index is used
    // again afterwards, so the field has to stay in its place while the handler is told.
    updateAttachmentAt(index, values, documentModel);
    const auto style = std::dynamic_pointer_cast<KPLTextReplacementStyle>(field->style());
    const auto generated = style ? style->generateTextForTextFieldAttachment(
                                       field, shared_from_this(), index, documentModel)
                                 : nullptr;
    replaceContentsOfTextFieldAt(index, generated ? platform::toVariant(generated) : QVariant());
}

// Turns existing text into a field by putting an attachment character in front of it; the text
// itself is kept. For range (5, 3) the character lands at 5, the text moves to 6 to 8 and the
// attachment's length is 4. The attachment must not be null.
void VRNTextStorage::convertRangeToTextField(const Range &range,
                                             const VRNTextFieldAttachmentPtr &attachment)
{
    checkRange(range, "convertRangeToTextField");
    const auto style = std::dynamic_pointer_cast<KPLTextReplacementStyle>(attachment->style());
    // The style is asked before the insertion, while the location still refers to the unchanged
    // text.
    QVariantMap extra;
    Range extraRange(Range::NotFound, 0);
    if (style) {
        extra = style->additionalTextAttributes(attachment, range.location);
        extraRange = style->rangeForAdditionalTextAttributes(attachment, range.location);
    }
    attachment->setLength(range.length + 1);
    beginEditing();
    insertAttributedString(*VRNSorvinaCore::attributedStringWithHandledAttachment(attachment),
                           range.location);
    fixReferencesInRange(Range(range.location, 1));
    // The range from the style only decides whether the attributes apply at all; they are laid
    // over the whole field, attachment character included.
    if (!extra.isEmpty() && extraRange.location != Range::NotFound)
        addAttributes(extra, Range(range.location, range.length + 1));
    if (range.length > 0)
        addAttribute(VRNTextFieldAttributeName, VRNNullValue(),
                     Range(range.location + 1, range.length));
    endEditing();
}

// Converts many ranges in one replacement instead of one insertion each. Returns the positions of
// the new attachment characters in the finished text, in the order of the fields.
QList<qint64> VRNTextStorage::convertRangesToTextFields(
    const QList<QPair<Range, VRNTextFieldAttachmentPtr>> &fields)
{
    // The whole list is checked before anything changes, so a bad entry raises with the text still
    // intact. Ranges have to ascend without overlapping; one may begin exactly where the previous
    // one ends.
    qint64 end = 0;
    for (const auto &[range, attachment] : fields) {
        if (!attachment || range.location < end || range.max() > length())
            platform::raise(platform::RangeException,
                            QStringLiteral("convertRangesToTextFields: ranges out of order or "
                                           "outside the text"));
        end = range.max();
    }
    QList<qint64> positions;
    if (fields.isEmpty())
        return positions;
    positions.reserve(fields.size());
    const qint64 before = length();
    const qint64 start = fields.first().first.location;
    // The text from the first field on, rebuilt: each field is its
    // attachment character (with the paragraph style of the text it marks)
    // followed by the marked text, both with the style's additional
    // attributes, the marked text flagged as field contents.
    auto rebuilt = platform::create<platform::MutableAttributedString>();
    // End of the old text that has already been taken over; what lies between it and the next
    // field is copied unchanged.
    qint64 copied = start;
    for (const auto &[range, attachment] : fields) {
        if (range.location > copied)
            rebuilt->appendAttributedString(
                *m_contents->attributedSubstringFromRange(Range(copied, range.location - copied)));
        // Position in the new text. For fields (2, 3) and (7, 2) the first is at 2. By the second,
        // one attachment character, three marked and two plain characters have been rebuilt, so it
        // is at 2 + 6 = 8, one further than its old location.
        const qint64 position = start + rebuilt->length();
        positions.append(position);
        const auto style = std::dynamic_pointer_cast<KPLTextReplacementStyle>(attachment->style());
        QVariantMap extra;
        if (style && style->rangeForAdditionalTextAttributes(attachment, position).location !=
                         Range::NotFound)
            extra = style->additionalTextAttributes(attachment, position);
        attachment->setLength(range.length + 1);
        auto character = VRNSorvinaCore::attributedStringWithHandledAttachment(attachment);
        // Read with the old location, which is right because the storage has not been changed yet.
        const QVariant paragraph =
            realAttribute(KPLTextParagraphStyleAttributeName, range.location);
        if (paragraph.isValid())
            character->addAttribute(KPLTextParagraphStyleAttributeName, paragraph, Range(0, 1));
        if (!extra.isEmpty())
            character->addAttributes(extra, Range(0, 1));
        rebuilt->appendAttributedString(*character);
        // An empty range yields a field that consists of its attachment character alone.
        if (range.length > 0) {
            auto word = m_contents->attributedSubstringFromRange(range)->mutableCopy();
            if (!extra.isEmpty())
                word->addAttributes(extra, Range(0, range.length));
            word->addAttribute(VRNTextFieldAttributeName, VRNNullValue(), Range(0, range.length));
            rebuilt->appendAttributedString(*word);
        }
        copied = range.max();
    }
    if (copied < before)
        rebuilt->appendAttributedString(
            *m_contents->attributedSubstringFromRange(Range(copied, before - copied)));
    beginEditing();
    // Writes to the contents directly, so the change has to be announced through edited() below.
    // The range given there is the old one, and the length difference equals the number of fields.
    m_contents->replaceCharactersInRange(Range(start, before - start), *rebuilt);
    edited(platform::TextStorageEditedAttributes | platform::TextStorageEditedCharacters,
           Range(start, before - start), length() - before);
    // Only now do the positions match the stored text, so references and handlers have to wait
    // until after the replacement.
    for (const qint64 position : positions) {
        fixReferencesInRange(Range(position, 1));
        informAttachmentHandlersAboutInsertion(Range(position, 1));
    }
    endEditing();
    return positions;
}

// Builds the attachment from a style first. If none comes back, the text stays unchanged and the
// result is null.
VRNTextFieldAttachmentPtr VRNTextStorage::convertRangeToTextField(const Range &range,
                                                                  const KPLGenericStylePtr &style,
                                                                  qint64 subType,
                                                                  const KPLObjectPtr &documentModel)
{
    const auto attachment = VRNTextFieldAttachment::attachmentWithReplacementStyle(
        style, subType, this, range.location, documentModel);
    if (!attachment)
        return nullptr;
    convertRangeToTextField(range, attachment);
    return attachment;
}

// Dissolves a field: its attachment character goes and its contents stay as ordinary text.
// Attachments that belong to another storage or have no place in the text are ignored.
void VRNTextStorage::convertTextFieldAttachmentToText(const VRNTextAttachmentPtr &attachment)
{
    if (!attachment || attachment->textStorage() != this)
        return;
    const Range field = attachment->attachmentRange();
    if (field.location == Range::NotFound)
        return;
    beginEditing();
    // An unmarked attachment character means that the field is not inside another one, so its
    // contents lose the marking. This happens before the character is deleted, while the field's
    // range still fits the text.
    if (!realAttribute(VRNTextFieldAttributeName, field.location).isValid()) {
        const Range limit = field.intersection(Range(0, length()));
        if (limit.length > 0)
            removeAttribute(VRNTextFieldAttributeName, limit);
    }
    replaceCharactersInRange(Range(field.location, 1), QString());
    attachment->setLength(std::max<qint64>(0, attachment->length() - 1));
    endEditing();
}

// Dissolves many fields in one replacement. The result runs parallel to the given list and holds
// the position where each field's contents now begin, or NotFound for entries that were skipped.
QList<qint64>
VRNTextStorage::convertTextFieldAttachmentsToText(const QList<VRNTextAttachmentPtr> &attachments)
{
    QList<qint64> result(attachments.size(), Range::NotFound);
    struct Field
    {
        Range range;
        // Index in the given list, kept because sorting changes the order while the result must
        // follow the caller's.
        qsizetype given;
    };
    std::vector<Field> fields;
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const VRNTextAttachmentPtr &attachment = attachments[i];
        if (!attachment || attachment->textStorage() != this)
            continue;
        const Range field = attachment->attachmentRange();
        if (field.location == Range::NotFound || field.location >= length())
            continue;
        fields.push_back({field.intersection(Range(0, length())), i});
    }
    if (fields.empty())
        return result;
    std::sort(fields.begin(), fields.end(),
              [](const Field &a, const Field &b) { return a.range.location < b.range.location; });
    // The same field given twice would have its character removed twice. One entry per location is
    // kept; the others stay NotFound in the result.
    fields.erase(std::unique(fields.begin(), fields.end(),
                             [](const Field &a, const Field &b) {
                                 return a.range.location == b.range.location;
                             }),
                 fields.end());
    QList<VRNTextAttachmentPtr> removed;
    std::vector<qint64> places;
    std::vector<bool> nested;
    for (const Field &field : fields) {
        removed.append(attachments[field.given]);
        places.push_back(field.range.location);
        // A field inside another keeps the outer field's marking.
        nested.push_back(realAttribute(VRNTextFieldAttributeName, field.range.location).isValid());
        // Handlers are told before the replacement below, with the location in the old text.
        willRemoveAttachments({attachments[field.given]}, Range(field.range.location, 1));
    }
    // Where an old position lands once the characters before it are gone.
    const auto moved = [&places](qint64 old) {
        return old - qint64(std::lower_bound(places.begin(), places.end(), old) - places.begin());
    };
    const qint64 before = length();
    const qint64 start = places.front();
    // The text from the first field on without the attachment characters;
    // the contents of fields that are not inside another lose their field
    // marking (cut into small pieces first, so that the marking goes from
    // a few runs at a time).
    auto rebuilt = platform::create<platform::MutableAttributedString>();
    // Old position up to which copied text loses its marking; -1 means that no field has asked for
    // it yet.
    qint64 unmarkUntil = -1;
    // Copies a stretch of the old text and splits it where the unmarking ends. With a field (2, 4)
    // in ten characters, the call for 3 to 10 copies 3 to 5 without marking and 6 to 9 as they
    // are.
    const auto append = [&](qint64 from, qint64 to) {
        if (from < unmarkUntil && from < to) {
            const qint64 middle = std::min(to, unmarkUntil);
            auto piece =
                m_contents->attributedSubstringFromRange(Range(from, middle - from))->mutableCopy();
            piece->removeAttribute(VRNTextFieldAttributeName, Range(0, piece->length()));
            rebuilt->appendAttributedString(*piece);
            from = middle;
        }
        if (from < to)
            rebuilt->appendAttributedString(
                *m_contents->attributedSubstringFromRange(Range(from, to - from)));
    };
    qint64 copied = start;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Range &field = fields[i].range;
        // Runs before the limit is moved, since the text in front of this field is governed only
        // by the fields before it.
        append(copied, field.location);
        if (!nested[i])
            unmarkUntil = std::max(unmarkUntil, std::min(field.max(), before));
        // Stepping over one character is what drops the attachment character from the rebuilt
        // text.
        copied = field.location + 1;
    }
    append(copied, before);
    beginEditing();
    m_contents->replaceCharactersInRange(Range(start, before - start), *rebuilt);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        result[fields[i].given] = moved(fields[i].range.location);
        attachments[fields[i].given]->setLength(std::max<qint64>(0, fields[i].range.length - 1));
    }
    edited(platform::TextStorageEditedAttributes | platform::TextStorageEditedCharacters,
           Range(start, before - start), length() - before);
    endEditing();
    // Told after the edit has ended, so that handlers find the finished text.
    hasRemovedAttachments(removed);
    return result;
}

// Finds the outermost field around a character by going from attachment character to attachment
// character until one is unmarked. With an outer field at 2 and an inner one at 5, index 7 leads
// to 5 and then to 2. Outside of fields the result is null and the range is NotFound.
VRNTextFieldAttachmentPtr
VRNTextStorage::leadingTextFieldAttachmentForCharIndex(qint64 index, Range *effectiveRange) const
{
    auto candidate = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index));
    // An index directly on a field's attachment character already names a field; the loop replaces
    // it only if that character is itself marked.
    qint64 start = candidate ? index : Range::NotFound;
    qint64 current = index;
    while (current >= 0 && current < length() &&
           realAttribute(VRNTextFieldAttributeName, current).isValid()) {
        const qint64 previous = VRNSorvinaCore::previousAttachmentCharacter(*m_contents, current);
        if (previous == Range::NotFound) {
            VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                             &staticClass(), CorruptedField);
            candidate.reset();
            start = Range::NotFound;
            break;
        }
        current = previous;
        candidate = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
            VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, current));
        start = current;
    }
    if (effectiveRange)
        *effectiveRange = candidate ? Range(start, candidate->length()) : Range(Range::NotFound, 0);
    return candidate;
}

// Widens or moves a proposed selection so that a field is selected as a whole or not at all. The
// old selection shows which way the user is moving.
Range VRNTextStorage::selectionRangeForProposedRange(const Range &proposed, const Range &old) const
{
    Range field(Range::NotFound, 0);
    leadingTextFieldAttachmentForCharIndex(proposed.location, &field);
    // If the start touches no field, the last selected character is tried; max() lies one past it,
    // hence the minus one.
    if (field.location == Range::NotFound && proposed.length > 0)
        leadingTextFieldAttachmentForCharIndex(proposed.max() - 1, &field);
    if (field.location == Range::NotFound)
        return proposed;
    const Range both = proposed.unionWith(field);
    // Moving right from the field's start. For a field (4, 6), a caret at 4 going to 5 selects the
    // whole field; if something was already selected from 4, the caret jumps behind the field to
    // 10.
    if (old.location == field.location && proposed.location > old.location)
        return old.length > 0 ? Range(old.location + field.length, 0) : both;
    // Moving left from directly behind the field: from 10 to 9 in the same example, which selects
    // the field instead of entering it.
    if (proposed.location < old.location && old.location == field.max())
        return both;
    if (proposed.length == 0 && old.length == 0 && proposed.location == old.location)
        return both;
    // A selection collapsing onto its own start becomes a caret there.
    if (proposed.length == 0 && proposed.location == old.location && old.length > 0)
        return {proposed.location, 0};
    if (field.location != proposed.location)
        return both;
    // A caret directly in front of the attachment character is a valid place and stays.
    if (proposed.length == 0)
        return {proposed.location, 0};
    return both;
}

// Forbids a break right behind a field's attachment character, so that it stays on one line with
// the start of its contents. The index may equal the length, because only the character before it
// is read.
bool VRNTextStorage::allowsLineBreakBeforeCharacterAtIndex(qint64 index) const
{
    if (index <= 0 || index > length())
        return true;
    return !std::dynamic_pointer_cast<VRNTextFieldAttachment>(
        VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index - 1));
}
