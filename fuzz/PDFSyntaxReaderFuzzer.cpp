// The PDF syntax reader: whatever the bytes and however they are cut into
// pieces, it reports every byte exactly once, in order, and hears the same
// events as when the whole file comes at once.
#include "VRNPDFSyntaxReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes every event down, and the bytes it carries, in order.
class Recorder : public VRNPDFSyntaxReader::Handler
{
public:
    QByteArray bytes;
    QByteArray events;

    void topLevel(const QByteArray &b) override { add('T', b); }
    void beginIndirectObject(const QByteArray &b) override { add('O', b); }
    void endIndirectObject(const QByteArray &b) override { add('o', b); }
    void beginTrailer(const QByteArray &b) override { add('R', b); }
    void endTrailer(const QByteArray &b) override { add('r', b); }
    void beginDictionary(const QByteArray &b) override { add('D', b); }
    void endDictionary(const QByteArray &b) override { add('d', b); }
    void beginArray(const QByteArray &b) override { add('A', b); }
    void endArray(const QByteArray &b) override { add('a', b); }
    void string(const QByteArray &opening, const QByteArray &closing) override
    {
        add('S', opening);
        add('s', closing);
    }
    void stream(const QByteArray &keyword, const QByteArray &lineEnd, const QByteArray &content,
                const QByteArray &lineEndBefore, const QByteArray &endKeyword) override
    {
        for (const QByteArray *part : {&keyword, &lineEnd, &content, &lineEndBefore, &endKeyword})
            add('M', *part);
    }
    void atomic(const QByteArray &b) override { add('X', b); }
    void whiteSpace(const QByteArray &b) override { add('W', b); }
    void syntaxError(const QByteArray &unread) override { add('E', unread); }

private:
    void add(char kind, const QByteArray &b)
    {
        events += kind;
        events += QByteArray::number(b.size());
        events += ' ';
        bytes += b;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the piece sizes, the rest is the file.
    const unsigned pieceSeed = data[0];
    const char *file = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;

    Recorder whole;
    VRNPDFSyntaxReader wholeReader(whole);
    wholeReader.feed(file, length);
    wholeReader.finish();

    Recorder pieces;
    VRNPDFSyntaxReader piecesReader(pieces);
    unsigned state = pieceSeed * 2654435761u + 1;
    for (size_t at = 0; at < length;) {
        state = state * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(length - at, 1 + (state >> 16) % 7);
        piecesReader.feed(file + at, piece);
        at += piece;
    }
    piecesReader.finish();

    const QByteArray input(file, qsizetype(length));
    if (whole.bytes != input || pieces.bytes != input) {
        std::fprintf(stderr, "a byte was lost, repeated or moved\n");
        std::abort();
    }
    // Once reading fails, what is left comes as the pieces came; the events
    // before are the same.
    auto heard = [](const Recorder &recorder) {
        const qsizetype failure = recorder.events.indexOf('E');
        return failure < 0 ? recorder.events : recorder.events.left(failure + 1);
    };
    if (heard(whole) != heard(pieces)) {
        std::fprintf(stderr, "the pieces changed what was heard:\n%s\n%s\n",
                     whole.events.constData(), pieces.events.constData());
        std::abort();
    }
    return 0;
}
