#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetup.h"
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRange.h"
#include "Views/Export/VRNOffscreenDocumentView.h"
#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNDocThumbnailView/VRNDocThumbnailView.h"

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaCore.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Cursor.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include "AppKitTestDocuments.h"
#include "HandMadePNG.h"
#include "PDFPageBoxes.h"
#include "PeakMemory.h"
#include "SanitizedWaits.h"
#include "TestSupport.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

VRNDocumentPtr exportDocument(quint64 pages, double width = 595, double height = 842,
                              bool facing = false)
{
    return appkittests::untitledDocument(pages, width, height, facing);
}

std::shared_ptr<KPLPageLayoutManager> layoutOf(const VRNDocument &document)
{
    return std::static_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
}

// The first layer of the spread holding the page.
std::shared_ptr<KPLPageContainerLayerRepresentation> layerOfPage(const VRNDocument &document,
                                                                 int pageIndex)
{
    const auto pages = layoutOf(document);
    const auto page = pages->pageRepresentations().at(pageIndex);
    for (const auto &spread : pages->pageContainerRepresentations())
        if (spread->pageContainer()->pageRepresentations().contains(page))
            return spread->pageContainer()->containerLayerRepresentationForLayerIndex(0);
    return nullptr;
}

// A filled rectangle (the document's default styles) at a place of the page,
// in the page's own coordinates.
std::shared_ptr<KPLShapeRepresentation> addRectangle(const VRNDocument &document, int pageIndex,
                                                     const platform::Rect &rect)
{
    const platform::Rect bounds =
        layoutOf(document)->pageRepresentations().at(pageIndex)->transformedBounds();
    const auto layer = layerOfPage(document, pageIndex)->pageContainerLayer();
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds(rect.offsetBy(bounds.minX(), bounds.minY()), nullptr, document.model());
    layer->addSubRepresentation(shape);
    shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    shape->fillStyle()->setColor(KPLColor::createColorWithNSColor(
        platform::Color::deviceRGB(0.2, 0.3, 0.6), document.model()));
    return shape;
}

// An unstyled frame of the size at a place of the first page.
void addFrame(const VRNDocument &document, const platform::Rect &rect)
{
    const platform::Rect bounds =
        layoutOf(document)->pageRepresentations().first()->transformedBounds();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({bounds.minX() + rect.minX(), bounds.minY() + rect.minY()});
    layerOfPage(document, 0)
        ->addSubRepresentation(KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(
                platform::BezierPath::withRect({0, 0, rect.width(), rect.height()})),
            prefix, document.model()));
}

struct ImposedDocument
{
    VRNDocumentPtr document;
    std::shared_ptr<VRNOffscreenDocumentView> host;
    KPLDocViewPtr view() const { return host->documentView(); }
};

ImposedDocument imposed(const VRNDocumentPtr &document)
{
    ImposedDocument result{document, VRNOffscreenDocumentView::createForDocument(*document)};
    EXPECT_TRUE(result.host && result.host->impose());
    return result;
}

QStringList pdfPageSizes(const QString &path)
{
    QString out;
    testsupport::runProgram("pdfinfo", {"-f", "1", "-l", "99", path}, &out);
    QStringList sizes;
    const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto match = it.next();
        sizes << match.captured(1) + 'x' + match.captured(2);
    }
    return sizes;
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// A two-column text frame on each page, all linked into one pipe; its
// content representations in pipe order.
QList<KPLContentRepresentationPtr> addTextChain(const VRNDocument &document, int pages)
{
    KPLTextFrameTypeHandler &handler = *KPLTextFrameTypeHandler::sharedHandler();
    QList<KPLContentRepresentationPtr> tables;
    for (int p = 0; p < pages; ++p) {
        const platform::Rect bounds =
            layoutOf(document)->pageRepresentations().at(p)->transformedBounds();
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({bounds.midX(), bounds.midY()});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(
                platform::BezierPath::withRect({-150, -60, 300, 120})),
            prefix, document.model());
        auto content = KPLContent::contentOfContentType(
            document.model()->contentTypeForKey(KPLTextContentType));
        auto table = KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
        frame->setContentRepresentation(table);
        handler.setTextColumnNumber(*table, 2);
        layerOfPage(document, p)->pageContainerLayer()->addSubRepresentation(frame);
        if (!tables.isEmpty())
            tables.first()->contentPipe()->insertContentRepresentation(table, tables.size());
        tables << table;
    }
    return tables;
}

// A text frame of the rectangle (page coordinates) on the page's first
// layer, with the text in a font every page prints the same.
VRNTextStoragePtr addTextFrame(const VRNDocument &document, const KPLPageLayoutManager &pages,
                               int pageIndex, const platform::Rect &rect, const QString &text,
                               const QString &fontName = QStringLiteral("NimbusSans-Regular"))
{
    const platform::Rect bounds = pages.pageRepresentations().at(pageIndex)->transformedBounds();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({bounds.minX() + rect.midX(), bounds.minY() + rect.midY()});
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
            {-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()})),
        prefix, document.model());
    auto content =
        KPLContent::contentOfContentType(document.model()->contentTypeForKey(KPLTextContentType));
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    const auto page = pages.pageRepresentations().at(pageIndex);
    for (const auto &spread : pages.pageContainerRepresentations())
        if (spread->pageContainer()->pageRepresentations().contains(page))
            spread->pageContainer()
                ->containerLayerRepresentationForLayerIndex(0)
                ->pageContainerLayer()
                ->addSubRepresentation(frame);
    const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        frame->contentRepresentation()->content().get());
    const auto font = platform::Font::withPostScriptName(fontName, 14);
    storage->replaceCharactersInRange(
        platform::Range(0, storage->length()),
        platform::AttributedString(text, {{platform::FontAttributeName,
                                           QVariant::fromValue(font ? *font : platform::Font())}}));
    return storage;
}

void insertPageField(const VRNDocument &document, VRNTextStorage &storage, qint64 subType,
                     qint64 index)
{
    const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNPageNumberTextGenerator"), subType, &storage, index, document.model(),
        storage.attributesAtIndex(0, nullptr), nullptr);
    ASSERT_TRUE(field);
    storage.insertAttributedString(*field, index);
    storage.fixReferencesInRange(platform::Range(index, field->length()));
}

// A frame showing the picture file, at a place of the page (page
// coordinates).
void addPictureFrame(const VRNDocument &document, int pageIndex, const platform::Rect &rect,
                     const QString &path)
{
    auto content =
        KPLContent::contentOfContentType(document.model()->contentTypeForKey(KPLImageContentType));
    bool read = false;
    content->contentTypeHandler()->contentReadDataAtURL(
        content.get(), QUrl::fromLocalFile(path), {},
        [&](bool success, const platform::Error &) { read = success; });
    ASSERT_TRUE(read) << path.toStdString();
    const auto frame = addRectangle(document, pageIndex, rect);
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
}

// The file with its dates and identifier, which every export writes anew,
// blanked at their length.
QByteArray withoutDatesAndIdentifier(QByteArray pdf)
{
    for (const char *pattern : {"\\(D:[^)]*\\)", "<[0-9A-Fa-f]{16,}>"}) {
        const QRegularExpression expression(QString::fromLatin1(pattern));
        QString text = QString::fromLatin1(pdf);
        for (auto it = expression.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            pdf.replace(match.capturedStart(), match.capturedLength(),
                        QByteArray(match.capturedLength(), '0'));
        }
    }
    return pdf;
}

QStringList partialFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

// Commands entered by the program's dialogs go to the document.
void enterCommandsInto(const VRNDocumentPtr &document)
{
    VRNAppKit::CommandEntryHooks hooks;
    std::weak_ptr<VRNDocument> weak = document;
    hooks.currentDocument = [weak] { return platform::ObjectPtr(weak.lock()); };
    VRNAppKit::setCommandEntryHooks(hooks);
}

} // namespace

TEST(ViewExport, PDFHasOnePageCutToEachPageInEitherRangeOrder)
{
    const auto doc = imposed(exportDocument(3, 400, 300));
    addRectangle(*doc.document, 1, {50, 50, 100, 100});
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 2, 0);
    ASSERT_EQ(views.size(), 3);
    EXPECT_EQ(VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 2), views);
    EXPECT_EQ(VRNViewExporter::viewsToExport(*doc.view(), 0, 1, 1).size(), 1);
    EXPECT_TRUE(VRNViewExporter::viewsToExport(*doc.view(), 7, 0, 2).isEmpty());

    const QString path = QDir(testsupport::temporaryFolder()).filePath("pages.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    QStringList texts;
    exporter.setProgressTextHandler([&](const QString &text) { texts << text; });
    auto progress = platform::create<QORProgress>(qint64(views.size()));
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(views, 0, path, progress, &error))
        << error.localizedDescription().toStdString();
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    EXPECT_EQ(pdfPageSizes(path), QStringList({"400x300", "400x300", "400x300"}));
    EXPECT_EQ(texts.first(), "Page 1 of 3");
    EXPECT_EQ(progress->completedUnitCount(), 3);
    // The rectangle shows on the second page only.
    EXPECT_FALSE(hasInk(testsupport::renderPDFWithPoppler(path, {"-f", "1", "-l", "1"})));
    EXPECT_TRUE(hasInk(testsupport::renderPDFWithPoppler(path, {"-f", "2", "-l", "2"})));
    EXPECT_TRUE(partialFilesIn(testsupport::temporaryFolder()).isEmpty());
}

