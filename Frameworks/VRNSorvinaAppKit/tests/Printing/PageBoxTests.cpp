/*
 * Checks the page boxes that a writer, acting as a listener's delegate, adds to a PDF on its way
 * to the consumer. The arithmetic is tested alone first, then a PDF drawn through a context with
 * the shared listener registered, then hand-made PDFs sent through a private listener. One marked
 * sheet and a callback that marks only the first page supply the numbers throughout. Results are
 * read back with pdfinfo, or compared byte for byte where the writer must refuse.
 */
#include "DocumentSystem/VRNPDFPageBoxWriter/VRNPDFPageBoxWriter.h"

#include "TestSupport.h"

#include "VRNPDFCreationListener/VRNPDFCreationListener.h"

#include "Geometry/Rect.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The boxes pdfinfo reads on one page: "MediaBox" -> "x0 y0 x1 y1".
QMap<QString, QString> boxesOnPage(const QString &path, int page)
{
    QString out;
    // First and last page are both set to the one asked for, so the output describes that page
    // alone.
    testsupport::runProgram(
        "pdfinfo", {"-box", "-f", QString::number(page), "-l", QString::number(page), path}, &out);
    QMap<QString, QString> boxes;
    const QRegularExpression line(
        QStringLiteral(
            "Page\\s+%1\\s+(\\w+Box):\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)")
            .arg(page));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto match = it.next();
        QStringList numbers;
        // Passing each number through a double drops trailing zeros, so "595.00" becomes "595" and
        // the tests can compare plain strings.
        for (int i = 2; i <= 5; ++i)
            numbers << QString::number(match.captured(i).toDouble());
        boxes.insert(match.captured(1), numbers.join(' '));
    }
    return boxes;
}

// The sheet size, the margins taken by marks, then the bleeds as left 5, top 6, right 7 and bottom
// 8. Four different bleeds make a swapped side show up in the results.
const VRNSheetPrintMarks markedSheet{platform::Size(595, 842), {20, 30, 20, 30}, {5, 6, 7, 8}};

// Indexes count from 0. No value means a sheet without marks.
std::optional<VRNSheetPrintMarks> firstSheetMarked(qsizetype index)
{
    if (index == 0)
        return markedSheet;
    return std::nullopt;
}

// Runs a finished PDF through a listener of its own with the writer as
// delegate; answers what the listener wrote.
QByteArray throughListener(const QByteArray &pdf,
                           const std::shared_ptr<VRNPDFPageBoxWriter> &writer)
{
    QByteArray out;
    auto listener = platform::create<VRNPDFCreationListener>();
    listener->setDelegate(writer);
    // The delegate is in place before the consumer is made, and the output is read only after the
    // release that ends the stream.
    auto consumer = listener->consumerForPDF(platform::PDFDataConsumer::forData(&out));
    consumer->putBytes(pdf.constData(), size_t(pdf.size()));
    consumer->release();
    return out;
}

} // namespace

TEST(PageBoxes, TrimIsMediaLessMarksBleedIsTrimPlusBleedCropIsMediaArtIsTrim)
{
    const VRNPDFPageBoxes marked = VRNPDFPageBoxes::forMediaBox(0, 0, 635, 902, markedSheet);
    EXPECT_EQ(marked.trimBox, platform::Rect(20, 30, 595, 842));
    // Origin: 20 - 5 = 15 and 30 - 8 = 22, as y runs upwards and the bottom bleed comes first.
    // Size: 595 + 5 + 7 = 607 and 842 + 6 + 8 = 856.
    EXPECT_EQ(marked.bleedBox, platform::Rect(15, 22, 607, 856));
    EXPECT_EQ(marked.cropBox, platform::Rect(0, 0, 635, 902));
    EXPECT_EQ(marked.artBox, marked.trimBox);
    // A sheet without marks: every box is the media box, wherever it lies.
    const VRNPDFPageBoxes plain = VRNPDFPageBoxes::forMediaBox(10, 20, 210, 120, std::nullopt);
    // forMediaBox() takes two corners while Rect takes an origin and a size, so 10 to 210 becomes
    // a width of 200 and 20 to 120 a height of 100.
    for (const platform::Rect &box : {plain.trimBox, plain.bleedBox, plain.cropBox, plain.artBox})
        EXPECT_EQ(box, platform::Rect(10, 20, 200, 100));
}

