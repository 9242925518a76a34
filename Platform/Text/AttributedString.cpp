/*
 * Reads, compares, walks and archives text whose attributes lie in runs sorted by location. A
 * lookup finds the run at an index by binary search; the walks built on it hop from one effective
 * range to the next instead of going character by character. Copying, comparing and archiving go
 * through the virtual primitives, so they also work on a subclass that leaves m_string and m_runs
 * empty. Paragraphs are found by searching for their terminators, words by an ICU iterator kept
 * per thread.
 */
#include "AttributedString.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "MutableAttributedString.h"
#include "Runtime/Exception.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(AttributedString, [](Class &) {})

namespace {

// Each half of a \r\n pair passes on its own, so a caller that must not cut the pair has to look
// at the neighbouring character as well.
bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c.unicode() == ParagraphSeparatorCharacter;
}

// The first paragraph end at or after from, or the text's length. Each
// block of the text is searched for each of the three ends with the string
// search for one character, which goes over many characters at a time; the
// block bounds the searches for the rarer ends before the first line feed.
qint64 firstParagraphEnd(QStringView text, qint64 from)
{
    constexpr qint64 Block = 1024;
    const qint64 total = text.size();
    while (from < total) {
        const QStringView block = text.sliced(from, std::min(Block, total - from));
        qsizetype end = block.indexOf(QLatin1Char('\n'));
        if (end < 0)
            end = block.size();
        // Each search covers only the part before the end found so far, so a hit is always earlier
        // and can replace it. With \n at 40 and \r at 12, end goes from 40 to 12, and the last
        // search sees just the first 12 characters.
        for (const char16_t terminator : {u'\r', char16_t(ParagraphSeparatorCharacter)}) {
            const qsizetype at = block.first(end).indexOf(QChar(terminator));
            if (at >= 0)
                end = at;
        }
        // end still equal to the block's size means that none of the three was found in it.
        if (end < block.size())
            return from + end;
        from += block.size();
    }
    return total;
}

// One word-break iterator per thread, pointed at the text of each call.
// The thread's word iterator, set on text without copying it (a text
// given as a string would be copied whole on each call). text must outlive
// the iterator's use.
icu::BreakIterator *wordIterator(const QString &text)
{
    // The initializer runs once per thread. If ICU cannot make the iterator, the null is kept and
    // every later call on this thread answers null, which callers must handle.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    if (!iterator)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The length is passed explicitly, so a U+0000 inside the text does not end it.
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()),
                                    int64_t(text.size()), &status);
    if (U_FAILURE(status))
        return nullptr;
    iterator->setText(utext, status); // keeps a shallow clone
    // This closes only our own UText; the iterator's clone goes on reading the characters of the
    // QString.
    utext_close(utext);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

} // namespace

AttributedString::AttributedString() = default;

AttributedString::AttributedString(const QString &string, const AttributeDictionary &attributes)
    : m_string(string)
{
    // An empty string gets no run and its attributes are dropped: a stored run is never empty.
    if (!string.isEmpty())
        m_runs.push_back({0, string.size(), attributes});
}

// Rebuilds the runs through the other string's primitives instead of copying its members, because
// a subclass may keep its text elsewhere. The result is always backed by this object's own
// storage.
AttributedString::AttributedString(const AttributedString &other) : Object(other)
{
    m_string = other.string();
    const qint64 total = m_string.size();
    qint64 position = 0;
    while (position < total) {
        Range effective;
        AttributeDictionary attributes = other.attributesAtIndex(position, &effective);
        // A primitive may report a range reaching past the text; the stored runs must end with it.
        const qint64 end = std::min(effective.max(), total);
        // Equal neighbours become one run even when the source reports them apart: 0-3 and 3-7
        // with the same dictionary are stored as 0-7.
        if (!m_runs.empty() && m_runs.back().attributes == attributes)
            m_runs.back().length += end - position;
        else
            m_runs.push_back({position, end - position, std::move(attributes)});
        position = end;
    }
}

AttributedString::~AttributedString() = default;

QString AttributedString::string() const
{
    return m_string;
}

qint64 AttributedString::length() const
{
    return m_string.size();
}