// The views of a page in the middle of the chain are made first (as when
// the user looked at it); the export makes the others and the text still
// runs through the columns in pipe order, on single pages and on facing
// pages, left pages as right ones.
TEST(ViewExport, ATextChainExportsItsWordsInReadingOrder)
{
    for (const bool facing : {false, true}) {
        const VRNDocumentPtr document = exportDocument(5, 400, 300, facing);
        ASSERT_EQ(layoutOf(*document)->doublePages(), facing);
        const auto tables = addTextChain(*document, 5);
        QStringList words;
        for (int i = 0; i < 500; ++i)
            words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
        const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
            tables.first()->content().get());
        storage->replaceCharactersInRange(platform::Range(0, storage->length()), words.join(' '));
        const auto doc = imposed(document);
        doc.view()->sheetViews().at(2)->ensureContent();

        const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 4);
        ASSERT_EQ(views.size(), 5);
        const QString path = QDir(testsupport::temporaryFolder())
                                 .filePath(facing ? "chain-facing.pdf" : "chain.pdf");
        VRNViewExporter exporter(doc.document->documentViewModel());
        platform::Error error;
        ASSERT_TRUE(exporter.writePDF(views, 0, path, nullptr, &error))
            << error.localizedDescription().toStdString();
        QStringList perPage;
        for (int page = 1; page <= 5; ++page) {
            QString out;
            testsupport::runProgram(
                "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
                &out);
            perPage << out.simplified();
        }
        const QStringList shown = perPage.join(' ').split(' ', Qt::SkipEmptyParts);
        // Every page shows words, and together they are the text's first words.
        for (qsizetype page = 0; page < perPage.size(); ++page)
            EXPECT_FALSE(perPage[page].isEmpty())
                << (facing ? "facing, page " : "page ") << page + 1;
        ASSERT_GT(shown.size(), 50);
        EXPECT_EQ(shown, words.mid(0, shown.size())) << (facing ? "facing" : "single");
    }
}

// Every page of a document, single or facing, left pages and right ones,
// prints its own text frame: through Save as PDF (the printing view, a page
// a sheet) and through the export of its pages.
TEST(ViewExport, EveryPageOfFacingPagesKeepsItsText)
{
    for (const bool facing : {false, true}) {
        const VRNDocumentPtr document = exportDocument(5, 400, 300, facing);
        const auto pages = layoutOf(*document);
        ASSERT_EQ(pages->doublePages(), facing);
        for (int p = 0; p < 5; ++p)
            addTextFrame(*document, *pages, p, {40, 40, 300, 60},
                         QStringLiteral("Words of page%1").arg(p + 1));
        const QString name = facing ? QStringLiteral("facing") : QStringLiteral("single");
        const QString printed =
            QDir(testsupport::temporaryFolder()).filePath(name + "-printed.pdf");
        const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
        ASSERT_NE(view, nullptr);
        platform::Error error;
        ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::writePDF(*view, {}, printed, &error))
            << error.localizedDescription().toStdString();
        const auto doc = imposed(document);
        const QString exported =
            QDir(testsupport::temporaryFolder()).filePath(name + "-exported.pdf");
        VRNViewExporter exporter(doc.document->documentViewModel());
        ASSERT_TRUE(exporter.writePDF(VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 4), 0,
                                      exported, nullptr, &error))
            << error.localizedDescription().toStdString();
        for (const QString &path : {printed, exported})
            for (int page = 1; page <= 5; ++page) {
                QString out;
                testsupport::runProgram(
                    "pdftotext",
                    {"-f", QString::number(page), "-l", QString::number(page), path, "-"}, &out);
                EXPECT_EQ(out.simplified(), QStringLiteral("Words of page%1").arg(page))
                    << QFileInfo(path).fileName().toStdString() << ", page " << page;
            }
    }
}

namespace {

// The words pdftotext reads on a page of the PDF, within a box of it in
// points from its upper left corner when one is given.
QStringList wordsOnPage(const QString &path, int page, const platform::Rect &box = {})
{
    QStringList arguments{"-f", QString::number(page), "-l", QString::number(page)};
    if (!box.isEmpty())
        arguments << "-x" << QString::number(qRound(box.minX())) << "-y"
                  << QString::number(qRound(box.minY())) << "-W"
                  << QString::number(qRound(box.width())) << "-H"
                  << QString::number(qRound(box.height()));
    QString out;
    testsupport::runProgram("pdftotext", arguments << path << "-", &out);
    return out.simplified().split(' ', Qt::SkipEmptyParts);
}

bool hasInkIn(const QImage &image, const QRect &area)
{
    return hasInk(image.copy(area));
}

// A two-column text frame of 80 words lying over the gutter of the first two
// pages that face each other (of three at least): its first column on the
// left page, the second on the right. The left page's index and the words.
void addFrameOverTheGutter(const VRNDocument &document, int *firstPage, QStringList *text)
{
    const auto pages = layoutOf(document);
    ASSERT_TRUE(pages->doublePages());
    // The first two pages that face each other, in their spread's
    // coordinates.
    int &first = *firstPage;
    first = 0;
    while (first + 1 < 3 &&
           pages->pageRepresentations().at(first)->transformedBounds().maxX() !=
               pages->pageRepresentations().at(first + 1)->transformedBounds().minX())
        ++first;
    ASSERT_LT(first + 1, 3) << "two pages face each other";
    const platform::Rect left = pages->pageRepresentations().at(first)->transformedBounds();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({left.maxX(), left.minY() + 150});
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-200, -100, 400, 200})),
        prefix, document.model());
    auto content =
        KPLContent::contentOfContentType(document.model()->contentTypeForKey(KPLTextContentType));
    const auto table =
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
    frame->setContentRepresentation(table);
    KPLTextFrameTypeHandler::sharedHandler()->setTextColumnNumber(*table, 2);
    layerOfPage(document, first)->pageContainerLayer()->addSubRepresentation(frame);
    QStringList &words = *text;
    for (int i = 0; i < 80; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
    const auto font = platform::Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 14);
    storage->replaceCharactersInRange(
        platform::Range(0, storage->length()),
        platform::AttributedString(
            words.join(' '),
            {{platform::FontAttributeName, QVariant::fromValue(font ? *font : platform::Font())}}));
}

} // namespace

// A two-column text frame lying over the gutter of a facing-pages spread,
// its first column on the left page, its second on the right: the export
// puts on each page the words of its own column, none lost and none on both
// pages. Printed with bleed, each page's sheet shows the other page's part
// of the frame within its bleed at the gutter, and its trimmed page the
// same words as the export.
TEST(ViewExport, AFrameOverTheGutterShowsEachPageItsOwnPart)
{
    const VRNDocumentPtr document = exportDocument(3, 400, 300, true);
    int first = 0;
    QStringList words;
    ASSERT_NO_FATAL_FAILURE(addFrameOverTheGutter(*document, &first, &words));
    const auto doc = imposed(document);
    const QString exported = QDir(testsupport::temporaryFolder()).filePath("gutter.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(VRNViewExporter::viewsToExport(*doc.view(), 0, first, first + 1),
                                  0, exported, nullptr, &error))
        << error.localizedDescription().toStdString();
    const QStringList leftWords = wordsOnPage(exported, 1), rightWords = wordsOnPage(exported, 2);
    EXPECT_GT(leftWords.size(), 10);
    EXPECT_GT(rightWords.size(), 10);
    EXPECT_EQ((leftWords + rightWords).join(' '), words.join(' '))
        << "left page: " << leftWords.join(' ').toStdString();

    platform::PrintInfo info = document->model()->printInfo();
    KPLDocExtensions::setPrintMarksVisible(info, false);
    for (const auto set :
         {&KPLDocExtensions::setPrintBleedTopOffset, &KPLDocExtensions::setPrintBleedBottomOffset,
          &KPLDocExtensions::setPrintBleedLeftOffset, &KPLDocExtensions::setPrintBleedRightOffset})
        set(info, 30);
    const QString printed = QDir(testsupport::temporaryFolder()).filePath("gutter-printed.pdf");
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, info);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(VRNSorvinaDocumentViewPrinting::writePDF(*view, info, printed, &error))
        << error.localizedDescription().toStdString();
    const auto boxes = testsupport::pdfPageBoxes(printed);
    ASSERT_EQ(boxes.size(), 3);
    for (const int page : {first + 1, first + 2}) {
        const QList<double> media = boxes[page - 1].value("MediaBox");
        const QList<double> trim = boxes[page - 1].value("TrimBox");
        ASSERT_EQ(media.size(), 4);
        ASSERT_EQ(trim.size(), 4);
        ASSERT_NEAR(trim[0] - media[0], 30, 0.5) << "page " << page;
        // The trim box from the upper left corner of the media box.
        const platform::Rect trimmed(trim[0] - media[0], media[3] - trim[3], trim[2] - trim[0],
                                     trim[3] - trim[1]);
        const bool isLeft = page == first + 1;
        EXPECT_EQ(wordsOnPage(printed, page, trimmed).join(' '),
                  (isLeft ? leftWords : rightWords).join(' '))
            << "page " << page;
        const QImage sheet = testsupport::renderPDFWithPoppler(
            printed, {"-f", QString::number(page), "-l", QString::number(page)});
        ASSERT_FALSE(sheet.isNull());
        // The other page's column within the bleed at the gutter.
        const int gutter = qRound(isLeft ? trimmed.maxX() : trimmed.minX());
        const QRect bleed = isLeft
                                ? QRect(gutter + 1, 0, sheet.width() - gutter - 1, sheet.height())
                                : QRect(0, 0, gutter - 1, sheet.height());
        EXPECT_TRUE(hasInkIn(sheet, bleed)) << "page " << page;
    }
}

