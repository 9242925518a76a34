#pragma once

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Runtime/Class.h"

// What the text field generators share. A generator is one process-wide
// instance, made on first use, that its class registers as its class side:
// styles and attachments reach it only through the class name they keep.
class VRNTextGenerator : public platform::Object,
                         public VRNTextAttachmentHandlerProtocol,
                         public KPLTextReplacementGeneratorProtocol
{
    PLATFORM_OBJECT(VRNTextGenerator, platform::Object)

    VRNTextGenerator() = default;

    // The identifier under which editors of the generator's fields are
    // registered.
    virtual QString identifier() const = 0;

    // A new text replacement style bound to the generator's class.
    KPLGenericStylePtr createStyleForDocument(const KPLObjectPtr &document) override;
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &document) override;
    bool setupAttributesOfAttachment(const platform::ObjectPtr &attachment,
                                     const KPLObjectPtr &documentModel,
                                     const platform::ObjectPtr &textStorage, qint64 characterIndex,
                                     platform::Error *error) override;
    bool attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                               const platform::ObjectPtr &textStorage, qint64 characterIndex,
                               QVariantMap *attributesToChange) override;
    std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &attachment,
                                       const platform::ObjectPtr &textStorage, qint64 index,
                                       const KPLObjectPtr &documentModel) override;
    // The text of the field as the style would have it.
    virtual std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) = 0;
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &attachment,
                                         qint64 index) override;
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &attachment,
                                                     qint64 index) override;

    // The one instance of a generator class (registered with the class).
    template <typename T> static std::shared_ptr<T> sharedHandlerOf()
    {
        return std::static_pointer_cast<T>(
            T::staticClass().template classSide<VRNTextGenerator>()->shared_from_this());
    }
    // What a generator class's definition runs: makes the instance and
    // registers it as the class side.
    template <typename T> static void registerSharedHandler(platform::Class &cls)
    {
        const auto handler = std::make_shared<T>();
        cls.setClassSide<VRNTextGenerator>(handler);
        cls.setClassSide<VRNTextAttachmentHandlerProtocol>(handler);
        cls.setClassSide<KPLTextReplacementGeneratorProtocol>(handler);
    }

protected:
    static std::shared_ptr<platform::AttributedString> textOf(const QString &text);
};
