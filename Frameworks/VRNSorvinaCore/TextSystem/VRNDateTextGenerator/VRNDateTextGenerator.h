#pragma once

#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

#include <QDateTime>

// The style attribute that holds a date field's pattern.
extern const QString VRNDateTextCalendarFormatAttributeName; // "_calendarFormat"

// Date fields: the current date (subtype 1), a time stamp (2), the creation
// date (3) and the save date (4) of the document's file. A field keeps its
// date under "_date"; the style's pattern formats it in the locale of the
// text around the field.
class VRNDateTextGenerator : public VRNTextGenerator
{
    PLATFORM_OBJECT(VRNDateTextGenerator, VRNTextGenerator)

    VRNDateTextGenerator();
    static std::shared_ptr<VRNDateTextGenerator> sharedHandler()
    {
        return sharedHandlerOf<VRNDateTextGenerator>();
    }

    enum SubType : qint64 { CurrentDate = 1, TimeStamp = 2, CreationDate = 3, SaveDate = 4 };

    QString identifier() const override;
    // The sample date in the style's pattern.
    QString menuTitleForStyle(const KPLGenericStylePtr &style) const override;

    // The user's medium date pattern as the style's pattern and name.
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &document) override;
    bool setupAttributesOfAttachment(const platform::ObjectPtr &attachment,
                                     const KPLObjectPtr &documentModel,
                                     const platform::ObjectPtr &textStorage, qint64 characterIndex,
                                     platform::Error *error) override;
    bool attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                               const platform::ObjectPtr &textStorage, qint64 characterIndex,
                               QVariantMap *attributesToChange) override;
    // No text when the pattern cannot be used.
    std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) override;

    // The date a field of the subtype shows. The creation date of the
    // document's file, where the file system keeps one, else now; the save
    // date is the file's modification date, else its creation date. A file
    // that cannot be read sets the error and still answers a date.
    QDateTime dateForPrivateType(qint64 subType, const KPLObjectPtr &documentModel,
                                 platform::Error *error) const;

    // The medium date pattern of a locale (the user's for an empty one).
    static QString defaultPattern(const QString &localeIdentifier = {});
    // The date in the pattern and locale; null when the pattern (an unknown
    // field letter, an open quote) or the locale is refused.
    static QString formatDate(const QDateTime &date, const QString &pattern,
                              const QString &localeIdentifier);

private:
    QDateTime m_styleNameDate;
};
