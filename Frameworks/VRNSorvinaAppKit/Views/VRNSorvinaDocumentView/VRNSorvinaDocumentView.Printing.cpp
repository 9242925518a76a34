/*
 * Turns the canvas's sheets into printed pages. A print canvas is built and imposed for given
 * print settings, its pagination is refreshed when marks or bleeds change, and writePDF then
 * writes the sheets while a listener's delegate supplies the page boxes. Printing to a file ends
 * there; for a real printer the PDF goes into a temporary folder and is handed to CUPS with the
 * copies and page range as options. Page numbers count from 1 in the pagination and in the
 * printer's range, but sheet ranges and list indexes count from 0.
 */
#include "VRNSorvinaDocumentView.Printing.h"

#include "VRNSorvinaDocumentView.h"

#include "DocumentSystem/VRNPDFPageBoxWriter/VRNPDFPageBoxWriter.h"
#include "VRNSorvinaAppKit.h"

#include "VRNPDFCreationListener/VRNPDFCreationListener.h"

#include "DocumentModel/KPLDoc/VRNPrintInfo.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNImposingController.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Documents/Document.h"
#include "Foundation/TemporaryFiles.h"
#include "Runtime/LoadedLibrary.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>

namespace VRNSorvinaDocumentViewPrinting {

namespace {

// Every error made here has code 5, so only the description tells one cause from another.
platform::Error printError(const QString &description)
{
    return platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 5, description);
}

// The sheets' marks for the page boxes, read on the thread that writes.
VRNPDFPageBoxWriter::SheetSource sheetMarks(const QList<KPLSheetViewPtr> &sheets)
{
    // The function captures its own copy of the list, so it does not depend on the caller's.
    // Indexes outside the list and sheets without mark information give no marks.
    return [sheets](qsizetype index) -> std::optional<VRNSheetPrintMarks> {
        if (index < 0 || index >= sheets.size() || !sheets[index]->printMarksInfo())
            return std::nullopt;
        const VRNPrintMarksInfo &info = *sheets[index]->printMarksInfo();
        const platform::Rect marks = info.pageMarkArea();
        const platform::Rect bleed = info.bleedArea();
        // The mark and bleed rectangles are read as four margins, not as a position and size: minX
        // and minY are the margins on the low sides, width and height those on the high sides.
        // rectForPage reads them the same way.
        return VRNSheetPrintMarks{sheets[index]->pathBounds().size,
                                  {marks.minX(), marks.minY(), marks.width(), marks.height()},
                                  {bleed.minX(), bleed.minY(), bleed.width(), bleed.height()}};
    };
}

// The shared listener's delegate for the length of one job; detached on
// every path out.
class PageBoxJob
{
public:
    // Must be made before the PDF is written and live until the writing ends, because the listener
    // asks its delegate for the boxes only in between.
    explicit PageBoxJob(const std::shared_ptr<VRNPDFPageBoxWriter> &writer)
        : m_listener(VRNPDFCreationListener::sharedListener())
    {
        m_listener->registerListener();
        m_listener->setDelegate(writer);
    }
    ~PageBoxJob() { m_listener->setDelegate(nullptr); }
    // A copy's destructor would detach the delegate while the original job was still writing.
    PageBoxJob(const PageBoxJob &) = delete;
    PageBoxJob &operator=(const PageBoxJob &) = delete;

private:
    std::shared_ptr<VRNPDFCreationListener> m_listener;
};

// The footer's type and where its baseline box sits above the paper's
// lower edge.
constexpr double FooterFontSize = 9;
constexpr double FooterBottom = 18;

// The CUPS client library, loaded with the first job sent to a printer: it
// brings its own network and service-discovery libraries, which a process
// that never prints need not map at start.
struct CUPSPrintingLibrary : platform::LoadedFunctions
{
    // Types come from the CUPS header through decltype, so a signature cannot drift from the
    // library's declaration. The pointers stay null until the constructor resolves them.
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    CUPSPrintingLibrary() : LoadedFunctions(SORVINA_CUPS_SONAME)
    {
        resolve(addOption, "cupsAddOption");
        resolve(printFile, "cupsPrintFile");
        resolve(freeOptions, "cupsFreeOptions");
        resolve(lastErrorString, "cupsLastErrorString");
    }
};

} // namespace

// The order matters. The controller needs the print info before it lays out sheets, and the view
// needs both its inner view and its controller before impose, which does nothing without a
// controller.
std::shared_ptr<VRNSorvinaDocumentView> createViewForPrinting(VRNDocument &document,
                                                              const platform::PrintInfo &printInfo)
{
    const auto controller =
        std::dynamic_pointer_cast<VRNPrintImposingController>(document.printImposingController());
    if (!controller || !document.model())
        return nullptr;
    controller->setPrintInfo(printInfo);
    auto view = VRNSorvinaDocumentView::createForDocument(
        std::static_pointer_cast<platform::Document>(document.self()));
    // The new layer comes back uninstalled, hence the setDocumentView call that follows.
    const KPLDocViewPtr documentView = view->recreatePresentationLayer();
    if (!documentView)
        return nullptr;
    view->setDocumentView(documentView);
    view->setImposingController(controller);
    view->impose(documentView);
    // The sheets carry these settings' marks and bleeds now: the job's
    // pagination imposes again when the print panel changed them.
    view->setPreviousPrintInfo(printInfo);
    return view;
}