TEST(PageBoxes, APrintedPDFCarriesTheBoxesOfEachSheet)
{
    auto listener = VRNPDFCreationListener::sharedListener();
    // Registered, and given its delegate, before the context is created, so the pages drawn below
    // pass through the listener.
    ASSERT_TRUE(listener->registerListener());
    const auto writer = std::make_shared<VRNPDFPageBoxWriter>(&firstSheetMarked);
    listener->setDelegate(writer);
    QByteArray data;
    {
        // The inner scope ends the context before its data is saved.
        platform::PDFContext context(platform::PDFDataConsumer::forData(&data));
        for (int page = 0; page < 2; ++page) {
            context.beginPage(platform::Rect(0, 0, 595, 842));
            context.endPage();
        }
        ASSERT_TRUE(context.close());
    }
    EXPECT_TRUE(writer->failure().isNull());
    const QString path = testsupport::saveTemporary(data, "boxes.pdf");
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    // The marked sheet's page grew by its marks; the other kept its size.
    const auto first = boxesOnPage(path, 1);
    // The page is drawn at 595 by 842 and grows by the margins on both sides: 20 + 595 + 20 = 635
    // and 30 + 842 + 30 = 902.
    EXPECT_EQ(first.value("MediaBox"), "0 0 635 902");
    EXPECT_EQ(first.value("CropBox"), "0 0 635 902");
    EXPECT_EQ(first.value("TrimBox"), "20 30 615 872");
    // pdfinfo prints corners, so the upper right one is 15 + 607 = 622 and 22 + 856 = 878.
    EXPECT_EQ(first.value("BleedBox"), "15 22 622 878");
    EXPECT_EQ(first.value("ArtBox"), "20 30 615 872");
    const auto second = boxesOnPage(path, 2);
    for (const char *box : {"MediaBox", "CropBox", "TrimBox", "BleedBox", "ArtBox"})
        EXPECT_EQ(second.value(box), "0 0 595 842") << box;
}

TEST(PageBoxes, ABrokenPageTreeOrMediaBoxLeavesThePDFAsItWasWritten)
{
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>";
    // Objects are numbered from 1 by their place in the list, which is what references such as "3
    // 0 R" rely on.
    const struct
    {
        const char *name;
        QList<QByteArray> objects;
    } cases[] = {
        {"two roots",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
          "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] >>"}},
        {"no pages",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
          "<< /Type /Page /MediaBox [0 0 200 100] >>"}},
        {"a node that holds itself",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>",
          page}},
        {"a media box of three numbers",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200] >>"}},
        {"a media box of five numbers",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100 5] >>"}},
    };
    for (const auto &c : cases) {
        const QByteArray pdf = testsupport::pdfWithObjects(c.objects);
        const auto writer = std::make_shared<VRNPDFPageBoxWriter>(&firstSheetMarked);
        const QByteArray out = throughListener(pdf, writer);
        // A refusal has to be reported as well as harmless: the failure is set and the bytes come
        // out unchanged.
        EXPECT_FALSE(writer->failure().isNull()) << c.name;
        EXPECT_EQ(out, pdf) << c.name; // nothing replaced, nothing lost
    }
    // A sound tree through the same path gets its boxes.
    const QByteArray sound = testsupport::pdfWithObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page});
    const auto writer = std::make_shared<VRNPDFPageBoxWriter>(&firstSheetMarked);
    const QByteArray out = throughListener(sound, writer);
    EXPECT_TRUE(writer->failure().isNull());
    const QString path = testsupport::saveTemporary(out, "sound.pdf");
    // The 200 by 100 media box is kept here and the margins are taken from inside it: 200 - 20 =
    // 180 and 100 - 30 = 70.
    EXPECT_EQ(boxesOnPage(path, 1).value("TrimBox"), "20 30 180 70");
}
