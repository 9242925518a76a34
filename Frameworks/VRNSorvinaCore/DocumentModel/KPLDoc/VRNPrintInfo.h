#pragma once

#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"

#include "Documents/PrintInfo.h"
#include "Runtime/Error.h"
#include "Runtime/Range.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KPLDocView;

namespace platform {
class GraphicsContext;
}

// Where a print job goes.
enum class VRNPrintJobDisposition { Spool = 0, Save = 1, Preview = 2 };

// The print info of a running print job: made from the document's print
// info (kept as it stands), it knows the job's disposition, the document
// view printed and the page being printed. While a job that saves or
// previews a PDF runs, each page's paper is the sheet grown by its mark area
// so that bleed, marks and info line fit; a job sent to a printer keeps the
// paper the user chose.
//
// One job runs at a time on a thread; it is the current print operation of
// that thread (sheets read the page number and the print settings of the
// info line from it).
class VRNPrintInfo
{
public:
    explicit VRNPrintInfo(platform::PrintInfo printInfo);

    const platform::PrintInfo &basePrintInfo() const { return m_printInfo; }
    VRNPrintJobDisposition jobDisposition() const { return m_disposition; }
    void setJobDisposition(VRNPrintJobDisposition disposition) { m_disposition = disposition; }
    std::shared_ptr<KPLDocView> documentView() const { return m_documentView.lock(); }
    void setDocumentView(const std::shared_ptr<KPLDocView> &view) { m_documentView = view; }
    // One-based; 0 counts as the first.
    qint64 currentPage() const { return m_currentPage; }
    void setCurrentPage(qint64 page) { m_currentPage = page; }
    qint64 pageCount() const { return m_pageCount; }
    void setPageCount(qint64 count) { m_pageCount = count; }
    KPLDocExtensions::PrintedPage printedPage() const { return {m_currentPage, m_pageCount}; }

    // The inherited paper unless this job runs, saves or previews, draws
    // into a PDF and prints a document view with sheets: then the current
    // page's sheet grown by its mark area (the inherited paper for a sheet
    // without print marks).
    platform::Size paperSize() const;
    // The settings with the paper size of paperSize() under the same
    // conditions.
    QVariantMap dictionary() const;

    // The job running on this thread, or null.
    static const VRNPrintInfo *currentPrintOperation();

    // Saves the sheets of the document view as a PDF file, one page each,
    // as a save job: pages grown by the mark area, the trim and bleed boxes
    // set, the sheets drawn for printing (no paper white, marks in the
    // registration colour). False with the error when the file cannot be
    // written or the view has no sheets. `drawOverPage`, when given, draws
    // over each page after its sheet (page number from 1, the paper's size;
    // the context's space is the page's, y upwards from the lower left).
    // `sheets`, when given, names the sheets written (indexes from 0; those
    // outside the view's are left out).
    using PageOverlay = std::function<void(platform::GraphicsContext &, qsizetype page,
                                           const platform::Size &paper)>;
    static bool writePDFOfDocumentView(const std::shared_ptr<KPLDocView> &view,
                                       const platform::PrintInfo &printInfo, const QString &path,
                                       platform::Error *error, const PageOverlay &drawOverPage = {},
                                       const std::optional<platform::Range> &sheets = {});

private:
    bool growsPaper() const;

    platform::PrintInfo m_printInfo;
    VRNPrintJobDisposition m_disposition = VRNPrintJobDisposition::Spool;
    std::weak_ptr<KPLDocView> m_documentView;
    qint64 m_currentPage = 1;
    qint64 m_pageCount = 1;
};
