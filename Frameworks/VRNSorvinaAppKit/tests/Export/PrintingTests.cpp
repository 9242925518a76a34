/*
 * Prints and exports small test documents and reads the resulting files back with outside tools,
 * so that the page boxes, text and pixels in the file are judged rather than the state of the
 * view. A printing test builds an untitled document and a print info, has createViewForPrinting
 * make a view of the two, and passes that view to writePDF or print. The marks and page size set
 * up by the two helpers at the top are repeated as plain numbers in expectBoxesOfMarkedSheet, so
 * these three have to change together. The tests at the end cover the placement on the paper,
 * saving with unusable settings, a write that fails midway, and an export that finishes in the
 * background.
 */
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "Views/Export/VRNSorvinaDocumentViewExport.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"

#include "AppKit/Export/VRNExportAccessoryViewController.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"

#include "AppKitTestDocuments.h"
#include "PDFPageBoxes.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives null when the untitled document is of another class, since the cast is a dynamic one. Its
// pages measure 600 x 400 points, the trim size that expectBoxesOfMarkedSheet expects.
std::shared_ptr<VRNSorvinaAppDocument> printableDocument(quint64 pages)
{
    return std::dynamic_pointer_cast<VRNSorvinaAppDocument>(
        appkittests::untitledDocument(pages, 600, 400));
}

// Cut, bleed and crop marks, bleeds of 9 points (top 6).
platform::PrintInfo markedPrintInfo()
{
    platform::PrintInfo info;
    KPLDocExtensions::setPrintMarksVisible(info, true);
    KPLDocExtensions::setPrintMarksMask(info,
                                        VRNPrintCutMarks | VRNPrintBleedMarks | VRNPrintCropMarks);
    // Length and offset add up to 10 + 4 = 14 points on each side of the page. The tests use this
    // sum as 2 * 14 for the least growth of a sheet in width or height.
    KPLDocExtensions::setPrintMarksLength(info, 10);
    KPLDocExtensions::setPrintMarksOffset(info, 4);
    // The top bleed differs from the other three so that a swap of top and bottom, easily made
    // between y-up and y-down coordinates, shows in the BleedBox.
    KPLDocExtensions::setPrintBleedTopOffset(info, 6);
    KPLDocExtensions::setPrintBleedBottomOffset(info, 9);
    KPLDocExtensions::setPrintBleedLeftOffset(info, 9);
    KPLDocExtensions::setPrintBleedRightOffset(info, 9);
    return info;
}

// Holds for documents from printableDocument printed with the lengths and bleeds of
// markedPrintInfo. A failed ASSERT in here leaves this function alone: the calling test is marked
// as failed but runs on.
void expectBoxesOfMarkedSheet(const QString &path, int pageCount)
{
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    const auto pages = testsupport::pdfPageBoxes(path);
    ASSERT_EQ(pages.size(), pageCount);
    for (const auto &boxes : pages) {
        // Each box lists left, bottom, right and top in points with y pointing up, so [2] - [0] is
        // a width and [3] - [1] a height.
        const QList<double> media = boxes["MediaBox"], trim = boxes["TrimBox"],
                            bleed = boxes["BleedBox"];
        // Trim = media less the mark area, the page itself.
        EXPECT_NEAR(trim[2] - trim[0], 600, 0.01);
        EXPECT_NEAR(trim[3] - trim[1], 400, 0.01);
        EXPECT_GT(trim[0], media[0]);
        // At least 400 + 28 = 428 points high. The 0.01 taken off lets a sheet of exactly that
        // height pass despite rounding in the file.
        EXPECT_GT(media[3] - media[1], 400 + 2 * 14 - 0.01);
        // Bleed = trim grown by the bleeds (y up: bottom bleed below).
        EXPECT_NEAR(bleed[0], trim[0] - 9, 0.01);
        EXPECT_NEAR(bleed[2], trim[2] + 9, 0.01);
        EXPECT_NEAR(bleed[1], trim[1] - 9, 0.01);
        // The top edge is index 3 and grows by 6, where the other three edges move by 9.
        EXPECT_NEAR(bleed[3], trim[3] + 6, 0.01);
        EXPECT_EQ(boxes["CropBox"], media);
        EXPECT_EQ(boxes["ArtBox"], trim);
    }
}

} // namespace

