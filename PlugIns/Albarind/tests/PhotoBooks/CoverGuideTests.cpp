/*
 * Checks the cover of a photo book as it is laid out for printing: the spine guide's shape, the
 * guides and labels drawn on empty spreads, and the page boxes of the written PDF. The tests build
 * a book and its printing view, where sheet 0 is the cover and sheet 1 holds the first page of the
 * book. Geometry is read from the shapes the domain returns, drawing is checked by counting inked
 * pixels in a bitmap, and the PDF is measured with pdfinfo.
 */
#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "PhotoBookDocuments.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Commands/ApplicationCommands.h"

#include "Graphics/CairoContext.h"
#include "Interface/Alert.h"
#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The print canvas of a photo book, imposed: the cover's sheets first.
std::shared_ptr<VRNSorvinaDocumentView> printedPhotoBook(VRNDocument &book)
{
    const auto view = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(
        QBKDocumentDomain::sharedDomain()->createDocumentViewForPrintingDocument(*book.model(),
                                                                                 book.printInfo()));
    // The event loop has to run until the view has sheets; firstSpreadOfSheet would otherwise find
    // an empty list and return null.
    if (view)
        testsupport::spinUntil(
            [&] { return view->documentView() && view->documentView()->countOfSheetViews() > 0; });
    return view;
}

// Sheets count from zero. A sheet past the end, or one without spreads, gives null, so callers
// assert on the result before using it.
std::shared_ptr<KPLPageContainerView> firstSpreadOfSheet(VRNSorvinaDocumentView &view, int sheet)
{
    const QList<KPLSheetViewPtr> sheets = view.documentView()->sheetViews();
    if (sheet >= sheets.size())
        return nullptr;
    const QList<KPXAbstractViewPtr> spreads = sheets[sheet]->pageContainerViews();
    return spreads.isEmpty() ? nullptr : std::static_pointer_cast<KPLPageContainerView>(spreads[0]);
}

// Gives the bounds when the domain returns exactly one helpline shape and it holds a vector shape.
// No shape, several shapes or another kind of object give nullopt.
std::optional<platform::Rect> spineShapeOf(KPLPageContainerView &spread)
{
    const QList<platform::ObjectPtr> shapes =
        QBKDocumentDomain::sharedDomain()->additionalHelplineShapesForPageContainerView(&spread);
    if (shapes.size() != 1)
        return std::nullopt;
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(shapes[0]);
    return shape && shape->shape() ? std::optional(shape->shape()->transformedBezierPath().bounds())
                                   : std::nullopt;
}

// The guide's width is in points; a spine of 8 mm is about 22.68 points wide.
double spineMillimetres(const platform::Rect &spine)
{
    return VRNConvertFloatUnit(VRNUnitPointType, VRNUnitMillimeterType, spine.size.width);
}

// pdfinfo's boxes of one page: "TrimBox" -> {x0, y0, x1, y1}.
QMap<QString, QList<double>> photoBookPageBoxes(const QString &path, int page)
{
    QString out;
    // Passing the same number for the first and last page limits the report to that page.
    testsupport::runProgram(
        "pdfinfo", {"-box", "-f", QString::number(page), "-l", QString::number(page), path}, &out);
    QMap<QString, QList<double>> boxes;
    const QRegularExpression line(
        QStringLiteral(
            "Page\\s+%1\\s+(\\w+Box):\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)")
            .arg(page));
    // Capture 1 is the box name and captures 2 to 5 are its coordinates. Output that does not
    // match leaves the map empty, and value() then yields an empty list for a missing box.
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto match = it.next();
        QList<double> numbers;
        for (int i = 2; i <= 5; ++i)
            numbers << match.captured(i).toDouble();
        boxes.insert(match.captured(1), numbers);
    }
    return boxes;
}