// The views that stand for the columns of a frame over the gutter (those of
// the sheet made first) leave the document view while the other sheet's
// views of the frame stay: those take the text over and still show their
// part. Before, they drew nothing once the standing views went.
TEST(ViewExport, AFrameOverTheGutterKeepsItsTextWhenTheViewsHoldingItGo)
{
    const VRNDocumentPtr document = exportDocument(3, 400, 300, true);
    int first = 0;
    QStringList words;
    ASSERT_NO_FATAL_FAILURE(addFrameOverTheGutter(*document, &first, &words));
    const auto doc = imposed(document);
    const auto sheets = doc.view()->sheetViews();
    ASSERT_GT(sheets.size(), first + 1);
    const auto textViewsOf = [](const KPLSheetViewPtr &sheet) {
        QList<std::shared_ptr<KPLTextContainerView>> found;
        sheet->ensureContent();
        for (const KPXAbstractViewPtr &view :
             sheet->subviewsWithSearchFlags(KPXSearchDescend | KPXSearchAllSubviews))
            if (auto text = std::dynamic_pointer_cast<KPLTextContainerView>(view))
                found << text;
        return found;
    };
    const auto left = textViewsOf(sheets[first]), right = textViewsOf(sheets[first + 1]);
    ASSERT_EQ(left.size(), 2) << "a view for each column";
    ASSERT_EQ(right.size(), 2);
    for (const auto &view : left)
        EXPECT_TRUE(view->hasTextView());
    for (const auto &view : right)
        EXPECT_FALSE(view->hasTextView()) << "the left sheet's views stand for the columns";

    for (const auto &view : left)
        view->removeFromSuperview();
    for (const auto &view : right)
        EXPECT_TRUE(view->hasTextView());
    const QString path = QDir(testsupport::temporaryFolder()).filePath("gutter-right.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF({sheets[first + 1]}, 0, path, nullptr, &error))
        << error.localizedDescription().toStdString();
    const QStringList shown = wordsOnPage(path, 1);
    EXPECT_GT(shown.size(), 10);
    EXPECT_EQ(shown.join(' '), words.mid(words.size() - shown.size()).join(' '));
}

// Page-number fields all through a text chain over the pages of a document
// numbered from 8 (numbers of one and of two digits): in the exported file
// each shows the number of the page it is printed on, those in paragraphs
// begun on an earlier page too.
TEST(ViewExport, PageNumberFieldsInAChainShowThePageTheyArePrintedOn)
{
    const VRNDocumentPtr document = exportDocument(6, 400, 300);
    const auto pages = layoutOf(*document);
    const qint64 offset = 8;
    pages->setPageIndexOffset(offset);
    const auto tables = addTextChain(*document, 6);
    const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        tables.first()->content().get());
    // Paragraphs of 90 words (longer than a page holds); every 13th word is
    // "folio", and a field follows it.
    QString text;
    QList<qint64> fieldIndexes;
    for (int i = 1; i <= 500; ++i) {
        if (i % 13 == 0) {
            text += QStringLiteral("folio ");
            fieldIndexes << text.size();
            text += QLatin1Char(' ');
        }
        text += QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        text += i % 90 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    storage->replaceCharactersInRange(platform::Range(0, storage->length()), text);
    for (qsizetype f = fieldIndexes.size() - 1; f >= 0; --f)
        insertPageField(*document, *storage, VRNPageNumberTextGenerator::PageNumber,
                        fieldIndexes[f]);
    const auto doc = imposed(document);

    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 5);
    ASSERT_EQ(views.size(), 6);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("folios.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(views, 0, path, nullptr, &error))
        << error.localizedDescription().toStdString();
    const QRegularExpression folio(QStringLiteral("folio (\\S+)"));
    for (int page = 1; page <= 6; ++page) {
        QString out;
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
            &out);
        const QString shown = out.simplified();
        const QString number = QString::number(page - 1 + offset);
        int fields = 0;
        for (auto it = folio.globalMatch(shown); it.hasNext(); ++fields)
            EXPECT_EQ(it.next().captured(1), number) << page << ": " << shown.toStdString();
        EXPECT_GT(fields, 0) << page << ": " << shown.toStdString();
    }
}

// Page-number and page-count fields on the master give every page its own
// number in the PDF's text, and the digits of the body, set in the same
// font, read as they are.
TEST(ViewExport, MasterPageFieldsNumberEveryPageAndBodyDigitsExtractRight)
{
    const VRNDocumentPtr document = exportDocument(10, 400, 300);
    const auto masters =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager());
    ASSERT_TRUE(masters && masters->countOfPageRepresentations() > 0);
    const auto footer =
        addTextFrame(*document, *masters, 0, {40, 230, 300, 40}, QStringLiteral("Page  of "));
    insertPageField(*document, *footer, VRNPageNumberTextGenerator::PageCount, footer->length());
    insertPageField(*document, *footer, VRNPageNumberTextGenerator::PageNumber, 5);
    const auto pages = layoutOf(*document);
    const QString body = QStringLiteral("Plain digits 3 and 10 and 13.");
    for (int p = 0; p < 10; ++p)
        addTextFrame(*document, *pages, p, {40, 40, 300, 60}, body);
    const auto doc = imposed(document);

    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 9);
    ASSERT_EQ(views.size(), 10);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("numbered.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(views, 0, path, nullptr, &error))
        << error.localizedDescription().toStdString();
    for (int page = 1; page <= 10; ++page) {
        QString out;
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
            &out);
        const QString text = out.simplified();
        const QString number =
            QStringLiteral("Page %1 of 10").arg(page - 1 + pages->pageIndexOffset());
        EXPECT_TRUE(text.contains(number)) << page << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(body)) << page << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')))
            << page << ": " << text.toStdString();
    }
}