// Follows one view through both ways out, writePDF and print onto a PDF printer, and holds both
// files to the same boxes.
TEST(Printing, EverySheetIsOnePageWithItsFourBoxes)
{
    const auto document = printableDocument(3);
    ASSERT_NE(document, nullptr);
    const platform::PrintInfo info = markedPrintInfo();
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, info);
    ASSERT_NE(view, nullptr);
    // Pages count from 1: location 1 and length 3 stand for pages 1 to 3. That makes 4 the first
    // number past the end, for which rectForPage has to give an empty rectangle.
    const auto range = VRNSorvinaDocumentViewPrinting::knowsPageRange(*view);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 1);
    EXPECT_EQ(range->length, 3);
    // The printed rectangle is the sheet grown by the marks' area.
    const platform::Rect page = VRNSorvinaDocumentViewPrinting::rectForPage(*view, 2);
    EXPECT_GT(page.width(), 600 + 2 * 14 - 0.01);
    EXPECT_TRUE(VRNSorvinaDocumentViewPrinting::rectForPage(*view, 4).isEmpty());

    const QString path = QDir(testsupport::temporaryFolder()).filePath("printed.pdf");
    platform::Error error;
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::writePDF(*view, info, path, &error))
        << error.localizedDescription().toStdString();
    expectBoxesOfMarkedSheet(path, 3);

    // Qt's PDF printer (a machine without printers) gets the same file.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = QDir(testsupport::temporaryFolder()).filePath("printer.pdf");
    printer.setOutputFileName(printed);
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::print(*view, info, printer, &error));
    expectBoxesOfMarkedSheet(printed, 3);
}

// A printer that prints to a PDF file gets the pages of the range chosen in
// the print dialog alone, each with its own number on its info line and its
// boxes; before, the file held every page whatever the range.
TEST(Printing, PrintingToAFileKeepsToThePageRange)
{
    const auto document = printableDocument(4);
    platform::PrintInfo info = markedPrintInfo();
    // The mask is replaced as a whole, so the three marks of markedPrintInfo are named again
    // beside the info line. The lengths and bleeds stay as they were, which keeps
    // expectBoxesOfMarkedSheet valid here.
    KPLDocExtensions::setPrintMarksMask(info, VRNPrintCutMarks | VRNPrintBleedMarks |
                                                  VRNPrintCropMarks | VRNPrintInfoLine);
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, info);
    ASSERT_NE(view, nullptr);
    // A range inside the document, its last page alone, and no range at all. The total on the info
    // line stays that of the document: pages 2 to 3 read 2/4 and 3/4, not 1/2 and 2/2.
    const struct
    {
        int from, to;
        QStringList pages; // the page numbers the info lines show
    } cases[] = {{2, 3, {"2/4", "3/4"}}, {4, 4, {"4/4"}}, {0, 0, {"1/4", "2/4", "3/4", "4/4"}}};
    for (const auto &range : cases) {
        // A new printer for each case, so that the range set for one doesn't carry over to the
        // next; the last case depends on having none.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path =
            QDir(testsupport::temporaryFolder())
                .filePath(QStringLiteral("range-%1-%2.pdf").arg(range.from).arg(range.to));
        printer.setOutputFileName(path);
        // A from of 0 stands for no range: the printer keeps its default and the file must hold
        // the four pages.
        if (range.from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(range.from, range.to);
        }
        platform::Error error;
        ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::print(*view, info, printer, &error))
            << error.localizedDescription().toStdString();
        expectBoxesOfMarkedSheet(path, int(range.pages.size()));
        for (qsizetype page = 0; page < range.pages.size(); ++page) {
            QString text;
            // pdftotext counts pages within the file, so for the range 2 to 3 its page 1 must show
            // 2/4. The dash sends the text to standard output. The exit status isn't looked at, as
            // text without the number fails the check below anyway.
            testsupport::runProgram(
                "pdftotext",
                {"-f", QString::number(page + 1), "-l", QString::number(page + 1), path, "-"},
                &text);
            EXPECT_TRUE(text.contains(range.pages[page]))
                << range.from << "-" << range.to << ", page " << page + 1 << ": "
                << text.toStdString();
        }
    }
}

