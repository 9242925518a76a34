/*
 * Numbers chapter fields and renumbers the fields behind them when the text changes. A field's
 * number lives in its attribute dictionary, and the field's text is generated from it through the
 * numbering style linked to the field's style. A new field first gets a number derived from the
 * nearest field before it; the insertion hook then settles that number against the text as it
 * stands. Inserting or changing a field, or removing one that has a predecessor, leads to one
 * forward walk that derives each number from the one before. This class adds no data members, so
 * sequences are found by searching the text storage each time.
 */
#include "VRNChapterNumberTextGenerator.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNChapterNumberTextGenerator, [](platform::Class &c) {
    c.setVersion(1);
    VRNTextGenerator::registerSharedHandler<VRNChapterNumberTextGenerator>(c);
})

namespace {

// Documents name the class before anything else has used it, and keep the
// numbers of its fields.
[[maybe_unused]] const bool chapterGeneratorRegistered = [] {
    (void)VRNChapterNumberTextGenerator::staticClass();
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNMultiLevelNumber::staticClass());
    return true;
}();

// The first two are keys in a field's attribute dictionary; the last two name sub-styles of the
// field's style.
const QString NumberKey = QStringLiteral("_number");
const QString RestartKey = QStringLiteral("_restart");
const QString NumberingStyleLink = QStringLiteral("numberingStyle");
const QString ParagraphStyleLink = QStringLiteral("paragraphStyle");

using platform::Range;

std::size_t levelOf(const VRNMultiLevelNumberPtr &number)
{
    // level() is asked only of a number that has levels. A missing or empty number counts as level
    // 0, so callers can pass the result of numberOf() untested.
    return number && number->countOfLevels() > 0 ? number->level() : 0;
}

} // namespace

QString VRNChapterNumberTextGenerator::identifier() const
{
    return QStringLiteral("org.vrn.sorvina.attachmentHandler.chapterNumber");
}

void VRNChapterNumberTextGenerator::initAttachmentStyle(KPLTextAttachmentStyle &style,
                                                        const KPLObjectPtr &document)
{
    PLATFORM_ASSERT(document,
                    QStringLiteral("Cannot init attachment style. No document specified."));
    // A document of another class leaves the manager null and fails the second assertion, not the
    // first.
    auto *model = dynamic_cast<KPLDoc *>(document.get());
    const auto manager = model ? model->numberingStyleManager() : nullptr;
    PLATFORM_ASSERT(
        manager, QStringLiteral("Cannot init attachment style. No numbering style manager found."));
    const KPLGenericStylePtr numbering = manager->currentStyle();
    PLATFORM_ASSERT(numbering,
                    QStringLiteral("Cannot init attachment style. No numbering style found."));
    style.setSubStyle(numbering, NumberingStyleLink);
}

VRNMultiLevelNumberPtr VRNChapterNumberTextGenerator::numberOf(const VRNTextAttachment &attachment)
{
    // Callers treat null as a field that has no number.
    return platform::objectFromVariant<VRNMultiLevelNumber>(
        attachment.attributeDictionary().value(NumberKey));
}

bool VRNChapterNumberTextGenerator::startsSequence(const VRNTextAttachment &attachment)
{
    // A field without the key continues a sequence, because an invalid QVariant converts to false.
    return attachment.attributeDictionary().value(RestartKey).toBool();
}

VRNTextAttachmentPtr VRNChapterNumberTextGenerator::fieldInRange(const VRNTextStorage &textStorage,
                                                                 const Range &range, bool forward,
                                                                 qint64 *index) const
{
    // Clipping to the text lets callers pass ranges that are empty or reach past its end. Range(0,
    // 0), asked on behalf of a field at the very start of the text, gives null here.
    const Range limited = range.intersection(Range(0, textStorage.length()));
    if (limited.length <= 0)
        return nullptr;
    VRNTextAttachmentPtr found;
    const Range hit = VRNSorvinaCore::rangeOfAttachmentInRange(textStorage, limited, this,
                                                               Range::NotFound, &found, forward);
    if (hit.location == Range::NotFound || !found)
        return nullptr;
    // Written only on a hit; otherwise the caller's value stays as it was.
    if (index)
        *index = hit.location;
    return found;
}