// upper_bound gives the first run starting after index, so the one before it holds index. With
// runs at 0, 5 and 9, index 6 finds the run at 9 (position 2) and answers 1. Without a run at or
// before index the subtraction would wrap around.
std::size_t AttributedString::runIndexAt(qint64 index) const
{
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](qint64 value, const Run &run) { return value < run.location; });
    return std::size_t(it - m_runs.begin()) - 1;
}

// Cutting the run 0-10 at 4 leaves 0-4 and 4-10 and answers the second one's index. Both halves
// carry the same attributes, so the rule that neighbours differ is suspended until the caller
// changes or rejoins them.
std::size_t AttributedString::splitRunAt(qint64 position)
{
    if (position >= qint64(m_string.size()))
        return m_runs.size();
    const std::size_t index = runIndexAt(position);
    Run &run = m_runs[index];
    if (run.location == position)
        return index;
    // The tail is built first because it needs the old end of the run. The insertion below may
    // move the vector's storage, so run must not be used after it.
    Run tail{position, run.max() - position, run.attributes};
    run.length = position - run.location;
    m_runs.insert(m_runs.begin() + std::ptrdiff_t(index) + 1, std::move(tail));
    return index + 1;
}

// An index equal to the length is refused, since no character stands there; checkRange, by
// contrast, accepts an empty range at that place.
void AttributedString::checkIndex(qint64 index, const char *where) const
{
    if (index < 0 || index >= length())
        throw Exception(RangeException, QStringLiteral("%1: index %2 out of bounds (length %3)")
                                            .arg(QLatin1String(where))
                                            .arg(index)
                                            .arg(length()));
}

void AttributedString::checkRange(const Range &range, const char *where) const
{
    if (range.location < 0 || range.length < 0 || range.max() > length())
        throw Exception(RangeException, QStringLiteral("%1: range %2 out of bounds (length %3)")
                                            .arg(QLatin1String(where), range.toString())
                                            .arg(length()));
}

// The effective range is the stored run as it is, whole and not clipped to anything; the overload
// with a limit does the widening and clipping.
AttributeDictionary AttributedString::attributesAtIndex(qint64 index, Range *effectiveRange) const
{
    checkIndex(index, "attributesAtIndex");
    const Run &run = m_runs[runIndexAt(index)];
    if (effectiveRange)
        *effectiveRange = Range(run.location, run.length);
    return run.attributes;
}

// Starts from the run at index and grows it in both directions while the neighbouring run has
// equal attributes. This matters for subclasses whose primitive reports equal neighbours apart.
AttributeDictionary AttributedString::attributesAtIndex(qint64 index, Range *longestEffectiveRange,
                                                        const Range &rangeLimit) const
{
    Range effective;
    AttributeDictionary attributes = attributesAtIndex(index, &effective);
    if (!longestEffectiveRange)
        return attributes;
    // A limit reaching outside the text is cut to it, not refused, so the probes below stay within
    // valid indexes.
    const qint64 lower = std::max<qint64>(0, rangeLimit.location);
    const qint64 upper = std::min(length(), rangeLimit.max());
    qint64 start = effective.location;
    qint64 end = effective.max();
    // Probes the character just before the range and, on a match, takes in that whole run at once.
    while (start > lower) {
        Range previous;
        if (attributesAtIndex(start - 1, &previous) != attributes)
            break;
        start = previous.location;
    }
    while (end < upper) {
        Range next;
        if (attributesAtIndex(end, &next) != attributes)
            break;
        end = next.max();
    }
    // Growth goes by whole runs and may overshoot, so the limit is applied last: a run 0-10 with
    // the limit 2-6 gives 2-6. When index lies outside the limit, end can fall before start, and
    // the length is then held at 0.
    start = std::max(start, lower);
    end = std::min(end, upper);
    *longestEffectiveRange = Range(start, std::max<qint64>(0, end - start));
    return attributes;
}

QVariant AttributedString::attribute(const QString &name, qint64 index, Range *effectiveRange) const
{
    return attributesAtIndex(index, effectiveRange).value(name);
}

