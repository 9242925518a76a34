#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"

#include "Runtime/Range.h"
#include "Text/TextAttachment.h"

#include <QMap>

class VRNTextStorage;

// The value of VRNAttachmentAttributeName on an attachment character: an
// attachment served by a handler class (page number, date, chapter number,
// index entry ...) that its style names. Its user is the text storage that
// holds it (not retained; the storage sets itself whenever text enters it).
// A text field (VRNTextFieldAttachment) covers its attachment character and
// the generated text after it: length is 1 + that text's length; other
// attachments keep length 0.
//
// The cached index is a hint: it is used only while the storage's value at
// that index is this very attachment, and searched again otherwise.
//
// Archived keys: "attributes", "styleRep", "styledData", "handler", "user",
// "isDynamic", "length", "subType", "cachedCharIndex"; the user is read back
// as none (the storage that decodes the attachment sets itself).
class VRNTextAttachment : public platform::TextAttachment, public KPLStyleRepresentationUser
{
    PLATFORM_OBJECT(VRNTextAttachment, platform::TextAttachment)

    VRNTextAttachment();
    ~VRNTextAttachment() override;

    // An attachment made through its style: the handler class name and the
    // style are the style's, the handler fills the attribute dictionary. Null
    // when the handler's set-up reports an error (error receives it).
    template <typename T = VRNTextAttachment>
    static std::shared_ptr<T> attachmentWithStyle(const KPLGenericStylePtr &style, qint64 subType,
                                                  const KPLObjectPtr &documentModel,
                                                  VRNTextStorage *storage, qint64 characterIndex,
                                                  platform::Error *error = nullptr)
    {
        auto attachment = platform::create<T>();
        if (!attachment->initWithStyle(style, subType, documentModel, storage, characterIndex,
                                       error))
            return nullptr;
        return attachment;
    }
    bool initWithStyle(const KPLGenericStylePtr &style, qint64 subType,
                       const KPLObjectPtr &documentModel, VRNTextStorage *storage,
                       qint64 characterIndex, platform::Error *error);

    QVariantMap &attributeDictionary() { return m_attributes; }
    // For each key of values, the value the attachment holds now, or the null
    // value where it holds none (what undoing a change of them puts back).
    QVariantMap currentValuesForKeysOf(const QVariantMap &values) const;
    const QVariantMap &attributeDictionary() const { return m_attributes; }
    bool isDynamic() const { return false; }
    void setIsDynamic(bool dynamic) { m_isDynamic = dynamic; }
    bool storedIsDynamic() const { return m_isDynamic; }
    qint64 length() const { return m_length; }
    void setLength(qint64 length) { m_length = length; }

    KPLGenericStylePtr style() const;
    void setStyle(const KPLGenericStylePtr &style);
    KPLGenericStylePtr styledDataForKey(const QString &key) const;
    void setStyledData(const KPLGenericStylePtr &style, const QString &key);
    QStringList styledDataKeys() const { return m_styledData.keys(); }

    QString attachmentHandlerClassName() const { return m_handlerClassName; }
    void setAttachmentHandlerClassName(const QString &name) { m_handlerClassName = name; }
    qint64 attachmentHandlerSubType() const { return m_subType; }
    void setAttachmentHandlerSubType(qint64 subType) { m_subType = subType; }

    platform::Object *user() const { return m_user; }
    void setUser(platform::Object *user) { m_user = user; }
    VRNTextStorage *textStorage() const;
    KPLObjectPtr documentModel() const;

    // {cachedCharIndex, length}; {NotFound, 0} without a storage.
    platform::Range attachmentRange();
    qint64 cachedCharIndex();
    qint64 cachedCharIndexWithOutValidityCheck() const { return m_cachedCharIndex; }
    void updateCachedCharIndex();
    bool isCachedIndexValid() const;
    void invalidateCachedCharIndex() { m_cachedCharIndex = platform::Range::NotFound; }
    // Asserts a storage and an index inside it.
    void setCachedCharIndex(qint64 index);

    QList<KPLGenericStyleRepresentationPtr> usedStyleRepresentations() const;
    // The handler of the class the style names, or null.
    VRNTextAttachmentHandlerProtocol *attachmentHandler() const;
    bool isEditable() const;
    bool needsUpdateForTextStorage(VRNTextStorage *storage, qint64 characterIndex,
                                   QVariantMap *attributesToChange);

    // Nothing here; text fields regenerate their text.
    virtual void restyleForDocument(const KPLObjectPtr &documentModel);
    void styleRepresentationChanged(KPLGenericStyleRepresentation *representation) override;

    bool allowSilentReplacementOfStyle(KPLGenericStyle *) { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement);
    void replaceStyle(KPLGenericStyle *, const KPLGenericStylePtr &) {}

    QString description() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // A new attachment of the same class: the same style through a new
    // representation, the same length, values, styled data, user, cached
    // index, handler and subtype.
    virtual std::shared_ptr<VRNTextAttachment> copyAttachment() const;

private:
    QVariantMap m_attributes;
    bool m_isDynamic = false;
    qint64 m_length = 0;
    platform::Object *m_user = nullptr;
    QString m_handlerClassName;
    qint64 m_subType = platform::Range::NotFound;
    KPLGenericStyleRepresentationPtr m_styleRep;
    QMap<QString, KPLGenericStyleRepresentationPtr> m_styledData;
    qint64 m_cachedCharIndex = platform::Range::NotFound;
};
using VRNTextAttachmentPtr = std::shared_ptr<VRNTextAttachment>;