// Prepares the attributes of a new field but generates no text. The search covers the characters
// before characterIndex, so the field never finds itself; without a storage or an earlier field it
// starts a sequence.
bool VRNChapterNumberTextGenerator::setupAttributesOfAttachment(
    const platform::ObjectPtr &attachment, const KPLObjectPtr &documentModel,
    const platform::ObjectPtr &textStorage, qint64 characterIndex, platform::Error *)
{
    auto *field = dynamic_cast<VRNTextAttachment *>(attachment.get());
    if (!field)
        return false;
    field->setIsDynamic(false);
    const auto *storage = dynamic_cast<const VRNTextStorage *>(textStorage.get());
    const VRNTextAttachmentPtr previous =
        storage ? fieldInRange(*storage, Range(0, characterIndex), false) : nullptr;
    const VRNMultiLevelNumberPtr previousNumber = previous ? numberOf(*previous) : nullptr;
    VRNMultiLevelNumberPtr number;
    if (previousNumber && previousNumber->countOfLevels() > 0) {
        // The number is changed in place on the next line, so a copy is taken to leave the
        // previous field's number alone.
        number = previousNumber->copy();
        number->increaseLevel(number->level());
        field->attributeDictionary().insert(RestartKey, false);
    } else {
        // The limits are set only on a number made from scratch; the other numbers in this code
        // are derived from an existing one.
        number = VRNMultiLevelNumber::multiLevelNumber();
        number->setMinValue(1);
        number->setMaxLevels(6);
        number->setMaxValue(3999);
        field->attributeDictionary().insert(RestartKey, true);
    }
    field->attributeDictionary().insert(NumberKey, platform::toVariant(number));
    if (auto style = attachmentStyleForLevel(qint64(levelOf(number)), documentModel))
        field->setStyle(style);
    return true;
}

KPLGenericStylePtr VRNChapterNumberTextGenerator::attachmentStyleForLevel(qint64,
                                                                          const KPLObjectPtr &)
{
    return nullptr;
}

std::shared_ptr<platform::AttributedString>
VRNChapterNumberTextGenerator::generateTextWithStyle(const VRNTextAttachment *attachment,
                                                     const KPLGenericStyle *style, VRNTextStorage *,
                                                     qint64, const KPLObjectPtr &)
{
    // A field without a number has no text; setNumber() turns that null into an empty string.
    const VRNMultiLevelNumberPtr number = attachment ? numberOf(*attachment) : nullptr;
    if (!number)
        return nullptr;
    const auto numbering = style ? std::dynamic_pointer_cast<KPLNumberingStyle>(
                                       style->subStyleForKey(NumberingStyleLink))
                                 : nullptr;
    // Without a linked numbering style the number's own description is shown, so the field is
    // still readable.
    if (!numbering)
        return textOf(number->description());
    // The numbering style takes the numbers as variants, one entry for each value in the array:
    // 2.3 is passed as 2 and 3.
    QVariantList values;
    for (std::uint64_t value : number->numberArray())
        values.append(qint64(value));
    return textOf(numbering->numberingStringForNumbers(values));
}

QVariantMap
VRNChapterNumberTextGenerator::additionalTextAttributes(const platform::ObjectPtr &attachment,
                                                        qint64)
{
    const auto *field = dynamic_cast<const VRNTextAttachment *>(attachment.get());
    const KPLGenericStylePtr style = field ? field->style() : nullptr;
    const KPLGenericStylePtr paragraph =
        style ? style->subStyleForKey(ParagraphStyleLink) : nullptr;
    // Tests the same link as rangeForAdditionalTextAttributes(), so a style without a paragraph
    // style yields neither attributes nor a range. Keep the two conditions in step.
    if (!paragraph)
        return {};
    return {{KPLTextParagraphStyleAttributeName,
             platform::toVariant(KPLTextParagraphStyleRepresentation::representationWithStyle(
                 paragraph, nullptr))}};
}

Range VRNChapterNumberTextGenerator::rangeForAdditionalTextAttributes(
    const platform::ObjectPtr &attachment, qint64 index)
{
    auto *field = dynamic_cast<VRNTextAttachment *>(attachment.get());
    const VRNTextStorage *storage = field ? field->textStorage() : nullptr;
    if (!storage || !field->style() || !field->style()->subStyleForKey(ParagraphStyleLink))
        return {Range::NotFound, 0};
    // The empty range at the field's index is widened to the paragraph around it, because a
    // paragraph style has to cover the whole paragraph.
    return storage->paragraphRangeForRange(Range(index, 0));
}

void VRNChapterNumberTextGenerator::setNumber(VRNTextStorage &textStorage,
                                              VRNTextAttachment &attachment, qint64 index,
                                              const VRNMultiLevelNumberPtr &number,
                                              const KPLObjectPtr &documentModel)
{
    // The number must be stored first: generateTextWithStyle() reads it back from the attachment's
    // dictionary and would otherwise write the old one.
    attachment.attributeDictionary().insert(NumberKey, platform::toVariant(number));
    const auto text = generateTextWithStyle(&attachment, attachment.style().get(), &textStorage,
                                            index, documentModel);
    textStorage.replaceContentsOfTextFieldAt(index, text ? platform::toVariant(text)
                                                         : QVariant(QString()));
}

