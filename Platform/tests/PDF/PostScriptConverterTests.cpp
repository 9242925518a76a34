/*
 * Runs small PostScript jobs through the converter and checks both its good output and its ways of
 * failing. The successful EPS case is verified with outside programs and by looking at rendered
 * pixels, so the converter is not its own judge. The failing cases feed it malformed input,
 * endless loops, a file write, oversized allocations and a cancel, and expect an error. The last
 * test drives the same conversion as a separate process through its standard streams. Limits and
 * callbacks are set on a converter before its conversion starts, and tests skip themselves where
 * the interpreter is not found.
 */
#include "PDF/PostScriptConverter.h"
#include "PDFTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using platform::PostScriptConverter;

namespace {

// An EPS whose bounding box does not start at the origin: a blue square
// inside an otherwise empty 144 x 72 box.
const QByteArray SampleEPS = "%!PS-Adobe-3.0 EPSF-3.0\n"
                             "%%BoundingBox: 100 200 244 272\n"
                             "%%EndComments\n"
                             "0 0 1 setrgbcolor\n"
                             "110 210 52 52 rectfill\n"
                             "showpage\n"
                             "%%EOF\n";

TEST(PostScriptConverter, AnEPSBecomesOnePageOfItsBoundingBox)
{
    if (PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    PostScriptConverter converter;
    int pagesBegun = 0, documentsEnded = 0;
    // The callbacks are matched by position: the second entry is the one counted as a document's
    // end, and empty braces leave an entry unset.
    converter.setCallbacks({{}, [&] { ++documentsEnded; }, [&](int) { ++pagesBegun; }, {}, {}, {}});
    QByteArray pdf;
    platform::Error error;
    ASSERT_TRUE(converter.convertData(SampleEPS, &pdf, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(documentsEnded, 1);
    QString path = pdftest::saveTemporary(pdf, QStringLiteral("eps.pdf"));
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    QString info = pdftest::programOutput(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << info.toStdString();
    // 244 - 100 by 272 - 200: the page takes the box's size, not its far corner.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+144 x 72 pts"))))
        << info.toStdString();
    QImage page = pdftest::renderPage(path);
    // One pixel per point. The size is asserted first because the pixel reads below need
    // coordinates inside the image.
    ASSERT_EQ(page.size(), QSize(144, 72));
    // The square sits 10 pt from the box's left and bottom edges.
    EXPECT_EQ(page.pixel(30, 72 - 30) & 0xFFFFFF, 0x0000FFu);
    // Moved to the box's origin, the square spans 10 to 62 pt across, so x = 100 must still be
    // white. The mask drops the alpha byte.
    EXPECT_EQ(page.pixel(100, 36) & 0xFFFFFF, 0xFFFFFFu);
}

struct FailureCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    QByteArray postScript;
    // In milliseconds, as it is compared with QElapsedTimer::elapsed().
    int timeLimit;
};

class PostScriptConverterFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(PostScriptConverterFailure, GivesAnErrorPromptly)
{
    if (PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    PostScriptConverter converter;
    converter.setTimeLimit(GetParam().timeLimit);
    QByteArray pdf;
    platform::Error error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(converter.convertData(GetParam().postScript, &pdf, &error));
    EXPECT_FALSE(error.isNull());
    // Five seconds of slack for starting and stopping the interpreter: the endless loop, limited
    // to 1500, must be over within 6500.
    EXPECT_LT(timer.elapsed(), GetParam().timeLimit + 5000);
    // The name must match the one the WritesAFile input builds, or this check proves nothing.
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("sorvina-ps-escape"))));
}

// Only the endless loop gets a short limit. The other two have to fail through their content, so
// theirs is long enough not to be what ends them.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PostScriptConverterFailure,
    ::testing::Values(FailureCase{"Garbage", "%!PS\nthis is ( not { postscript\n", 20000},
                      FailureCase{"EndlessLoop", "%!PS\n{ 1 pop } loop\n", 1500},
                      // Received PostScript may not write files, not even in the temporary folder.
                      FailureCase{
                          "WritesAFile",
                          "%!PS\n(" +
                              QDir::temp().filePath(QStringLiteral("sorvina-ps-escape")).toUtf8() +
                              ") (w) file pop\nshowpage\n",
                          20000}),
    [](const auto &info) { return std::string(info.param.name); });

// Memory asked for by the PostScript counts against the interpreter's limit,
// not the machine's: 2 GB of strings fail with the interpreter's VMerror,
// while an ordinary file converts under the same limit.
TEST(PostScriptConverter, AllocationsPastTheMemoryLimitFailTheConversion)
{
    if (PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    PostScriptConverter converter;
    EXPECT_EQ(converter.memoryLimit(), PostScriptConverter::defaultMemoryLimit());
    converter.setMemoryLimit(qint64(256) << 20);
    QByteArray pdf;
    platform::Error error;
    // Array a keeps a reference to each of its 2000 strings of 1000000 bytes, so garbage
    // collection cannot bring the total back under the limit.
    EXPECT_FALSE(converter.convertData(
        "%!PS\n/a 2000 array def 0 1 1999 { a exch 1000000 string put } for showpage\n", &pdf,
        &error));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("VMerror")))
        << error.localizedDescription().toStdString();
    // Uses the same converter again, so a failed conversion must not spoil the next one.
    EXPECT_TRUE(converter.convertData(SampleEPS, &pdf, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
}

TEST(PostScriptConverter, ACancelFromTheProgressCallbackStopsTheConversion)
{
    if (PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    PostScriptConverter converter;
    int calls = 0;
    // Returning true means go on: the first two calls do, the third returns false. The loop in the
    // input never ends by itself.
    converter.setCallbacks({{}, {}, {}, {}, [&] { return ++calls < 3; }, {}});
    QByteArray pdf;
    platform::Error error;
    EXPECT_FALSE(converter.convertData("%!PS\n{ 1 pop } loop\n", &pdf, &error));
    EXPECT_EQ(error.code(), platform::UserCancelledError);
}

TEST(PostScriptConverter, TheServiceConvertsStandardInputToStandardOutput)
{
    QString program = QStringLiteral(SORVINA_TREE_DIR "/bin/PSConverter");
    if (!QFile::exists(program) || PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the converter service or the interpreter is missing";
    // The time limit only has to stop the endless loop; a real conversion on a
    // loaded machine may take a while, so it gets a generous one.
    auto run = [&](const QByteArray &input, QByteArray *output, int seconds) {
        QProcess process;
        process.start(program, {QStringLiteral("--timeout"), QString::number(seconds)});
        process.write(input);
        // Marks the end of the input; a program that reads to the end would otherwise keep
        // waiting.
        process.closeWriteChannel();
        // Waits 30 seconds beyond the service's own limit, so its timeout should act first. The -1
        // for a killed process differs from both exit codes expected below.
        if (!process.waitForFinished((seconds + 30) * 1000)) {
            process.kill();
            return -1;
        }
        *output = process.readAllStandardOutput();
        return process.exitCode();
    };
    QByteArray pdf;
    ASSERT_EQ(run(SampleEPS, &pdf, 60), 0);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    QByteArray nothing;
    // A failed conversion must show in the exit code and leave standard output empty, so a caller
    // cannot take a partial PDF for a result.
    EXPECT_EQ(run("%!PS\n{ } loop\n", &nothing, 2), 1);
    EXPECT_TRUE(nothing.isEmpty());
}

} // namespace