// Tells a new imposition from a kept one by the identity of the first sheet view: asking for the
// page range again must leave the same object in place, while a changed marks mask must bring
// another.
TEST(Printing, OnlyAChangeOfTheMarksReimposes)
{
    const auto document = printableDocument(2);
    platform::PrintInfo info = markedPrintInfo();
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, info);
    ASSERT_NE(view, nullptr);
    // Called for its effect on the sheet views; the range it returns is of no interest here. The
    // first call settles the layout that the second is compared with.
    VRNSorvinaDocumentViewPrinting::knowsPageRange(*view);
    const auto first = view->documentView()->sheetViews().first();
    VRNSorvinaDocumentViewPrinting::knowsPageRange(*view);
    EXPECT_EQ(view->documentView()->sheetViews().first(), first);
    // Changing info doesn't reach the view by itself. It is handed to the document's imposing
    // controller, and the next knowsPageRange has to act on it.
    KPLDocExtensions::setPrintMarksMask(info, VRNPrintCropMarks);
    std::dynamic_pointer_cast<VRNPrintImposingController>(document->printImposingController())
        ->setPrintInfo(info);
    VRNSorvinaDocumentViewPrinting::knowsPageRange(*view);
    EXPECT_NE(view->documentView()->sheetViews().first(), first);
}

