/*
 * Cuts a PDF that arrives in pieces into tokens and reports them to a handler in file order. feed
 * fills a buffer, and run repeats step until a token's end is not yet in sight; the unread bytes
 * then wait for the next piece. A stack of frames tells step whether it stands at top level or
 * inside an object, trailer, dictionary or array, and so which tokens are allowed. finish sets
 * m_final, after which the end of the buffer ends a token instead of asking for more. The first
 * error stops the parsing for good, and later bytes go to the handler's topLevel unread.
 */
#include "VRNPDFSyntaxReader.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace {

// Counts all open frames, the enclosing object included: one indirect object can hold 255 nested
// dictionaries and arrays, and opening one more is a syntax error.
constexpr size_t maximumDepth = 256;

// PDF's white space: NUL, tab, line feed, form feed, carriage return, space.
bool isWhiteSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    // strchr also finds the terminating NUL of its string, so the second test is needed to keep
    // NUL a white space byte and not a delimiter.
    return std::strchr("()<>[]{}/%", c) != nullptr && c != 0;
}

bool isRegular(char c)
{
    return !isWhiteSpace(c) && !isDelimiter(c);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Accepts one optional sign and then digits alone: "-12" passes; "1.5", a lone "+" and an empty
// token do not.
bool isInteger(const QByteArray &token)
{
    qsizetype i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    if (i == token.size())
        return false;
    for (; i < token.size(); ++i)
        if (!isDigit(token[i]))
            return false;
    return true;
}

} // namespace

VRNPDFSyntaxReader::VRNPDFSyntaxReader(Handler &handler) : m_handler(handler) {}

void VRNPDFSyntaxReader::feed(const char *bytes, size_t count)
{
    if (count == 0)
        return;
    if (m_failed) {
        m_handler.topLevel(QByteArray(bytes, qsizetype(count)));
        return;
    }
    m_buffer.append(bytes, qsizetype(count));
    // An unfinished token is scanned again from its start: waiting until the
    // bytes held have doubled keeps the scanning of a token that comes in
    // many pieces linear in its length.
    if (m_buffer.size() - m_position < m_rescanSize)
        return;
    run();
}

void VRNPDFSyntaxReader::finish()
{
    if (m_failed)
        return;
    m_final = true;
    // Called directly, past the rescan threshold in feed, so that a token still held back is
    // scanned one last time.
    run();
    // An open frame or unread bytes at the end mean the PDF was cut off; fail hands what is left
    // to the handler.
    if (!m_failed && (!m_frames.empty() || m_position < m_buffer.size()))
        fail();
}

