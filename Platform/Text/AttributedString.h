#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "TextAttributes.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class MutableAttributedString;

// The attributes of one run: attribute name -> value. Values compare as
// QVariant does: numbers, strings, colours, fonts and paragraph styles by
// value, objects (ObjectPtr) by identity.
using AttributeDictionary = QVariantMap;

enum AttributedStringEnumerationOptions : unsigned {
    AttributedStringEnumerationReverse = 1u << 1,
    AttributedStringEnumerationLongestEffectiveRangeNotRequired = 1u << 20,
};

// Text with attributes: characters indexed in UTF-16 code units, and runs of
// attribute dictionaries that cover the text without gaps. Neighbouring runs
// with equal dictionaries are one run.
//
// The primitive methods, which subclasses (text storages keeping their text
// elsewhere) override, are string(), length() and attributesAtIndex() with an
// effective range; every other read goes through them. Reading at an index at
// or beyond the length throws RangeException.
//
// Archived keys: "string" (string), "runLengths" (array of integers, summing
// to the length) and "runAttributes" (array of dictionaries, one per run;
// values as the archiver writes them: objects by reference, colours, fonts,
// paragraph styles, text tabs and shadows by their value codings).
class AttributedString : public Object, public Coding
{
    PLATFORM_OBJECT(AttributedString, Object)
    AttributedString();
    explicit AttributedString(const QString &string, const AttributeDictionary &attributes = {});
    AttributedString(const AttributedString &other);
    ~AttributedString() override;

    // Primitives.
    virtual QString string() const;
    virtual qint64 length() const;
    virtual AttributeDictionary attributesAtIndex(qint64 index,
                                                  Range *effectiveRange = nullptr) const;

    // The attributes at index and the widest range around it, inside
    // rangeLimit, over which they are equal.
    AttributeDictionary attributesAtIndex(qint64 index, Range *longestEffectiveRange,
                                          const Range &rangeLimit) const;
    // One attribute (an invalid QVariant when absent); the effective range is
    // that of the run, the longest effective range that of the equal value.
    QVariant attribute(const QString &name, qint64 index, Range *effectiveRange = nullptr) const;
    QVariant attribute(const QString &name, qint64 index, Range *longestEffectiveRange,
                       const Range &rangeLimit) const;

    // A new independent string with the characters and runs of range (which
    // must lie inside the text; RangeException otherwise).
    virtual std::shared_ptr<AttributedString>
    attributedSubstringFromRange(const Range &range) const;

    bool isEqualToAttributedString(const AttributedString &other) const;

    // Calls block for each run (or each range of equal values of one
    // attribute) meeting range, clipped to it, in order or reversed. With
    // LongestEffectiveRangeNotRequired, neighbouring runs with equal values may
    // be reported apart. block may set *stop to end the enumeration. The text
    // must not change during it.
    void enumerateAttributes(const Range &range, unsigned options,
                             const std::function<void(const AttributeDictionary &, const Range &,
                                                      bool *stop)> &block) const;
    void enumerateAttribute(
        const QString &name, const Range &range, unsigned options,
        const std::function<void(const QVariant &, const Range &, bool *stop)> &block) const;

    std::shared_ptr<AttributedString> copy() const;
    std::shared_ptr<MutableAttributedString> mutableCopy() const;

    // String operations the text system uses.
    // The paragraphs (ended by \n, \r, \r\n, U+2029; the last may be
    // unterminated) that range touches, with their terminators.
    Range paragraphRangeForRange(const Range &range) const;
    // The index after (forward) or at the start of (backward) the word next to
    // index, by ICU's word boundaries; whitespace and punctuation count as
    // word separators. Forward from the end gives the length, backward from 0
    // gives 0.
    qint64 nextWordFromIndex(qint64 index, bool forward) const;
    // The word (or run of non-word characters) holding index.
    Range doubleClickAtIndex(qint64 index) const;

    void encodeWithCoder(KeyedArchiver &coder) const override;
    bool initWithCoder(KeyedUnarchiver &coder) override;

protected:
    struct Run
    {
        qint64 location = 0;
        qint64 length = 0;
        AttributeDictionary attributes;
        qint64 max() const { return location + length; }
    };

    // Splits the stored run holding position so that a run starts there;
    // answers that run's index (the run count at the end of the text).
    std::size_t splitRunAt(qint64 position);

    // The run holding index (0 <= index < length of the stored string).
    std::size_t runIndexAt(qint64 index) const;
    void checkIndex(qint64 index, const char *where) const;
    void checkRange(const Range &range, const char *where) const;

    // The stored text: what the primitives of this class read. Subclasses that
    // keep their text elsewhere leave them empty.
    QString m_string;
    std::vector<Run> m_runs;

    friend class MutableAttributedString;
};

using AttributedStringPtr = std::shared_ptr<AttributedString>;

} // namespace platform