// The bleed beyond the trim on each side: left, bottom, right, top.
QList<double> bleedsOf(const QMap<QString, QList<double>> &boxes)
{
    const QList<double> trim = boxes.value("TrimBox"), bleed = boxes.value("BleedBox");
    if (trim.size() != 4 || bleed.size() != 4)
        return {};
    // Each difference is positive when the bleed box lies outside the trim box. With trim x from
    // 60 to 500 and bleed x from 50 to 510, left and right both come to 10.
    return {trim[0] - bleed[0], trim[1] - bleed[1], bleed[2] - trim[2], bleed[3] - trim[3]};
}

} // namespace

// The spine guide stands on the cover spread's origin, as wide as the
// book's pages make the spine, and follows the page count.
TEST(PhotoBookCover, TheSpineIsCentredOnTheCoverAndFollowsThePages)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 64);
    ASSERT_NE(book, nullptr);
    const auto view = printedPhotoBook(*book);
    ASSERT_NE(view, nullptr);
    const auto cover = firstSpreadOfSheet(*view, 0);
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(cover->isCoverPageContainerView());
    std::optional<platform::Rect> spine = spineShapeOf(*cover);
    ASSERT_TRUE(spine);
    // 64 pages make a spine of 8 mm.
    EXPECT_NEAR(spineMillimetres(*spine), 8, 1e-9);
    // Centred on x = 0, the guide starts half its width to the left, at about -11.34 points for 8
    // mm.
    EXPECT_NEAR(spine->origin.x + spine->size.width / 2, 0, 1e-9);
    EXPECT_NEAR(spine->size.height, cover->pathBounds().size.height, 1e-9);
    // A spread of the book's pages has none.
    const auto layoutSpread = firstSpreadOfSheet(*view, 1);
    ASSERT_NE(layoutSpread, nullptr);
    EXPECT_FALSE(layoutSpread->isCoverPageContainerView());
    EXPECT_FALSE(spineShapeOf(*layoutSpread));

    // 12 pages fewer: 52 pages have a spine of 7 millimetres.
    VRNAppKit::CommandEntryHooks hooks;
    // The hook holds the book weakly and locks it on each call, so the installed hook does not
    // keep the document alive.
    hooks.currentDocument = [weak = std::weak_ptr<VRNDocument>(book)] {
        return platform::ObjectPtr(weak.lock());
    };
    VRNAppKit::setCommandEntryHooks(hooks);
    // Any alert raised while pages are removed is answered with its first button, so the test does
    // not wait for a user. The earlier handler is kept and put back after the removal.
    const auto previous = platform::Alert::setModalHandler(
        [](const platform::Alert &) { return platform::FirstButtonReturn; });
    const auto pages =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(book->model()->layoutPageManager());
    // The first 12 pages are gathered before any is removed, so the list is not changed while it
    // is being walked.
    QList<platform::ObjectPtr> removed;
    for (const auto &page : pages->pageRepresentations())
        if (removed.size() < 12)
            removed << page;
    QBKDocumentDomain::sharedDomain()->removePages(removed, *book, nullptr);
    platform::Alert::setModalHandler(previous);
    VRNAppKit::setCommandEntryHooks({});
    ASSERT_EQ(pages->countOfPageRepresentations(), 52);
    // The same cover view is asked again, without building a new printing view, so the guide has
    // to follow the current page count of 52.
    spine = spineShapeOf(*cover);
    ASSERT_TRUE(spine);
    EXPECT_NEAR(spineMillimetres(*spine), 7, 1e-9);

    // A cover without a spine has no spine guide.
    book->model()->setAttribute(QBKKPLPhotoBookTypeKey, 5);
    book->model()->setAttribute(QBKKPLPhotoBookFormatKey, 8);
    EXPECT_FALSE(spineShapeOf(*cover));
}