// Besides answering the range it keeps the layout current, and writePDF calls it for that effect
// alone. With three sheets the result is location 1, length 3.
std::optional<platform::Range> knowsPageRange(VRNSorvinaDocumentView &view)
{
    const KPLDocViewPtr documentView = view.documentView();
    const auto controller = view.imposingController();
    const std::optional<platform::PrintInfo> printInfo =
        documentView && controller ? controller->imposingPrintInfoForDocView(view) : std::nullopt;
    if (!printInfo)
        return std::nullopt;
    if (const std::optional<platform::PrintInfo> &previous = view.previousPrintInfo()) {
        // Only the print-mark part of the settings is compared, so a change to anything else in
        // the print info neither imposes again nor replaces the stored settings.
        if (VRNPrintMarksInfo(*previous) != VRNPrintMarksInfo(*printInfo)) {
            view.impose(documentView);
            view.setPreviousPrintInfo(*printInfo);
        }
    } else {
        view.setPreviousPrintInfo(*printInfo);
    }
    return platform::Range{1, documentView->countOfSheetViews()};
}

// Gives an empty rectangle for a page number outside 1 to the sheet count.
platform::Rect rectForPage(VRNSorvinaDocumentView &view, qint64 page)
{
    const KPLDocViewPtr documentView = view.documentView();
    const QList<KPLSheetViewPtr> sheets =
        documentView ? documentView->sheetViews() : QList<KPLSheetViewPtr>();
    if (page < 1 || page > sheets.size())
        return {};
    const KPLSheetViewPtr &sheet = sheets[page - 1];
    const platform::Rect bounds = sheet->transformedBounds();
    // Into the canvas's coordinates: the bounding box of the mapped corners.
    const platform::AffineTransform toCanvas = documentView->transform();
    const platform::Point a = toCanvas.transformPoint({bounds.minX(), bounds.minY()});
    const platform::Point b = toCanvas.transformPoint({bounds.maxX(), bounds.maxY()});
    // Minimum and absolute difference keep the size positive when the transform flips an axis:
    // corners at y = 0 and y = -800 give a minY of -800 and a height of 800.
    const platform::Rect mapped{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                std::abs(b.y - a.y)};
    const std::optional<VRNPrintMarksInfo> &marks = sheet->printMarksInfo();
    if (!marks)
        return mapped;
    // Marks count only when at least one is chosen and they are visible. Otherwise the page still
    // grows, but by the bleed.
    const bool marksShow = marks->marksMask() != 0 && marks->marksVisible();
    const platform::Rect area = marksShow ? marks->pageMarkArea() : marks->bleedArea();
    // The low margins move the origin out and are added to the size again together with the high
    // ones. A 600 by 800 page at the origin with four margins of 10 becomes -10, -10, 620, 820.
    return {mapped.minX() - area.minX(), mapped.minY() - area.minY(),
            mapped.width() + area.minX() + area.width(),
            mapped.height() + area.minY() + area.height()};
}

// The y axis runs up from the paper's lower edge, so the top position is the paper's height less
// the page's. On paper 842 high, a page of 800 sits at 21 when centred and at 42 when not. A page
// larger than the paper gets negative offsets.
platform::Point locationOfPrintRect(const platform::Rect &rect,
                                    const platform::PrintInfo &printInfo)
{
    const platform::Size paper = printInfo.paperSize();
    return {printInfo.isHorizontallyCentered() ? (paper.width - rect.width()) / 2 : 0,
            printInfo.isVerticallyCentered() ? (paper.height - rect.height()) / 2
                                             : paper.height - rect.height()};
}

QString printJobTitle(VRNSorvinaDocumentView &view)
{
    const auto document = view.document();
    return document ? document->displayName() : QString();
}

std::optional<QString> pageFooter(VRNSorvinaDocumentView &view)
{
    const std::shared_ptr<KPLDocController> model = view.documentViewModel();
    const std::shared_ptr<KPLDoc> document = model ? model->document() : nullptr;
    if (!document)
        return std::nullopt;
    // The domain is looked up anew by the identifier stored in the model. An unknown identifier
    // means no footer, not an error.
    const VRNDocumentDomainPtr domain =
        VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
            model->documentDomainIdentifier());
    return domain ? domain->pageFooterForDocument(*document) : std::nullopt;
}

std::optional<QString> pageHeader(VRNSorvinaDocumentView &)
{
    return std::nullopt;
}