// Grows like the attribute dictionary version but compares a single value, so runs that differ in
// other attributes join. With 0-4 bold and red, 4-9 bold and blue, asking for the weight spans 0-9
// and asking for the colour stops at 4. Where the attribute is absent, the invalid values compare
// equal, so a gap is one range too.
QVariant AttributedString::attribute(const QString &name, qint64 index,
                                     Range *longestEffectiveRange, const Range &rangeLimit) const
{
    Range effective;
    const QVariant value = attributesAtIndex(index, &effective).value(name);
    if (!longestEffectiveRange)
        return value;
    const qint64 lower = std::max<qint64>(0, rangeLimit.location);
    const qint64 upper = std::min(length(), rangeLimit.max());
    qint64 start = effective.location;
    qint64 end = effective.max();
    while (start > lower) {
        Range previous;
        if (attributesAtIndex(start - 1, &previous).value(name) != value)
            break;
        start = previous.location;
    }
    while (end < upper) {
        Range next;
        if (attributesAtIndex(end, &next).value(name) != value)
            break;
        end = next.max();
    }
    start = std::max(start, lower);
    end = std::min(end, upper);
    *longestEffectiveRange = Range(start, std::max<qint64>(0, end - start));
    return value;
}

std::shared_ptr<AttributedString>
AttributedString::attributedSubstringFromRange(const Range &range) const
{
    // Checked before the text is cut, because mid() would silently shorten a range that does not
    // fit.
    checkRange(range, "attributedSubstringFromRange");
    auto result = create<AttributedString>();
    result->m_string = string().mid(range.location, range.length);
    // Equal neighbours are joined in the callback, so the enumeration is spared the search for the
    // longest ranges.
    enumerateAttributes(
        range, AttributedStringEnumerationLongestEffectiveRangeNotRequired,
        [&](const AttributeDictionary &attributes, const Range &piece, bool *) {
            // Run locations count from the start of the new string: for a range starting at 10, a
            // piece at 12 becomes a run at 2.
            auto &runs = result->m_runs;
            if (!runs.empty() && runs.back().attributes == attributes)
                runs.back().length += piece.length;
            else
                runs.push_back({piece.location - range.location, piece.length, attributes});
        });
    return result;
}

// Compares the text first, then the attributes in step. How either side divides its runs does not
// matter, only the attributes at each character.
bool AttributedString::isEqualToAttributedString(const AttributedString &other) const
{
    if (this == &other)
        return true;
    if (length() != other.length() || string() != other.string())
        return false;
    qint64 position = 0;
    const qint64 total = length();
    while (position < total) {
        Range mine, theirs;
        if (attributesAtIndex(position, &mine) != other.attributesAtIndex(position, &theirs))
            return false;
        // Moves to the nearer of the two ends: with 0-4 here and 0-6 there, the next comparison is
        // at 4, where only this side has changed runs.
        position = std::min(mine.max(), theirs.max());
    }
    return true;
}

// Each step reports one piece and continues at its edge. For the range 2-8 over runs 0-5 and 5-10,
// block gets 2-5 and 5-8, or the same two in the opposite order when reversed. An empty range
// never calls it.
void AttributedString::enumerateAttributes(
    const Range &range, unsigned options,
    const std::function<void(const AttributeDictionary &, const Range &, bool *stop)> &block) const
{
    checkRange(range, "enumerateAttributes");
    const bool longest = !(options & AttributedStringEnumerationLongestEffectiveRangeNotRequired);
    bool stop = false;
    if (options & AttributedStringEnumerationReverse) {
        // Going backwards, position is the end of what is left, not included in it, so the
        // character to read is the one before.
        qint64 position = range.max();
        while (position > range.location && !stop) {
            Range effective;
            const AttributeDictionary attributes =
                longest ? attributesAtIndex(position - 1, &effective, range)
                        : attributesAtIndex(position - 1, &effective);
            // Clips the run to the part not yet reported; its start becomes the next position.
            const Range piece =
                effective.intersection(Range(range.location, position - range.location));
            block(attributes, piece, &stop);
            position = piece.location;
        }
        return;
    }
    qint64 position = range.location;
    while (position < range.max() && !stop) {
        Range effective;
        const AttributeDictionary attributes = longest
                                                   ? attributesAtIndex(position, &effective, range)
                                                   : attributesAtIndex(position, &effective);
        const Range piece = effective.intersection(Range(position, range.max() - position));
        block(attributes, piece, &stop);
        position = piece.max();
    }
}

