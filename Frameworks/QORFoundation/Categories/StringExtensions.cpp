/*
 * String helpers for splitting, stripping, replacing, hex parsing, title case, unique names, and
 * searching by word or selection. Positions, lengths and set tests count UTF-16 units, not whole
 * characters. The range functions check their arguments first and raise RangeException, then build
 * on two private helpers: rangeOfString for text matches and runWithout for the stretch around a
 * position that is free of a given set. White-space trimming and word lookup are both runWithout
 * with different sets. A failed search is reported as a range at Range::NotFound with length 0.
 */
#include "Categories/StringExtensions.h"

#include "Categories/CharacterSetExtensions.h"
#include "Runtime/Exception.h"

#include <QLocale>
#include <QSet>
#include <QUuid>

#include <cinttypes>
#include <cstdlib>
#include <limits>

using platform::Range;
using QORFoundation::CharacterSet;

namespace {

bool isBlankOrTab(QChar unit)
{
    return CharacterSet::whitespace().contains(unit);
}

// Gives a view into the caller's text, so it must be turned into a string while that text is
// alive. Text made up wholly of set members ends with start equal to end and gives an empty view.
QStringView trimmedView(QStringView text, const CharacterSet &set)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && set.contains(text[start]))
        ++start;
    while (end > start && set.contains(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// With endAllowed the position just past the last unit counts as valid, as for a caret at the end
// of the text. Without it an empty string has no valid index, since the limit is then -1.
void checkIndex(const QString &string, qint64 index, bool endAllowed)
{
    const qint64 limit = endAllowed ? string.size() : string.size() - 1;
    if (index < 0 || index > limit)
        platform::raise(platform::RangeException,
                        QStringLiteral("index %1 out of bounds; string length %2")
                            .arg(index)
                            .arg(string.size()));
}

void checkRange(const QString &string, const Range &range)
{
    // The length is compared with what is left after the location instead of adding the two,
    // because a huge length could overflow the sum. The location has to be checked first for that
    // difference to make sense.
    if (range.location < 0 || range.length < 0 || range.location > string.size() ||
        range.length > string.size() - range.location)
        platform::raise(platform::RangeException,
                        QStringLiteral("range %1 out of bounds; string length %2")
                            .arg(range.toString())
                            .arg(string.size()));
}

// The first (or, backwards, the last) occurrence of target inside range.
Range rangeOfString(const QString &string, const QString &target, unsigned options,
                    const Range &range)
{
    // An empty target never matches. Leaving here also spares the code below from Qt's rule that
    // an empty string is found everywhere.
    if (target.isEmpty() || range.length < target.size())
        return Range(Range::NotFound, 0);
    const QStringView view = QStringView(string).mid(range.location, range.length);
    const Qt::CaseSensitivity cs =
        (options & QORCaseInsensitiveSearch) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype found = -1;
    // An anchored search accepts a match only at the edge of the range: at its end when searching
    // backwards, otherwise at its start.
    if (options & QORAnchoredSearch) {
        if (options & QORBackwardsSearch) {
            if (view.endsWith(target, cs))
                found = view.size() - target.size();
        } else if (view.startsWith(target, cs)) {
            found = 0;
        }
    } else {
        found = (options & QORBackwardsSearch) ? view.lastIndexOf(target, -1, cs)
                                               : view.indexOf(target, 0, cs);
    }
    // The match position is relative to the view, so the range's location is added to make it a
    // position in the whole string.
    return found < 0 ? Range(Range::NotFound, 0) : Range(range.location + found, target.size());
}

// Position of the first unit of the set in [from, to), or -1.
qint64 firstUnitInSet(const QString &string, const CharacterSet &set, qint64 from, qint64 to)
{
    for (qint64 i = from; i < to; ++i)
        if (set.contains(string.at(i)))
            return i;
    return -1;
}

// Position of the last unit of the set in [0, before), or -1.
qint64 lastUnitInSet(const QString &string, const CharacterSet &set, qint64 before)
{
    for (qint64 i = before - 1; i >= 0; --i)
        if (set.contains(string.at(i)))
            return i;
    return -1;
}

// The run around index that holds no unit of the set.
Range runWithout(const QString &string, const CharacterSet &set, qint64 index)
{
    const qint64 after = firstUnitInSet(string, set, index, string.size());
    const qint64 before = lastUnitInSet(string, set, index);
    const qint64 start = before < 0 ? 0 : before + 1;
    const qint64 end = after < 0 ? string.size() : after;
    return Range(start, end - start);
}

} // namespace

// Neighbouring separators produce no empty component, but a run of blanks between separators
// becomes an empty string when trimmed: "a,, ,b" split at commas with trim gives "a", "" and "b".
QStringList QORStringCreateComponentsSeparatedByCharacterSetTrimWhitespace(
    const QString &string, const QORFoundation::CharacterSet &separators, bool trim)
{
    QStringList components;
    const QStringView text(string);
    qsizetype runStart = 0;
    auto addRun = [&](qsizetype end) {
        if (end > runStart) {
            const QStringView run = text.mid(runStart, end - runStart);
            components.append(
                (trim ? trimmedView(run, CharacterSet::whitespace()) : run).toString());
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (separators.contains(text[i])) {
            addRun(i);
            runStart = i + 1;
        }
    }
    // The last component has no separator after it, so it is added here; text that ends in a
    // separator adds nothing.
    addRun(text.size());
    return components;
}

void QORReplaceCharactersInCharacterSet(QString &string, const QORFoundation::CharacterSet &set,
                                        const QString &replacement)
{
    // Without a hit the string is left as it is and no new one is built.
    if (!set.intersects(string))
        return;
    QString result;
    result.reserve(string.size());
    // Each matching unit gets its own replacement, so three in a row give three copies. The
    // replacement text goes to a separate result and is not searched again.
    for (QChar unit : std::as_const(string)) {
        if (set.contains(unit))
            result += replacement;
        else
            result += unit;
    }
    string = std::move(result);
}

void QORRemoveCharactersInCharacterSet(QString &string, const QORFoundation::CharacterSet &set)
{
    string.removeIf([&set](QChar unit) { return set.contains(unit); });
}

namespace QORFoundation {

// Defines a function whose string is built on its first call, which C++ makes thread-safe, and
// lives until the program ends, so callers may keep the reference. The unit must fit in one
// char16_t.
#define QOR_CONSTANT_STRING(function, unit)                                                        \
    const QString &function()                                                                      \
    {                                                                                              \
        static const QString string(QChar(char16_t(unit)));                                        \
        return string;                                                                             \
    }
QOR_CONSTANT_STRING(horizontalEllipsisString, 0x2026)
QOR_CONSTANT_STRING(leftPointingDoubleAngleQuotationMarkString, 0x00AB)
QOR_CONSTANT_STRING(rightPointingDoubleAngleQuotationMarkString, 0x00BB)
QOR_CONSTANT_STRING(emdashString, 0x2014)
QOR_CONSTANT_STRING(endashString, 0x2013)
QOR_CONSTANT_STRING(commandKeyIndicatorString, 0x2318)
QOR_CONSTANT_STRING(alternateKeyIndicatorString, 0x2325)
QOR_CONSTANT_STRING(shiftKeyIndicatorString, 0x21E7)
#undef QOR_CONSTANT_STRING

bool isEmptyString(const QString &string)
{
    return string.isEmpty();
}

// Counts up from the number at the end of a taken name: "Item 9" leads to "Item 10", and "Item" to
// "Item1". Leading zeros are lost, so "a007" leads to "a8". A base that is not in names comes back
// unchanged.
QString uniqueStringWithString(const QString &base, const QStringList &names)
{
    if (!names.contains(base))
        return base;
    const QSet<QString> taken(names.begin(), names.end());
    qsizetype split = base.size();
    // At least one unit stays in the stem, so a name that is just "7" is treated as text and
    // continues as "71".
    while (split > 1 && base.at(split - 1) >= u'0' && base.at(split - 1) <= u'9')
        --split;
    QString stem = base;
    qint64 counter = 0;
    if (split < base.size()) {
        bool ok = false;
        const qint64 number = QStringView(base).mid(split).toLongLong(&ok);
        // If the digits do not fit or the number is huge, the whole base remains the stem and
        // counting starts at 1, which keeps the counter far from overflow.
        if (ok && number < std::numeric_limits<qint64>::max() / 2) {
            stem = base.left(split);
            counter = number;
        }
    }
    QString candidate;
    do {
        candidate = stem + QString::number(++counter);
    } while (taken.contains(candidate));
    return candidate;
}

QString UUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString stringWithCharacter(char16_t unit)
{
    return QString(QChar(unit));
}

QString stringForId(const void *object)
{
    return QString::asprintf("%p", object);
}

QString stringWithStrings(const QStringList &strings)
{
    return strings.join(QString());
}

void appendStrings(QString &string, const QStringList &strings)
{
    for (const QString &part : strings)
        string += part;
}

// Reads at most the first 40 units, skips white space before and between digits, and stops at the
// first other unit, so "12 3g" gives 0x123. Only a lower-case "0x" is skipped as a prefix; "0X12"
// stops at the X and gives 0.
quint64 hexValue(const QString &string)
{
    const QStringView text = QStringView(string).left(40);
    auto isCSpace = [](QChar unit) {
        const char16_t u = unit.unicode();
        return u == u' ' || (u >= 0x09 && u <= 0x0D);
    };
    qsizetype i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == u'0' && text[i + 1] == u'x')
        i += 2;
    // The value is kept in 32 bits, so only the last eight digits count: "123456789" gives
    // 0x23456789.
    quint32 value = 0;
    bool sawDigit = false;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (isCSpace(text[i]))
            continue;
        else
            break;
        value = value * 16 + quint32(digit);
        sawDigit = true;
    }
    return sawDigit ? value : 0;
}

// Follows the C library's rules, unlike hexValue: white space is skipped only in front, a sign and
// "0X" are accepted, and a number that is too large gives the largest uintmax_t value instead of
// wrapping.
quint64 maxHexValue(const QString &string)
{
    const QByteArray bytes = string.toUtf8();
    return std::strtoumax(bytes.constData(), nullptr, 16);
}

// With QORAnchoredSearch only the set members at the start go, up to the first unit outside the
// set; without it they are removed everywhere.
QString stringByRemovingCharactersInSet(const QString &string, const CharacterSet &set,
                                        unsigned options)
{
    if (!(options & QORAnchoredSearch)) {
        QString result = string;
        QORRemoveCharactersInCharacterSet(result, set);
        return result;
    }
    qsizetype start = 0;
    while (start < string.size() && set.contains(string.at(start)))
        ++start;
    return string.mid(start);
}

QString stringByRemovingCharacter(const QString &string, char16_t unit)
{
    QString result = string;
    result.remove(QChar(unit));
    return result;
}

QString stringByAppendingEllipsis(const QString &string)
{
    return string + horizontalEllipsisString();
}

QString stringByReplacingCharactersInSet(const QString &string, const CharacterSet &set,
                                         const QString &replacement)
{
    QString result = string;
    QORReplaceCharactersInCharacterSet(result, set, replacement);
    return result;
}

QString stringByRemovingWhitespace(const QString &string)
{
    QString result = string;
    result.removeIf(isBlankOrTab);
    return result;
}

QString stringByRemovingSurroundingWhitespace(const QString &string)
{
    return trimmedView(string, CharacterSet::whitespace()).toString();
}

QString stringByRemovingSurroundingWhitespaceAndNewlines(const QString &string)
{
    return trimmedView(string, CharacterSet::whitespaceAndNewlines()).toString();
}

// Text that closes up after a removal is not searched again from its start: taking "ab" out of
// "aabb" leaves "ab".
QString stringByRemovingString(const QString &string, const QString &part)
{
    if (part.isEmpty())
        return string;
    QString result = string;
    result.remove(part, Qt::CaseSensitive);
    return result;
}

QString stringByRemovingPrefix(const QString &string, const QString &prefix)
{
    if (!prefix.isEmpty() && string.startsWith(prefix, Qt::CaseSensitive))
        return string.mid(prefix.size());
    return string;
}

QString stringByRemovingSuffix(const QString &string, const QString &suffix)
{
    if (!suffix.isEmpty() && string.endsWith(suffix, Qt::CaseSensitive))
        return string.left(string.size() - suffix.size());
    return string;
}

// A null prefix never matches, but an empty prefix that is not null matches every string.
bool hasCaseInsensitivePrefix(const QString &string, const QString &prefix)
{
    if (prefix.isNull() || prefix.size() > string.size())
        return false;
    return QStringView(string).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Works in two passes: capitalise each word, then split at white space, lower the minor words and
// join with single spaces. Runs of blanks therefore shrink to one and outer blanks disappear: "the
// lord  of the rings" becomes "The Lord of the Rings".
QString titlecaseString(const QString &string)
{
    // Capitalise every word (delimited by white space and line breaks): its
    // first character upper case, the rest lower case.
    const QLocale locale;
    const CharacterSet &delimiters = CharacterSet::whitespaceAndNewlines();
    QString capitalised;
    capitalised.reserve(string.size());
    qsizetype i = 0;
    while (i < string.size()) {
        if (delimiters.contains(string.at(i))) {
            capitalised += string.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < string.size() && !delimiters.contains(string.at(end)))
            ++end;
        // A surrogate pair is one character in two units, and both halves must be passed to
        // toUpper together for it to be recognised.
        const qsizetype firstLength =
            (string.at(i).isHighSurrogate() && i + 1 < end && string.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        capitalised += locale.toUpper(string.mid(i, firstLength));
        capitalised += locale.toLower(string.mid(i + firstLength, end - i - firstLength));
        i = end;
    }

    static const QString minor[][2] = {{QStringLiteral("A"), QStringLiteral("a")},
                                       {QStringLiteral("An"), QStringLiteral("an")},
                                       {QStringLiteral("The"), QStringLiteral("the")},
                                       {QStringLiteral("Of"), QStringLiteral("of")},
                                       {QStringLiteral("And"), QStringLiteral("and")}};
    QStringList words = QORStringCreateComponentsSeparatedByCharacterSetTrimWhitespace(
        capitalised, CharacterSet::whitespace(), true);
    words.removeAll(QString());
    // Starts at the second word, so a minor word that opens the string keeps its capital.
    for (qsizetype w = 1; w < words.size(); ++w)
        for (const auto &pair : minor)
            if (words[w] == pair[0])
                words[w] = pair[1];
    return words.join(u' ');
}

QStringList componentsSeparatedByCharactersInSet(const QString &string,
                                                 const CharacterSet &separators, bool trim)
{
    return QORStringCreateComponentsSeparatedByCharacterSetTrimWhitespace(string, separators, trim);
}

// Cuts out the range, removes control and attachment characters from the cut, and adjusts the
// selection to match. On entry selectedRange is relative to the whole string, on return to the
// result. With range location 2, selection (5, 3) first becomes (3, 3); removable units at 4 and 1
// of the cut then make it (3, 2) and (2, 2). It may be null when no selection is needed.
QString normalizedSubStringWithRange(const QString &string, const Range &range,
                                     Range *selectedRange)
{
    checkRange(string, range);
    QString result = string.mid(range.location, range.length);
    Range selection = selectedRange ? *selectedRange : Range();
    selection.location -= range.location;
    const CharacterSet &removable = controlAndAttachmentCharacterSet();
    // Goes from the end to the start, so a removal does not shift the units still to be checked,
    // and each index still compares correctly with the selection's start.
    for (qsizetype c = result.size() - 1; c >= 0; --c) {
        if (!removable.contains(result.at(c)))
            continue;
        result.remove(c, 1);
        if (c < selection.location)
            --selection.location;
        else if (c < selection.max())
            selection.length = std::max<qint64>(0, selection.length - 1);
    }
    if (selectedRange)
        *selectedRange = selection;
    return result;
}

Range rangeWithoutCharactersFromSet(const QString &string, const CharacterSet &set, qint64 index)
{
    checkIndex(string, index, true);
    return runWithout(string, set, index);
}

// With both options, "  ab " and range (0, 5) give the prefix (0, 2), the postfix (4, 1) and the
// result (2, 2). The white runs are looked up in the whole string, so prefix and postfix can
// extend beyond the range. An option that is not set reports an empty range at that edge.
Range trimRange(const QString &string, const Range &range, Range *prefixRange, Range *postfixRange,
                unsigned trimOptions)
{
    checkRange(string, range);
    // runWithout looks for a stretch free of the set, so it takes the inverted set to find a
    // stretch of white space.
    static const CharacterSet nonWhite = CharacterSet::whitespaceAndNewlines().inverted();
    const Range leading = (trimOptions & QORTrimLeading)
                              ? runWithout(string, nonWhite, range.location)
                              : Range(range.location, 0);
    const Range trailing = (trimOptions & QORTrimTrailing)
                               ? runWithout(string, nonWhite, range.max())
                               : Range(range.max(), 0);
    if (prefixRange)
        *prefixRange = leading;
    if (postfixRange)
        *postfixRange = trailing;

    Range result = range;
    if (trimOptions & QORTrimLeading) {
        // The white run may reach past the range (a range of white space
        // only): the result is then empty at the range's end.
        result.location = std::min(std::max(leading.max(), range.location), range.max());
        result.length = range.max() - result.location;
    }
    if ((trimOptions & QORTrimTrailing) && trailing.location != leading.location)
        result.length = std::max<qint64>(0, trailing.location - result.location);
    return result;
}

// Searches the text on one side of the selection, after it or, backwards, before it, and with wrap
// then the other side. Text inside or overlapping the selection is not found, so a repeated search
// moves on from the current hit. In "ab ab ab" with (3, 2) selected, forward finds (6, 2) and
// backwards (0, 2).
Range findStringSelectedRange(const QString &string, const QString &target,
                              const Range &selectedRange, unsigned options, bool wrap)
{
    checkRange(string, selectedRange);
    const Range before(0, selectedRange.location);
    const Range after(selectedRange.max(), string.size() - selectedRange.max());
    const bool backwards = options & QORBackwardsSearch;
    Range found = rangeOfString(string, target, options, backwards ? before : after);
    if (found.isNotFound() && wrap)
        found = rangeOfString(string, target, options, backwards ? after : before);
    return found;
}

Range findStringSearchRange(const QString &string, const QString &target, const Range &searchRange,
                            unsigned options, qint64 wordCompareOption)
{
    checkRange(string, searchRange);
    Range remaining = searchRange;
    while (true) {
        const Range match = rangeOfString(string, target, options, remaining);
        if (match.isNotFound())
            return Range(Range::NotFound, 0);
        // These two values return the match itself; the others return the whole word around it,
        // which can reach beyond searchRange because words are looked up in the full string.
        if (wordCompareOption == QORWordComparePlain || wordCompareOption == 4)
            return match;
        const Range word = rangeOfWordContainingCharacter(string, match.location);
        bool accepted;
        switch (wordCompareOption) {
        case QORWordCompareWholeWord:
            accepted = word == match;
            break;
        case QORWordCompareWordStart:
            accepted = word.location == match.location;
            break;
        case QORWordCompareWordEnd:
            accepted = word.max() == match.max();
            break;
        default:
            accepted = true;
        }
        if (accepted)
            return word;
        // A rejected match is skipped in full. Looking for "cat" at a word start in "concat
        // catalog", with the space as a boundary, the hit at 3 belongs to word (0, 6) and fails;
        // the search resumes at 6, hits at 7 and returns (7, 7).
        remaining = Range(match.max(), searchRange.max() - match.max());
    }
}

Range rangeOfCharactersAtIndex(const QString &string, qint64 index, const CharacterSet &delimiters)
{
    checkIndex(string, index, true);
    return runWithout(string, delimiters, index);
}

// On a boundary unit the result is the surrounding run without letters or digits, otherwise the
// run between boundaries. The index must be that of an existing unit, so the end of the string is
// refused.
Range rangeOfWordContainingCharacter(const QString &string, qint64 index)
{
    checkIndex(string, index, false);
    const CharacterSet &boundaries = wordBoundariesCharacterSet();
    return boundaries.contains(string.at(index))
               ? runWithout(string, CharacterSet::alphanumerics(), index)
               : runWithout(string, boundaries, index);
}

// Spans from the start of the first unit's word to the end of the last unit's word: range (5, 4)
// in "one two three" gives (4, 9), "two three". An empty range touches no word and gives (0, 0).
Range rangeOfWordsIntersectingRange(const QString &string, const Range &range)
{
    checkRange(string, range);
    if (range.isEmpty())
        return Range(0, 0);
    const qint64 start = rangeOfWordContainingCharacter(string, range.location).location;
    // range.max() is one past the last unit and may equal the string's size, which
    // rangeOfWordContainingCharacter refuses, hence the minus 1.
    const qint64 end = rangeOfWordContainingCharacter(string, range.max() - 1).max();
    return Range(start, end - start);
}

void replaceOccurrencesOfCharactersInSet(QString &string, const CharacterSet &set,
                                         const QString &replacement)
{
    QORReplaceCharactersInCharacterSet(string, set, replacement);
}

void removeCharactersInCharacterSet(QString &string, const CharacterSet &set)
{
    QORRemoveCharactersInCharacterSet(string, set);
}

} // namespace QORFoundation
