#pragma once

#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "Text/MutableAttributedString.h"

// A handled attachment whose text a generator makes (page number, date,
// chapter number, index entry): the attachment character followed by the
// generated text, every generated character marked with
// VRNTextFieldAttributeName. Its style is a text replacement style bound to
// the generator class.
class VRNTextFieldAttachment : public VRNTextAttachment
{
    PLATFORM_OBJECT(VRNTextFieldAttachment, VRNTextAttachment)

    VRNTextFieldAttachment() = default;

    static std::shared_ptr<VRNTextFieldAttachment> attachmentWithReplacementStyle(
        const KPLGenericStylePtr &style, qint64 subType, VRNTextStorage *storage,
        qint64 characterIndex, const KPLObjectPtr &documentModel, platform::Error *error = nullptr);
    // With a new style of the document for the generator class (null when
    // the class is no generator).
    static std::shared_ptr<VRNTextFieldAttachment> attachmentWithCurrentReplacementStyleOfGenerator(
        const QString &generatorClassName, qint64 subType, VRNTextStorage *storage,
        qint64 characterIndex, const KPLObjectPtr &documentModel, platform::Error *error = nullptr);

    // A whole field ready to insert: the attachment character and the
    // generated text, the default attributes over all of it when the
    // generator gives a plain string (a text-field marking among them is
    // dropped with a warning). Null when the attachment cannot be made.
    static platform::MutableAttributedStringPtr textFieldWithReplacementStyle(
        const KPLGenericStylePtr &style, qint64 subType, VRNTextStorage *storage,
        qint64 characterIndex, const KPLObjectPtr &documentModel,
        const platform::AttributeDictionary &defaultAttributes, platform::Error *error = nullptr);
    static platform::MutableAttributedStringPtr textFieldWithCurrentReplacementStyleOfGenerator(
        const QString &generatorClassName, qint64 subType, VRNTextStorage *storage,
        qint64 characterIndex, const KPLObjectPtr &documentModel,
        const platform::AttributeDictionary &defaultAttributes, platform::Error *error = nullptr);

    // Generates the text again and puts it in place of the old one.
    void restyleForDocument(const KPLObjectPtr &documentModel) override;

    std::shared_ptr<VRNTextAttachment> copyAttachment() const override;
};
using VRNTextFieldAttachmentPtr = std::shared_ptr<VRNTextFieldAttachment>;