// Walks as enumerateAttributes does, with one attribute's value in place of the dictionary.
// Stretches without the attribute are reported too, with an invalid QVariant.
void AttributedString::enumerateAttribute(
    const QString &name, const Range &range, unsigned options,
    const std::function<void(const QVariant &, const Range &, bool *stop)> &block) const
{
    checkRange(range, "enumerateAttribute");
    const bool longest = !(options & AttributedStringEnumerationLongestEffectiveRangeNotRequired);
    bool stop = false;
    if (options & AttributedStringEnumerationReverse) {
        qint64 position = range.max();
        while (position > range.location && !stop) {
            Range effective;
            const QVariant value = longest ? attribute(name, position - 1, &effective, range)
                                           : attribute(name, position - 1, &effective);
            const Range piece =
                effective.intersection(Range(range.location, position - range.location));
            block(value, piece, &stop);
            position = piece.location;
        }
        return;
    }
    qint64 position = range.location;
    while (position < range.max() && !stop) {
        Range effective;
        const QVariant value = longest ? attribute(name, position, &effective, range)
                                       : attribute(name, position, &effective);
        const Range piece = effective.intersection(Range(position, range.max() - position));
        block(value, piece, &stop);
        position = piece.max();
    }
}

// Goes through the copy constructor, so copying a subclass yields a plain AttributedString that no
// longer depends on the original's storage.
std::shared_ptr<AttributedString> AttributedString::copy() const
{
    return create<AttributedString>(*this);
}

std::shared_ptr<MutableAttributedString> AttributedString::mutableCopy() const
{
    return create<MutableAttributedString>(*this);
}

