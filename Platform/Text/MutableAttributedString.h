#pragma once

#include "AttributedString.h"

#include <QStringList>

namespace platform {

// An attributed string that can change. The primitives subclasses override
// are replaceCharactersInRange(range, string) and setAttributes(); every other
// edit goes through them.
//
// New characters take the attributes of the first character they replace, or
// when they replace nothing, of the character before them (of the first
// character when inserted at 0 into non-empty text).
class MutableAttributedString : public AttributedString
{
    PLATFORM_OBJECT(MutableAttributedString, AttributedString)
    MutableAttributedString();
    explicit MutableAttributedString(const QString &string,
                                     const AttributeDictionary &attributes = {});
    MutableAttributedString(const AttributedString &other);
    ~MutableAttributedString() override;

    // Primitives. Ranges must lie inside the text (RangeException otherwise).
    virtual void replaceCharactersInRange(const Range &range, const QString &string);
    virtual void setAttributes(const AttributeDictionary &attributes, const Range &range);

    void replaceCharactersInRange(const Range &range, const AttributedString &attributedString);
    void insertAttributedString(const AttributedString &attributedString, qint64 index);
    void appendAttributedString(const AttributedString &attributedString);
    void deleteCharactersInRange(const Range &range);
    void setAttributedString(const AttributedString &attributedString);

    void addAttribute(const QString &name, const QVariant &value, const Range &range);
    void addAttributes(const AttributeDictionary &attributes, const Range &range);
    void removeAttribute(const QString &name, const Range &range);

    // Brackets a series of edits; text storages process them once at the
    // outermost end. Nested brackets count.
    virtual void beginEditing() {}
    virtual void endEditing() {}

    // Attribute fixing over range (extended to whole paragraphs where a rule
    // needs it):
    // - fonts: a character that the run's font cannot show gets the face
    //   that fontconfig proposes for it (same family and style where
    //   possible, same size), except control characters and attachment
    //   characters;
    // - paragraph styles: every paragraph carries the style of its first
    //   character throughout;
    // - attachments: the attachment attribute stays only on U+FFFC.
    virtual void fixAttributesInRange(const Range &range);
    virtual void fixFontAttributeInRange(const Range &range);
    virtual void fixParagraphStyleAttributeInRange(const Range &range);
    virtual void fixAttachmentAttributeInRange(const Range &range);

protected:
    // Merges the runs around positions first..last with equal neighbours.
    void mergeRunsAround(std::size_t first, std::size_t last);
};

using MutableAttributedStringPtr = std::shared_ptr<MutableAttributedString>;

} // namespace platform
