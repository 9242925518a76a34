#include "ListenerTestSupport.h"

#include "VRNPDFCreationListener/VRNPDFSyntaxReader.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Every event a reader reports, as one line of text each. Consecutive
// top-level bytes are kept apart: how they are grouped is part of what the
// reader promises.
class EventLog : public VRNPDFSyntaxReader::Handler
{
public:
    QByteArrayList events;
    QByteArray heard; // every byte reported, in order

    void topLevel(const QByteArray &b) override { add("top ", {b}); }
    void beginIndirectObject(const QByteArray &b) override { add("obj ", {b}); }
    void endIndirectObject(const QByteArray &b) override { add("endobj ", {b}); }
    void beginTrailer(const QByteArray &b) override { add("trailer ", {b}); }
    void endTrailer(const QByteArray &b) override { add("endtrailer ", {b}); }
    void beginDictionary(const QByteArray &b) override { add("<< ", {b}); }
    void endDictionary(const QByteArray &b) override { add(">> ", {b}); }
    void beginArray(const QByteArray &b) override { add("[ ", {b}); }
    void endArray(const QByteArray &b) override { add("] ", {b}); }
    void string(const QByteArray &opening, const QByteArray &closing) override
    {
        add("string ", {opening, closing});
    }
    void stream(const QByteArray &keyword, const QByteArray &lineEnd, const QByteArray &content,
                const QByteArray &lineEndBefore, const QByteArray &endKeyword) override
    {
        add("stream ", {keyword, lineEnd, content, lineEndBefore, endKeyword});
    }
    void atomic(const QByteArray &b) override { add("atom ", {b}); }
    void whiteSpace(const QByteArray &b) override { add("ws ", {b}); }
    void syntaxError(const QByteArray &unread) override { add("error ", {unread}); }

private:
    void add(const char *kind, const QByteArrayList &parts)
    {
        events << kind + parts.join('|');
        for (const QByteArray &part : parts)
            heard += part;
    }
};

EventLog readLog(const QByteArray &pdf, const std::vector<qsizetype> &cuts)
{
    EventLog log;
    VRNPDFSyntaxReader reader(log);
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        reader.feed(pdf.constData() + from, size_t(cut - from));
        from = cut;
    }
    reader.feed(pdf.constData() + from, size_t(pdf.size() - from));
    reader.finish();
    return log;
}

// The events, one a line (so a failure prints them legibly).
std::string read(const QByteArray &pdf, const std::vector<qsizetype> &cuts)
{
    return readLog(pdf, cuts).events.join('\n').toStdString();
}

// A small file with every kind of token: comments, strings of both kinds with
// nested parentheses and escapes, a stream whose /Length is right and one
// without it, CR LF line ends, a cross-reference table and a trailer.
const QByteArray smallPDF =
    "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Name (a (nested\\) string)) "
    "/Hex <4E 6f> >>\nendobj\n"
    "2 0 obj\r\n[1 -2.5 true null /N#20ame 3 0 R] % comment\r\nendobj\r\n"
    "3 0 obj\n<< /Length 11 >>\nstream\r\nhello\nworld\nendstream\nendobj\n"
    "4 0 obj\n<< >>\nstream\nno length endstrea\nendstream\nendobj\n"
    "xref\n0 5\n0000000000 65535 f \n0000000015 00000 n \r\n0000000100 00000 n \n"
    "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n123\n%%EOF\n";

// The events up to the first error: after it, the rest comes as the pieces
// came.
std::string readUntilError(const QByteArray &pdf, const std::vector<qsizetype> &cuts)
{
    EventLog log = readLog(pdf, cuts);
    EXPECT_EQ(log.heard, pdf) << "a byte was lost, repeated or moved";
    for (qsizetype i = 0; i < log.events.size(); ++i)
        if (log.events[i].startsWith("error ")) {
            log.events = log.events.mid(0, i + 1);
            break;
        }
    return log.events.join('\n').toStdString();
}

// Wherever the pieces end, the reader reports the same events: every single
// cut (between the space and the line feed of a cross-reference entry, inside
// "\r\n", inside keywords, escapes and "%%EOF"), byte by byte, and at random.
TEST(PDFSyntaxReader, ReportsTheSameEventsWhereverThePiecesEnd)
{
    const std::string whole = read(smallPDF, {});
    ASSERT_EQ(whole.find("error"), std::string::npos) << whole;
    EXPECT_NE(whole.find("\ntop  \n\n"), std::string::npos)
        << "the space and line feed after an entry are one event";

    // A "%" right after a member of a trailer: "%%EOF" or a comment, which
    // the first byte does not tell.
    const QByteArray inputs[] = {
        smallPDF,
        "trailer \x1f%",
        "trailer\n<< /Size 5 >>\nstartxref\n330\n\x90%\xC0%EOF\n",
        "trailer\n<< /Size 5 >>\nstartxref\n330%comment\n%%EOF\n",
        "trailer\n<< /Size 5 >>\nstartxref\n330%%EOF\n",
    };
    for (const QByteArray &input : inputs) {
        const std::string inputWhole = readUntilError(input, {});
        EXPECT_EQ(inputWhole.find("ws \nws "), std::string::npos)
            << "an empty run before white space:\n"
            << inputWhole;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            ASSERT_EQ(readUntilError(input, {cut}), inputWhole)
                << "cut at " << cut << " of " << input.toStdString();
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(readUntilError(input, everyByte), inputWhole) << input.toStdString();
    }

    const QByteArray &written = listenertest::writePDF([](platform::PDFContext &c) {
        c.setFillColor(platform::Color::deviceCMYK(0.1, 0.2, 0.3, 0.4));
        c.fillRect(platform::Rect(10, 10, 50, 50));
    });
    const std::string writtenWhole = read(written, {});
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<qsizetype> cuts;
        for (qsizetype at = 1 + qsizetype(random() % 40); at < written.size();
             at += 1 + qsizetype(random() % 40))
            cuts.push_back(at);
        ASSERT_EQ(read(written, cuts), writtenWhole) << "round " << round;
    }
}

// A token held over many pieces is reported once, whole, when it ends, and a
// damaged file still loses no byte.
TEST(PDFSyntaxReader, LongTokensInManyPiecesComeOutWhole)
{
    const QByteArray number(300000, '7');
    const QByteArray pdf = "1 0 obj\n[" + number + " (" + QByteArray(200000, 'x') + ")]\nendobj\n";
    std::vector<qsizetype> cuts;
    for (qsizetype at = 1000; at < pdf.size(); at += 1000)
        cuts.push_back(at);
    const EventLog log = readLog(pdf, cuts);
    EXPECT_EQ(log.events, readLog(pdf, {}).events);
    EXPECT_TRUE(log.events.contains("atom " + number));

    const QByteArray cut = pdf.left(pdf.size() - 20);
    const EventLog damaged = readLog(cut, cuts);
    EXPECT_TRUE(damaged.events.last().startsWith("error "));
    EXPECT_EQ(damaged.heard, cut);
}

} // namespace
