#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "TestSupport.h"

#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <gtest/gtest.h>

using platform::Color;

// A spot colour drawn into the PDF context reaches the file as a separation of
// its ink, whatever characters the ink's name has.
TEST(SpotColorsInPDF, InkNamesArriveWhole)
{
    if (!testsupport::haveProgram("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    const QString name = QString::fromUtf8("Grün (Lack) #2/3 ™");
    auto space =
        VRNSpotColorSpace::colorSpaceWithName(name, Color::deviceCMYK(0.5, 0, 1, 0), false);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.7, 1);

    const QString path = testsupport::temporaryFolder() + "/spot.pdf";
    {
        platform::PDFContext pdf(platform::PDFDataConsumer::forFile(path));
        pdf.beginPage(platform::Rect(0, 0, 100, 100));
        {
            platform::GraphicsContextScope scope(pdf);
            color->setFill();
            pdf.fillRect(platform::Rect(10, 10, 50, 50));
        }
        pdf.endPage();
        ASSERT_TRUE(pdf.close());
    }
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    QString out, err;
    // qpdf's JSON (version 2) gives names decoded from their #xx escapes.
    ASSERT_EQ(testsupport::runProgram("qpdf", {"--json=2", "--json-key=qpdf", path}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains("\"/Separation\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"/" + name + "\"")) << out.toStdString();
}
