/*
 * Gives text generators their default behaviour, so that a concrete generator has to supply only
 * its identifier and generateTextWithStyle. The entry point for attachments unpacks the generic
 * objects into the attachment, its style and the storage, then calls that method. The other
 * defaults ask for no update and add no attributes.
 */
#include "VRNTextGenerator.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"

PLATFORM_DEFINE_CLASS(VRNTextGenerator, [](platform::Class &c) { c.setVersion(1); })

KPLGenericStylePtr VRNTextGenerator::createStyleForDocument(const KPLObjectPtr &document)
{
    auto style = std::make_shared<KPLTextReplacementStyle>();
    style->initWithHandlerClassName(className(), document);
    return style;
}

void VRNTextGenerator::initAttachmentStyle(KPLTextAttachmentStyle &, const KPLObjectPtr &) {}

bool VRNTextGenerator::setupAttributesOfAttachment(const platform::ObjectPtr &,
                                                   const KPLObjectPtr &,
                                                   const platform::ObjectPtr &, qint64,
                                                   platform::Error *)
{
    return true;
}

bool VRNTextGenerator::attachmentNeedsUpdate(const platform::ObjectPtr &,
                                             const platform::ObjectPtr &, qint64,
                                             QVariantMap *attributesToChange)
{
    // Cleared even though nothing changes, so the caller finds no entries from an earlier call;
    // null is accepted.
    if (attributesToChange)
        attributesToChange->clear();
    return false;
}

std::shared_ptr<platform::AttributedString> VRNTextGenerator::generateTextForTextFieldAttachment(
    const platform::ObjectPtr &attachment, const platform::ObjectPtr &textStorage, qint64 index,
    const KPLObjectPtr &documentModel)
{
    // A null or foreign attachment gives a null field and a null style, which
    // generateTextWithStyle then receives. The local style pointer keeps the style alive during
    // that call.
    const auto *field = dynamic_cast<const VRNTextAttachment *>(attachment.get());
    const KPLGenericStylePtr style = field ? field->style() : nullptr;
    return generateTextWithStyle(field, style.get(),
                                 dynamic_cast<VRNTextStorage *>(textStorage.get()), index,
                                 documentModel);
}

QVariantMap VRNTextGenerator::additionalTextAttributes(const platform::ObjectPtr &, qint64)
{
    return {};
}

platform::Range VRNTextGenerator::rangeForAdditionalTextAttributes(const platform::ObjectPtr &,
                                                                   qint64)
{
    // NotFound stands for no range; restyleForDocument adds nothing when it gets this location.
    return {platform::Range::NotFound, 0};
}

std::shared_ptr<platform::AttributedString> VRNTextGenerator::textOf(const QString &text)
{
    // Carries no attributes, so a new field built from it takes the default attributes.
    return platform::create<platform::AttributedString>(text);
}
