#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

// Reads the bytes of a PDF file as they are written, in pieces of any size,
// and tells a handler what it finds: bytes at top level outside any object
// (header comments, cross-reference tables, white space), and the tokens of
// indirect objects and trailers with the white space between them. A piece
// boundary may fall anywhere, even inside a keyword or between "\r" and "\n":
// a token (and a run of white space) is reported once it is complete, so the
// handler hears the same events whatever the pieces were. An unfinished token
// is looked at again only once the bytes held have doubled, so a token that
// comes in many pieces costs time linear in its length; events may therefore
// come somewhat later than the bytes that complete them, at the latest at
// finish().
//
// White space inside an object comes in runs (comments count as white
// space): after every member of a composite object exactly one run is
// reported, an empty one where the member was followed directly by the next
// token; after an opening bracket or keyword a run is reported only where
// there is white space.
//
// Bytes that do not make sense as PDF syntax (or nesting deeper than 256
// levels, or a file that ends inside an object) end the reading: the handler
// gets syntaxError with every byte it has not heard yet, and from then on
// each piece as topLevel bytes. Nothing is ever dropped.
class VRNPDFSyntaxReader
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void topLevel(const QByteArray &bytes) = 0;
        // "12 0 obj" with the white space after it
        virtual void beginIndirectObject(const QByteArray &opening) = 0;
        virtual void endIndirectObject(const QByteArray &closing) = 0;
        virtual void beginTrailer(const QByteArray &opening) = 0;
        virtual void endTrailer(const QByteArray &closing) = 0;
        virtual void beginDictionary(const QByteArray &opening) = 0;
        virtual void endDictionary(const QByteArray &closing) = 0;
        virtual void beginArray(const QByteArray &opening) = 0;
        virtual void endArray(const QByteArray &closing) = 0;
        // A literal or hexadecimal string: all but its last byte, its last byte.
        virtual void string(const QByteArray &opening, const QByteArray &closing) = 0;
        // "stream", its line end, the content, the line end before the
        // closing keyword (possibly empty), "endstream".
        virtual void stream(const QByteArray &keyword, const QByteArray &lineEnd,
                            const QByteArray &content, const QByteArray &lineEndBefore,
                            const QByteArray &endKeyword) = 0;
        // A name, number, boolean, null, reference ("5 0 R") or "startxref".
        virtual void atomic(const QByteArray &bytes) = 0;
        virtual void whiteSpace(const QByteArray &bytes) = 0;
        // The reading ended; `unread` holds every byte given to the reader
        // that no other call reported.
        virtual void syntaxError(const QByteArray &unread) = 0;
    };

    explicit VRNPDFSyntaxReader(Handler &handler);

    void feed(const char *bytes, size_t count);
    // The end of the file: what is still held is reported.
    void finish();

    bool failed() const { return m_failed; }
    // Open objects (0 at top level).
    size_t depth() const { return m_frames.size(); }

private:
    enum class Step { Consumed, NeedMore, Error };
    enum class Match { Yes, No, NeedMore };
    enum class FrameKind { IndirectObject, Trailer, Dictionary, Array };
    struct Frame
    {
        FrameKind kind;
        bool separatorDue = false; // a member ended: the next white-space run belongs to it
        int members = 0;           // of a dictionary: keys and values counted together
        bool lengthKey = false;    // of a dictionary: the last key was /Length
        qint64 streamLength = -1;  // of an indirect object: a direct /Length seen
    };

    void run();
    Step step();
    Step topLevelStep();
    using Scanner = Match (VRNPDFSyntaxReader::*)(qsizetype from, qsizetype *end) const;
    Step containerStep(Frame &frame);
    Step delimiterStep(Frame &frame, char c);
    Step stringStep(Scanner scan);
    Step keywordStep(Frame &frame);
    Step streamOpeningStep(Frame &frame, qsizetype keywordEnd);
    Step streamStep(Frame &frame);
    void fail();
    void memberEnded(const QByteArray *atomicBytes = nullptr);
    void push(FrameKind kind);
    void pop();

    // Scanning helpers on m_buffer from an index; `end` receives the index
    // after what was matched.
    Match whiteSpaceRun(qsizetype from, qsizetype *end, bool stopAtEOF) const;
    Match regularToken(qsizetype from, qsizetype *end) const;
    Match numberTail(qsizetype from, const char *keyword, qsizetype *end) const;
    Match literalString(qsizetype from, qsizetype *end) const;
    Match hexString(qsizetype from, qsizetype *end) const;
    Match keywordAt(qsizetype at, const char *keyword) const;

    QByteArray take(qsizetype end);

    Handler &m_handler;
    QByteArray m_buffer;
    qsizetype m_position = 0; // bytes before it have been reported
    std::vector<Frame> m_frames;
    bool m_final = false;
    bool m_failed = false;
    // A stream whose end is being searched: where its content starts, and
    // where the search for "endstream" goes on.
    qsizetype m_streamContent = -1;
    qsizetype m_streamSearch = -1;
    QByteArray m_streamLineEnd;
    // The reading waits until this many bytes are held (twice what was held
    // when it last stopped for more).
    qsizetype m_rescanSize = 0;
};