bool writePDF(VRNSorvinaDocumentView &view, const platform::PrintInfo &printInfo,
              const QString &path, platform::Error *error,
              const std::optional<platform::Range> &sheets)
{
    // Called for its side effect: changed marks or bleeds impose the sheets again, so this has to
    // come before the sheet list is read.
    knowsPageRange(view);
    const KPLDocViewPtr documentView = view.documentView();
    QList<KPLSheetViewPtr> written =
        documentView ? documentView->sheetViews() : QList<KPLSheetViewPtr>();
    if (sheets) {
        // The range is cut to the sheets that exist: location 2 and length 5 with four sheets give
        // first 2 and end 4, so two sheets. Using first as the lower bound for the end keeps the
        // length from going negative.
        const qsizetype first = std::clamp<qsizetype>(sheets->location, 0, written.size());
        const qsizetype end =
            std::clamp<qsizetype>(sheets->location + sheets->length, first, written.size());
        written = written.mid(first, end - first);
    }
    // Reached before the output path is used, so an empty range cannot touch an existing file.
    if (written.isEmpty()) {
        platform::setError(error, printError(QStringLiteral("There are no pages to print.")));
        return false;
    }
    // The file is written beside its name and moved into place, so a
    // failed write leaves what was there.
    {
        // The marks of the sheets written, page by page.
        const auto writer = std::make_shared<VRNPDFPageBoxWriter>(sheetMarks(written));
        // Lives to the end of this block, so the delegate is detached only after the return
        // expression has finished writing.
        const PageBoxJob job(writer);
        VRNPrintInfo::PageOverlay drawFooter;
        if (const std::optional<QString> footer = pageFooter(view); footer && !footer->isEmpty()) {
            const qor::StringAttributes attributes{qor::systemFontOfSize(FooterFontSize),
                                                   platform::Color::black()};
            // Text and attributes are captured by value, so the drawing function does not depend
            // on this block's variables. A footer 95 wide on paper 595 wide starts at x = 250.
            drawFooter = [text = *footer, attributes](platform::GraphicsContext &context, qsizetype,
                                                      const platform::Size &paper) {
                const platform::Size size = qor::sizeOfString(text, attributes.font);
                qor::drawString(context, text, attributes,
                                {(paper.width - size.width) / 2, FooterBottom}, false);
            };
        }
        return VRNPrintInfo::writePDFOfDocumentView(documentView, printInfo, path, error,
                                                    drawFooter, sheets);
    }
}

bool print(VRNSorvinaDocumentView &view, const platform::PrintInfo &printInfo, QPrinter &printer,
           platform::Error *error)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // The file holds the pages of the range chosen in the dialog alone.
        std::optional<platform::Range> sheets;
        if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
            // The ends are sorted and turned into an index and a count: pages 5 to 2 become 2 to
            // 5, which is location 1 and length 4. Without a page range the optional stays empty
            // and all sheets are written.
            const int from = std::min(printer.fromPage(), printer.toPage());
            const int to = std::max(printer.fromPage(), printer.toPage());
            sheets = platform::Range(from - 1, to - from + 1);
        }
        return writePDF(view, printInfo, printer.outputFileName(), error, sheets);
    }
    const auto notSent = [&](const QString &why) {
        platform::setError(error, printError(QStringLiteral("The job cannot be sent to “%1”: %2")
                                                 .arg(printer.printerName(), why)));
        return false;
    };
    QString unavailable;
    // Asked for before the PDF is made, so a system without the library fails at once with the
    // loader's own message.
    const CUPSPrintingLibrary *cups = platform::loadedOnce<CUPSPrintingLibrary>(&unavailable);
    if (!cups)
        return notSent(unavailable);
    // The folder and the PDF in it are removed when this object goes out of scope. That is soon
    // enough, since cupsPrintFile has passed the file on by the time it returns.
    const QTemporaryDir folder(platform::temporaryFileTemplate(QStringLiteral("print-XXXXXX")));
    const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
    if (!folder.isValid() || !writePDF(view, printInfo, pdf, error))
        return false;
    // The printer's own choices travel as CUPS options.
    cups_option_t *options = nullptr;
    int count = 0;
    // cupsAddOption may reallocate the array and returns the new count, so both must be carried
    // from call to call. It copies the strings, which lets the temporaries die with the statement.
    count = cups->addOption("copies", QByteArray::number(printer.copyCount()).constData(), count,
                            &options);
    // Here the PDF holds every sheet and CUPS picks the pages, so the range is passed counting
    // from 1. Cutting the PDF as well would apply the range twice.
    if (printer.printRange() == QPrinter::PageRange)
        count = cups->addOption("page-ranges",
                                QStringLiteral("%1-%2")
                                    .arg(printer.fromPage())
                                    .arg(printer.toPage())
                                    .toLatin1()
                                    .constData(),
                                count, &options);
    const int job = cups->printFile(printer.printerName().toUtf8().constData(),
                                    QFile::encodeName(pdf).constData(),
                                    printJobTitle(view).toUtf8().constData(), count, options);
    // Freed before the result is looked at, so both outcomes release the options. A job number of
    // 0 is how CUPS reports failure.
    cups->freeOptions(count, options);
    if (job == 0)
        return notSent(QString::fromUtf8(cups->lastErrorString()));
    return true;
}

} // namespace VRNSorvinaDocumentViewPrinting
