#pragma once

// Text operations the whole system repeats. Indexes, ranges and lengths count
// UTF-16 code units. Functions that take an index or a range raise a
// platform::Exception named RangeException when it lies outside the string.

#include "Categories/CharacterSet.h"
#include "Runtime/Range.h"

#include <QString>
#include <QStringList>

// Comparison options of the find functions (combinable).
enum QORStringCompareOption : unsigned {
    QORCaseInsensitiveSearch = 1,
    QORLiteralSearch = 2, // comparisons are by code unit anyway
    QORBackwardsSearch = 4,
    QORAnchoredSearch = 8,
};

// Word-compare options of QORFoundation::findStringSearchRange.
enum QORWordCompareOption : qint64 {
    QORWordComparePlain = 0, // also 4
    QORWordCompareWholeWord = 1,
    QORWordCompareWordStart = 2,
    QORWordCompareWordEnd = 3,
    // Any other value accepts the first match and answers its word.
};

// Trim options of QORFoundation::trimRange (bit mask).
enum QORTrimOption : unsigned {
    QORTrimLeading = 1,  // leading white space and line breaks
    QORTrimTrailing = 2, // trailing white space and line breaks
};

// The pieces of string between units of separators. A piece of length 0 (two
// separators in a row, or one at either end) gives no element. With trim,
// each piece loses its surrounding blanks and tabs; a piece of blanks and tabs
// only becomes an empty element.
QStringList QORStringCreateComponentsSeparatedByCharacterSetTrimWhitespace(
    const QString &string, const QORFoundation::CharacterSet &separators, bool trim);
// Replaces every unit of the set by replacement. Only the units that were
// there before are looked at: replacement text is never examined again.
void QORReplaceCharactersInCharacterSet(QString &string, const QORFoundation::CharacterSet &set,
                                        const QString &replacement);
void QORRemoveCharactersInCharacterSet(QString &string, const QORFoundation::CharacterSet &set);

namespace QORFoundation {

// Typographic constants.
const QString &horizontalEllipsisString();                    // U+2026
const QString &leftPointingDoubleAngleQuotationMarkString();  // U+00AB
const QString &rightPointingDoubleAngleQuotationMarkString(); // U+00BB
const QString &emdashString();                                // U+2014
const QString &endashString();                                // U+2013
const QString &commandKeyIndicatorString();                   // U+2318
const QString &alternateKeyIndicatorString();                 // U+2325
const QString &shiftKeyIndicatorString();                     // U+21E7

bool isEmptyString(const QString &string);
// base when names does not hold it; otherwise base with its trailing number
// (if any) counted up until the name is free: "Frame" -> "Frame1", "Frame2"
// -> "Frame3", "Layer 1" -> "Layer 2". At least one unit stays as the name
// ("7" -> "71").
QString uniqueStringWithString(const QString &base, const QStringList &names);
// A new identifier: 36 characters, upper-case hexadecimal with hyphens.
QString UUIDString();
QString stringWithCharacter(char16_t unit);
// The address, as printf's "%p" writes it.
QString stringForId(const void *object);
QString stringWithStrings(const QStringList &strings);
void appendStrings(QString &string, const QStringList &strings);

// Hexadecimal text: reads at most the first 40 units, skips leading white
// space and a "0x" (lower-case x only), skips white space between digits and
// stops at anything else. Kept to 32 bits; 0 when there is no digit.
quint64 hexValue(const QString &string);
// The C library's strtoumax with base 16: all 64 bits, saturating.
quint64 maxHexValue(const QString &string);

// The pieces between units of the set. With QORAnchoredSearch only a run at
// the start is removed; the backwards bit is ignored.
QString stringByRemovingCharactersInSet(const QString &string, const CharacterSet &set,
                                        unsigned options = 0);
QString stringByRemovingCharacter(const QString &string, char16_t unit);
QString stringByAppendingEllipsis(const QString &string);
QString stringByReplacingCharactersInSet(const QString &string, const CharacterSet &set,
                                         const QString &replacement);
// Blanks and tabs anywhere.
QString stringByRemovingWhitespace(const QString &string);
// Blanks and tabs at the ends.
QString stringByRemovingSurroundingWhitespace(const QString &string);
// Blanks, tabs and line breaks at the ends.
QString stringByRemovingSurroundingWhitespaceAndNewlines(const QString &string);
// Every occurrence removed; an empty part changes nothing.
QString stringByRemovingString(const QString &string, const QString &part);
// Case-sensitive; an empty affix changes nothing.
QString stringByRemovingPrefix(const QString &string, const QString &prefix);
QString stringByRemovingSuffix(const QString &string, const QString &suffix);
// False for a null prefix; true for an empty one.
bool hasCaseInsensitivePrefix(const QString &string, const QString &prefix);
// Each word capitalised (current locale), "a", "an", "the", "of" and "and"
// in lower case after the first word, words joined by single blanks.
QString titlecaseString(const QString &string);
QStringList componentsSeparatedByCharactersInSet(const QString &string,
                                                 const CharacterSet &separators, bool trim);

// The substring of range without control and attachment characters; the
// selection (in string coordinates on entry) becomes relative to the result
// and loses the units that went.
QString normalizedSubStringWithRange(const QString &string, const platform::Range &range,
                                     platform::Range *selectedRange);
// The largest range around index that holds no unit of the set.
platform::Range rangeWithoutCharactersFromSet(const QString &string, const CharacterSet &set,
                                              qint64 index);
// range without leading and/or trailing white space and line breaks; the
// white runs at the start and the end go to prefixRange and postfixRange.
platform::Range trimRange(const QString &string, const platform::Range &range,
                          platform::Range *prefixRange, platform::Range *postfixRange,
                          unsigned trimOptions);
// The next match outside the selection: after it (with QORBackwardsSearch,
// before it) and, with wrap, on the other side. {NotFound, 0} when none.
platform::Range findStringSelectedRange(const QString &string, const QString &target,
                                        const platform::Range &selectedRange, unsigned options,
                                        bool wrap);
// The first match in searchRange that passes the word test; answers the
// word's range (the match's for the plain options). {NotFound, 0} when none.
platform::Range findStringSearchRange(const QString &string, const QString &target,
                                      const platform::Range &searchRange, unsigned options,
                                      qint64 wordCompareOption);
// The run around index bounded by units of delimiters.
platform::Range rangeOfCharactersAtIndex(const QString &string, qint64 index,
                                         const CharacterSet &delimiters);
// The word at index, or the run of word boundaries when index is on one.
platform::Range rangeOfWordContainingCharacter(const QString &string, qint64 index);
// From the start of the word at the range's first unit to the end of the word
// at its last; {0, 0} for an empty range.
platform::Range rangeOfWordsIntersectingRange(const QString &string, const platform::Range &range);

void replaceOccurrencesOfCharactersInSet(QString &string, const CharacterSet &set,
                                         const QString &replacement);
void removeCharactersInCharacterSet(QString &string, const CharacterSet &set);

} // namespace QORFoundation