// Two frames stroked 12 points wide (6 outside their outlines) grouped: the
// printed page shows the strokes whole, also outside the group's outline
// where the group meets the members' edges.
TEST(Printing, AGroupPrintsItsMembersStrokesBeyondItsOutline)
{
    const auto document = printableDocument(1);
    ASSERT_NE(document, nullptr);
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    // The page's place in the layout's coordinates. The frames are given relative to the page, so
    // its origin is added to each of them below.
    const platform::Rect page = layout->pageRepresentations().first()->transformedBounds();
    const auto layerRep = layout->pageContainerRepresentations()
                              .first()
                              ->pageContainer()
                              ->containerLayerRepresentationForLayerIndex(0);
    const auto layer = layerRep->pageContainerLayer();
    QList<std::shared_ptr<KPLShapeRepresentation>> members;
    // In page coordinates: (100, 100, 150, 100) and (300, 150, 150, 100).
    for (const platform::Rect &r :
         {platform::Rect(100, 100, 150, 100), platform::Rect(300, 150, 150, 100)}) {
        // The path is centred on the origin and the prefix moves that centre into place. The first
        // frame runs from (-75, -50) to (75, 50) around (175, 150) on the page, and so covers 100
        // to 250 by 100 to 200.
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({page.minX() + r.midX(), page.minY() + r.midY()});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
                {-r.width() / 2, -r.height() / 2, r.width(), r.height()})),
            prefix, document->model());
        auto line = KPLObject::createForDocument<KPLLineStyle>(document->model());
        // The stroke lies half inside and half outside the outline: on the left edge at x = 100 it
        // covers 94 to 106.
        line->setLineWidth(12);
        line->setStrokeColorStyle(KPLColor::createColorWithNSColor(
            platform::Color::deviceRGB(0, 0, 0), document->model()));
        frame->setLineStyle(line);
        frame->setOutlineVisiblyState(true);
        // With the interior hidden the middle of a frame stays paper white, which the check at
        // (175, 150) below relies on.
        frame->setInteriorVisiblyState(false);
        // The frames go onto the layer before they are grouped, because the layer forms the group
        // out of representations it already holds.
        layer->addSubRepresentation(frame);
        members.append(frame);
    }
    const auto groupType = std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(KPLGroupFrameTypeHandler::staticClass()));
    ASSERT_TRUE(layer->groupShapeRepresentations(
        members, groupType, KPLFrameRepresentation::staticClass(), 0, document->model()));
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(view, nullptr);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("group.pdf");
    platform::Error error;
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::writePDF(*view, {}, path, &error))
        << error.localizedDescription().toStdString();
    const auto boxes = testsupport::pdfPageBoxes(path);
    ASSERT_EQ(boxes.size(), 1);
    const QList<double> media = boxes[0]["MediaBox"], trim = boxes[0]["TrimBox"];
    const QImage image = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(image.isNull());
    // A page point (y down from the page's top) as a pixel at 72 dpi.
    const auto ink = [&](double x, double y) {
        // The trim box places the page within the rendered sheet, so the mapping also holds when
        // marks widen the media box. Image rows count down from the top, hence the distance
        // between the two upper edges, media[3] - trim[3], is added to y.
        const int px = int(std::floor(trim[0] - media[0] + x));
        const int py = int(std::floor(media[3] - trim[3] + y));
        // Grey runs from 0 for black to 255 for white; the limit of 100 still takes a slightly
        // lightened edge of the black stroke for ink.
        return qGray(image.pixel(px, py)) < 100;
    };
    // Outside the group's outline (100...450 x 100...250) by 3 points: the
    // outer halves of the strokes on its left, top, right and bottom edges.
    EXPECT_TRUE(ink(97, 150)) << "left";
    EXPECT_TRUE(ink(150, 97)) << "top";
    EXPECT_TRUE(ink(453, 200)) << "right";
    EXPECT_TRUE(ink(350, 253)) << "bottom";
    // Inside, on the outlines, and clear away from them.
    EXPECT_TRUE(ink(103, 150));
    // (175, 150) is the centre of the first frame, far from its stroke, and (90, 150) lies 4
    // points beyond the stroke's outer edge at 94. Without these two a page printed black all over
    // would pass.
    EXPECT_FALSE(ink(175, 150));
    EXPECT_FALSE(ink(90, 150));
    image.save(testsupport::screenshotPath("GroupStrokesPrinted.png"));
}

TEST(Printing, PlacementOnThePaper)
{
    platform::PrintInfo info;
    info.setPaperSize({600, 800});
    info.setHorizontallyCentered(true);
    info.setVerticallyCentered(false);
    const platform::Point at =
        VRNSorvinaDocumentViewPrinting::locationOfPrintRect({0, 0, 200, 300}, info);
    // Centred across the paper: (600 - 200) / 2 = 200.
    EXPECT_DOUBLE_EQ(at.x, 200);
    // The y axis points up from the bottom of the paper, so a rectangle 300 high that touches the
    // top starts at 800 - 300 = 500.
    EXPECT_DOUBLE_EQ(at.y, 500); // at the top of the paper
}