void VRNPDFSyntaxReader::run()
{
    for (;;) {
        Step result;
        try {
            result = step();
        } catch (const std::exception &) {
            // A handler that cannot take what was read (a damaged object it
            // fails to understand) ends the reading like a syntax error.
            result = Step::Error;
        }
        if (result == Step::Error) {
            fail();
            return;
        }
        if (result == Step::NeedMore)
            break;
    }
    // Keep only what has not been reported.
    if (m_position > 0) {
        // Done once per run and not per token, which would move the rest of the buffer again and
        // again.
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    // With 100 unfinished bytes held, the next scan waits for 200. An emptied buffer gives 0, so
    // the next piece is scanned at once.
    m_rescanSize = 2 * m_buffer.size();
}

// The unread bytes are copied before the buffer is cleared, and the reader is already in its
// failed state when the handler hears of it.
void VRNPDFSyntaxReader::fail()
{
    m_failed = true;
    m_frames.clear();
    QByteArray unread = m_buffer.mid(m_position);
    m_buffer.clear();
    m_position = 0;
    m_rescanSize = 0;
    m_handler.syntaxError(unread);
}

// Moves the position before the caller's handler call runs, so a handler that throws on these
// bytes does not get them again through syntaxError.
QByteArray VRNPDFSyntaxReader::take(qsizetype end)
{
    QByteArray bytes = m_buffer.mid(m_position, end - m_position);
    m_position = end;
    return bytes;
}

VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::step()
{
    if (m_position >= m_buffer.size())
        return Step::NeedMore;
    if (m_frames.empty())
        return topLevelStep();
    // The frame is the innermost open container. It stands for that only until a push or pop, so
    // the steps read and change it before either.
    return containerStep(m_frames.back());
}

// --- scanning helpers

VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::keywordAt(qsizetype at, const char *keyword) const
{
    // Compares as much of the keyword as is held: "ends" at the buffer's end may still become
    // "endstream" and gives NeedMore, "endx" gives No. What follows the keyword is left to the
    // caller.
    const qsizetype length = qsizetype(std::strlen(keyword));
    const qsizetype available = std::min(length, m_buffer.size() - at);
    if (std::memcmp(m_buffer.constData() + at, keyword,
                    size_t(std::max<qsizetype>(available, 0))) != 0)
        return Match::No;
    if (available < length)
        return m_final ? Match::No : Match::NeedMore;
    return Match::Yes;
}

VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::whiteSpaceRun(qsizetype from, qsizetype *end,
                                                            bool stopAtEOF) const
{
    // `end` is set for Yes and No, but not for NeedMore. For "  %ab" with a line feed and "5"
    // after it, the run covers six bytes and ends at the "5".
    qsizetype i = from;
    while (i < m_buffer.size()) {
        const char c = m_buffer[i];
        if (isWhiteSpace(c)) {
            ++i;
        } else if (c == '%') {
            if (stopAtEOF) {
                const Match eof = keywordAt(i, "%%EOF");
                if (eof == Match::Yes)
                    break;
                if (eof == Match::NeedMore)
                    return Match::NeedMore;
            }
            // A comment runs to the end of its line; the line end belongs to it.
            qsizetype j = i + 1;
            while (j < m_buffer.size() && m_buffer[j] != '\n' && m_buffer[j] != '\r')
                ++j;
            if (j == m_buffer.size() && !m_final)
                return Match::NeedMore;
            // Stops on the line end, which the next round of the loop takes as white space.
            i = j;
        } else {
            break;
        }
    }
    if (i == m_buffer.size() && !m_final)
        return Match::NeedMore; // more white space may follow
    *end = i;
    return i > from ? Match::Yes : Match::No;
}

VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::regularToken(qsizetype from, qsizetype *end) const
{
    qsizetype i = from;
    while (i < m_buffer.size() && isRegular(m_buffer[i]))
        ++i;
    // A token that touches the buffer's end may go on in the next piece: "12" could be the start
    // of "123".
    if (i == m_buffer.size() && !m_final)
        return Match::NeedMore;
    *end = i;
    return i > from ? Match::Yes : Match::No;
}

// After a number: white space, digits, white space and the keyword ("R" or
// "obj"), ended by a non-regular byte.
VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::numberTail(qsizetype from, const char *keyword,
                                                         qsizetype *end) const
{
    const qsizetype size = m_buffer.size();
    // Running out of bytes at any point below means waiting for the next piece, or no match when
    // there is none.
    const Match more = m_final ? Match::No : Match::NeedMore;
    qsizetype i = from;
    auto spaces = [&] {
        const qsizetype start = i;
        while (i < size && isWhiteSpace(m_buffer[i]))
            ++i;
        return i > start;
    };
    if (!spaces())
        return i == size ? more : Match::No;
    if (i == size)
        return more;
    const qsizetype digits = i;
    while (i < size && isDigit(m_buffer[i]))
        ++i;
    if (i == size)
        return more;
    if (i == digits)
        return Match::No;
    if (!spaces())
        return Match::No;
    if (i == size)
        return more;
    // In "[10 20 30]" the scan after 10 finds 20 and then "3" instead of "R", so 10 is a plain
    // number.
    const Match word = keywordAt(i, keyword);
    if (word != Match::Yes)
        return word;
    i += qsizetype(std::strlen(keyword));
    if (i == size && !m_final)
        return Match::NeedMore;
    // A longer word that merely starts with the keyword, such as "Rx", is no match.
    if (i < size && isRegular(m_buffer[i]))
        return Match::No;
    *end = i;
    return Match::Yes;
}

VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::literalString(qsizetype from, qsizetype *end) const
{
    // `from` stands on the opening parenthesis, which brings the depth to 1. In "(a(b)\)c)" the
    // inner pair goes to 2 and back, the escaped parenthesis is skipped, and the ninth byte closes
    // the string.
    int depth = 0;
    for (qsizetype i = from; i < m_buffer.size(); ++i) {
        const char c = m_buffer[i];
        if (c == '\\') {
            // Skips the escaped byte. If the backslash is the last byte held, the loop ends with
            // NeedMore and the rescan from the start sees the pair whole.
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            *end = i + 1;
            return Match::Yes;
        }
    }
    return m_final ? Match::No : Match::NeedMore;
}

VRNPDFSyntaxReader::Match VRNPDFSyntaxReader::hexString(qsizetype from, qsizetype *end) const
{
    for (qsizetype i = from + 1; i < m_buffer.size(); ++i) {
        const char c = m_buffer[i];
        if (c == '>') {
            *end = i + 1;
            return Match::Yes;
        }
        if (!isWhiteSpace(c) && !std::isxdigit(static_cast<unsigned char>(c)))
            return Match::No;
    }
    return m_final ? Match::No : Match::NeedMore;
}

// --- frames

void VRNPDFSyntaxReader::push(FrameKind kind)
{
    m_frames.push_back(Frame{kind});
}

void VRNPDFSyntaxReader::pop()
{
    // A closed container counts as one member of the container around it; one closed at top level
    // has no parent to tell.
    m_frames.pop_back();
    if (!m_frames.empty())
        memberEnded();
}

// A member of the current composite ended. A direct integer after /Length in
// an indirect object's dictionary is kept as the length of its stream.
void VRNPDFSyntaxReader::memberEnded(const QByteArray *atomicBytes)
{
    Frame &frame = m_frames.back();
    // Makes the handler get a whiteSpace call before the next token or closing bracket, even when
    // they touch: "/A/B" gives the name, an empty run, the name.
    frame.separatorDue = true;
    if (frame.kind != FrameKind::Dictionary)
        return;
    // Keys and values alternate, so an even count means this member is a key: in "<< /Length 42
    // >>" the name is member 0 and 42 is member 1.
    const bool isKey = frame.members % 2 == 0;
    ++frame.members;
    if (isKey) {
        frame.lengthKey = atomicBytes && *atomicBytes == "/Length";
        return;
    }
    // The frame below must be the indirect object itself, so a /Length in a nested dictionary does
    // not count as the stream's length.
    if (frame.lengthKey && m_frames.size() >= 2 &&
        m_frames[m_frames.size() - 2].kind == FrameKind::IndirectObject) {
        bool ok = false;
        // A reference such as "42 0 R" fails isInteger, and a number too large for 64 bits leaves
        // ok false; both give -1, which makes streamStep search for the end. A repeated /Length
        // replaces the earlier one.
        const qint64 length =
            atomicBytes && isInteger(*atomicBytes) ? atomicBytes->toLongLong(&ok) : -1;
        m_frames[m_frames.size() - 2].streamLength = ok && length >= 0 ? length : -1;
    }
    frame.lengthKey = false;
}

// --- steps

VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::topLevelStep()
{
    const char c = m_buffer[m_position];
    qsizetype end = 0;
    if (isWhiteSpace(c) || c == '%') {
        // A run is reported whole, so a piece that ends inside it (between
        // the space and the line feed of a cross-reference entry) changes
        // nothing.
        if (whiteSpaceRun(m_position, &end, false) == Match::NeedMore)
            return Step::NeedMore;
        m_handler.topLevel(take(end));
        return Step::Consumed;
    }
    // Brackets have no meaning at top level and are passed on one byte at a time.
    if (!isRegular(c)) {
        m_handler.topLevel(take(m_position + 1));
        return Step::Consumed;
    }
    const Match token = regularToken(m_position, &end);
    if (token == Match::NeedMore)
        return Step::NeedMore;
    const QByteArray word = m_buffer.mid(m_position, end - m_position);
    if (word == "trailer") {
        // The frame stays open until "%%EOF", so the dictionary, startxref and its offset are all
        // read as members of the trailer.
        push(FrameKind::Trailer);
        m_handler.beginTrailer(take(end));
        return Step::Consumed;
    }
    if (isInteger(word)) {
        qsizetype objectEnd = 0;
        // Cross-reference entries also start with two numbers. In "0000000015 00000 n" the third
        // word is not "obj", so the first number alone goes on as top-level bytes.
        const Match header = numberTail(end, "obj", &objectEnd);
        if (header == Match::NeedMore)
            return Step::NeedMore;
        if (header == Match::Yes) {
            // The white space after "obj" belongs to the opening run, so a
            // copy emptied of its contents still reads "12 0 obj" and a line.
            qsizetype openingEnd = objectEnd;
            if (whiteSpaceRun(objectEnd, &openingEnd, false) == Match::NeedMore)
                return Step::NeedMore;
            push(FrameKind::IndirectObject);
            m_handler.beginIndirectObject(take(std::max(objectEnd, openingEnd)));
            return Step::Consumed;
        }
    }
    m_handler.topLevel(take(end));
    return Step::Consumed;
}

VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::containerStep(Frame &frame)
{
    // While a stream is open its bytes are data and must not be read as tokens, so an unfinished
    // search resumes here.
    if (m_streamContent >= 0)
        return streamStep(frame);
    const char c = m_buffer[m_position];

    // White space (and comments, but not a trailer's "%%EOF"). Until the
    // bytes after a trailer's "%" tell which of the two it is, nothing is
    // reported: not even the empty run due after a member.
    const Match endOfFile =
        c == '%' && frame.kind == FrameKind::Trailer ? keywordAt(m_position, "%%EOF") : Match::No;
    if (endOfFile == Match::NeedMore)
        return Step::NeedMore;
    if (isWhiteSpace(c) || (c == '%' && endOfFile == Match::No)) {
        qsizetype end = 0;
        const Match ws = whiteSpaceRun(m_position, &end, frame.kind == FrameKind::Trailer);
        if (ws == Match::NeedMore)
            return Step::NeedMore;
        // A real run takes the place of the empty one due after a member.
        frame.separatorDue = false;
        m_handler.whiteSpace(take(end));
        return Step::Consumed;
    }
    if (frame.separatorDue) {
        // Cleared before the report: if the token that follows is still incomplete, this step runs
        // again and must not report a second empty run.
        frame.separatorDue = false;
        m_handler.whiteSpace(QByteArray());
    }
    if (!isRegular(c))
        return delimiterStep(frame, c);
    return keywordStep(frame);
}

// A token that starts with a delimiter: brackets, strings, names, "%%EOF".
VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::delimiterStep(Frame &frame, char c)
{
    const qsizetype size = m_buffer.size();
    // Half of a two-byte bracket may be completed by the next piece; at the end of the PDF it is
    // an error.
    const Step more = m_final ? Step::Error : Step::NeedMore;
    const bool pairComplete = m_position + 2 <= size;
    switch (c) {
    case '<':
        if (!pairComplete)
            return more;
        if (m_buffer[m_position + 1] == '<') {
            if (m_frames.size() >= maximumDepth)
                return Step::Error;
            push(FrameKind::Dictionary);
            m_handler.beginDictionary(take(m_position + 2));
            return Step::Consumed;
        }
        return stringStep(&VRNPDFSyntaxReader::hexString);
    case '>':
        if (!pairComplete)
            return more;
        // A dictionary closes only after complete pairs: "<< /A >>" has one member and is an
        // error, as is ">>" inside an array.
        if (m_buffer[m_position + 1] != '>' || frame.kind != FrameKind::Dictionary ||
            frame.members % 2 != 0)
            return Step::Error;
        m_handler.endDictionary(take(m_position + 2));
        pop();
        return Step::Consumed;
    case '[':
        if (m_frames.size() >= maximumDepth)
            return Step::Error;
        push(FrameKind::Array);
        m_handler.beginArray(take(m_position + 1));
        return Step::Consumed;
    case ']':
        if (frame.kind != FrameKind::Array)
            return Step::Error;
        m_handler.endArray(take(m_position + 1));
        pop();
        return Step::Consumed;
    case '(':
        return stringStep(&VRNPDFSyntaxReader::literalString);
    case '/': {
        qsizetype end = m_position + 1;
        while (end < size && isRegular(m_buffer[end]))
            ++end;
        if (end == size && !m_final)
            return Step::NeedMore;
        // The bytes are kept because memberEnded compares them with "/Length".
        const QByteArray name = take(end);
        m_handler.atomic(name);
        memberEnded(&name);
        return Step::Consumed;
    }
    case '%': {
        // "%%EOF" closes a trailer.
        const Match eof = keywordAt(m_position, "%%EOF");
        if (eof == Match::NeedMore)
            return Step::NeedMore;
        if (eof != Match::Yes || frame.kind != FrameKind::Trailer)
            return Step::Error;
        m_handler.endTrailer(take(m_position + qsizetype(std::strlen("%%EOF"))));
        // The stack is empty again, so whatever follows the trailer is read as top-level bytes.
        pop();
        return Step::Consumed;
    }
    default:
        return Step::Error; // ")", "{", "}"
    }
}

// A literal or hexadecimal string, as the scanner finds its end.
VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::stringStep(Scanner scan)
{
    qsizetype end = 0;
    switch ((this->*scan)(m_position, &end)) {
    case Match::NeedMore:
        return Step::NeedMore;
    case Match::No:
        return Step::Error;
    case Match::Yes:
        break;
    }
    // The closing byte is reported apart from the rest: "(ab)" arrives as "(ab" and ")".
    m_handler.string(m_buffer.mid(m_position, end - m_position - 1), m_buffer.mid(end - 1, 1));
    m_position = end;
    memberEnded();
    return Step::Consumed;
}

// A token of regular bytes: a keyword, a number or reference, a name-less
// atom (true, false, null).
VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::keywordStep(Frame &frame)
{
    qsizetype end = 0;
    if (regularToken(m_position, &end) == Match::NeedMore)
        return Step::NeedMore;
    const QByteArray word = m_buffer.mid(m_position, end - m_position);

    if (word == "endobj") {
        // The object must be the innermost frame; an array or dictionary still open at "endobj" is
        // an error.
        if (frame.kind != FrameKind::IndirectObject)
            return Step::Error;
        m_handler.endIndirectObject(take(end));
        pop();
        return Step::Consumed;
    }
    if (word == "stream")
        return streamOpeningStep(frame, end);
    // These words have no place as members. An "R" is valid only as the tail of a reference, which
    // the number branch below takes whole.
    if (word == "obj" || word == "trailer" || word == "xref" || word == "endstream" || word == "R")
        return Step::Error;
    if (isInteger(word)) {
        qsizetype referenceEnd = 0;
        const Match reference = numberTail(end, "R", &referenceEnd);
        if (reference == Match::NeedMore)
            return Step::NeedMore;
        // "12 0 R" becomes one atomic token and so counts as one member, which keeps a
        // dictionary's keys and values in step.
        if (reference == Match::Yes)
            end = referenceEnd;
    }
    const QByteArray bytes = take(end);
    m_handler.atomic(bytes);
    memberEnded(&bytes);
    return Step::Consumed;
}

// "stream" and its line end: CR LF or LF (a lone CR is taken too); then the
// content is searched.
VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::streamOpeningStep(Frame &frame, qsizetype keywordEnd)
{
    if (frame.kind != FrameKind::IndirectObject)
        return Step::Error;
    const qsizetype size = m_buffer.size();
    if (keywordEnd == size)
        return m_final ? Step::Error : Step::NeedMore;
    qsizetype contentStart = keywordEnd;
    if (m_buffer[keywordEnd] == '\r') {
        // A CR at the buffer's end may be the first half of a CR LF, whose LF must not end up in
        // the content.
        if (keywordEnd + 1 == size && !m_final)
            return Step::NeedMore;
        contentStart = keywordEnd + 1 < size && m_buffer[keywordEnd + 1] == '\n' ? keywordEnd + 2
                                                                                 : keywordEnd + 1;
    } else if (m_buffer[keywordEnd] == '\n') {
        contentStart = keywordEnd + 1;
    }
    m_streamLineEnd = m_buffer.mid(keywordEnd, contentStart - keywordEnd);
    // Kept relative to m_position, which stays on the keyword, so it remains right when run drops
    // the bytes before it. For "stream" with CR LF the offset is 8.
    m_streamContent = contentStart - m_position;
    m_streamSearch = m_streamContent;
    return streamStep(frame);
}

// A stream's content: by its direct /Length when the closing keyword stands
// there, else up to the first "endstream".
VRNPDFSyntaxReader::Step VRNPDFSyntaxReader::streamStep(Frame &frame)
{
    static const char endKeyword[] = "endstream";
    constexpr qsizetype keywordLength = sizeof endKeyword - 1;
    // Room after the content for a CR LF before the keyword.
    constexpr qsizetype lineEndLength = 2;
    const qsizetype start = m_position + m_streamContent;
    const qsizetype size = m_buffer.size();
    qsizetype contentEnd = -1;
    qsizetype keyword = -1;

    if (frame.streamLength >= 0) {
        const qsizetype at = start + qsizetype(frame.streamLength);
        // Waits until the content, a line end and the keyword would fit: with a length of 100,
        // that is 111 bytes from the start. At the end of the PDF it checks what there is.
        if (at + lineEndLength + keywordLength > size && !m_final)
            return Step::NeedMore;
        qsizetype k = at;
        if (k < size && m_buffer[k] == '\r')
            ++k;
        if (k < size && m_buffer[k] == '\n')
            ++k;
        // The length is believed only when the keyword stands there, after at most one line end.
        // Otherwise the search below decides.
        if (keywordAt(k, endKeyword) == Match::Yes) {
            contentEnd = at;
            keyword = k;
        }
    }
    if (keyword < 0) {
        const qsizetype from = m_position + m_streamSearch;
        const qsizetype found = m_buffer.indexOf(endKeyword, from);
        if (found < 0) {
            if (m_final)
                return Step::Error;
            // Look again from just before the end next time.
            m_streamSearch = std::max(m_streamContent, size - keywordLength - m_position);
            return Step::NeedMore;
        }
        keyword = found;
        contentEnd = found;
        // One line end before the keyword is not content. The comparisons with start keep an empty
        // stream from giving up bytes of its opening line.
        if (contentEnd - 2 >= start && m_buffer[contentEnd - 2] == '\r' &&
            m_buffer[contentEnd - 1] == '\n')
            contentEnd -= 2;
        else if (contentEnd - 1 >= start &&
                 (m_buffer[contentEnd - 1] == '\n' || m_buffer[contentEnd - 1] == '\r'))
            contentEnd -= 1;
    }
    const QByteArray streamKeyword = m_buffer.mid(m_position, qsizetype(std::strlen("stream")));
    const QByteArray content = m_buffer.mid(start, contentEnd - start);
    const QByteArray lineEndBefore = m_buffer.mid(contentEnd, keyword - contentEnd);
    const QByteArray closing = m_buffer.mid(keyword, keywordLength);
    // Moved before the handler is called, so a handler that throws does not get the stream's bytes
    // again as unread.
    m_position = keyword + keywordLength;
    m_streamContent = -1;
    m_streamSearch = -1;
    // Cleared so that the length cannot be applied to another stream in the same object.
    frame.streamLength = -1;
    m_handler.stream(streamKeyword, std::exchange(m_streamLineEnd, {}), content, lineEndBefore,
                     closing);
    memberEnded();
    return Step::Consumed;
}
