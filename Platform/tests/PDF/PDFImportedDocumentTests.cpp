#include "Graphics/ImageRep.h"
#include "Graphics/PDFImageRep.h"
#include "PDF/PDFImportedDocument.h"

#include "MappedLibraries.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document whose page tree root (object 2) has the given kids; object 3 is
// a page, object 4 a node of pages holding object 3.
QByteArray pdfWithPageKids(const QByteArray &kids, int count)
{
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << >> >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 40] /Resources << >> >>",
    };
    return testsupport::pdfWithObjects(objects);
}

} // namespace

// A page tree that names a page, or a node of pages, more than once is
// refused with an error instead of being taken for as many pages; a sound
// tree opens with its pages.
TEST(PDFImportedDocument, APageTreeNamingAPageTwiceIsRefused)
{
    QByteArray repeated;
    for (int i = 0; i < 100000; ++i)
        repeated += "3 0 R ";
    struct Case
    {
        const char *what;
        QByteArray kids;
        int count;
    };
    const Case refused[] = {
        {"one page 100,000 times", repeated, 100000},
        {"one page twice", "3 0 R 3 0 R", 2},
        {"a node of pages twice", "4 0 R 4 0 R", 2},
        {"a page and the node holding it", "3 0 R 4 0 R", 2},
    };
    for (const Case &c : refused) {
        Error error;
        EXPECT_FALSE(PDFImportedDocument::open(pdfWithPageKids(c.kids, c.count), &error)) << c.what;
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("more than once")))
            << c.what << ": " << error.localizedDescription().toStdString();
    }

    // Placed as an image, the same file fails with the error.
    Error placeError;
    EXPECT_FALSE(PDFImageRep::fromData(pdfWithPageKids(repeated, 100000), 0, &placeError));
    EXPECT_TRUE(placeError.localizedDescription().contains(QStringLiteral("more than once")))
        << placeError.localizedDescription().toStdString();

    Error error;
    const auto sound = PDFImportedDocument::open(pdfWithPageKids("3 0 R 5 0 R", 2), &error);
    ASSERT_TRUE(sound) << error.localizedDescription().toStdString();
    EXPECT_EQ(sound->pageCount(), 2);
    EXPECT_EQ(sound->pageBox(1, PDFImportedDocument::Box::Media), QRectF(0, 0, 80, 40));
}

// Text entries of the information dictionary come back in UTF-8, whether
// written in PDFDocEncoding or UTF-16; a missing dictionary or entry, or one
// that is no text, reads as empty.
TEST(PDFImportedDocument, DocumentInformationTextsAreRead)
{
    const QByteArray page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << >> >>";
    auto withInfo = [&](const QByteArray &info) {
        QByteArray pdf =
            testsupport::pdfWithObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, info});
        pdf.replace("/Root 1 0 R >>", "/Root 1 0 R /Info 4 0 R >>");
        return pdf;
    };
    using platform::PDFImportedDocument;
    const auto plain = PDFImportedDocument::open(
        withInfo("<< /Creator (Album \\(2.1\\)) /Producer <FEFF00C400700070> /Pages 3 >>"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->documentInfoText("Creator"), QStringLiteral("Album (2.1)"));
    EXPECT_EQ(plain->documentInfoText("Producer"), QStringLiteral("\u00C4pp"));
    EXPECT_EQ(plain->documentInfoText("Pages"), QString());
    EXPECT_EQ(plain->documentInfoText("Title"), QString());
    const auto none = PDFImportedDocument::open(testsupport::pdfWithObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->documentInfoText("Creator"), QString());
}

// qpdf, which reads PDF files, and the libraries it brings come with the
// module that holds the reading code, loaded with the first PDF file read;
// what the module reads is the file as it is.
TEST(PDFImportedDocument, TheFileModuleLoadsWithTheFirstPDFRead)
{
    const QString module = QStringLiteral("PDFFileModule");
    if (testsupport::isLibraryMapped(module))
        GTEST_SKIP() << "an earlier test of this process read a PDF file";
    EXPECT_FALSE(testsupport::isLibraryMapped(QStringLiteral("libqpdf")));
    EXPECT_FALSE(testsupport::isLibraryMapped(QStringLiteral("libgnutls")));
    using platform::PDFImportedDocument;
    platform::Error error;
    const auto document = PDFImportedDocument::open(
        testsupport::pdfWithObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] "
                                     "/CropBox [10 5 90 45] /Rotate -90 /Resources << >> >>"}),
        &error);
    ASSERT_TRUE(document) << error.localizedDescription().toStdString();
    EXPECT_TRUE(testsupport::isLibraryMapped(module));
    EXPECT_TRUE(testsupport::isLibraryMapped(QStringLiteral("libqpdf")));
    EXPECT_EQ(document->pageCount(), 1);
    EXPECT_EQ(document->pageBox(0), QRectF(10, 5, 80, 40));
    EXPECT_EQ(document->pageRotation(0), 270);
    // Damaged data is refused with qpdf's reason, through the module as before.
    EXPECT_FALSE(PDFImportedDocument::open("%PDF-1.4\nnothing else", &error));
    EXPECT_TRUE(error.localizedDescription().startsWith("The PDF data cannot be read: "))
        << error.localizedDescription().toStdString();
}
