#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Graphics/Color.h"
#include "Text/TextStorage.h"

#include <QUrl>

#include <vector>

class KPLGenericStyle;
class KPLColor;
class VRNTextAttachment;
class VRNTextFieldAttachment;
class VRNTextStorage;

// Run attributes of the document's text.
extern const QString KPLGlyphReplacementAttributeName; // "KPLGlyphReplacementAttributeName"
extern const QString VRNTextFieldAttributeName;        // "VRNTextFieldAttributeName"
extern const QString &VRNAttachmentAttributeName;      // the platform's attachment attribute
extern const QString VRNAttachmentCharString;          // U+FFFC
// The null value: the marking of generated text, and the old value of a key
// an attachment lacked. Archived as itself.
QVariant VRNNullValue();
bool VRNIsNullValue(const QVariant &value);

// Encoding values of imported text that name a rich format.
inline constexpr quint64 VRNTextStorageNoEncoding = 0xFFFFFFFFu;
inline constexpr quint64 VRNTextStorageRTFEncoding = 0xFFFFFFFEu;
inline constexpr quint64 VRNTextStorageRTFDEncoding = 0xFFFFFFFDu;

// Told of every processed edit of a storage it registered with (not owned).
class VRNTextStorageObserver
{
public:
    virtual ~VRNTextStorageObserver() = default;
    virtual void textStorageDidChange(VRNTextStorage &storage, unsigned mask,
                                      const platform::Range &range, qint64 changeInLength) = 0;
};

