#pragma once

#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

#include "Foundation/VRNMultiLevelNumber/VRNMultiLevelNumber.h"

// Chapter number fields. The fields of one text storage form sequences in
// text order: each keeps its number ("_number", such as 2.3) and whether it
// starts a sequence ("_restart"). A field numbers itself after the one
// before it, and inserting, removing or changing a field renumbers the ones
// after it up to the next start of a sequence. The style links the numbering
// style that writes the number ("numberingStyle") and may link a paragraph
// style given to the field's paragraph ("paragraphStyle").
class VRNChapterNumberTextGenerator : public VRNTextGenerator
{
    PLATFORM_OBJECT(VRNChapterNumberTextGenerator, VRNTextGenerator)

    VRNChapterNumberTextGenerator() = default;
    static std::shared_ptr<VRNChapterNumberTextGenerator> sharedHandler()
    {
        return sharedHandlerOf<VRNChapterNumberTextGenerator>();
    }

    QString identifier() const override;
    // Links the document's current numbering style; a missing document,
    // numbering style manager or numbering style is a programming error.
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &document) override;
    bool setupAttributesOfAttachment(const platform::ObjectPtr &attachment,
                                     const KPLObjectPtr &documentModel,
                                     const platform::ObjectPtr &textStorage, qint64 characterIndex,
                                     platform::Error *error) override;
    std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) override;
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &attachment,
                                         qint64 index) override;
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &attachment,
                                                     qint64 index) override;

    void textStorageWillRemoveAttachment(const platform::ObjectPtr &textStorage,
                                         const platform::ObjectPtr &attachment,
                                         const platform::Range &range,
                                         const KPLObjectPtr &document) override;
    void textStorageHasInsertedAttachment(const platform::ObjectPtr &textStorage,
                                          const platform::ObjectPtr &attachment, qint64 index,
                                          const platform::Range &insertionRange,
                                          const KPLObjectPtr &document) override;
    void textStorageAttributesOfAttachmentChanged(const platform::ObjectPtr &textStorage,
                                                  qint64 index, const QVariantMap &oldValues,
                                                  const QVariantMap &newValues,
                                                  const KPLObjectPtr &document) override;

    // Gives the fields after start the numbers that follow previous, until a
    // field starts a sequence or already has the number it would get.
    void recalcFollowingNumbers(VRNTextStorage &textStorage, qint64 start,
                                VRNMultiLevelNumberPtr previous, const KPLObjectPtr &documentModel);
    // The style a field of the level keeps: none, so a field keeps the style
    // it was made with.
    KPLGenericStylePtr attachmentStyleForLevel(qint64 level, const KPLObjectPtr &documentModel);

    static VRNMultiLevelNumberPtr numberOf(const VRNTextAttachment &attachment);
    static bool startsSequence(const VRNTextAttachment &attachment);

private:
    // The nearest field of this generator in range, searching forward or
    // backward; null when none.
    VRNTextAttachmentPtr fieldInRange(const VRNTextStorage &textStorage,
                                      const platform::Range &range, bool forward,
                                      qint64 *index = nullptr) const;
    void setNumber(VRNTextStorage &textStorage, VRNTextAttachment &attachment, qint64 index,
                   const VRNMultiLevelNumberPtr &number, const KPLObjectPtr &documentModel);
};
