/*
 * Checks the exact text of PDF objects, round-trips the compression classes and has outside
 * programs read back a whole written file. The object tests compare toBytes() or formatReal() with
 * literal expectations, so a change of spacing or rounding fails here. The writer tests share one
 * order: get references, write streams and objects, then finish with the catalog. Object numbers
 * follow from the order of allocation, and the test that reads the file back relies on that.
 */
#include "PDF/PDFBufferSink.h"
#include "PDF/PDFByteSink.h"
#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFDeflater.h"
#include "PDF/PDFFlateSink.h"
#include "PDF/PDFObject.h"
#include "PDF/PDFWriter.h"
#include "PDFTestSupport.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using platform::PDFObject;
using platform::PDFWriter;

namespace {

struct NameCase
{
    const char *utf8;
    const char *written;
};

class PDFNameEscaping : public ::testing::TestWithParam<NameCase>
{
};

// Text outside ASCII is escaped by its UTF-8 bytes: ü is C3 BC and so becomes #C3#BC. The number
// sign is escaped too, since a reader would otherwise take it for the start of a hex pair.
TEST_P(PDFNameEscaping, WritesDelimitersWhiteSpaceAndNonASCIIAsHexPairs)
{
    EXPECT_EQ(PDFObject::name(QString::fromUtf8(GetParam().utf8)).toBytes(),
              QByteArray(GetParam().written));
}

// The long case holds characters that would end the name early: left bare, >> would close the
// surrounding dictionary and /Injected would start a new key.
INSTANTIATE_TEST_SUITE_P(
    Names, PDFNameEscaping,
    ::testing::Values(NameCase{"Deep Blue", "/Deep#20Blue"}, NameCase{"Grün", "/Gr#C3#BCn"},
                      NameCase{"50#", "/50#23"},
                      NameCase{
                          "x>>/Injected (y) [z] {w} <v> %u",
                          "/x#3E#3E#2FInjected#20#28y#29#20#5Bz#5D#20#7Bw#7D#20#3Cv#3E#20#25u"},
                      NameCase{"tab\there\nnew", "/tab#09here#0Anew"},
                      NameCase{"HKS 43 K", "/HKS#2043#20K"}));

TEST(PDFObject, LiteralStringsEscapeBalancingAndControlBytes)
{
    // Parentheses are escaped even where they balance.
    EXPECT_EQ(PDFObject::string(QByteArray("a(b)c\\d")).toBytes(), QByteArray("(a\\(b\\)c\\\\d)"));
    // The control byte takes three octal digits, so a digit after it could not be read as part of
    // the escape.
    EXPECT_EQ(PDFObject::string(QByteArray("\r\n\t\x01", 4)).toBytes(),
              QByteArray("(\\r\\n\\t\\001)"));
    // Text outside ASCII becomes UTF-16BE in hex behind the byte order mark FEFF; Ä is U+00C4.
    EXPECT_EQ(PDFObject::textString(QStringLiteral("Ä")).toBytes(), QByteArray("<feff00c4>"));
}

TEST(PDFObject, RealsHaveNoExponentAndNoNegativeZero)
{
    // Values round to five decimals and are held within ±30000000000, while NaN and the infinities
    // become 0. The sign goes when rounding leaves nothing: -0.000004 gives 0, but -0.000006 gives
    // -0.00001.
    struct Case
    {
        double value;
        const char *written;
    } cases[] = {{0.5, "0.5"},
                 {-3, "-3"},
                 {1e-9, "0"},
                 {-1e-9, "0"},
                 {1234567.25, "1234567.25"},
                 {1e20, "30000000000"},
                 {0.333333333, "0.33333"},
                 {-0.000004, "0"},
                 {-0.000006, "-0.00001"},
                 {761.8, "761.8"},
                 {-293.5, "-293.5"},
                 {0.10001, "0.10001"},
                 {12.000049, "12.00005"},
                 {-1e20, "-30000000000"},
                 {-0.0, "0"},
                 {std::nan(""), "0"},
                 {std::numeric_limits<double>::infinity(), "0"},
                 {-std::numeric_limits<double>::infinity(), "0"},
                 // Rounding carried into the whole part and across its digit
                 // counts.
                 {9.999995, "10"},
                 {-9.999995, "-10"},
                 {99.999996, "100"},
                 {999.999994, "999.99999"},
                 {999.999995, "1000"},
                 {1000.00001, "1000.00001"},
                 {0.000015, "0.00002"},
                 {-0.00001, "-0.00001"},
                 {10.05, "10.05"},
                 {123456.789012, "123456.78901"},
                 {29999999999.999999, "30000000000"}};
    for (const Case &c : cases)
        EXPECT_EQ(PDFObject(c.value).toBytes(), QByteArray(c.written)) << c.value;
}

TEST(PDFObject, RealsWriteTheirHundredThousandthsExactly)
{
    // Values of whole hundred-thousandths around each count of whole and
    // decimal digits are written as the integer's decimal digits with the
    // point five places from the end and its trailing zeros dropped.
    const auto expected = [](qint64 scaled) {
        // Padding to six digits leaves one before the point: 1 becomes 000001, then 0.00001.
        QByteArray digits =
            QByteArray::number(scaled < 0 ? -scaled : scaled).rightJustified(6, '0');
        digits.insert(digits.size() - 5, '.');
        // The loop stops at the point at the latest, so zeros of the whole part stay: 1000000
        // turns into 10.00000 and then 10 with a bare point, which is dropped next.
        while (digits.endsWith('0'))
            digits.chop(1);
        if (digits.endsWith('.'))
            digits.chop(1);
        // The sign comes from the integer, so zero times -1 expects no minus.
        return (scaled < 0 ? QByteArray("-") : QByteArray()) + digits;
    };
    char written[PDFObject::MaxRealLength];
    for (const qint64 whole :
         {0LL, 1LL, 9LL, 10LL, 99LL, 100LL, 999LL, 1000LL, 65535LL, 2999999999LL})
        for (const qint64 fraction :
             {0LL, 1LL, 9LL, 10LL, 100LL, 1000LL, 10000LL, 12340LL, 50000LL, 90001LL, 99999LL})
            for (const qint64 sign : {1LL, -1LL}) {
                const qint64 scaled = sign * (whole * 100000 + fraction);
                // Even at 2999999999.99999 neighbouring doubles lie about 0.0000005 apart, far
                // less than half a hundred-thousandth, so rounding must bring back the same
                // integer.
                const double value = double(scaled) / 100000.0;
                // The length comes from the returned end pointer, so the test needs no terminating
                // zero.
                const char *end = PDFObject::formatReal(written, value);
                EXPECT_EQ(QByteArray(written, end - written), expected(scaled)) << scaled;
            }
}

TEST(PDFObject, DictionariesKeepOrderAndReplaceInPlace)
{
    PDFObject d = PDFObject::dictionary({{"Type", PDFObject::name("Page")}, {"N", PDFObject(1)}});
    // Type keeps its first place with the new value, while the new key Kids goes to the end.
    d.set("Type", PDFObject::name("Pages"));
    d.set("Kids", PDFObject::array({platform::PDFReference{3, 0}}));
    EXPECT_EQ(d.toBytes(), QByteArray("<</Type /Pages/N 1/Kids [3 0 R]>>"));
    // The result tells whether the key was there, so the second removal gives false.
    EXPECT_TRUE(d.remove("N"));
    EXPECT_FALSE(d.remove("N"));
}

TEST(PDFByteSink, FlateChainRoundTripsLargeData)
{
    QByteArray input;
    // The bytes repeat every 251, which does not divide the 777 bytes of a write, so pieces lost
    // or swapped show in the comparison.
    for (int i = 0; i < 200000; ++i)
        input.append(char(i * 7 % 251));
    platform::PDFBufferSink buffer;
    platform::PDFFlateSink flate(buffer);
    // The last write is short: 257 pieces of 777 bytes leave 311.
    for (qsizetype at = 0; at < input.size(); at += 777)
        flate.write(input.constData() + at, size_t(std::min<qsizetype>(777, input.size() - at)));
    // A compressor may hold bytes back until the stream is ended, so the buffer is read after this
    // call.
    flate.finish();
    QByteArray output;
    ASSERT_TRUE(platform::PDFFlateSink::decompress(buffer.data(), &output));
    EXPECT_EQ(output, input);
    EXPECT_FALSE(platform::PDFFlateSink::decompress(QByteArray("garbage"), &output));
}

// One deflater compresses streams of every length at either level, one
// after another, each on its own: around the lengths where it changes to a
// larger window, and text whose repeats lie farther apart than a small
// window reaches.
TEST(PDFByteSink, DeflaterRoundTripsEveryLengthAtEitherLevel)
{
    platform::PDFDeflater deflater;
    QByteArray text;
    // 7919 and 10007 share no factor, so a number comes back only after 10007 lines, tens of
    // thousands of bytes later.
    for (int i = 0; text.size() < 300000; ++i)
        text.append(QByteArray::number(i * 7919 % 10007) + (i % 13 ? " l\n" : " m\n"));
    for (qsizetype length : {0, 1, 3833, 3834, 3835, 4096, 16121, 16122, 16123, 40000, 300000})
        for (int level : {3, 6, -1}) {
            const QByteArray input = text.left(length);
            const QByteArrayView compressed = deflater.compress(input, level);
            // Null stands for failure. Empty input must still give a stream, one that decompresses
            // to nothing.
            ASSERT_FALSE(compressed.isNull()) << length << " " << level;
            QByteArray output;
            ASSERT_TRUE(platform::PDFFlateSink::decompress(compressed.toByteArray(), &output))
                << length << " " << level;
            EXPECT_EQ(output, input) << length << " " << level;
        }
}

// A small file with one page holding a text object and every kind of value,
// names and strings chosen to break a careless writer.
// A content stream of about 10 KB that differs for every number.
QByteArray longContent(int number)
{
    // The number becomes the rectangle's x modulo 190, so contents differ for 0 to 189; the
    // callers here use 0 to 39.
    return ("q 1 0 0 rg " + QByteArray::number(number % 190) + " 250 5 5 re f Q\n").repeated(400);
}

// Allocates the catalog, the page tree and the page first, in that order, which makes the page
// object 3, the number the reading test asks qpdf for. The references can be used before their
// objects are written.
QByteArray writeSmallFile(bool deterministic, bool *ok)
{
    QByteArray data;
    PDFWriter::Options options;
    options.deterministic = deterministic;
    options.title = QStringLiteral("Tëst (1) \\ ) (");
    // The writer's output lands in data, which is complete only after finish().
    PDFWriter writer(platform::PDFDataConsumer::forData(&data), options);
    auto catalog = writer.allocate();
    auto pages = writer.allocate();
    auto page = writer.allocate();
    // A short content stream, then long ones, which are compressed on
    // other threads and written later.
    PDFObject contents = PDFObject::array({writer.addStream(
        PDFObject::dictionary(), QByteArray("0 0 1 rg 10 10 100 100 re f\n").repeated(5))});
    // With the short stream this makes 41 entries in Contents, in the order of the calls.
    for (int i = 0; i < 40; ++i)
        contents.append(writer.addStream(PDFObject::dictionary(), longContent(i)));
    // The explicit length of 4 keeps the zero byte in the odd key's string, where a plain C string
    // would end.
    writer.writeObject(
        page, PDFObject::dictionary({
                  {"Type", PDFObject::name("Page")},
                  {"Parent", pages},
                  {"MediaBox", PDFObject::realArray({0, 0, 200.5, 300})},
                  {"Contents", contents},
                  {"Odd Key/(x)", PDFObject::string(QByteArray("(\x00\xff)", 4))},
                  {"Values", PDFObject::array({PDFObject(), PDFObject(true), PDFObject(-0.25),
                                               PDFObject::name("Grün Ink")})},
              }));
    writer.writeObject(pages, PDFObject::dictionary({{"Type", PDFObject::name("Pages")},
                                                     {"Kids", PDFObject::array({page})},
                                                     {"Count", PDFObject(1)}}));
    writer.writeObject(
        catalog, PDFObject::dictionary({{"Type", PDFObject::name("Catalog")}, {"Pages", pages}}));
    writer.allocate(); // reserved and never written: must still give a valid table
    *ok = writer.finish(catalog);
    return data;
}

TEST(PDFWriter, WritesAFileThatQpdfAcceptsAndIsFixedInDeterministicMode)
{
    bool ok = false;
    QByteArray first = writeSmallFile(true, &ok);
    ASSERT_TRUE(ok);
    QString path = pdftest::saveTemporary(first, QStringLiteral("small.pdf"));
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    EXPECT_FALSE(pdftest::renderPage(path).isNull());
    // qpdf parses the escaped name back to the original bytes.
    QString page = pdftest::qpdfObject(path, 3);
    // Case is ignored because hex digits may be printed as capitals or small letters.
    EXPECT_TRUE(page.contains(QStringLiteral("/Odd#20Key#2f#28x#29"), Qt::CaseInsensitive))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("/Gr#c3#bcn#20Ink"), Qt::CaseInsensitive))
        << page.toStdString();
    QString info = pdftest::programOutput(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QStringLiteral("Tëst (1) \\ ) (")));

    // The long streams decode to what was given, each under its own number.
    const QString object =
        pdftest::programOutput(QStringLiteral("qpdf"), {QStringLiteral("--show-object=3"), path});
    const QString contents =
        QRegularExpression(QStringLiteral("/Contents \\[([^\\]]*)\\]")).match(object).captured(1);
    // The numbers are collected in array order, so their index tells which stream each one is.
    QList<int> numbers;
    for (const auto &match : QRegularExpression(QStringLiteral("(\\d+) 0 R")).globalMatch(contents))
        numbers << match.captured(1).toInt();
    ASSERT_EQ(numbers.size(), 41) << object.toStdString();
    // Index 0 is the short stream, so long stream i sits at i + 1. The first, a middle and the
    // last one are compared, which would show streams stored under each other's numbers.
    for (int i : {0, 17, 39})
        EXPECT_EQ(pdftest::programOutput(QStringLiteral("qpdf"),
                                         {QStringLiteral("--show-object=%1").arg(numbers[i + 1]),
                                          QStringLiteral("--filtered-stream-data"), path})
                      .toLatin1(),
                  longContent(i));

    bool again = false;
    // A second run must give the same bytes, so neither the time nor the order in which threads
    // finish may show in the file.
    EXPECT_EQ(writeSmallFile(true, &again), first);
}

TEST(PDFWriter, ReportsAConsumerThatRefusesBytes)
{
    int released = 0;
    size_t room = 100;
    auto consumer = platform::PDFDataConsumer::withCallbacks(
        [&room](const char *, size_t count) {
            // Taking fewer bytes than offered is how the consumer refuses: after 100 bytes in all
            // it returns 0.
            size_t taken = std::min(room, count);
            room -= taken;
            return taken;
        },
        [&released] { ++released; });
    PDFWriter writer(consumer, {});
    auto catalog = writer.addObject(PDFObject::dictionary({{"Type", PDFObject::name("Catalog")}}));
    // Raw keeps all 200000 bytes, far past the room of 100; compressed, a run of one letter would
    // shrink to a few hundred.
    writer.addStream(PDFObject::dictionary(), QByteArray(200000, 'x'),
                     PDFWriter::StreamEncoding::Raw);
    platform::Error error;
    EXPECT_FALSE(writer.finish(catalog, &error));
    EXPECT_FALSE(error.isNull());
    // Checked while the writer is still in scope, so the release must have happened by the end of
    // the failed finish(), and just once.
    EXPECT_EQ(released, 1);
}

} // namespace
