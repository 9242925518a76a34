/*
 * Builds text fields and regenerates their text inside a text storage. The two factories that take
 * a generator name get a style for that class and hand over to the two that take a style, where
 * the attachment is made and the generated text is appended behind its character. Later changes go
 * through restyleForDocument, which finds the field by the attachment's cached character index and
 * has the storage swap the text, so an attachment without a storage is left as it is.
 */
#include "VRNTextFieldAttachment.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNTextFieldAttachment, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNTextFieldAttachment> VRNTextFieldAttachment::attachmentWithReplacementStyle(
    const KPLGenericStylePtr &style, qint64 subType, VRNTextStorage *storage, qint64 characterIndex,
    const KPLObjectPtr &documentModel, platform::Error *error)
{
    // The template argument makes the base factory build this class. It takes the document model
    // before the storage, unlike the signature here.
    return VRNTextAttachment::attachmentWithStyle<VRNTextFieldAttachment>(
        style, subType, documentModel, storage, characterIndex, error);
}

std::shared_ptr<VRNTextFieldAttachment>
VRNTextFieldAttachment::attachmentWithCurrentReplacementStyleOfGenerator(
    const QString &generatorClassName, qint64 subType, VRNTextStorage *storage,
    qint64 characterIndex, const KPLObjectPtr &documentModel, platform::Error *error)
{
    const KPLGenericStylePtr style =
        KPLTextReplacementStyleManager::createStyleOfGenerator(generatorClassName, documentModel);
    // The call above is not given error, so this null comes back with error untouched; callers
    // must test the pointer.
    if (!style)
        return nullptr;
    return attachmentWithReplacementStyle(style, subType, storage, characterIndex, documentModel,
                                          error);
}

platform::MutableAttributedStringPtr VRNTextFieldAttachment::textFieldWithReplacementStyle(
    const KPLGenericStylePtr &style, qint64 subType, VRNTextStorage *storage, qint64 characterIndex,
    const KPLObjectPtr &documentModel, const platform::AttributeDictionary &defaultAttributes,
    platform::Error *error)
{
    const auto attachment = attachmentWithReplacementStyle(style, subType, storage, characterIndex,
                                                           documentModel, error);
    if (!attachment)
        return nullptr;
    std::shared_ptr<platform::AttributedString> generated;
    // With a style that is no text replacement style, generated stays null and the field is the
    // attachment character alone.
    if (auto replacement = std::dynamic_pointer_cast<KPLTextReplacementStyle>(style))
        generated = replacement->generateTextForTextFieldAttachment(
            attachment, storage ? storage->shared_from_this() : nullptr, characterIndex,
            documentModel);
    auto result = VRNSorvinaCore::attributedStringWithHandledAttachment(attachment);
    if (generated && generated->length() > 0) {
        // Only the first character is looked at: without attributes there, the whole string counts
        // as plain and only its characters are taken over; otherwise its own attributes stay and
        // the defaults are not used.
        if (generated->attributesAtIndex(0).isEmpty()) {
            // Plain generated text takes the default attributes.
            platform::AttributeDictionary defaults = defaultAttributes;
            // The marking is for generated characters only; left in the defaults, it would also
            // land on the attachment character, since they are set over the whole result below.
            if (defaults.contains(VRNTextFieldAttributeName)) {
                platform::log(QStringLiteral(
                    "WARNING: +textFieldWithReplacementStyle:withGeneratorSubType:"
                    "forTextStorage:atCharacterIndex:forDocument:defaultTextAttributes: has "
                    "found VRNTextFieldAttributeName in default attribute dictionary! Fixed..."));
                defaults.remove(VRNTextFieldAttributeName);
            }
            result->appendAttributedString(
                platform::AttributedString(generated->string(), defaults));
            result->addAttributes(defaults, platform::Range(0, result->length()));
        } else {
            result->appendAttributedString(*generated);
        }
    }
    // The length counts the attachment character: for the generated text "12" it is 3, and the
    // marking below covers the two characters from index 1.
    attachment->setLength(result->length());
    if (result->length() > 1)
        result->addAttribute(VRNTextFieldAttributeName, VRNNullValue(),
                             platform::Range(1, result->length() - 1));
    return result;
}

platform::MutableAttributedStringPtr
VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
    const QString &generatorClassName, qint64 subType, VRNTextStorage *storage,
    qint64 characterIndex, const KPLObjectPtr &documentModel,
    const platform::AttributeDictionary &defaultAttributes, platform::Error *error)
{
    const KPLGenericStylePtr style =
        KPLTextReplacementStyleManager::createStyleOfGenerator(generatorClassName, documentModel);
    if (!style)
        return nullptr;
    return textFieldWithReplacementStyle(style, subType, storage, characterIndex, documentModel,
                                         defaultAttributes, error);
}

void VRNTextFieldAttachment::restyleForDocument(const KPLObjectPtr &documentModel)
{
    const auto style = std::dynamic_pointer_cast<KPLTextReplacementStyle>(this->style());
    if (!style) {
        VRN_REPORT_ERROR(shared_from_this(), &staticClass(),
                         QStringLiteral("Do not try to restyle text field with a style that is "
                                        "no text replacement style!"));
        return;
    }
    VRNTextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 index = cachedCharIndex();
    if (index == platform::Range::NotFound)
        return;
    // The strong reference keeps this attachment alive while the storage replaces text around it.
    const auto self = shared_from_this();
    const auto generated = style->generateTextForTextFieldAttachment(
        self, storage->shared_from_this(), index, documentModel);
    storage->replaceContentsOfTextFieldAt(index,
                                          generated ? platform::toVariant(generated) : QVariant());
    // Asked for after the replacement, so that the range is applied to the new text.
    const platform::Range range = style->rangeForAdditionalTextAttributes(self, index);
    if (range.location != platform::Range::NotFound) {
        const QVariantMap additional = style->additionalTextAttributes(self, index);
        // Clipped to the storage: location 8 with length 5 in a storage of 10 characters becomes
        // length 2.
        const platform::Range limited = range.intersection(platform::Range(0, storage->length()));
        if (!additional.isEmpty() && limited.length > 0)
            storage->addAttributes(additional, limited);
    }
}

std::shared_ptr<VRNTextAttachment> VRNTextFieldAttachment::copyAttachment() const
{
    return VRNTextAttachment::copyAttachment();
}