// Removing, inserting and setting up pages of a document whose view is laid
// out: the page-count field of the master shows the new count in that view,
// also after each of those steps is undone or redone.
TEST(ViewExport, PageCountFieldsShowTheCountAfterPagesChange)
{
    const VRNDocumentPtr document = exportDocument(10, 400, 300);
    enterCommandsInto(document);
    const auto masters =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager());
    const auto footer =
        addTextFrame(*document, *masters, 0, {40, 230, 300, 40}, QStringLiteral("Pages: "));
    insertPageField(*document, *footer, VRNPageNumberTextGenerator::PageCount, footer->length());
    const auto doc = imposed(document);
    const auto firstPageText = [&](const QString &name) {
        const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0);
        const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
        VRNViewExporter exporter(doc.document->documentViewModel());
        platform::Error error;
        EXPECT_TRUE(exporter.writePDF(views, 0, path, nullptr, &error))
            << error.localizedDescription().toStdString();
        QString out;
        testsupport::runProgram("pdftotext", {"-f", "1", "-l", "1", path, "-"}, &out);
        return out.simplified();
    };
    EXPECT_TRUE(
        firstPageText(QStringLiteral("count-before.pdf")).contains(QStringLiteral("Pages: 10")));

    document->undoManager()->enableUndoRegistration(); // the page steps are undone below
    VRNKPLRemovePageRange range;
    range.prepare(*document, 5);
    quint64 end = 9;
    ASSERT_TRUE(range.validateEndPageIndex(end, nullptr));
    range.endPageIndex = end;
    platform::Error error;
    // Each page step is an undo step of its own, as one event each would make.
    const auto undo = document->undoManager();
    undo->beginUndoGrouping();
    ASSERT_TRUE(range.apply(*document, &error)) << error.localizedDescription().toStdString();
    undo->endUndoGrouping();
    ASSERT_EQ(layoutOf(*document)->countOfPageRepresentations(), 5);
    const QString after = firstPageText(QStringLiteral("count-after.pdf"));
    EXPECT_TRUE(after.contains(QStringLiteral("Pages: 5"))) << after.toStdString();

    VRNKPLAddPages insert;
    insert.prepare(*document, 4);
    insert.after = true;
    insert.numberOfPages = 2;
    undo->beginUndoGrouping();
    ASSERT_TRUE(insert.apply(*document, &error)) << error.localizedDescription().toStdString();
    undo->endUndoGrouping();
    const QString inserted = firstPageText(QStringLiteral("count-inserted.pdf"));
    EXPECT_TRUE(inserted.contains(QStringLiteral("Pages: 7"))) << inserted.toStdString();

    VRNKPLDocumentSetup setup;
    setup.reloadFromDocument(document.get());
    setup.numberOfPages = 3;
    undo->beginUndoGrouping();
    ASSERT_TRUE(setup.applyToDocument(*document, &error))
        << error.localizedDescription().toStdString();
    undo->endUndoGrouping();
    const QString setUp = firstPageText(QStringLiteral("count-setup.pdf"));
    EXPECT_TRUE(setUp.contains(QStringLiteral("Pages: 3"))) << setUp.toStdString();

    // Undo and redo of each of the three steps show the count they leave.
    struct Step
    {
        bool undoing;
        int count;
    };
    for (const Step &step : {Step{true, 7}, Step{true, 5}, Step{true, 10}, Step{false, 5},
                             Step{false, 7}, Step{false, 3}, Step{true, 7}}) {
        SCOPED_TRACE(testing::Message() << (step.undoing ? "undo to " : "redo to ") << step.count);
        step.undoing ? undo->undo() : undo->redo();
        ASSERT_EQ(layoutOf(*document)->countOfPageRepresentations(), step.count);
        const QString shown = firstPageText(QStringLiteral("count-undo.pdf"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Pages: %1").arg(step.count)))
            << shown.toStdString();
    }
    VRNAppKit::setCommandEntryHooks({});
}

// Page commands that re-pair the spreads of a facing-pages document, done,
// undone and redone: each time a view made afresh exports every page with
// its own page number and the running head of its side, both drawn from the
// master.
TEST(ViewExport, MasterTextOfRePairedPagesShowsEachPageItsNumberAndSide)
{
    struct Case
    {
        const char *name;
        int pagesAfter;
        std::function<bool(VRNDocument &, platform::Error *)> apply;
    };
    const Case cases[] = {
        {"a page inserted at the front", 7,
         [](VRNDocument &document, platform::Error *error) {
             VRNKPLAddPages insert;
             insert.prepare(document, 0);
             insert.after = false;
             insert.numberOfPages = 1;
             return insert.apply(document, error);
         }},
        {"the last page moved to the front", 6,
         [](VRNDocument &document, platform::Error *error) {
             const auto pages = layoutOf(document);
             return VRNAppKit::createAndProcessCommandOfClass(
                 VRNMovePageCmd::staticClass(),
                 [&](const VRNCommandPtr &made, platform::Error *prepError) {
                     made->setTarget(document.self());
                     return static_cast<VRNMovePageCmd &>(*made).prepareWithPageLayoutManager(
                         pages, {pages->pageRepresentations().last()}, 0, prepError);
                 },
                 error);
         }},
        {"the first page removed", 5,
         [](VRNDocument &document, platform::Error *error) {
             VRNKPLRemovePageRange range;
             range.prepare(document, 0);
             range.endPageIndex = 0;
             return range.apply(document, error);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VRNDocumentPtr document = exportDocument(6, 400, 300, true);
        enterCommandsInto(document);
        const auto masters =
            std::static_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager());
        ASSERT_EQ(masters->countOfPageRepresentations(), 2);
        for (qint64 m = 0; m < 2; ++m) {
            const bool left = masters->pageRepresentations().at(m)->pageType() == KPLPageTypeLeft;
            addTextFrame(*document, *masters, m, {40, 20, 300, 40},
                         left ? QStringLiteral("Head left") : QStringLiteral("Head right"));
            const auto footer =
                addTextFrame(*document, *masters, m, {40, 230, 300, 40}, QStringLiteral("Page "));
            insertPageField(*document, *footer, VRNPageNumberTextGenerator::PageNumber,
                            footer->length());
        }
        const auto undo = document->undoManager();
        undo->enableUndoRegistration();

        // Every page read back from a file exported through a new view.
        const auto checkExport = [&](const QString &state, int count) {
            SCOPED_TRACE(state.toStdString());
            const auto pages = layoutOf(*document);
            ASSERT_EQ(pages->countOfPageRepresentations(), count);
            const auto doc = imposed(document);
            const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, count - 1);
            ASSERT_EQ(views.size(), count);
            const QString path = QDir(testsupport::temporaryFolder()).filePath("repaired.pdf");
            VRNViewExporter exporter(document->documentViewModel());
            platform::Error error;
            ASSERT_TRUE(exporter.writePDF(views, 0, path, nullptr, &error))
                << error.localizedDescription().toStdString();
            ASSERT_EQ(pdfPageSizes(path).size(), count);
            const QRegularExpression folio(QStringLiteral("Page (\\S+)"));
            for (int page = 1; page <= count; ++page) {
                QString out;
                testsupport::runProgram(
                    "pdftotext",
                    {"-f", QString::number(page), "-l", QString::number(page), path, "-"}, &out);
                const QString shown = out.simplified();
                QStringList numbers;
                for (auto it = folio.globalMatch(shown); it.hasNext();)
                    numbers << it.next().captured(1);
                // One number, the page's own.
                EXPECT_EQ(numbers.join(u' ').toStdString(),
                          std::to_string(page - 1 + pages->pageIndexOffset()))
                    << page << ": " << shown.toStdString();
                const bool left =
                    pages->pageRepresentations().at(page - 1)->pageType() == KPLPageTypeLeft;
                EXPECT_EQ(shown.count(QStringLiteral("Head ")), 1)
                    << page << ": " << shown.toStdString();
                EXPECT_TRUE(shown.contains(left ? QStringLiteral("Head left")
                                                : QStringLiteral("Head right")))
                    << page << ": " << shown.toStdString();
            }
        };
        checkExport(QStringLiteral("before"), 6);
        platform::Error error;
        undo->beginUndoGrouping();
        ASSERT_TRUE(c.apply(*document, &error)) << error.localizedDescription().toStdString();
        undo->endUndoGrouping();
        checkExport(QStringLiteral("done"), c.pagesAfter);
        undo->undo();
        checkExport(QStringLiteral("undone"), 6);
        undo->redo();
        checkExport(QStringLiteral("redone"), c.pagesAfter);
        undo->removeAllActions();
        VRNAppKit::setCommandEntryHooks({});
    }
}

TEST(ViewExport, SelectedFramesGoOnOnePageAndIntoABitmapOfTheirBox)
{
    const auto document = exportDocument(1);
    // At whole points of the document's coordinates.
    const platform::Rect page =
        layoutOf(*document)->pageRepresentations().first()->transformedBounds();
    addFrame(*document, {std::ceil(page.minX()) - page.minX() + 40,
                         std::ceil(page.minY()) - page.minY() + 60, 100, 50});
    const auto doc = imposed(document);
    doc.view()->sheetViews().first()->ensureContent();
    // The new frame among the frames the page holds.
    QList<KPXAbstractViewPtr> frames;
    for (const auto &frame : doc.view()->subviewsOfKind(&KPLFrameView::staticClass(), 1))
        if (VRNViewExporter::mediaBoxForView(frame).size == platform::Size(100, 50))
            frames.append(frame);
    ASSERT_EQ(frames.size(), 1);
    KPXAbstractView::setSelectStateOfViews(frames, true);
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 1, 0, 0);
    ASSERT_EQ(views, frames);
    const platform::Rect box = VRNViewExporter::mediaBoxForViews(views);
    EXPECT_DOUBLE_EQ(box.width(), 100);
    EXPECT_DOUBLE_EQ(box.height(), 50);

    VRNViewExporter exporter(document->documentViewModel());
    const QImage bitmap = exporter.renderBitmap(views, 300, nullptr);
    EXPECT_EQ(bitmap.size(), QSize(417, 209));
    // 417 pixels at 300 dpi are 100.08 points.
    EXPECT_NEAR(bitmap.width() / (bitmap.dotsPerMeterX() * 0.0254) * 72, 100.08, 0.01);

    const QString path = QDir(testsupport::temporaryFolder()).filePath("frames.pdf");
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(views, 1, path, nullptr, &error));
    EXPECT_EQ(pdfPageSizes(path), QStringList({"100x50"}));
}

