#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFDrawingDriver.h"
#include "PDFTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(PDFDrawingDriver, DrawsEveryPageAsCurrentContextAndReportsProgress)
{
    QByteArray data;
    std::vector<int> reports;
    int currentSeen = 0;
    bool ok = PDFDrawingDriver::write(
        PDFDataConsumer::forData(&data), {}, 3,
        [](int page) {
            return PDFPageBoxes{Rect(0, 0, 100 + page * 50, 100), {}, {}};
        },
        [&](PDFContext &context, int) {
            currentSeen += GraphicsContext::current() == &context;
            context.fillRect(Rect(10, 10, 20, 20));
        },
        [&](int done, int count) {
            reports.push_back(done * 10 + count);
            return true;
        });
    ASSERT_TRUE(ok);
    EXPECT_EQ(currentSeen, 3);
    EXPECT_EQ(reports, (std::vector<int>{13, 23, 33}));
    QString path = pdftest::saveTemporary(data, QStringLiteral("driver.pdf"));
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    QString info = pdftest::programOutput(QStringLiteral("pdfinfo"),
                                          {QStringLiteral("-f"), QStringLiteral("3"),
                                           QStringLiteral("-l"), QStringLiteral("3"), path});
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+200 x 100 pts"))))
        << info.toStdString();
}

TEST(PDFDrawingDriver, ACancelEndsTheFileAndReportsIt)
{
    QByteArray data;
    Error error;
    bool ok = PDFDrawingDriver::write(
        PDFDataConsumer::forData(&data), {}, 10,
        [](int) {
            return PDFPageBoxes{Rect(0, 0, 100, 100), {}, {}};
        },
        [](PDFContext &, int) {}, [](int done, int) { return done < 2; }, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.code(), UserCancelledError);
    QString path = pdftest::saveTemporary(data, QStringLiteral("cancelled.pdf"));
    EXPECT_TRUE(pdftest::qpdfCheck(path));
    EXPECT_TRUE(pdftest::programOutput(QStringLiteral("pdfinfo"), {path})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

} // namespace
