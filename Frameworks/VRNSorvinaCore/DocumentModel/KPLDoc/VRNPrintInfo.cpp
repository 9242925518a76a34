/*
 * Runs a print job that writes the sheets of a document view to a PDF and answers which paper size
 * applies while it runs. writePDFOfDocumentView builds the job, makes it the thread's current one
 * through RunningJob and makes the PDF the current graphics context. Both must be in place before
 * paperSize is asked, because growsPaper checks them and otherwise the plain paper size is
 * returned. For each page the job's page number is set first, then size, boxes and drawing are
 * derived from that sheet.
 */
#include "VRNPrintInfo.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"

#include "Foundation/FileWrapper.h"
#include "Geometry/Size.h"
#include "Graphics/GraphicsContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <algorithm>

namespace {

// Does not own the job: it points to an object that must outlive its RunningJob.
thread_local const VRNPrintInfo *currentJob = nullptr;

// Makes the job the thread's current print operation for its life.
class RunningJob
{
public:
    // The previous job is remembered, so a job started inside another gives the thread back to the
    // outer one when it ends.
    explicit RunningJob(const VRNPrintInfo &job) : m_previous(currentJob) { currentJob = &job; }
    ~RunningJob() { currentJob = m_previous; }
    // A copy would restore the previous job a second time, at the wrong moment.
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;

private:
    const VRNPrintInfo *m_previous;
};

} // namespace

VRNPrintInfo::VRNPrintInfo(platform::PrintInfo printInfo) : m_printInfo(std::move(printInfo)) {}

const VRNPrintInfo *VRNPrintInfo::currentPrintOperation()
{
    return currentJob;
}

bool VRNPrintInfo::growsPaper() const
{
    if (currentJob != this || m_disposition == VRNPrintJobDisposition::Spool)
        return false;
    const platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const std::shared_ptr<KPLDocView> view = documentView();
    // The sheet count is checked here because paperSize clamps its index to size minus one, which
    // needs at least one sheet.
    return gc && gc->isPDFContext() && view && view->countOfSheetViews() > 0;
}

platform::Size VRNPrintInfo::paperSize() const
{
    if (!growsPaper())
        return m_printInfo.paperSize();
    const QList<std::shared_ptr<KPLSheetView>> sheets = documentView()->sheetViews();
    // Page numbers start at 1, indexes at 0. With three sheets, pages 0 and 1 give index 0 and
    // page 7 gives index 2.
    const qint64 index = std::clamp<qint64>(m_currentPage - 1, 0, sheets.size() - 1);
    const std::shared_ptr<KPLSheetView> &sheet = sheets[index];
    if (!sheet->printMarksInfo())
        return m_printInfo.paperSize();
    // The rectangle serves as margins: its origin holds left and top, its size right and bottom.
    // An origin of (10, 10) and a size of 10 by 10 around a trim of 200 by 300 give paper of 220
    // by 320.
    const platform::Rect margins = sheet->printMarksInfo()->pageMarkArea();
    const platform::Rect bounds = sheet->pathBounds();
    return {margins.minX() + margins.width() + bounds.width(),
            margins.minY() + margins.height() + bounds.height()};
}

QVariantMap VRNPrintInfo::dictionary() const
{
    QVariantMap settings = m_printInfo.dictionary();
    if (growsPaper())
        settings.insert(platform::PrintPaperSize, platform::stringFromSize(paperSize()));
    return settings;
}

bool VRNPrintInfo::writePDFOfDocumentView(const std::shared_ptr<KPLDocView> &view,
                                          const platform::PrintInfo &printInfo, const QString &path,
                                          platform::Error *error, const PageOverlay &drawOverPage,
                                          const std::optional<platform::Range> &chosen)
{
    const QList<std::shared_ptr<KPLSheetView>> sheets =
        view ? view->sheetViews() : QList<std::shared_ptr<KPLSheetView>>();
    // The range is cut to the sheets present. With five sheets, location 3 and length 4 give first
    // 3 and end 5, so two pages are written; a range wholly outside gives first equal to end and
    // the error below.
    const qsizetype first = chosen ? std::clamp<qsizetype>(chosen->location, 0, sheets.size()) : 0;
    const qsizetype end =
        chosen ? std::clamp<qsizetype>(chosen->location + chosen->length, first, sheets.size())
               : sheets.size();
    if (first == end) {
        if (error)
            *error = platform::Error::withDescription(
                platform::PlatformErrorDomain, platform::FileWriteUnknownError,
                QStringLiteral("There are no pages to write."));
        return false;
    }
    QByteArray bytes;
    platform::PDFContext pdf(platform::PDFDataConsumer::forData(&bytes));
    VRNPrintInfo job(printInfo);
    job.setJobDisposition(VRNPrintJobDisposition::Save);
    job.setDocumentView(view);
    // The count covers the whole view even when a range is chosen, and pages keep their place in
    // it: index 3 of five sheets is page 4 of 5.
    job.setPageCount(sheets.size());
    const RunningJob running(job);
    const platform::GraphicsContextScope scope(pdf);
    for (qsizetype i = first; i < end; ++i) {
        const std::shared_ptr<KPLSheetView> &sheet = sheets[i];
        job.setCurrentPage(i + 1);
        const platform::Size paper = job.paperSize();
        const platform::Rect bounds = sheet->pathBounds();
        const platform::Rect margins =
            sheet->printMarksInfo() ? sheet->printMarksInfo()->pageMarkArea() : platform::Rect();
        // Page space is y upwards from the paper's lower left; the sheet's
        // is y downwards from its trim's origin less the margins.
        const auto toPage = [&](const platform::Rect &r) {
            // With a trim of 200 by 300 at the origin, margins of 10 and paper of 220 by 320, the
            // trim lands at x 10 and y 320 - (300 + 10) = 10.
            return platform::Rect{r.minX() - bounds.minX() + margins.minX(),
                                  paper.height - (r.maxY() - bounds.minY() + margins.minY()),
                                  r.width(), r.height()};
        };
        pdf.beginPage(
            {{0, 0, paper.width, paper.height}, toPage(sheet->bleedBox()), toPage(bounds)});
        pdf.saveGState();
        // Moving up by the paper height and then mirroring turns the page's upward y into the
        // sheet's downward y. The order matters, as each step works in the space left by the one
        // before.
        pdf.translateCTM(0, paper.height);
        pdf.scaleCTM(1, -1);
        pdf.translateCTM(margins.minX() - bounds.minX(), margins.minY() - bounds.minY());
        // Cancels the sheet's own transform, so its placement in the view does not shift it on the
        // page.
        pdf.concatCTM(sheet->transform().inverted());
        view->displaySheetForPrinting(*sheet);
        pdf.restoreGState();
        // Drawn after the flip has been undone, with a state of its own, so that the overlay works
        // in page space and its changes do not reach the next page.
        if (drawOverPage) {
            pdf.saveGState();
            drawOverPage(pdf, i + 1, paper);
            pdf.restoreGState();
        }
        pdf.endPage();
    }
    // The bytes are complete only once the context is closed, so nothing is written to the path
    // before that succeeds.
    if (!pdf.close(error))
        return false;
    // Beside the name, then into place: a failed write leaves what was there.
    return platform::FileWrapper::regularFile(bytes)->writeToPath(path, error);
}