TEST(Printing, SaveAsPDFWithBadSettingsStillWritesASoundFile)
{
    const auto document = printableDocument(1);
    platform::PrintInfo info = markedPrintInfo();
    // Three kinds of unusable number: NaN, which makes every ordered comparison false and so slips
    // past a plain range check, a line width far larger than the sheet, and a negative bleed.
    KPLDocExtensions::setPrintBleedLeftOffset(info, std::nan(""));
    KPLDocExtensions::setPrintMarksLineWidth(info, 1e9);
    KPLDocExtensions::setPrintBleedRightOffset(info, -5);
    // A paper no printer knows keeps the size stored with it.
    info.setPaperSize({700, 500});
    ASSERT_TRUE(info.setValue(QStringLiteral("Imperial Broadsheet"), "PrintPaperName"));
    document->setPrintInfo(info);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("saved.pdf");
    // The path is handed over through the document ahead of the save, as the call itself names no
    // file.
    document->setPDFDestinationForNextJob(path);
    ASSERT_TRUE(document->saveDocumentAsPDFTo(nullptr));
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    EXPECT_EQ(testsupport::pdfPageBoxes(path).size(), 1);
    EXPECT_EQ(document->printInfo(), info); // unchanged

    // The print path takes the same settings onto Qt's PDF printer.
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, info);
    ASSERT_NE(view, nullptr);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = QDir(testsupport::temporaryFolder()).filePath("printed-bad.pdf");
    printer.setOutputFileName(printed);
    platform::Error error;
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::print(*view, info, printer, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(testsupport::qpdfCheck(printed, &report)) << report.toStdString();
    EXPECT_EQ(testsupport::pdfPageBoxes(printed).size(), 1);
    EXPECT_EQ(document->printInfo(), info);

    // The disk fills up while the file is written: the one saved before
    // stays, nothing is left beside it, and the user is told why.
    const QByteArray before = testsupport::fileContents(printed);
    {
        // The limit of 512 bytes is tied to this block, so that reading back the results and the
        // tests that follow run without it. The printer still points to the file printed above,
        // which makes this an attempt to replace it.
        const testsupport::FileSizeLimit limit(512);
        EXPECT_FALSE(VRNSorvinaDocumentViewPrinting::print(*view, info, printer, &error));
    }
    EXPECT_EQ(error.localizedDescription(),
              "The file \u201cprinted-bad.pdf\u201d couldn\u2019t be saved.");
    EXPECT_EQ(testsupport::fileContents(printed), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also
    // show. The earlier saved.pdf isn't expected here: the check counts on each call of
    // temporaryFolder giving a folder of its own.
    EXPECT_EQ(QFileInfo(printed).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{"printed-bad.pdf"});
}

// The export is started by runExport and ends later through the callback, so the test looks at the
// processing window once while the job is under way and once after its end.
TEST(CanvasExport, PagesOfTheCanvasGoToSeparateFilesInTheBackground)
{
    const auto document = printableDocument(3);
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(view, nullptr);
    // The accessory is shared within the process, so the check of the default format holds as long
    // as no earlier test has left another one selected.
    const auto accessory = VRNSorvinaDocumentViewExport::sharedAccessory();
    const auto jpeg = accessory->exportFormatWithIdentifier("JPEG");
    ASSERT_EQ(accessory->selectedExportFormat(), jpeg); // the default format
    const QString folder = QDir(testsupport::temporaryFolder()).filePath("Brochure");
    // The callback writes to these two locals by reference, so they have to outlive the export;
    // the wait below sees to that.
    int completions = 0;
    platform::Error reported;
    // The pages run from index 0 to 2, both included, which gives three files. In the last call of
    // this test the range 1 to 0 is empty, and runExport has to refuse it by returning false.
    ASSERT_TRUE(VRNSorvinaDocumentViewExport::runExport(*view, jpeg, 0, 2, 0, false, folder,
                                                        [&](const platform::Error &error) {
                                                            ++completions;
                                                            reported = error;
                                                        }));
    EXPECT_NE(VRNSorvinaDocumentViewExport::currentProcessingWindow(), nullptr);
    // Completion arrives through the event loop, so the test has to keep it running rather than
    // block.
    ASSERT_TRUE(testsupport::spinUntil([&] { return completions == 1; }, 20000));
    EXPECT_TRUE(reported.isNull());
    // The files take the folder's name; the first has no number and the next ones count from 1.
    // Sorted by name, Brochure.jpg leads because a dot comes before the digits.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"Brochure.jpg", "Brochure1.jpg", "Brochure2.jpg"}));
    EXPECT_EQ(VRNSorvinaDocumentViewExport::currentProcessingWindow(), nullptr);
    // A source with nothing in it exports nothing.
    EXPECT_FALSE(
        VRNSorvinaDocumentViewExport::runExport(*view, jpeg, 1, 0, 0, false, folder + "-frames"));
}