Range AttributedString::paragraphRangeForRange(const Range &range) const
{
    const QString text = string();
    const qint64 total = text.size();
    qint64 start = std::clamp<qint64>(range.location, 0, total);
    qint64 end = std::clamp<qint64>(range.max(), start, total);
    // Steps back to just after the previous terminator. The second condition covers a start
    // between \r and \n: in "a\r\nb", start 2 must go on past the \r to 0, or the pair would be
    // cut in two.
    while (start > 0 && (!isParagraphEnd(text.at(start - 1)) ||
                         (start < total && text.at(start - 1) == QLatin1Char('\r') &&
                          text.at(start) == QLatin1Char('\n'))))
        --start;
    // A range ending right after a terminator ends that paragraph; an empty
    // range there starts the next one.
    if (end > start && isParagraphEnd(text.at(end - 1)) &&
        !(text.at(end - 1) == QLatin1Char('\r') && end < total &&
          text.at(end) == QLatin1Char('\n')))
        return Range(start, end - start);
    // Here the range is empty or stops inside a paragraph, so it grows to that paragraph's end. In
    // "ab\ncd\n", the range 1-4 finds the \n at 5 and becomes 0-6.
    end = firstParagraphEnd(text, end);
    if (end < total) {
        // A \r followed by \n counts as one terminator, so both characters are taken in.
        if (text.at(end) == QLatin1Char('\r') && end + 1 < total &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        ++end;
    }
    return Range(start, end - start);
}

// Without a word iterator the move goes all the way to the end or the start of the text.
qint64 AttributedString::nextWordFromIndex(qint64 index, bool forward) const
{
    const QString text = string();
    const qint64 total = text.size();
    index = std::clamp<qint64>(index, 0, total);
    icu::BreakIterator *it = wordIterator(text);
    if (forward) {
        if (index >= total)
            return total;
        if (!it)
            return total;
        // following() answers the first boundary strictly after index, and the rule status
        // describes the segment ending there. In "ab, cd" from 2, the boundaries 3 and 4 close the
        // comma and the space and are skipped; 6 closes "cd" and is returned.
        int32_t boundary = it->following(int32_t(index));
        while (boundary != icu::BreakIterator::DONE) {
            if (it->getRuleStatus() != UBRK_WORD_NONE)
                return boundary;
            boundary = it->next();
        }
        return total;
    }
    if (index <= 0 || !it)
        return 0;
    // The walk stops at boundary 0 without testing it, since 0 is the answer whether or not a word
    // starts there.
    int32_t boundary = it->preceding(int32_t(index));
    while (boundary != icu::BreakIterator::DONE && boundary > 0) {
        // The segment starting at boundary is a word when the boundary after
        // it carries a word status.
        const int32_t next = it->following(boundary);
        const bool isWord =
            next != icu::BreakIterator::DONE && it->getRuleStatus() != UBRK_WORD_NONE;
        if (isWord)
            return boundary;
        // following() has moved the iterator past boundary, so the step back must name it;
        // previous() would only return to the same boundary, and the loop would not end.
        boundary = it->preceding(boundary);
    }
    return 0;
}

Range AttributedString::doubleClickAtIndex(qint64 index) const
{
    const QString text = string();
    const qint64 total = text.size();
    if (total == 0)
        return Range(0, 0);
    // A click at or beyond the end counts as one on the last character.
    index = std::clamp<qint64>(index, 0, total - 1);
    icu::BreakIterator *it = wordIterator(text);
    if (!it)
        return Range(index, 1);
    // The end is found first and the start from it, because preceding(index) would give the
    // segment before when index is itself a boundary. In "ab, cd", index 4 gives end 6 and start
    // 4.
    const int32_t end = it->following(int32_t(index));
    const int32_t start = it->preceding(end == icu::BreakIterator::DONE ? int32_t(total) : end);
    return Range(start, (end == icu::BreakIterator::DONE ? total : end) - start);
}

void AttributedString::encodeWithCoder(KeyedArchiver &coder) const
{
    // No characters archive as no string, however the text became empty:
    // an emptied text reads and archives like one never written to.
    coder.encodeString(length() > 0 ? string() : QString(), QStringLiteral("string"));
    QVariantList lengths;
    QVariantList attributes;
    // Options 0 ask for the longest ranges, so equal neighbours are archived as one run. Both
    // lists grow together and must stay the same length, which decoding checks.
    if (length() > 0)
        enumerateAttributes(Range(0, length()), 0,
                            [&](const AttributeDictionary &run, const Range &range, bool *) {
                                lengths.append(range.length);
                                attributes.append(run);
                            });
    coder.encodeArray(lengths, QStringLiteral("runLengths"));
    coder.encodeArray(attributes, QStringLiteral("runAttributes"));
}

// Decodes into locals and checks them before touching the members, so a refused archive leaves
// this string as it was.
bool AttributedString::initWithCoder(KeyedUnarchiver &coder)
{
    const QString text = coder.decodeString(QStringLiteral("string"));
    const QVariantList lengths = coder.decodeArray(QStringLiteral("runLengths"));
    const QVariantList attributes = coder.decodeArray(QStringLiteral("runAttributes"));
    if (coder.hasFailed())
        return false;
    std::vector<Run> runs;
    qint64 position = 0;
    bool good = lengths.size() == attributes.size();
    for (qsizetype i = 0; good && i < lengths.size(); ++i) {
        bool ok = false;
        const qint64 runLength = lengths[i].toLongLong(&ok);
        // Comparing with what is left of the text avoids a sum that could overflow. For a text of
        // 10, the lengths 4 and 7 fail at the second, as 7 exceeds 6. An invalid attribute entry
        // passes and becomes an empty dictionary.
        good = ok && runLength > 0 && runLength <= text.size() - position &&
               (attributes[i].typeId() == QMetaType::QVariantMap || !attributes[i].isValid());
        if (!good)
            break;
        const AttributeDictionary dictionary = attributes[i].toMap();
        // An archive may list equal neighbours apart; they are joined here to keep the rule for
        // stored runs.
        if (!runs.empty() && runs.back().attributes == dictionary)
            runs.back().length += runLength;
        else
            runs.push_back({position, runLength, dictionary});
        position += runLength;
    }
    // Runs that stop short of the text's end are refused as well, since every character needs a
    // run.
    if (!good || position != text.size()) {
        coder.failWithReason(
            QStringLiteral("The runs of an attributed string do not fit its text."));
        return false;
    }
    // The string keeps its attribute values (attachments, say): one that
    // would own the string again fails the archive.
    if (!coder.claimOwnershipOfValue(attributes))
        return false;
    m_string = text;
    m_runs = std::move(runs);
    return true;
}

} // namespace platform
