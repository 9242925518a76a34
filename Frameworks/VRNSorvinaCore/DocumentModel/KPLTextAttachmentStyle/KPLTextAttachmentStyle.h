#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Runtime/Error.h"
#include "Runtime/Range.h"
#include "Text/AttributedString.h"

class KPLTextAttachmentStyle;

// What the class of an attachment handler (page number, date, chapter
// number, index ...) answers: its class side, registered with
// platform::Class::setClassSide, is the handler's one shared instance.
class VRNTextAttachmentHandlerProtocol
{
public:
    virtual ~VRNTextAttachmentHandlerProtocol() = default;
    // A new style bound to the handler's class.
    virtual KPLGenericStylePtr createStyleForDocument(const KPLObjectPtr &document) = 0;
    // Gives a newly bound style the handler's initial attributes and links.
    virtual void initAttachmentStyle(KPLTextAttachmentStyle &style,
                                     const KPLObjectPtr &document) = 0;
    virtual bool setupAttributesOfAttachment(const platform::ObjectPtr &attachment,
                                             const KPLObjectPtr &documentModel,
                                             const platform::ObjectPtr &textStorage,
                                             qint64 characterIndex, platform::Error *error) = 0;
    virtual bool attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                                       const platform::ObjectPtr &textStorage,
                                       qint64 characterIndex, QVariantMap *attributesToChange) = 0;
    // Whether the user may edit the attachment (editors, the editable
    // attachments of a range).
    virtual bool isAttachmentEditable(const platform::ObjectPtr &attachment)
    {
        Q_UNUSED(attachment)
        return true;
    }
    // The title menus show for a style of the handler (a date field's sample
    // date in the style's format); null to let the menu show the style's
    // name.
    virtual QString menuTitleForStyle(const KPLGenericStylePtr &style) const
    {
        Q_UNUSED(style)
        return {};
    }

    // What a text storage tells the handler while it edits, inside the edit
    // (the document may be null). Nothing by default.
    virtual void textStorageWillRemoveAttachment(const platform::ObjectPtr &textStorage,
                                                 const platform::ObjectPtr &attachment,
                                                 const platform::Range &range,
                                                 const KPLObjectPtr &document)
    {
        Q_UNUSED(textStorage)
        Q_UNUSED(attachment)
        Q_UNUSED(range)
        Q_UNUSED(document)
    }
    virtual void textStorageHasRemovedAttachment(const platform::ObjectPtr &textStorage,
                                                 const platform::ObjectPtr &attachment,
                                                 const KPLObjectPtr &document)
    {
        Q_UNUSED(textStorage)
        Q_UNUSED(attachment)
        Q_UNUSED(document)
    }
    virtual void textStorageHasInsertedAttachment(const platform::ObjectPtr &textStorage,
                                                  const platform::ObjectPtr &attachment,
                                                  qint64 index,
                                                  const platform::Range &insertionRange,
                                                  const KPLObjectPtr &document)
    {
        Q_UNUSED(textStorage)
        Q_UNUSED(attachment)
        Q_UNUSED(index)
        Q_UNUSED(insertionRange)
        Q_UNUSED(document)
    }
    virtual void textStorageAttributesOfAttachmentChanged(const platform::ObjectPtr &textStorage,
                                                          qint64 index,
                                                          const QVariantMap &oldValues,
                                                          const QVariantMap &newValues,
                                                          const KPLObjectPtr &document)
    {
        Q_UNUSED(textStorage)
        Q_UNUSED(index)
        Q_UNUSED(oldValues)
        Q_UNUSED(newValues)
        Q_UNUSED(document)
    }
};

// What a text generator's class answers in addition: the text of a field.
class KPLTextReplacementGeneratorProtocol
{
public:
    virtual ~KPLTextReplacementGeneratorProtocol() = default;
    virtual std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &attachment,
                                       const platform::ObjectPtr &textStorage, qint64 index,
                                       const KPLObjectPtr &documentModel) = 0;
    virtual QVariantMap additionalTextAttributes(const platform::ObjectPtr &attachment,
                                                 qint64 index) = 0;
    virtual platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &attachment,
                                                             qint64 index) = 0;
};

// The style an attachment refers to: it names the handler class that
// produces the attachment and keeps the settings attachments of that kind
// share. Handlers are reached only through their class name.
class KPLTextAttachmentStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLTextAttachmentStyle, KPLGenericStyle)

    KPLTextAttachmentStyle() = default;
    ~KPLTextAttachmentStyle() override;

    void initForDocument(const KPLObjectPtr &document) override;
    void initWithHandlerClassName(const QString &name, const KPLObjectPtr &documentModel);
    // Null for a class that is no handler; else the style its class makes.
    static KPLGenericStylePtr createStyleForAttachmentHandler(const QString &handlerClassName,
                                                              const KPLObjectPtr &documentModel);

    QString attachmentHandlerClassName() const { return m_handlerClassName; }
    // A class that is no handler (or unknown) throws "Attachment handler
    // cannot be applied to attachment style"; the style then has none.
    void setAttachmentHandlerClassName(const QString &name, const KPLObjectPtr &documentModel);
    VRNTextAttachmentHandlerProtocol *handler() const;

    bool setupAttachment(const platform::ObjectPtr &attachment, const KPLObjectPtr &documentModel,
                         const platform::ObjectPtr &textStorage, qint64 characterIndex,
                         platform::Error *error);
    bool attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                               const platform::ObjectPtr &textStorage, qint64 characterIndex,
                               QVariantMap *attributesToChange);

    bool matchesObject(const platform::Object *object) const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    QString m_handlerClassName;
};