// The rich text of one text content, shared by every frame of its pipe.
// Characters and runs live in a private backing string; the platform's
// layout machinery attaches to the storage as to any text storage.
//
// Runs under document styles hold a style representation (under
// KPLTextStyleAttributeName or KPLTextParagraphStyleAttributeName) and the
// style's values copied in; the representation lists the keys set locally
// (override hints), which a later change of the style leaves alone. Text
// fields and other handled attachments sit on U+FFFC; their handlers hear of
// insertions, changes and removals. Every representation and handled
// attachment in the runs has the storage as its user.
//
// Display reads (attributesAtIndex) may put an override colour in place of
// the text colours and scale text shadows; the stored runs never change by a
// read (realAttributesAtIndex gives them).
//
// Ownership: the storage owns its backing string, and through it the
// representations and attachments; the owning content is held weakly.
// Main thread only. Archived with class version 5: the attributed string,
// "version", "TextLocalString" (when set) and "Encoding".
class VRNTextStorage : public platform::TextStorage,
                       public KPLStyleRepresentationUser,
                       public VRNFinishDecoding
{
    PLATFORM_OBJECT(VRNTextStorage, platform::TextStorage)

    VRNTextStorage();
    ~VRNTextStorage() override;

    static std::shared_ptr<VRNTextStorage> textStorage();
    static std::shared_ptr<VRNTextStorage>
    textStorageWithAttributedString(const platform::AttributedString &text);
    // The backing string becomes a copy of text with fresh representations
    // and attachment copies for this storage.
    void initWithAttributedString(const platform::AttributedString *text);
    // Reads RTF (encoding 0xFFFFFFFE), an RTFD folder (0xFFFFFFFD) or plain
    // text in the given encoding, or, for an encoding of 0xFFFFFFF0 and above,
    // the one the bytes show (UTF-8 or UTF-16 with their marks, else Latin-1).
    // Null with the error when the file cannot be read.
    static std::shared_ptr<VRNTextStorage> textStorageWithContentsOfURL(const QUrl &url,
                                                                        quint64 encoding,
                                                                        bool ignoreRichText,
                                                                        platform::Error *error);

    // ---- Primitives
    QString string() const override;
    qint64 length() const override;
    // Display attributes.
    platform::AttributeDictionary attributesAtIndex(qint64 index,
                                                    platform::Range *effectiveRange) const override;
    using platform::AttributedString::attributesAtIndex;
    void replaceCharactersInRange(const platform::Range &range, const QString &string) override;
    void replaceCharactersInRange(const platform::Range &range,
                                  const platform::AttributedString &text);
    void setAttributes(const platform::AttributeDictionary &attributes,
                       const platform::Range &range) override;
    void addAttribute(const QString &name, const QVariant &value, const platform::Range &range);
    void addAttributes(const platform::AttributeDictionary &attributes,
                       const platform::Range &range);
    void removeAttribute(const QString &name, const platform::Range &range);
    void removeAttributes(const QStringList &names, const platform::Range &range);
    // A copy of the stored runs with fresh representations (no user) and
    // attachment copies.
    std::shared_ptr<platform::AttributedString>
    attributedSubstringFromRange(const platform::Range &range) const override;
    std::shared_ptr<platform::MutableAttributedString>
    attributedSubstringFromRangeWithoutStyleHandling(const platform::Range &range) const;
    void fixAttributesInRange(const platform::Range &range) override;
    void fixFontAttributeInRange(const platform::Range &range) override;
    void fixParagraphStyleAttributeInRange(const platform::Range &range) override;
    void fixAttachmentAttributeInRange(const platform::Range &range) override;
    void edited(unsigned mask, const platform::Range &range, qint64 changeInLength) override;
    void endEditing() override;

    // The backing string (read only: edits go through the storage).
    const platform::MutableAttributedString &contents() const { return *m_contents; }

    // ---- Stored values: empty or null at or beyond the end
    platform::AttributeDictionary realAttributesAtIndex(qint64 index,
                                                        platform::Range *effectiveRange) const;
    platform::AttributeDictionary realAttributesAtIndex(qint64 index,
                                                        platform::Range *longestEffectiveRange,
                                                        const platform::Range &rangeLimit) const;
    QVariant realAttribute(const QString &name, qint64 index,
                           platform::Range *effectiveRange = nullptr) const;
    QVariant realAttribute(const QString &name, qint64 index,
                           platform::Range *longestEffectiveRange,
                           const platform::Range &rangeLimit) const;

    // ---- Character edits that talk to attachment handlers
    void realReplaceCharactersInRange(const platform::Range &range, const QString &string);
    void realReplaceCharactersInRange(const platform::Range &range,
                                      const platform::AttributedString &text);
    void insertAttributedString(const platform::AttributedString &text, qint64 index);
    // Puts back text that an edit took out, exactly as it was: no paragraph
    // style of the neighbours is carried over it. With fixReferences the
    // storage becomes the user of what it puts back (as
    // replaceCharactersInRange does).
    void putBackCharactersInRange(const platform::Range &range,
                                  const platform::AttributedString &text, bool fixReferences);
    void appendString(const QString &string);
    void appendAttributedString(const platform::AttributedString &text);
    // Makes the storage the user of the attachments and representations in
    // range and trims text-field marking that runs past its field.
    void fixReferencesInRange(const platform::Range &range);

    // ---- Glyph replacements: "#" carrying the object (null throws
    // KPLOBJInvalArgException); the index is clamped to the length.
    void insertKPLGlyphReplacement(const platform::ObjectPtr &replacement, qint64 index);
    // The page-number and footnote replacements of the layout system.
    void insertPageNumberAtCharIndex(qint64 index);
    void insertFootnoteAtCharIndex(qint64 index);

    // ---- Styles (the style engine)
    void setTextStyle(const std::shared_ptr<KPLGenericStyle> &style, const platform::Range &range);
    void setParagraphStyle(const std::shared_ptr<KPLGenericStyle> &style,
                           const platform::Range &range);
    void styleRepresentationChanged(KPLGenericStyleRepresentation *representation) override;
    void applyChangeOfStyle(const std::shared_ptr<KPLGenericStyle> &style,
                            const platform::Range &range, const QStringList &overrideHints,
                            const QStringList &changedAttributeKeys);
    platform::AttributeDictionary
    applyChangeOfStyle(const std::shared_ptr<KPLGenericStyle> &style,
                       const platform::AttributeDictionary &attributes,
                       const QStringList &overrideHints, const QStringList &changedAttributeKeys);
    static void addAttributeToAttributeDictionary(const QString &name, const QVariant &value,
                                                  platform::AttributeDictionary &attributes);
    static void removeAttributeFromAttributeDictionary(const QString &name,
                                                       platform::AttributeDictionary &attributes);
    QList<KPLGenericStyleRepresentationPtr>
    styleRepresentationsInRange(const platform::Range &range) const;
    void convertKPLTextStylesToFreeTextStyleAttributesInRange(const platform::Range &range);
    void
    convertKPLTextParagraphStylesToFreeParagraphAttributesInRange(const platform::Range &range);
    // Recomputes the hints of the representations in attributes (in place)
    // from the values that differ from their styles'.
    static void updateOverrideHintsForAttributes(const platform::AttributeDictionary &attributes);
    // Sets a representation's hints as the engine does: no storage takes it
    // for a change of the style.
    static void setOverrideHintsQuietly(KPLGenericStyleRepresentation &representation,
                                        const QStringList &hints);

    // ---- Text fields and attachments
    void updateAttachmentAt(qint64 index, const QVariantMap &values,
                            const KPLObjectPtr &documentModel);
    void willRemoveAttachments(const QList<std::shared_ptr<VRNTextAttachment>> &attachments,
                               const platform::Range &range);
    void hasRemovedAttachments(const QList<std::shared_ptr<VRNTextAttachment>> &attachments);
    void hasInsertedAttachment(const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index,
                               const platform::Range &insertionRange,
                               const KPLObjectPtr &documentModel);
    // text: an AttributedString, a string, or anything else (empty text).
    void replaceContentsOfTextFieldAt(qint64 index, const QVariant &text);
    void restyleTextFieldAt(qint64 index, const KPLGenericStylePtr &style, qint64 subType,
                            const KPLObjectPtr &documentModel);
    void updateTextFieldAt(qint64 index, const QVariantMap &values,
                           const KPLObjectPtr &documentModel);
    std::shared_ptr<VRNTextFieldAttachment>
    convertRangeToTextField(const platform::Range &range, const KPLGenericStylePtr &style,
                            qint64 subType, const KPLObjectPtr &documentModel);
    void convertRangeToTextField(const platform::Range &range,
                                 const std::shared_ptr<VRNTextFieldAttachment> &attachment);
    // Many ranges at once, as if each were converted alone (ranges in the
    // text as it is now, in ascending order, not overlapping): the text is
    // rebuilt in one pass and edited once, so that thousands of fields (the
    // markers of an index) cost no more than copying the text. Gives the
    // position of each field's attachment character afterwards; ranges out
    // of order or outside the text throw a RangeException, the text
    // unchanged.
    QList<qint64> convertRangesToTextFields(
        const QList<QPair<platform::Range, std::shared_ptr<VRNTextFieldAttachment>>> &fields);
    void convertTextFieldAttachmentToText(const std::shared_ptr<VRNTextAttachment> &attachment);
    // Many fields at once, as if each were turned back alone: one pass over
    // the text, one edit. Attachments that are not in this text are left
    // out. Gives, for each attachment taken out, where its former contents
    // begin afterwards (in the order given; NotFound for those left out).
    QList<qint64>
    convertTextFieldAttachmentsToText(const QList<std::shared_ptr<VRNTextAttachment>> &attachments);
    std::shared_ptr<VRNTextFieldAttachment>
    leadingTextFieldAttachmentForCharIndex(qint64 index, platform::Range *effectiveRange) const;
    platform::Range selectionRangeForProposedRange(const platform::Range &proposed,
                                                   const platform::Range &old) const;
    // Whether a line may break before the character at index: never right
    // after a text field's attachment character, so a field stays with its
    // text.
    bool allowsLineBreakBeforeCharacterAtIndex(qint64 index) const;

    // ---- Queries and settings
    KPLObjectPtr owner() const { return m_owner.lock(); }
    void setOwner(const KPLObjectPtr &owner) { m_owner = owner; }
    KPLObjectPtr documentModel() const;
    // The attached layout managers of the document's own kind, in order.
    std::vector<std::shared_ptr<platform::LayoutManager>> documentLayoutManagers() const;
    QString localeIdentifier() const;
    void setLocaleIdentifier(const QString &identifier) { m_localeIdentifier = identifier; }
    QString localeIdentifierAtCharIndex(qint64 index) const;
    quint64 encoding() const { return m_encoding; }
    void setEncoding(quint64 encoding) { m_encoding = encoding; }
    std::shared_ptr<KPLColor> overrideColor() const { return m_overrideColor; }
    void setOverrideColor(const std::shared_ptr<KPLColor> &color) { m_overrideColor = color; }
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double factor) { m_scaleFactor = factor; }
    // {0, 0} when empty; a range beyond the end stands for the last character.
    platform::Range paragraphRangeForRange(const platform::Range &range) const;
    QString stringFromRange(const platform::Range &range) const;
    QString stringAround(const platform::Range &range, qint64 surroundingLength,
                         platform::Range *relativeRange) const;
    bool isEqualToTextStorage(const VRNTextStorage *other) const;
    // The name of an attribute as people read it: the platform's, else this
    // framework's "TextAttributeNames" table ("name.hint" or "name"), else
    // the key itself.
    static QString humanReadableAttributeNameForName(const QString &name,
                                                     const QString &subAttributeHint);

    void registerObserver(VRNTextStorageObserver *observer);
    void unregisterObserver(VRNTextStorageObserver *observer);

    // ---- Range searches of stored values ({NotFound, 0} when none)
    platform::Range rangeForAttribute(const QString &name, const platform::Range &range) const;
    platform::Range rangeForAttribute(const QString &name, const platform::ObjectPtr &object,
                                      qint64 startIndex) const;
    platform::Range rangeForAttribute(const QString &name, const platform::ObjectPtr &object,
                                      qint64 startIndex, bool backward) const;
    platform::Range rangeForAttributeOfClass(const QString &name, const platform::Class &cls,
                                             qint64 startIndex, bool backward = false) const;
    platform::Range rangeForAttribute(const QString &name, qint64 startIndex,
                                      bool backward = false) const;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override;
    // A new storage with the text (fresh representations and attachment
    // copies), the locale and the encoding; no owner, observers or override.
    std::shared_ptr<VRNTextStorage> copyStorage() const;
    // The repair of page-number fields of archives up to version 4 (model:
    // the document model that gives page-number styles, or null).
    void fixPageNumbering(const KPLObjectPtr &model);