// On screen the spine is stroked and an empty cover reads its label.
TEST(PhotoBookCover, TheCoverShowsItsSpineAndLabelWhileEmpty)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 40);
    ASSERT_NE(book, nullptr);
    const auto view = printedPhotoBook(*book);
    ASSERT_NE(view, nullptr);
    const auto cover = firstSpreadOfSheet(*view, 0);
    ASSERT_NE(cover, nullptr);
    const platform::Rect bounds = cover->pathBounds();
    const int margin = 20;
    // The views' user space is flipped, as the document window's.
    auto context = platform::CairoContext::forBitmap(
        int(bounds.size.width) + 2 * margin, int(bounds.size.height) + 2 * margin, 1.0, true);
    {
        platform::GraphicsContextScope scope(*context);
        // Moves the corner of the bounds to pixel (20, 20). If the bounds start at x = -600, the
        // shift is 620 and x = -600 lands in column 20.
        context->translateCTM(margin - bounds.origin.x, margin - bounds.origin.y);
        EXPECT_TRUE(QBKDocumentDomain::sharedDomain()->drawHelplinesForPageContainerView(
            cover.get(), bounds, 0, 1));
    }
    const QImage image = context->image();
    image.save(testsupport::screenshotPath(QStringLiteral("photo-book-cover-guides.png")));
    // The spine's edges: 7 mm apart around the origin's column.
    const double halfSpine = QBKBookSpineWidthForProductAndFormat(0, 0, 40) / 2;
    // The spread's x = 0, where the spine is centred, lands in this column after the translation.
    const int originX = int(margin - bounds.origin.x);
    // Samples every tenth row between the margins, so a count above 50 needs ink spread over at
    // least 501 rows, as a line running along the cover has.
    auto columnInked = [&](int x) {
        int inked = 0;
        for (int y = margin; y < image.height() - margin; y += 10)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++inked;
        return inked;
    };
    const int leftEdge = int(std::lround(originX - halfSpine));
    const int rightEdge = int(std::lround(originX + halfSpine));
    // The best of three neighbouring columns counts, since rounding can put the stroke one pixel
    // to either side of the computed edge.
    EXPECT_GT(
        std::max({columnInked(leftEdge - 1), columnInked(leftEdge), columnInked(leftEdge + 1)}),
        50);
    EXPECT_GT(
        std::max({columnInked(rightEdge - 1), columnInked(rightEdge), columnInked(rightEdge + 1)}),
        50);
    // A column 60 pixels outside the left edge has to be empty, which shows that the ink found
    // above belongs to the spine's edge and not to a filled background.
    EXPECT_EQ(columnInked(originX - int(halfSpine) - 60), 0);
    // The label: grey ink beside the spine, half-way up.
    int grey = 0;
    const int middle = image.height() / 2;
    // Searches 60 rows by 300 columns around the middle. Pixels within two of the spine's edges
    // are left out, so its strokes do not count as label. The test is for any ink; the colour
    // itself is not compared.
    for (int y = middle - 30; y < middle + 30; ++y)
        for (int x = originX - 150; x < originX + 150; ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && std::abs(x - originX) > halfSpine + 2)
                ++grey;
    EXPECT_GT(grey, 200);
}

// An empty spread of the book's pages shows its page numbers at the pages'
// centres.
TEST(PhotoBookCover, AnEmptySpreadShowsItsPageNumbers)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const auto view = printedPhotoBook(*book);
    ASSERT_NE(view, nullptr);
    // Sheet 2 holds the first layout page: page 1, a right page.
    const auto spread = firstSpreadOfSheet(*view, 1);
    ASSERT_NE(spread, nullptr);
    const platform::Rect bounds = spread->pathBounds();
    const int margin = 20;
    auto context = platform::CairoContext::forBitmap(
        int(bounds.size.width) + 2 * margin, int(bounds.size.height) + 2 * margin, 1.0, true);
    {
        platform::GraphicsContextScope scope(*context);
        context->translateCTM(margin - bounds.origin.x, margin - bounds.origin.y);
        EXPECT_TRUE(QBKDocumentDomain::sharedDomain()->drawHelplinesForPageContainerView(
            spread.get(), bounds, 0, 0));
    }
    const QImage image = context->image();
    image.save(testsupport::screenshotPath(QStringLiteral("photo-book-page-number.png")));
    // Counts inked pixels in a square around the point, cut off at the image's borders so that
    // pixel() is not asked for a position outside.
    auto inkNear = [&](int cx, int cy, int radius) {
        int inked = 0;
        for (int y = std::max(0, cy - radius); y < std::min(image.height(), cy + radius); ++y)
            for (int x = std::max(0, cx - radius); x < std::min(image.width(), cx + radius); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    ++inked;
        return inked;
    };
    const int cx = image.width() / 2, cy = image.height() / 2;
    // The 80 by 80 square at the centre must hold the number's ink, while a 60 by 60 square near
    // the top left corner stays empty, so a filled spread would not pass.
    EXPECT_GT(inkNear(cx, cy, 40), 100);
    EXPECT_EQ(inkNear(margin + 40, margin + 40, 30), 0);
}