// A bitmap is its box's scaled size rounded up, wherever the box lies: a
// 200 x 100 point page at 150 dpi is 417 x 209 pixels, and its content
// starts at its first pixel.
TEST(ViewExport, BitmapSizeIsTheScaledSizeRoundedUpWhereverThePageLies)
{
    const auto doc = imposed(exportDocument(1, 200, 100));
    addRectangle(*doc.document, 0, {0, 0, 100, 50});
    const auto views = QList<KPXAbstractViewPtr>{VRNViewExporter::spreadOfView(
        VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0).first())};
    const platform::Rect box = VRNViewExporter::mediaBoxForViews(views);
    ASSERT_NEAR(box.width(), 200, 1e-9);
    ASSERT_NEAR(box.height(), 100, 1e-9);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QImage bitmap = exporter.renderBitmap(views, 150, nullptr);
    EXPECT_EQ(bitmap.size(), QSize(417, 209));
    // The rectangle covers the upper left quarter: 208.3 x 104.2 pixels.
    EXPECT_LT(qGray(bitmap.pixel(1, 1)), 200);
    EXPECT_LT(qGray(bitmap.pixel(207, 103)), 200);
    EXPECT_EQ(qAlpha(bitmap.pixel(210, 106)), 0);

    const struct
    {
        double width, height, scale, pixelsWide, pixelsHigh;
    } cases[] = {
        {200, 100, 150.0 / 72, 417, 209}, {100, 50, 300.0 / 72, 417, 209}, {72, 36, 1, 72, 36},
        {595, 842, 1, 595, 842},          {10.2, 0.4, 1, 11, 1},
    };
    for (const auto &c : cases) {
        const platform::Size pixels =
            VRNViewExporter::bitmapPixelSize({c.width, c.height}, c.scale);
        EXPECT_EQ(pixels, platform::Size(c.pixelsWide, c.pixelsHigh))
            << c.width << " x " << c.height;
    }
}

// A spot colour of the document's colour list that fills a frame on a page
// prints on its own plate: the exported PDF names its ink in a separation
// colour space, and the page still shows the colour.
TEST(ViewExport, ASpotColourOfTheDocumentExportsAsASeparationOfItsInk)
{
    if (!testsupport::haveProgram("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    const auto doc = imposed(exportDocument(1, 400, 300));
    const auto model = doc.document->model();
    const QString ink = QStringLiteral("Varnish Blue");
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        ink, platform::Color::deviceCMYK(1, 0.4, 0, 0), false);
    const auto spot = KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, model);
    ASSERT_TRUE(spot);
    model->colorManager()->addStyle(spot);
    addRectangle(*doc.document, 0, {50, 50, 200, 100})->fillStyle()->setColor(spot);

    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0);
    ASSERT_EQ(views.size(), 1);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("spot-page.pdf");
    VRNViewExporter exporter(doc.document->documentViewModel());
    platform::Error error;
    ASSERT_TRUE(exporter.writePDF(views, 0, path, platform::create<QORProgress>(qint64(1)), &error))
        << error.localizedDescription().toStdString();
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    QString out, err;
    ASSERT_EQ(testsupport::runProgram("qpdf", {"--json=2", "--json-key=qpdf", path}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains("\"/Separation\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"/" + ink + "\"")) << out.toStdString();
    EXPECT_TRUE(hasInk(testsupport::renderPDFWithPoppler(path, {"-f", "1", "-l", "1"})));
}

TEST(ViewExport, BitmapColourModels)
{
    const auto doc = imposed(exportDocument(1, 200, 100));
    addRectangle(*doc.document, 0, {50, 25, 100, 50});
    const auto views = QList<KPXAbstractViewPtr>{VRNViewExporter::spreadOfView(
        VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0).first())};
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QString folder = testsupport::temporaryFolder();
    const struct
    {
        const char *format;
        unsigned model;
        bool alpha;
        const char *identify; // ImageMagick: colour space, depth, opaque, corner
    } cases[] = {
        {"PNG", 0, true, "Gray 16 true"},        {"TIFF", 0, false, "Gray 16 true"},
        {"TIFF", 2, true, "CMYK 8 true"},        {"JPEG", 2, false, "CMYK 8 true"},
        {"PNG", 1, true, "sRGB 8 false"},        {"TIFF", 1, true, "sRGB 8 false"},
        {"PNG", 1, false, "sRGB 8 true"},        {"JPEG", 1, false, "sRGB 8 true"},
        {"GIF", 1, false, "sRGB 8 true"},        {"GIF", 1, true, "sRGB 8 false"},
        {"JPEG-2000", 0, false, "Gray 16 true"}, {"JPEG-2000", 1, true, "sRGB 8 false"},
        {"JPEG-2000", 1, false, "sRGB 8 true"},
    };
    for (const auto &c : cases) {
        const QString name =
            QStringLiteral("model%1-%2-%3.%4")
                .arg(c.model)
                .arg(c.alpha)
                .arg(c.format)
                .arg(QString(c.format) == "JPEG-2000" ? QStringLiteral("jp2")
                                                      : QString(c.format).toLower());
        const QString path = QDir(folder).filePath(name);
        platform::Error error;
        ASSERT_TRUE(exporter.writeBitmapFile(views, path, c.format,
                                             {{"Resolution", 144},
                                              {"ColorModel", c.model},
                                              {"Alpha", c.alpha},
                                              {"Quality", 1.0},
                                              {"CompressionType", 5}},
                                             nullptr, &error))
            << name.toStdString() << error.localizedDescription().toStdString();
        QString out;
        testsupport::runProgram("identify", {"-format", "%[colorspace] %z %[opaque] %w %h", path},
                                &out);
        EXPECT_EQ(out.trimmed(), QString(c.identify) + " 400 200") << name.toStdString();
        // Paper white stays white (no ink), the rectangle is drawn.
        QString corner, middle;
        testsupport::runProgram("convert",
                                {path, "-colorspace", "sRGB", "-format",
                                 "%[fx:int(255*p{0,0}.r)] %[fx:int(255*p{0,0}.a)]", "info:"},
                                &corner);
        EXPECT_EQ(corner, c.alpha && c.model == 1 ? "0 0" : "255 255") << name.toStdString();
        testsupport::runProgram(
            "convert",
            {path, "-colorspace", "sRGB", "-format", "%[fx:int(255*p{200,100}.r)]", "info:"},
            &middle);
        EXPECT_LT(middle.toInt(), 200) << name.toStdString();
    }
    // A format no writer knows fails with an error and leaves nothing.
    platform::Error error;
    const QString unknown = QDir(folder).filePath("picture.pcx");
    EXPECT_FALSE(
        exporter.writeBitmapFile(views, unknown, "PCX", {{"Resolution", 72}}, nullptr, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(QFileInfo::exists(unknown));
}

TEST(ViewExport, SeparateFilesAreNamedAfterTheFolderAndReplaceWhatWasThere)
{
    const auto doc = imposed(exportDocument(3, 100, 100));
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 2);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QString folder = QDir(testsupport::temporaryFolder()).filePath("Brochure");
    testsupport::writeFile(QDir(folder).filePath("old.txt"), "old");
    platform::Error error;
    ASSERT_TRUE(exporter.writeSeparateBitmapFiles(
        views, folder, "JPEG", "jpg", {{"Resolution", 72}, {"Quality", 0.8}}, nullptr, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"Brochure.jpg", "Brochure1.jpg", "Brochure2.jpg"}));
    EXPECT_EQ(QImageReader(QDir(folder).filePath("Brochure2.jpg")).size(), QSize(100, 100));

    // A place where no folder can be made (below a plain file) is an error,
    // and nothing is written.
    const QString locked = QDir(testsupport::temporaryFolder()).filePath("plain");
    testsupport::writeFile(locked, "plain");
    platform::Error refused;
    EXPECT_FALSE(exporter.writeSeparateBitmapFiles(views, QDir(locked).filePath("Out"), "PNG",
                                                   "png", {{"Resolution", 72}}, nullptr, &refused));
    EXPECT_FALSE(refused.isNull());
    EXPECT_FALSE(exporter.writePDF(views, 0, QDir(locked).filePath("out.pdf"), nullptr, &refused));
    EXPECT_TRUE(QFileInfo(locked).isFile());
}

// The folder of separate files is the one named, whatever its name looks
// like: pages exported as "Flyer.png" (as the save panel gives the name)
// make a folder "Flyer.png" holding "Flyer.png", "Flyer1.png". A folder
// "Flyer" beside it is the user's and stays as it was; only what lay at the
// chosen name goes to the trash, and only once the new files are written.
TEST(ViewExport, SeparateFilesGoIntoTheFolderNamedAndLeaveItsNeighboursAlone)
{
    const auto doc = imposed(exportDocument(2, 100, 100));
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 1);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QDir dir(testsupport::temporaryFolder());
    testsupport::writeFile(dir.filePath("Flyer/mine.txt"), "mine");
    testsupport::writeFile(dir.filePath("Flyer.png/old.txt"), "old");
    platform::Error error;
    ASSERT_TRUE(exporter.writeSeparateBitmapFiles(views, dir.filePath("Flyer.png"), "PNG", "png",
                                                  {{"Resolution", 72}}, nullptr, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(QDir(dir.filePath("Flyer.png")).entryList(QDir::Files, QDir::Name),
              QStringList({"Flyer.png", "Flyer1.png"}));
    EXPECT_EQ(QDir(dir.filePath("Flyer")).entryList(QDir::Files, QDir::Name),
              QStringList({"mine.txt"}));
    // Nothing else beside them: no hidden folder left from the writing.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Flyer", "Flyer.png"}));
    // What the name replaced is in the trash, whole.
    const QDir trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     "/Trash/files");
    bool trashed = false;
    for (const QString &name : trash.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.startsWith("Flyer"))
            trashed = trashed || QFileInfo::exists(trash.filePath(name + "/old.txt"));
    EXPECT_TRUE(trashed) << qPrintable(trash.path());

    // An export that fails (a format without a file name extension, a
    // format no writer knows) says why, leaves nothing and replaces nothing.
    const struct
    {
        const char *format;
        const char *extension;
    } failing[] = {{"GIF", ""}, {"PCX", "pcx"}};
    for (const auto &f : failing) {
        platform::Error refused;
        EXPECT_FALSE(exporter.writeSeparateBitmapFiles(views, dir.filePath("Flyer.png"), f.format,
                                                       f.extension, {{"Resolution", 72}}, nullptr,
                                                       &refused))
            << f.format;
        EXPECT_FALSE(refused.localizedDescription().isEmpty()) << f.format;
        EXPECT_EQ(QDir(dir.filePath("Flyer.png")).entryList(QDir::Files, QDir::Name),
                  QStringList({"Flyer.png", "Flyer1.png"}))
            << f.format;
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"Flyer", "Flyer.png"}))
            << f.format;
    }
}

