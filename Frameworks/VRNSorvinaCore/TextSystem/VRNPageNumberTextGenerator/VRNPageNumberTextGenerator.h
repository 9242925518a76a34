#pragma once

#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

// Page number (subtype 1) and page count (subtype 2) fields. The text is a
// placeholder of four characters whose glyphs the typesetter replaces with
// the number of the page that holds the field; every invalidation writes it
// again so the field is laid out anew.
class VRNPageNumberTextGenerator : public VRNTextGenerator
{
    PLATFORM_OBJECT(VRNPageNumberTextGenerator, VRNTextGenerator)

    VRNPageNumberTextGenerator() = default;
    static std::shared_ptr<VRNPageNumberTextGenerator> sharedHandler()
    {
        return sharedHandlerOf<VRNPageNumberTextGenerator>();
    }

    enum SubType : qint64 { PageNumber = 1, PageCount = 2 };

    QString identifier() const override;
    bool isAttachmentEditable(const platform::ObjectPtr &attachment) override;
    bool attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                               const platform::ObjectPtr &textStorage, qint64 characterIndex,
                               QVariantMap *attributesToChange) override;
    std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) override;
};