// Printed, the cover sheet carries the cover's bleeds (wider at the sides
// for some hard covers); the book's pages carry their own.
TEST(PhotoBookCover, CoverSheetsPrintWithTheCoversMarksAndBleeds)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const QString folder = testsupport::temporaryFolder();
    // Builds a new printing view on each call, so the second file picks up the type and format set
    // after the first one. The path is returned even if a check failed, since EXPECT does not stop
    // the test.
    auto writeBook = [&](const QString &name) {
        const auto view = printedPhotoBook(*book);
        const QString path = QDir(folder).filePath(name);
        platform::Error error;
        EXPECT_TRUE(view && VRNSorvinaDocumentViewPrinting::writePDF(*view, book->printInfo(), path,
                                                                     &error))
            << error.localizedDescription().toStdString();
        QString report;
        EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
        return path;
    };
    const QString hardcover = writeBook("hardcover.pdf");
    QString pageCount;
    testsupport::runProgram("pdfinfo", {hardcover}, &pageCount);
    // 24 pages and one cover sheet make 25. The word boundary keeps a count such as 250 from
    // matching.
    EXPECT_TRUE(pageCount.contains(QRegularExpression("Pages:\\s+25\\b")))
        << pageCount.toStdString();
    const auto coverBoxes = photoBookPageBoxes(hardcover, 1);
    const QList<double> trim = coverBoxes.value("TrimBox");
    ASSERT_EQ(trim.size(), 4);
    EXPECT_NEAR(trim[2] - trim[0], 1176.4, 0.01);
    EXPECT_NEAR(trim[3] - trim[1], 793.7, 0.01);
    // 51.0236 points are 18 mm; the book's own pages below bleed by 8.5039 points, which are 3 mm.
    for (double bleed : bleedsOf(coverBoxes))
        EXPECT_NEAR(bleed, 51.0236, 0.01);
    // Page 1 of the PDF is the cover, so page 2 is the first page of the book.
    const auto pageBoxes = photoBookPageBoxes(hardcover, 2);
    EXPECT_NEAR(pageBoxes.value("TrimBox").value(2) - pageBoxes.value("TrimBox").value(0), 552.76,
                0.01);
    for (double bleed : bleedsOf(pageBoxes))
        EXPECT_NEAR(bleed, 8.5039, 0.01);

    // A cover laid out in a photo application bleeds wider at its sides.
    book->model()->setAttribute(QBKKPLPhotoBookTypeKey, 12);
    book->model()->setAttribute(QBKKPLPhotoBookFormatKey, 36);
    const QList<double> wide = bleedsOf(photoBookPageBoxes(writeBook("aperture.pdf"), 1));
    ASSERT_EQ(wide.size(), 4);
    // bleedsOf orders its values left, bottom, right, top. Indexes 0 and 2 are therefore the
    // widened sides, at 107.7236 points, and 1 and 3 keep the 51.0236 of the first cover.
    EXPECT_NEAR(wide[0], 51.0236 + 56.7, 0.01);
    EXPECT_NEAR(wide[2], 51.0236 + 56.7, 0.01);
    EXPECT_NEAR(wide[1], 51.0236, 0.01);
    EXPECT_NEAR(wide[3], 51.0236, 0.01);
}