private:
    enum class Lookup { Object, Class, Any };
    platform::Range searchAttribute(const QString &name, Lookup lookup,
                                    const platform::Object *object, const platform::Class *cls,
                                    qint64 startIndex, bool backward) const;
    void informAttachmentHandlersAboutInsertion(const platform::Range &range);
    void updateTextFieldLength(qint64 index, qint64 newContentLength);
    // The style-engine writes to the backing string.
    void setCharacterStyle(const std::shared_ptr<KPLGenericStyleRepresentation> &representation,
                           const platform::Range &range);
    void addHintToRepresentationsOver(
        const QString &attributeName, const QString &hint, const platform::Range &range,
        const std::function<bool(KPLGenericStyleRepresentation &)> &shouldAdd);
    void convertStyleSystem();
    void notifyObservers(unsigned mask, const platform::Range &range, qint64 changeInLength);

    std::shared_ptr<platform::MutableAttributedString> m_contents;
    std::shared_ptr<KPLColor> m_overrideColor;
    double m_scaleFactor = 1.0;
    std::vector<VRNTextStorageObserver *> m_observers;
    QString m_localeIdentifier;
    std::weak_ptr<KPLObject> m_owner;
    quint64 m_encoding = VRNTextStorageNoEncoding;
};
using VRNTextStoragePtr = std::shared_ptr<VRNTextStorage>;