// Pages in every bitmap format the export offers, read back by independent
// readers: each file is a picture of its page in its format.
TEST(ViewExport, PagesExportInEveryBitmapFormatOffered)
{
    const auto doc = imposed(exportDocument(2, 100, 50));
    addRectangle(*doc.document, 1, {25, 10, 50, 30});
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 1);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QDir dir(testsupport::temporaryFolder());
    const struct
    {
        const char *format;
        const char *extension;
        const char *magick; // ImageMagick's name of the format (BMP: of its version)
    } formats[] = {{"JPEG", "jpg", "JPEG"}, {"JPEG-2000", "jp2", "JP2"}, {"GIF", "gif", "GIF"},
                   {"PNG", "png", "PNG"},   {"TIFF", "tif", "TIFF"},     {"BMP", "bmp", "BMP"}};
    // Folders named without a number at the end, which the files' numbers
    // would continue.
    char letter = 'A';
    for (const auto &f : formats) {
        const QString base = QStringLiteral("Pages %1").arg(QChar::fromLatin1(letter++));
        const QString folder = dir.filePath(base + QLatin1Char('.') + f.extension);
        platform::Error error;
        ASSERT_TRUE(exporter.writeSeparateBitmapFiles(views, folder, f.format, f.extension,
                                                      {{"Resolution", 144}, {"Quality", 0.8}},
                                                      nullptr, &error))
            << f.format << ": " << error.localizedDescription().toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
                  QStringList({base + "." + f.extension, base + "1." + f.extension}))
            << f.format;
        const QString second = QDir(folder).filePath(base + "1." + f.extension);
        QString out;
        testsupport::runProgram("identify", {"-format", "%m %w %h", second}, &out);
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(f.magick))) << out.toStdString();
        EXPECT_TRUE(out.trimmed().endsWith(QStringLiteral(" 200 100"))) << out.toStdString();
        // The rectangle is drawn in the middle, paper white around it.
        QString pixels;
        testsupport::runProgram(
            "convert",
            {second, "-format", "%[fx:int(255*p{100,50}.b)] %[fx:int(255*p{2,2}.g)]", "info:"},
            &pixels);
        const QStringList values = pixels.split(' ');
        ASSERT_EQ(values.size(), 2) << f.format << pixels.toStdString();
        EXPECT_NEAR(values[0].toInt(), 153, 12) << f.format; // 0.6 blue
        EXPECT_GE(values[1].toInt(), 250) << f.format;
    }
}

// The view showing an object in a tree of views, or null.
KPXAbstractViewPtr viewShowing(const KPXAbstractViewPtr &root, const platform::Object *shown)
{
    if (const KPLController *controller = root->controller();
        controller && controller->controlledObject().get() == shown)
        return root;
    for (const KPXAbstractViewPtr &sub : root->subviews())
        if (KPXAbstractViewPtr found = viewShowing(sub, shown))
            return found;
    return nullptr;
}

int grabpointsInTree(const KPXAbstractViewPtr &root)
{
    int count = int(root->allGrabpoints().size());
    for (const KPXAbstractViewPtr &sub : root->subviews())
        count += grabpointsInTree(sub);
    return count;
}

// The views an export collects are only drawn: no view of their tree has a
// grab point. A document view made
// afterwards for the user to work in (first in a fresh process, as when a
// document is exported before its window opens) gives the same shape the
// handles the layout view selects and drags by, each with its cursor.
TEST(ViewExport, ExportedViewsHaveNoGrabPointsAndViewsToWorkInHaveTheirs)
{
    const VRNDocumentPtr document = exportDocument(1, 200, 200);
    const auto shape = addRectangle(*document, 0, {20, 20, 60, 40});
    const auto doc = imposed(document);
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0);
    ASSERT_EQ(views.size(), 1);
    // The page's spread holds the page and the layers with their shapes.
    KPXAbstractViewPtr tree = views.first();
    while (KPXAbstractViewPtr parent = tree->superview())
        tree = parent;
    ASSERT_TRUE(viewShowing(tree, shape.get()));
    EXPECT_EQ(grabpointsInTree(tree), 0);

    const KPLDocViewPtr workView =
        KPLDocView::createForSystemView(nullptr, doc.document->documentViewModel());
    ASSERT_TRUE(workView);
    const KPXAbstractViewPtr shown = shape->createViewTreeForDocumentView(workView, {});
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->hasGrabpoints());
    const qsizetype unselected = shown->allGrabpoints().size();
    shown->setSelected(true);
    EXPECT_GT(shown->allGrabpoints().size(), unselected);
    // The handles of a selected shape show the framework's drawn cursors.
    bool drawnCursor = false;
    for (const VRNGrabpointRepresentationPtr &grabpoint : shown->allGrabpoints()) {
        const auto cursor = grabpoint->currentCursor();
        ASSERT_TRUE(cursor);
        drawnCursor = drawnCursor || !cursor->image().isNull();
    }
    EXPECT_TRUE(drawnCursor);
}

// Views collected for export are only drawn, yet they follow the model: an
// edit made after they were collected (as between the pages of an export
// that lets the interface turn) is in the file they write, byte for byte as
// views collected after the edit write it.
TEST(ViewExport, ViewsCollectedBeforeAnEditExportWhatViewsCollectedAfterItExport)
{
    const VRNDocumentPtr document = exportDocument(2, 300, 200);
    const auto shape = addRectangle(*document, 0, {20, 20, 60, 40});
    const auto other = addRectangle(*document, 1, {100, 40, 50, 30});
    const auto text =
        addTextFrame(*document, *layoutOf(*document), 0, {20, 100, 200, 40}, "Before");
    const auto doc = imposed(document);
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 1);
    ASSERT_EQ(views.size(), 2);
    const QString folder = testsupport::temporaryFolder();
    const auto exported = [&](const QList<KPXAbstractViewPtr> &pages, const QString &name) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
        VRNViewExporter exporter(document->documentViewModel());
        platform::Error error;
        EXPECT_TRUE(exporter.writePDF(pages, 0, path, nullptr, &error)) << name.toStdString();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? withoutDatesAndIdentifier(file.readAll())
                                              : QByteArray();
    };
    QByteArray before = exported(views, QStringLiteral("unedited"));
    const std::pair<const char *, std::function<void()>> edits[] = {
        {"moved",
         [&] {
             shape->translateRelativeBy({30, 10}, KPLTransformMode::Carry);
         }},
        {"recoloured",
         [&] {
             shape->fillStyle()->setColor(KPLColor::createColorWithNSColor(
                 platform::Color::deviceRGB(0.8, 0.1, 0.1), document->model()));
         }},
        {"hidden", [&] { other->setHidden(true); }},
        {"retyped",
         [&] {
             text->replaceCharactersInRange(platform::Range(0, text->length()),
                                            QStringLiteral("After the edit"));
         }},
        {"added",
         [&] {
             addRectangle(*document, 1, {10, 10, 30, 30});
         }},
        {"removed",
         [&] {
             layerOfPage(*document, 0)
                 ->pageContainerLayer()
                 ->removeSubRepresentationIdenticalTo(shape.get());
         }},
    };
    for (const auto &[name, edit] : edits) {
        edit();
        const QByteArray collectedBefore = exported(views, QString::fromLatin1(name));
        const auto fresh = imposed(document);
        const QByteArray collectedAfter =
            exported(VRNViewExporter::viewsToExport(*fresh.view(), 0, 0, 1),
                     QString::fromLatin1(name) + QStringLiteral("-fresh"));
        EXPECT_NE(collectedBefore, before) << name;
        EXPECT_EQ(collectedBefore, collectedAfter) << name;
        before = collectedBefore;
    }
}