// Walks from field to field, deriving each number from the one just given and keeping each field's
// own level. With fields 1, 2, 3 and a new field 2 put after the first, the walk starts behind the
// new field, turns the old 2 into 3 and the old 3 into 4, and ends when no field is left.
void VRNChapterNumberTextGenerator::recalcFollowingNumbers(VRNTextStorage &textStorage,
                                                           qint64 start,
                                                           VRNMultiLevelNumberPtr previous,
                                                           const KPLObjectPtr &documentModel)
{
    qint64 index = start;
    // A null previous number ends the walk at once, so callers may pass the result of numberOf()
    // directly. The length is read again on each pass because setNumber() replaces text in the
    // storage.
    while (previous && index < textStorage.length()) {
        qint64 found = Range::NotFound;
        const VRNTextAttachmentPtr next =
            fieldInRange(textStorage, Range(index, textStorage.length() - index), true, &found);
        // A field that starts a sequence keeps its number, and so do the fields behind it.
        if (!next || startsSequence(*next))
            return;
        const auto following =
            previous->followingMultiLevelNumberForLevel(levelOf(numberOf(*next)));
        if (!following)
            return;
        const auto current = numberOf(*next);
        // The fields further on were numbered after this same value, so nothing changes for them
        // and the walk can stop early.
        if (current && current->isEqual(following.get()))
            return;
        setNumber(textStorage, *next, found, following, documentModel);
        previous = following;
        // Steps past the field just numbered; searching from its own index would find it again.
        index = found + 1;
    }
}

void VRNChapterNumberTextGenerator::textStorageHasInsertedAttachment(
    const platform::ObjectPtr &textStorage, const platform::ObjectPtr &attachment, qint64 index,
    const Range &insertionRange, const KPLObjectPtr &document)
{
    auto *storage = dynamic_cast<VRNTextStorage *>(textStorage.get());
    auto *field = dynamic_cast<VRNTextAttachment *>(attachment.get());
    if (!storage || !field)
        return;
    // The field that began the text's sequence no longer does when the new
    // text comes first.
    if (!fieldInRange(*storage, Range(0, insertionRange.location), false)) {
        // The search starts behind the inserted text, so fields that came in with it keep their
        // flag here.
        const qint64 end = insertionRange.max();
        if (auto next = fieldInRange(*storage, Range(end, storage->length() - end), true))
            next->attributeDictionary().insert(RestartKey, false);
    }
    // The number from the setup serves for its level, and stays in use if no following number can
    // be derived.
    VRNMultiLevelNumberPtr number = numberOf(*field);
    // The range ends before index, which keeps the inserted field out of its own search.
    if (const auto previous = fieldInRange(*storage, Range(0, index), false)) {
        const auto previousNumber = numberOf(*previous);
        if (previousNumber) {
            if (auto following =
                    previousNumber->followingMultiLevelNumberForLevel(levelOf(number))) {
                number = following;
                setNumber(*storage, *field, index, number, document);
            }
        }
    } else {
        // With no field before it, this one begins the sequence and keeps the number it already
        // has.
        field->attributeDictionary().insert(RestartKey, true);
    }
    // Runs after the field's own number is settled, since every later number is derived from it.
    recalcFollowingNumbers(*storage, index + 1, number, document);
}

void VRNChapterNumberTextGenerator::textStorageWillRemoveAttachment(
    const platform::ObjectPtr &textStorage, const platform::ObjectPtr &, const Range &range,
    const KPLObjectPtr &document)
{
    auto *storage = dynamic_cast<VRNTextStorage *>(textStorage.get());
    if (!storage)
        return;
    // The text to be removed is still in the storage at this point, so the walk has to begin at
    // its end, or the field about to go would be numbered as well.
    const qint64 end = range.max();
    if (range.location > 0) {
        if (const auto previous = fieldInRange(*storage, Range(0, range.location - 1), false)) {
            recalcFollowingNumbers(*storage, end, numberOf(*previous), document);
            return;
        }
    }
    // Only the flag changes here: the field keeps its number, and a later walk coming from before
    // it will stop at it.
    if (auto next = fieldInRange(*storage, Range(end, storage->length() - end), true))
        next->attributeDictionary().insert(RestartKey, true);
}

void VRNChapterNumberTextGenerator::textStorageAttributesOfAttachmentChanged(
    const platform::ObjectPtr &textStorage, qint64 index, const QVariantMap &,
    const QVariantMap &newValues, const KPLObjectPtr &document)
{
    auto *storage = dynamic_cast<VRNTextStorage *>(textStorage.get());
    if (!storage)
        return;
    VRNTextAttachmentPtr field;
    VRNSorvinaCore::rangeOfAttachmentInRange(*storage, Range(index, 1), this, Range::NotFound,
                                             &field, true);
    // The field in the text is preferred; the new values serve only when no field of this
    // generator is found at the index. The changed field itself is left alone, and the fields
    // behind it are renumbered.
    const VRNMultiLevelNumberPtr number =
        field ? numberOf(*field)
              : platform::objectFromVariant<VRNMultiLevelNumber>(newValues.value(NumberKey));
    recalcFollowingNumbers(*storage, index + 1, number, document);
}
