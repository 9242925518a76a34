/*
 * Prints a two-page document to PDF twice, before and after it is given a domain with a footer,
 * and reads the text of both files back with pdftotext. The domain reaches the document by
 * identifier: it is registered with the shared server, its identifier is set on the document's
 * model, and only then is a second printing view created. The view is asked for its footer and
 * header first, then written out, so the answer in memory and the printed page are checked
 * separately.
 */
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A domain that signs every printed page, as a plug-in's domain may.
class FooterTestDomain : public VRNDefaultDocumentDomain
{
    PLATFORM_OBJECT(FooterTestDomain, VRNDefaultDocumentDomain)
public:
    QString docDomainIdentifier() const override { return QStringLiteral("org.vrn.FooterTests"); }
    std::optional<QString> pageFooterForDocument(KPLDoc &) override
    {
        return QStringLiteral("Proof for Harbour Books");
    }
};

// The text of each page of a PDF, as pdftotext reads it.
QStringList footerPageTexts(const QString &path, int pages)
{
    // The first and last page given to pdftotext are the same, so each run reads one page.
    // simplified() strips the form feed and line ends that pdftotext adds, which lets a page
    // without text compare equal to an empty string.
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        QString out;
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
            &out);
        texts << out.simplified();
    }
    return texts;
}

} // namespace

PLATFORM_DEFINE_CLASS(FooterTestDomain, [](platform::Class &) {})

// The document's domain gives the footer printed at the foot of every page;
// the built-in domain gives none, and no page has a header.
TEST(PageFooter, TheDomainsFooterIsPrintedOnEveryPage)
{
    const auto document = appkittests::untitledDocument(2, 400, 300);
    ASSERT_NE(document, nullptr);
    const QString folder = testsupport::temporaryFolder();

    auto plain = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(VRNSorvinaDocumentViewPrinting::pageFooter(*plain));
    EXPECT_FALSE(VRNSorvinaDocumentViewPrinting::pageHeader(*plain));
    // The trailing underscore is needed because unsigned is a keyword.
    const QString unsigned_ = QDir(folder).filePath("unsigned.pdf");
    platform::Error error;
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::writePDF(*plain, {}, unsigned_, &error));
    EXPECT_EQ(footerPageTexts(unsigned_, 2), (QStringList{"", ""}));

    auto &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    const auto domain = platform::create<FooterTestDomain>();
    server.registerDomain(domain);
    document->model()->setDocumentDomainIdentifier(domain->docDomainIdentifier());
    auto signedView = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(signedView, nullptr);
    EXPECT_EQ(VRNSorvinaDocumentViewPrinting::pageFooter(*signedView),
              std::optional<QString>(QStringLiteral("Proof for Harbour Books")));
    EXPECT_FALSE(VRNSorvinaDocumentViewPrinting::pageHeader(*signedView));
    const QString signedPath = QDir(folder).filePath("signed.pdf");
    // The result is kept instead of asserted here: a failed ASSERT_TRUE returns from the test at
    // once, and the domain has to leave the shared server before that.
    const bool written =
        VRNSorvinaDocumentViewPrinting::writePDF(*signedView, {}, signedPath, &error);
    server.unregisterDomain(domain);
    ASSERT_TRUE(written) << error.localizedDescription().toStdString();
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(signedPath, &report)) << report.toStdString();
    EXPECT_EQ(footerPageTexts(signedPath, 2),
              (QStringList{"Proof for Harbour Books", "Proof for Harbour Books"}));
    // At the foot of the page, below the middle.
    QString bbox;
    testsupport::runProgram("pdftotext", {"-bbox", "-f", "1", "-l", "1", signedPath, "-"}, &bbox);
    // Captures page width, page height and the yMin of the word "Proof". The lazy skip crosses
    // line ends, and [^>]*> ties yMin to the tag that directly encloses the word.
    const QRegularExpression word(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">[\\s\\S]*?"
                       "yMin=\"([\\d.]+)\"[^>]*>Proof<"));
    const auto match = word.match(bbox);
    ASSERT_TRUE(match.hasMatch()) << bbox.toStdString();
    // pdftotext measures y from the top of the page, so a large yMin means low down. On a page 300
    // high the word must start below 260.
    EXPECT_GT(match.captured(3).toDouble(), match.captured(2).toDouble() - 40);
    // For a person to look at: the first printed page.
    QString shot = testsupport::screenshotPath(QStringLiteral("page-footer.png"));
    // Drops ".png", since pdftoppm with -singlefile adds the extension to the name it is given.
    shot.chop(4);
    testsupport::runProgram(
        "pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", signedPath, shot});
}