TEST(ViewExport, WhileTheInterfaceTurnsCancellingLeavesNoPDF)
{
    const auto doc = imposed(exportDocument(4, 100, 100));
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 3);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath("background.pdf");
    int completions = 0;
    bool onMain = false;
    auto progress = exporter.exportViews(views, 0, "PDF", "pdf", {}, false, path,
                                         [&](const platform::Error &error) {
                                             ++completions;
                                             onMain = QThread::currentThread() == qApp->thread();
                                             EXPECT_TRUE(error.isNull());
                                         });
    ASSERT_TRUE(testsupport::spinUntil([&] { return completions == 1; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(pdfPageSizes(path).size(), 4);
    EXPECT_EQ(progress->completedUnitCount(), 4);

    // Cancelled after its first page: nothing under the name, nothing
    // beside it.
    const QString cancelledPath = QDir(folder).filePath("cancelled.pdf");
    progress = exporter.exportViews(views, 0, "PDF", "pdf", {}, false, cancelledPath,
                                    [&](const platform::Error &) { ++completions; });
    const int observer = progress->addObserver([](QORProgress &p) {
        if (p.completedUnitCount() == 1)
            p.cancel();
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return completions == 2; }));
    progress->removeObserver(observer);
    EXPECT_EQ(progress->completedUnitCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(cancelledPath));
    EXPECT_TRUE(partialFilesIn(folder).isEmpty());
}

// The disk fills while the files are written: the user is told why, under
// the file's own name; what was under the name stays and nothing is left
// beside it.
TEST(ViewExport, AWriteThatFailsPartWayLeavesNothingHalfWritten)
{
    const auto doc = imposed(exportDocument(3, 400, 300));
    for (int page = 0; page < 3; ++page)
        addRectangle(*doc.document, page, {50, 50, 100, 100});
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 2);
    VRNViewExporter exporter(doc.document->documentViewModel());
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath("pages.pdf");
    testsupport::writeFile(path, "old");
    const QString bitmaps = QDir(folder).filePath("Pages");
    platform::Error pdfError, bitmapError;
    bool pdfWritten = true, bitmapsWritten = true;
    {
        const testsupport::FileSizeLimit limit(512);
        pdfWritten = exporter.writePDF(views, 0, path, nullptr, &pdfError);
        bitmapsWritten = exporter.writeSeparateBitmapFiles(
            views, bitmaps, "PNG", "png", {{"Resolution", 300}}, nullptr, &bitmapError);
    }
    EXPECT_FALSE(pdfWritten);
    EXPECT_EQ(pdfError.localizedDescription(),
              "The file \u201cpages.pdf\u201d couldn\u2019t be saved.");
    EXPECT_EQ(pdfError.localizedFailureReason(), "File too large.")
        << pdfError.localizedDescription().toStdString();
    EXPECT_EQ(pdfError.userInfo().value(platform::FilePathErrorKey).toString(), path);
    EXPECT_EQ(testsupport::fileContents(path), "old");
    EXPECT_TRUE(partialFilesIn(folder).isEmpty());

    EXPECT_FALSE(bitmapsWritten);
    EXPECT_EQ(bitmapError.localizedDescription(),
              "The file \u201cPages.png\u201d couldn\u2019t be saved.");
    EXPECT_TRUE(QDir(bitmaps).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // With room again, the same export goes through.
    ASSERT_TRUE(exporter.writePDF(views, 0, path, nullptr, &pdfError));
    EXPECT_EQ(pdfPageSizes(path).size(), 3);
}

TEST(DocThumbnail, FirstSpreadAt72And144DotsPerInch)
{
    const auto document = exportDocument(2, 595.3, 841.9);
    auto thumbnail = VRNOffscreenDocumentView::createForDocument<VRNDocThumbnailView>(*document);
    ASSERT_TRUE(thumbnail && thumbnail->impose());
    EXPECT_EQ(thumbnail->documentView()->countOfSheetViews(), 1);
    const QByteArray small = thumbnail->thumbnailImageDataWithFormat("JPEG", 72, false);
    const QByteArray preview = thumbnail->thumbnailImageDataWithFormat("JPEG", 144, false);
    QImage image = QImage::fromData(small, "JPEG");
    EXPECT_EQ(image.size(), QSize(596, 842));
    // 595.3 x 841.9 points at twice the scale: 1190.6 x 1683.8, rounded up.
    EXPECT_EQ(QImage::fromData(preview, "JPEG").size(), QSize(1191, 1684));
    EXPECT_GT(qGray(image.pixel(300, 400)), 245); // on white
    EXPECT_TRUE(thumbnail->thumbnailImageDataWithFormat("WEBP", 72, false).isEmpty());
    EXPECT_FALSE(thumbnail->thumbnailImageDataWithFormat("TIFF", 72, false).isEmpty());
}

// The pages drawn on one thread and on several give the same file, byte for
// byte: a text chain through the pages and a page number of the master on
// each (laid out as the pages are handed out), the same picture on every
// page and a picture of its own on one, rectangles of one colour, fonts
// first used on later pages and in other orders on other pages, glyphs
// first used on a later page, and a placed PDF page (which a page draft
// cannot take: that page is recorded and played into the file).
TEST(ViewExport, PagesDrawnOnSeveralThreadsWriteTheFileOfOneThread)
{
    constexpr int Pages = 7;
    const VRNDocumentPtr document = exportDocument(Pages, 400, 300);
    const auto masters =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager());
    ASSERT_TRUE(masters && masters->countOfPageRepresentations() > 0);
    const auto footer =
        addTextFrame(*document, *masters, 0, {40, 250, 300, 30}, QStringLiteral("Page "));
    insertPageField(*document, *footer, VRNPageNumberTextGenerator::PageNumber, 5);
    const auto tables = addTextChain(*document, Pages - 1);
    QStringList words;
    for (int i = 0; i < 900; ++i)
        words << QStringLiteral("word%1").arg(i, 4, 10, QLatin1Char('0'));
    KPLTextFrameTypeHandler::sharedHandler()
        ->textStorageOfContent(tables.first()->content().get())
        ->replaceCharactersInRange(platform::Range(0, 0), words.join(' '));
    const QString folder = testsupport::temporaryFolder();
    const QString shared = QDir(folder).filePath(QStringLiteral("shared.png"));
    const QString own = QDir(folder).filePath(QStringLiteral("own.png"));
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 10));
    ASSERT_TRUE(picture.save(shared));
    picture.fill(qRgb(10, 90, 200));
    ASSERT_TRUE(picture.save(own));
    for (int p = 0; p < Pages; ++p) {
        addPictureFrame(*document, p, {10, 10, 48, 36}, shared);
        addRectangle(*document, p, {340, 10, 40, 20});
    }
    addPictureFrame(*document, 3, {70, 10, 32, 24}, own);
    // Fonts first used on later pages, in other orders; glyphs of the
    // chain's font first used on page 6.
    const auto footnote = [&](int page, const QString &text, const char *font) {
        addTextFrame(*document, *layoutOf(*document), page, {60, 50, 300, 24}, text,
                     QString::fromLatin1(font));
    };
    footnote(2, QStringLiteral("Quixotic jumbo"), "NimbusRoman-Regular");
    footnote(4, QStringLiteral("Vex; QJZ"), "NimbusMonoPS-Regular");
    footnote(5, QStringLiteral("Roman after mono: XKCD"), "NimbusRoman-Regular");
    footnote(6, QStringLiteral("Glyphs first used here: QXZ!?"), "NimbusSans-Regular");
    // A placed PDF page, drawn on page 1.
    const QString placed = QDir(folder).filePath(QStringLiteral("placed.pdf"));
    {
        platform::PDFContext pdf(platform::PDFDataConsumer::forFile(placed));
        pdf.beginPage(platform::Rect(0, 0, 40, 30));
        pdf.setFillColor(platform::Color::deviceRGB(0, 0.6, 0.2));
        pdf.fillRect(platform::Rect(5, 5, 30, 20));
        pdf.endPage();
        ASSERT_TRUE(pdf.close());
    }
    addPictureFrame(*document, 1, {110, 10, 40, 30}, placed);
    const auto doc = imposed(document);
    const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, Pages - 1);
    ASSERT_EQ(views.size(), Pages);

    // Several threads first, on views that have drawn nothing yet.
    const int before = VRNViewExporter::pdfDrawingThreads();
    QList<QByteArray> files;
    for (int threads : {4, 2, 1, 0}) {
        VRNViewExporter::setPDFDrawingThreads(threads);
        const QString path = QDir(folder).filePath(QStringLiteral("threads%1.pdf").arg(threads));
        VRNViewExporter exporter(doc.document->documentViewModel());
        QStringList texts;
        exporter.setProgressTextHandler([&](const QString &text) { texts << text; });
        auto progress = platform::create<QORProgress>(qint64(views.size()));
        platform::Error error;
        const bool written = exporter.writePDF(views, 0, path, progress, &error);
        VRNViewExporter::setPDFDrawingThreads(before);
        ASSERT_TRUE(written) << error.localizedDescription().toStdString();
        EXPECT_EQ(progress->completedUnitCount(), Pages) << threads;
        EXPECT_EQ(texts.size(), Pages) << threads;
        QString report;
        EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files << withoutDatesAndIdentifier(file.readAll());
    }
    for (qsizetype i = 1; i < files.size(); ++i)
        EXPECT_TRUE(files[i] == files.first()) << "export " << i;

    // What the file holds: the chain's words in order, the numbers, the
    // pictures.
    const QString path = QDir(folder).filePath(QStringLiteral("threads4.pdf"));
    QString out;
    testsupport::runProgram("pdftotext", {"-f", "4", "-l", "4", path, "-"}, &out);
    EXPECT_TRUE(out.contains(QStringLiteral("Page 4"))) << out.toStdString();
    const QStringList shown =
        out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^word\\d{4}$")));
    ASSERT_GT(shown.size(), 10) << out.toStdString();
    const qsizetype first = words.indexOf(shown.first());
    EXPECT_GT(first, 0);
    EXPECT_EQ(shown, words.mid(first, shown.size()));
    for (const auto &[page, line] :
         {std::pair{3, "Quixotic jumbo"}, std::pair{5, "Vex; QJZ"},
          std::pair{6, "Roman after mono: XKCD"}, std::pair{7, "Glyphs first used here: QXZ!?"}}) {
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
            &out);
        EXPECT_TRUE(out.contains(QString::fromLatin1(line))) << page << ": " << out.toStdString();
    }
    testsupport::runProgram("pdfimages", {"-list", path}, &out);
    // Header and rule, a line per picture shown: the shared one once per
    // page, its own once.
    EXPECT_EQ(out.split('\n', Qt::SkipEmptyParts).size(), 2 + Pages + 1) << out.toStdString();
}

// The text of a chain through many pages laid out while the pages before
// it are drawn and written on other threads: long paragraphs run on from
// frame to frame, page-number fields stand in the body, the text flows
// around a rectangle on two pages. Each export goes through a fresh view
// (nothing laid out yet) and writes the file of one thread, every time;
// the words read back in order and each field shows its own page.
TEST(ViewExport, PagesDrawnWhileLaterTextIsLaidOutWriteTheFileOfOneThread)
{
    constexpr int Pages = 24;
    const VRNDocumentPtr document = exportDocument(Pages, 400, 300);
    const auto tables = addTextChain(*document, Pages);
    QStringList words;
    QString text;
    for (int i = 0; i < 1500; ++i) {
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
        text += words.last() + (i % 170 == 169 ? QLatin1Char('\n') : QLatin1Char(' '));
    }
    const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        tables.first()->content().get());
    storage->replaceCharactersInRange(platform::Range(0, storage->length()), text);
    // "No" and a page-number field after the second word of some
    // paragraphs, the last first.
    for (int word : {851, 681, 511, 341, 171}) {
        const qint64 at = text.indexOf(words[word]) + words[word].size();
        storage->replaceCharactersInRange(platform::Range(at, 0), QStringLiteral(" No "));
        insertPageField(*document, *storage, VRNPageNumberTextGenerator::PageNumber, at + 4);
    }
    for (int page : {2, 9}) {
        const platform::Rect bounds =
            layoutOf(*document)->pageRepresentations().at(page)->transformedBounds();
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({bounds.minX() + 150, bounds.minY() + 100});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 60, 50})),
            prefix, document->model());
        frame->setContentFlowMode(KPLContentFlowRectangular);
        layerOfPage(*document, page)->pageContainerLayer()->addSubRepresentation(frame);
        layoutOf(*document)
            ->pageContainerRepresentations()
            .at(page)
            ->pageContainer()
            ->contentFlowRegistry()
            ->updateContentFlow();
    }
    const QString folder = testsupport::temporaryFolder();
    const int before = VRNViewExporter::pdfDrawingThreads();
    QByteArray first;
    for (int round = 0; round < 3; ++round)
        for (int threads : {4, 1}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", threads " << threads);
            const auto doc = imposed(document);
            const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, Pages - 1);
            ASSERT_EQ(views.size(), Pages);
            const QString path =
                QDir(folder).filePath(QStringLiteral("laid-out%1.pdf").arg(threads));
            VRNViewExporter::setPDFDrawingThreads(threads);
            VRNViewExporter exporter(doc.document->documentViewModel());
            auto progress = platform::create<QORProgress>(qint64(views.size()));
            platform::Error error;
            const bool written = exporter.writePDF(views, 0, path, progress, &error);
            VRNViewExporter::setPDFDrawingThreads(before);
            ASSERT_TRUE(written) << error.localizedDescription().toStdString();
            EXPECT_EQ(progress->completedUnitCount(), Pages);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = withoutDatesAndIdentifier(file.readAll());
            if (first.isEmpty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first);
        }

    const QString path = QDir(folder).filePath(QStringLiteral("laid-out4.pdf"));
    QStringList shown;
    QStringList numbers;
    for (int page = 1; page <= Pages; ++page) {
        QString out;
        testsupport::runProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"},
            &out);
        const QStringList tokens =
            out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QStringList onPage = tokens.filter(QRegularExpression(QStringLiteral("^w\\d{4}$")));
        EXPECT_FALSE(onPage.isEmpty()) << "page " << page;
        shown += onPage;
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
            if (tokens[i] == QStringLiteral("No")) {
                numbers << tokens[i + 1];
                EXPECT_EQ(tokens[i + 1], QString::number(page)) << "page " << page;
            }
    }
    ASSERT_GT(shown.size(), 1000);
    EXPECT_EQ(shown, words.mid(0, shown.size()));
    EXPECT_EQ(numbers.size(), 5) << numbers.join(' ').toStdString();
}

// A picture of 16,000 × 16,000 pixels (256 megapixels, a small PNG file)
// in an image frame of a document, exported to PDF by a second process:
// the picture goes in at full size row by row from its file, so the
// process's peak memory stays far under what the decoded picture takes,
// and the page shows the picture upright where the frame shows it.
TEST(ViewExport, AHugePictureInAFrameExportsWithinBoundedMemory)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    // The second process writes the PDF where the first one reads it.
    if (qEnvironmentVariableIsEmpty("SORVINA_HUGE_PICTURE_EXPORT"))
        qputenv("SORVINA_HUGE_PICTURE_PDF",
                QDir(testsupport::temporaryFolder()).filePath("huge-picture.pdf").toLocal8Bit());
    const QString pdf = qEnvironmentVariable("SORVINA_HUGE_PICTURE_PDF");
    if (!qEnvironmentVariableIsEmpty("SORVINA_HUGE_PICTURE_EXPORT")) {
        // Squares of 1,600 pixels, and a black block left of the middle and
        // above it.
        const QString picture = QDir(testsupport::temporaryFolder()).filePath("Huge.png");
        testsupport::writeFile(picture,
                               testsupport::handMadePNG(16000, 16000, [](quint32 x, quint32 y) {
                                   return quint8(x >= 7900 && x < 8000 && y >= 7700 && y < 8000
                                                     ? 0
                                                     : ((x / 1600 + y / 1600) % 2 ? 220 : 90));
                               }));
        const auto document = exportDocument(1, 400, 400);
        addPictureFrame(*document, 0, {50, 60, 300, 200}, picture);
        const auto doc = imposed(document);
        const auto views = VRNViewExporter::viewsToExport(*doc.view(), 0, 0, 0);
        ASSERT_EQ(views.size(), 1);
        VRNViewExporter exporter(document->documentViewModel());
        platform::Error error;
        ASSERT_TRUE(exporter.writePDF(views, 0, pdf, nullptr, &error))
            << error.localizedDescription().toStdString();
        // The decoded picture alone would take 256 MB, and it took twice
        // that and more.
        EXPECT_LT(testsupport::peakResidentKilobytes(),
                  testsupport::scaledMemoryKilobytes(400 * 1024));
        return;
    }
    QString out, err;
    const int code = testsupport::runTestInSecondProcess(
        "SORVINA_HUGE_PICTURE_EXPORT",
        QStringLiteral("ViewExport.AHugePictureInAFrameExportsWithinBoundedMemory"), &out, &err,
        300000);
    EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    QString listing;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf},
                                      &listing),
              0);
    EXPECT_TRUE(listing.contains(
        QRegularExpression(QStringLiteral("image\\s+16000\\s+16000\\s+gray\\s+1\\s+8"))))
        << listing.toStdString();
    const QImage page = testsupport::renderPDFWithPoppler(pdf, {"-r", "72"});
    ASSERT_EQ(page.size(), QSize(400, 400));
    // The picture at 300 pixels per inch, its middle on the page's middle,
    // cut to the frame (50 to 350 across, 60 to 260 down): the block at 176
    // to 200 across and 128 to 200 down, dark squares above left and below
    // right of the middle, light ones beside them.
    EXPECT_GT(qGray(page.pixel(45, 100)), 250);
    EXPECT_GT(qGray(page.pixel(355, 100)), 250);
    EXPECT_GT(qGray(page.pixel(200, 265)), 250);
    EXPECT_LT(qGray(page.pixel(190, 160)), 20);
    EXPECT_NEAR(qGray(page.pixel(190, 110)), 90, 20);
    EXPECT_NEAR(qGray(page.pixel(160, 160)), 90, 20);
    EXPECT_NEAR(qGray(page.pixel(210, 160)), 220, 20);
    EXPECT_NEAR(qGray(page.pixel(190, 230)), 220, 20);
    EXPECT_NEAR(qGray(page.pixel(210, 230)), 90, 20);
}
