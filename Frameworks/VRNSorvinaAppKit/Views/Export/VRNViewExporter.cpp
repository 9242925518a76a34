#include "VRNViewExporter.h"

#include "Views/Export/VRNBitmapEncoder.h"

#include "VRNSorvinaAppKit.h"

#include "Categories/URLExtensions.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "DocumentModel/KPLContent/KPLSteadyModelScope.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/Threading.h"
#include "Foundation/Trash.h"
#include "Graphics/CairoContext.h"
#include "Graphics/DrawingRecorder.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/CachedCast.h"
#include "Runtime/FileWriteError.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <QThread>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The drawing context of the view model, current on this thread while the
// scope lives.
class DrawingContextScope
{
public:
    explicit DrawingContextScope(const std::shared_ptr<KPLDocController> &viewModel)
    {
        VRNContext::setCurrentContext(
            VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(viewModel)));
    }
    ~DrawingContextScope() { VRNContext::restoreContextStateOfCurrent(); }
    DrawingContextScope(const DrawingContextScope &) = delete;
    DrawingContextScope &operator=(const DrawingContextScope &) = delete;
};

platform::Error exportError(const QString &description)
{
    return platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 1, description);
}

bool cancelled(const QORProgressPtr &progress)
{
    return progress && progress->isCancelled();
}

void completeUnits(const QORProgressPtr &progress, qint64 count)
{
    if (progress)
        progress->setCompletedUnitCount(count);
}

// A name beside the target that no other export uses, for the file being
// written.
QString partialPathFor(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(
        QStringLiteral(".%1.%2.part")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

std::atomic<int> pdfDrawingThreadCount{0};

// Page space is y upwards from the lower left; the views' is y downwards
// from the box's origin. Into a page just begun, cut to the page.
void flipIntoPage(platform::GraphicsContext &context, const platform::Rect &box)
{
    const platform::Rect page{0, 0, box.width(), box.height()};
    context.saveGState();
    context.clipToRect(page);
    context.translateCTM(0, box.height());
    context.scaleCTM(1, -1);
    context.translateCTM(-box.minX(), -box.minY());
}

// Lays out the text of every text container view under the view, as drawing
// it would, and notes each container with its layout manager.
void layOutTextUnder(
    const KPXAbstractView &view,
    std::vector<std::pair<platform::LayoutManager *, platform::TextContainer *>> *laidOut)
{
    for (const KPXAbstractViewPtr &sub : view.subviews()) {
        if (const auto text = platform::cachedPointerCast<KPLTextContainerView>(sub)) {
            text->syncTextViewSize();
            if (const VRNTextContainerViewPtr &textView = text->textView()) {
                platform::LayoutManager *manager = textView->layoutManager();
                platform::TextContainer *container = textView->textContainer();
                if (manager && container) {
                    manager->ensureLayoutForTextContainer(container);
                    laidOut->emplace_back(manager, container);
                }
            }
        }
        layOutTextUnder(*sub, laidOut);
    }
}

} // namespace

void VRNViewExporter::setPDFDrawingThreads(int count)
{
    pdfDrawingThreadCount.store(std::max(0, count));
}

int VRNViewExporter::pdfDrawingThreads()
{
    return pdfDrawingThreadCount.load();
}

VRNViewExporter::VRNViewExporter(std::shared_ptr<KPLDocController> viewModel)
    : m_viewModel(std::move(viewModel))
{
}

void VRNViewExporter::collectPageViews(const KPXAbstractView &view,
                                       QList<KPXAbstractViewPtr> &pages)
{
    if (!view.allowSearchInSubviewsWithSearchFlags(AllPagesSearchFlags))
        return;
    for (const KPXAbstractViewPtr &sub : view.subviews()) {
        if (sub->isKindOf(KPLPageView::staticClass())) {
            pages.append(sub);
            collectPageViews(*sub, pages);
        } else if (const auto spread = platform::cachedPointerCast<KPLPageContainerView>(sub)) {
            // A spread's pages stand in its page layer: its other layers
            // (every frame of the spread) hold none.
            const KPXAbstractViewPtr pageLayer = spread->pageLayerViewIfAny();
            collectPageViews(pageLayer ? *pageLayer : *sub, pages);
        } else {
            collectPageViews(*sub, pages);
        }
    }
}

QList<KPXAbstractViewPtr> VRNViewExporter::viewsToExport(KPLDocView &documentView,
                                                         unsigned sourceType, qint64 startPage,
                                                         qint64 endPage)
{
    // Sheets make their content when first searched; here, on the main
    // thread, before the views are drawn anywhere else. The model does not
    // change meanwhile: a layer's extent, asked by the views of each of its
    // pages, is worked out once.
    {
        const KPLTextContainerViewSharing::ViewBuildingScope building;
        const KPLSteadyModelScope steady;
        for (const KPLSheetViewPtr &sheet : documentView.sheetViews())
            sheet->ensureContent();
    }
    if (sourceType == 1)
        return documentView.subviewsOfKind(&KPLFrameView::staticClass(), SelectedFramesSearchFlags);
    if (sourceType != 0)
        return {};
    const qint64 first = std::min(startPage, endPage), last = std::max(startPage, endPage);
    QList<KPXAbstractViewPtr> found;
    collectPageViews(documentView, found);
    QList<KPXAbstractViewPtr> pages;
    for (const KPXAbstractViewPtr &view : found) {
        const auto page = std::static_pointer_cast<KPLPageView>(view)->pageRepresentation();
        if (page && page->globalPageIndex() >= first && page->globalPageIndex() <= last)
            pages.append(view);
    }
    return pages;
}

platform::Rect VRNViewExporter::mediaBoxForView(const KPXAbstractViewPtr &view)
{
    if (!view)
        return {};
    const platform::Rect box = view->boundsOversize();
    const platform::AffineTransform toDoc = view->toDocTransform();
    // The bounding box of the four mapped corners.
    const platform::Point corners[] = {toDoc.transformPoint({box.minX(), box.minY()}),
                                       toDoc.transformPoint({box.maxX(), box.minY()}),
                                       toDoc.transformPoint({box.minX(), box.maxY()}),
                                       toDoc.transformPoint({box.maxX(), box.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const platform::Point &p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

platform::Rect VRNViewExporter::mediaBoxForViews(const QList<KPXAbstractViewPtr> &views)
{
    if (views.isEmpty())
        return {};
    platform::Rect box = mediaBoxForView(views.first());
    for (qsizetype i = 1; i < views.size(); ++i) {
        const platform::Rect next = mediaBoxForView(views[i]);
        const double x0 = std::min(box.minX(), next.minX()), y0 = std::min(box.minY(), next.minY());
        box = {x0, y0, std::max(box.maxX(), next.maxX()) - x0,
               std::max(box.maxY(), next.maxY()) - y0};
    }
    return box;
}

KPXAbstractViewPtr VRNViewExporter::spreadOfView(const KPXAbstractViewPtr &view)
{
    if (!view || !view->isKindOf(KPLPageView::staticClass()))
        return view;
    const QList<KPXAbstractViewPtr> spreads =
        view->superviewsOfKind(&KPLPageContainerView::staticClass(), EnclosingSearchFlags);
    return spreads.isEmpty() ? view : spreads.first();
}

void VRNViewExporter::drawViewForOutput(KPXAbstractView &view)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    context->saveGState();
    if (const KPXAbstractViewPtr superview = view.superview())
        context->concatCTM(superview->toDocTransform());
    // The whole view by its kept extent (the views' caches follow the
    // model), rather than an extent measured again for every output. Nothing
    // edits the model while the page is drawn.
    const KPLSteadyModelScope steady;
    view.displayRect(view.boundsOversize(), OutputDisplayFlags);
    context->restoreGState();
}

void VRNViewExporter::postProgressText(const QString &key, qint64 number, qint64 count) const
{
    if (m_progressText)
        m_progressText(VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNDocView"))
                           .arg(number)
                           .arg(count));
}

// One PDF export, a view at a time: the file is written beside its name
// and renamed into place when complete.
class VRNViewExporter::PDFJob : public VRNViewExporter::Job
{
public:
    // Pages are drawn ahead on other threads only when asked: never while
    // the interface turns between steps, where the user may change the
    // document the threads read.
    PDFJob(VRNViewExporter &exporter, QList<KPXAbstractViewPtr> views, unsigned sourceType,
           QString path, QORProgressPtr progress, bool mayDrawAhead = false)
        : m_exporter(exporter), m_views(std::move(views)), m_sourceType(sourceType),
          m_path(std::move(path)), m_partial(partialPathFor(m_path)),
          m_progress(std::move(progress))
    {
        if (m_sourceType > 1)
            return;
        auto consumer = platform::PDFDataConsumer::forFile(m_partial);
        if (!consumer) {
            m_error = exportError(QStringLiteral("The PDF file “%1” cannot be created.")
                                      .arg(QFileInfo(m_path).fileName()));
            return;
        }
        m_pdf = std::make_unique<platform::PDFContext>(consumer);
        if (mayDrawAhead && m_sourceType == 0 && m_views.size() > 1) {
            const int threads = pdfDrawingThreads();
            m_automatic = threads == 0;
            m_drawingThreads = threads > 0 ? threads
                                           : std::clamp(QThread::idealThreadCount(), 1,
                                                        AutomaticPDFDrawingThreads);
        }
        if (m_sourceType == 1) {
            const Drawing drawing(*this);
            beginFlippedPage(mediaBoxForViews(m_views));
        }
    }

    bool step() override
    {
        const qint64 count = m_views.size();
        if (!m_pdf || m_next >= count || cancelled(m_progress))
            return false;
        if (m_drawingThreads > 1 && (m_started || !m_automatic || pagesLookCostly()))
            return stepAhead();
        QElapsedTimer timer;
        timer.start();
        const Drawing drawing(*this);
        m_exporter.postProgressText(QStringLiteral("ExportPageInfoText"), m_next + 1, count);
        if (m_sourceType == 0) {
            beginFlippedPage(mediaBoxForView(m_views[m_next]));
            if (const KPXAbstractViewPtr spread = spreadOfView(m_views[m_next]))
                drawViewForOutput(*spread);
            m_pdf->restoreGState();
            m_pdf->endPage();
        } else {
            drawViewForOutput(*m_views[m_next]);
        }
        // The first page pays for what every page shares (fonts read,
        // caches filled): it tells little of the others.
        if (m_next > 0)
            m_drawnHereMicroseconds += timer.nsecsElapsed() / 1000;
        completeUnits(m_progress, ++m_next);
        return m_next < count;
    }

    ~PDFJob() override { stopDrawingThreads(); }

    bool finish(platform::Error *error) override
    {
        stopDrawingThreads();
        if (m_sourceType > 1)
            return true;
        if (!m_pdf) {
            platform::setError(error, m_error);
            return false;
        }
        if (m_sourceType == 1 && m_pdf->isInPage()) {
            const Drawing drawing(*this);
            m_pdf->restoreGState();
            m_pdf->endPage();
        }
        const bool written = m_pdf->close(error);
        m_pdf.reset();
        if (!written && error)
            nameTheFileInError(*error);
        if (!written || cancelled(m_progress)) {
            QFile::remove(m_partial);
            return written;
        }
        // Into place in one step, replacing what was there.
        if (std::rename(QFile::encodeName(m_partial).constData(),
                        QFile::encodeName(m_path).constData()) != 0) {
            QFile::remove(m_partial);
            platform::setError(error,
                               exportError(QStringLiteral("The PDF file “%1” cannot be written.")
                                               .arg(QFileInfo(m_path).fileName())));
            return false;
        }
        return true;
    }

private:
    // The PDF and the view model's drawing context current while one step
    // draws.
    struct Drawing
    {
        explicit Drawing(PDFJob &job) : scope(*job.m_pdf), drawing(job.m_exporter.m_viewModel) {}
        const platform::GraphicsContextScope scope;
        const DrawingContextScope drawing;
    };

    // A failed write of the file beside the final name is told as a failure
    // to save the file under that name.
    void nameTheFileInError(platform::Error &error) const
    {
        if (error.userInfo().value(platform::FilePathErrorKey).toString() != m_partial)
            return;
        const auto underlying =
            error.userInfo().value(platform::UnderlyingErrorKey).value<platform::Error>();
        if (underlying.domain() == platform::POSIXErrorDomain)
            error = platform::fileWriteError(m_path, int(underlying.code()));
    }

    void beginFlippedPage(const platform::Rect &box)
    {
        m_pdf->beginPage(platform::Rect{0, 0, box.width(), box.height()});
        flipIntoPage(*m_pdf, box);
    }

    // --- Pages drawn ahead on several threads
    //
    // This thread measures every page first (what drawing would otherwise
    // fill as it goes), then lays out the text of the pages in page order
    // and hands each page to the drawing threads as soon as the lines of
    // every text container on it are settled (the paragraph being laid out
    // begins after them), while it goes on laying out the text of later
    // pages. The drawing threads read only settled layout (a layout
    // manager's SettledReadingScope): each draws pages, in page order as it
    // takes them and at most a few pages ahead of the file, into a page
    // draft of the PDF context (its content stream written there), or,
    // where the draft cannot settle the page's drawing alone, into a
    // recording. Whichever drawing thread finds the next page of the file
    // drawn joins it and the drawn pages after it, one thread at a time and
    // in page order: a draft joined to the file, a recording played into
    // it, or the page drawn straight into the file when its draft does not
    // fit the file. So this thread only lays out while the pages are drawn
    // and written; once the text is laid out it draws and joins too. The
    // file's bytes are those of drawing every page here.

    // A page drawn ahead: a draft, or a recording of the drawing calls.
    struct DrawnPage
    {
        std::unique_ptr<platform::PDFContext> draft;
        std::unique_ptr<platform::DrawingRecorder> recording;
    };

    void startDrawingThreads()
    {
        const qint64 count = m_views.size();
        m_boxes.reserve(size_t(count));
        m_spreads.reserve(size_t(count));
        for (const KPXAbstractViewPtr &view : m_views) {
            m_boxes.push_back(mediaBoxForView(view));
            m_spreads.push_back(spreadOfView(view));
        }
        // Pages before m_next are in the file already.
        m_laidOut = m_taken = m_ready = m_written = m_next;
        m_drawn.resize(size_t(count));
        m_failures.resize(size_t(count));
        m_done.assign(size_t(count), false);
        m_draftFonts = std::make_shared<platform::PDFDraftFonts>();
        for (int i = 1; i < m_drawingThreads; ++i)
            m_threads.emplace_back([this] { drawAndJoinPages(false); });
        m_started = true;
    }

    void stopDrawingThreads()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
        // No thread reads their layout any more.
        for (platform::LayoutManager *manager : m_openedManagers)
            manager->closeToSettledReaders();
        m_openedManagers.clear();
    }

    // Whether the pages drawn straight into the file so far, after the
    // first, took long enough each for drawing threads to pay: a page
    // handed to a thread costs its hand-over and join, more than a page of
    // a few shapes takes to draw. The time of a page drawn here holds the
    // layout of its text: threads pay for text being laid out while other
    // pages are drawn as much as for costly drawing.
    bool pagesLookCostly() const
    {
        return m_next > 1 && m_next + 1 < m_views.size() &&
               m_drawnHereMicroseconds >= (m_next - 1) * CostlyPageMicroseconds;
    }

    // Pages ahead of the file by at most this many.
    qint64 drawingWindow() const { return 4 * qint64(m_drawingThreads); }

    // Draws the page into a context whose page is begun, and ends the
    // page's flipped state, on the calling thread.
    void drawPageInto(platform::GraphicsContext &context, qint64 index) const
    {
        const platform::GraphicsContextScope scope(context);
        const DrawingContextScope drawing(m_exporter.m_viewModel);
        flipIntoPage(context, m_boxes[size_t(index)]);
        if (const KPXAbstractViewPtr &spread = m_spreads[size_t(index)])
            drawViewForOutput(*spread);
        context.restoreGState();
    }

    std::unique_ptr<platform::DrawingRecorder> recordPage(qint64 index) const
    {
        auto recording = std::make_unique<platform::DrawingRecorder>(m_pdf->isPDFContext(),
                                                                     m_pdf->isDrawingToScreen());
        drawPageInto(*recording, index);
        return recording;
    }

    // The page drawn on the calling thread into a draft, or into a
    // recording when a draft cannot take it.
    DrawnPage drawPageAhead(qint64 index) const
    {
        const platform::LayoutManager::SettledReadingScope settledOnly;
        DrawnPage page;
        page.draft = platform::PDFContext::makePageDraft(m_draftFonts);
        drawPageInto(*page.draft, index);
        if (page.draft->isUsableDraft())
            return page;
        page.draft.reset();
        page.recording = recordPage(index);
        return page;
    }

    platform::PDFPageBoxes pageBoxes(size_t index) const
    {
        const platform::Rect &box = m_boxes[index];
        return {platform::Rect{0, 0, box.width(), box.height()}, {}, {}};
    }

    // Lays out the text of the page (its whole spread, once for the pages
    // of a spread) until its lines are settled, and hands the page to the
    // drawing threads. A page whose lines cannot be settled (layout stopped
    // short in it) is recorded here, where all of its layout is read.
    void layOutAndHandOut(qint64 index)
    {
        const KPXAbstractViewPtr &spread = m_spreads[size_t(index)];
        bool settled = true;
        {
            // The view model's drawing context, as drawing lays out; the
            // file is the joining thread's.
            const DrawingContextScope drawing(m_exporter.m_viewModel);
            if (spread && spread.get() != m_laidOutSpread) {
                m_spreadText.clear();
                layOutTextUnder(*spread, &m_spreadText);
                m_laidOutSpread = spread.get();
            }
            for (const auto &[manager, container] : m_spreadText) {
                if (!manager->isOpenToSettledReaders()) {
                    manager->openToSettledReaders();
                    m_openedManagers.push_back(manager);
                }
                manager->settleLayoutForTextContainer(container);
                settled = settled && manager->isLayoutSettledForTextContainer(container);
            }
        }
        DrawnPage page;
        if (!settled)
            page.recording = recordPage(index);
        {
            const std::lock_guard lock(m_mutex);
            if (!settled) {
                m_drawn[size_t(index)] = std::move(page);
                m_done[size_t(index)] = true;
            }
            m_ready = index + 1;
        }
        m_changed.notify_all();
    }

    // The page into the file, on the calling thread, the only one joining.
    void joinPage(size_t index, DrawnPage &page)
    {
        bool drawHere = false;
        if (page.draft) {
            // A draft that does not fit the file leaves its page begun.
            drawHere = !m_pdf->appendPageDraft(*page.draft, pageBoxes(index));
        } else if (page.recording) {
            const Drawing drawing(*this);
            m_pdf->beginPage(pageBoxes(index));
            page.recording->replay(*m_pdf);
            m_pdf->endPage();
        } else {
            m_pdf->beginPage(pageBoxes(index));
            drawHere = true;
        }
        if (drawHere) {
            const platform::LayoutManager::SettledReadingScope settledOnly;
            drawPageInto(*m_pdf, qint64(index));
            m_pdf->endPage();
        }
    }

    // Draws pages handed out and joins drawn ones to the file until every
    // page is in the file or the export stops; on this thread, once, until
    // one more page is in the file.
    void drawAndJoinPages(bool untilOneWritten)
    {
        const qint64 count = m_views.size();
        std::unique_lock lock(m_mutex);
        // The other threads may have written the last page meanwhile.
        const qint64 target = untilOneWritten ? std::min(m_written + 1, count) : count;
        for (;;) {
            const auto joinable = [&] {
                return !m_joining && m_written < count && m_done[size_t(m_written)];
            };
            const auto drawable = [&] {
                while (m_taken < m_ready && m_done[size_t(m_taken)])
                    ++m_taken;
                return m_taken < m_ready && m_taken < m_written + drawingWindow();
            };
            m_changed.wait(lock, [&] {
                return m_stopping || m_failure || m_written >= target || joinable() || drawable();
            });
            if (m_stopping || m_failure || m_written >= target)
                return;
            if (joinable()) {
                const size_t index = size_t(m_written);
                m_joining = true;
                DrawnPage page = std::move(m_drawn[index]);
                std::exception_ptr failure = m_failures[index];
                lock.unlock();
                if (!failure) {
                    try {
                        joinPage(index, page);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                }
                page = {};
                lock.lock();
                m_joining = false;
                if (failure)
                    m_failure = failure;
                else
                    ++m_written;
                m_changed.notify_all();
                continue;
            }
            const qint64 index = m_taken++;
            lock.unlock();
            DrawnPage page;
            std::exception_ptr failure;
            try {
                page = drawPageAhead(index);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_drawn[size_t(index)] = std::move(page);
            m_failures[size_t(index)] = failure;
            m_done[size_t(index)] = true;
            m_changed.notify_all();
        }
    }

    bool stepAhead()
    {
        const qint64 count = m_views.size();
        if (!m_started)
            startDrawingThreads();
        // One page's text per step while text is left to lay out; then this
        // thread draws and joins with the others, a page of the file per
        // step.
        if (m_laidOut < count)
            layOutAndHandOut(m_laidOut++);
        else
            drawAndJoinPages(true);
        const qint64 before = m_next;
        {
            const std::lock_guard lock(m_mutex);
            if (m_failure)
                std::rethrow_exception(m_failure);
            m_next = m_written;
        }
        // A progress text for each page that went into the file.
        for (qint64 page = before; page < m_next; ++page)
            m_exporter.postProgressText(QStringLiteral("ExportPageInfoText"), page + 1, count);
        completeUnits(m_progress, m_next);
        return m_next < count;
    }

    VRNViewExporter &m_exporter;
    QList<KPXAbstractViewPtr> m_views;
    unsigned m_sourceType;
    QString m_path;
    QString m_partial;
    QORProgressPtr m_progress;
    std::unique_ptr<platform::PDFContext> m_pdf;
    platform::Error m_error;
    qint64 m_next = 0;

    // Drawing ahead; m_taken, m_ready, m_written, m_drawn, m_failures,
    // m_done, m_joining, m_failure and m_stopping under m_mutex.
    int m_drawingThreads = 1;
    // Drawing threads start once the pages look costly.
    bool m_automatic = false;
    qint64 m_drawnHereMicroseconds = 0;
    bool m_started = false;
    std::vector<platform::Rect> m_boxes;
    std::vector<KPXAbstractViewPtr> m_spreads;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_taken = 0;
    // Pages before m_ready may be drawn: their text is laid out and settled.
    qint64 m_ready = 0;
    qint64 m_written = 0;
    bool m_joining = false;
    std::exception_ptr m_failure;
    // The laying-out thread's: the next page whose text to lay out, the
    // spread laid out last and its text containers, the layout managers
    // opened to the drawing threads.
    qint64 m_laidOut = 0;
    const KPXAbstractView *m_laidOutSpread = nullptr;
    std::vector<std::pair<platform::LayoutManager *, platform::TextContainer *>> m_spreadText;
    std::vector<platform::LayoutManager *> m_openedManagers;
    std::vector<DrawnPage> m_drawn;
    std::vector<std::exception_ptr> m_failures;
    std::vector<bool> m_done;
    std::shared_ptr<platform::PDFDraftFonts> m_draftFonts;
    bool m_stopping = false;
};

// Separate bitmap files, a file at a time, in a new folder at the path: the
// folder the user named, whatever its name looks like ("Flyer.jpg" holds
// "Flyer.jpg", "Flyer1.jpg" ...). The files are written into a hidden folder
// beside it, which takes the path's place when the export ends: only then
// does what lay at the path (what the save panel asked to replace) go to the
// trash, and a failed export leaves neither a folder nor a file and
// replaces nothing. A cancelled export keeps the files written so far.
class VRNViewExporter::SeparateFilesJob : public VRNViewExporter::Job
{
public:
    SeparateFilesJob(VRNViewExporter &exporter, QList<KPXAbstractViewPtr> views, QString folder,
                     QString identifier, QString extension, QVariantMap parameters,
                     QORProgressPtr progress)
        : m_exporter(exporter), m_views(std::move(views)), m_folder(std::move(folder)),
          m_identifier(std::move(identifier)), m_parameters(std::move(parameters)),
          m_progress(std::move(progress))
    {
        const QFileInfo folderInfo(m_folder);
        if (extension.isEmpty()) {
            m_error = exportError(
                QStringLiteral("Pictures in the format %1 cannot be written.").arg(m_identifier));
            m_failed = true;
            return;
        }
        m_partial = partialPathFor(m_folder);
        if (!QDir().mkdir(m_partial)) {
            m_partial.clear();
            m_error = exportError(
                QStringLiteral("The folder “%1” cannot be created.").arg(folderInfo.fileName()));
            m_failed = true;
            return;
        }
        m_base = QUrl::fromLocalFile(
            QDir(m_partial).filePath(folderInfo.completeBaseName() + QLatin1Char('.') + extension));
    }

    ~SeparateFilesJob() override
    {
        // An export dropped before its end leaves nothing.
        if (!m_partial.isEmpty())
            QDir(m_partial).removeRecursively();
    }

    bool step() override
    {
        const qint64 count = m_views.size();
        if (m_failed || m_next >= count || cancelled(m_progress))
            return false;
        m_exporter.postProgressText(QStringLiteral("ExportFileInfoText"), m_written.size() + 1,
                                    count);
        const QUrl url = QORFoundation::uniqueURLWithURL(m_base, m_written);
        m_written.append(url);
        if (!m_exporter.writeBitmapFile({spreadOfView(m_views[m_next])}, url.toLocalFile(),
                                        m_identifier, m_parameters, m_progress, &m_error)) {
            m_failed = true;
            return false;
        }
        completeUnits(m_progress, ++m_next);
        return m_next < count;
    }

    bool finish(platform::Error *error) override
    {
        // Cancelled before the first file: nothing to keep, nothing replaced.
        if (!m_failed && m_next > 0)
            m_failed = !putInPlace();
        if (m_failed)
            platform::setError(error, m_error);
        if (!m_partial.isEmpty())
            QDir(m_partial).removeRecursively();
        m_partial.clear();
        return !m_failed;
    }

private:
    bool putInPlace()
    {
        const QFileInfo folderInfo(m_folder);
        if ((folderInfo.exists() || folderInfo.isSymLink()) &&
            !platform::moveItemToTrash(m_folder)) {
            m_error = exportError(
                QStringLiteral("“%1” cannot be moved to the trash.").arg(folderInfo.fileName()));
            return false;
        }
        if (std::rename(QFile::encodeName(m_partial).constData(),
                        QFile::encodeName(m_folder).constData()) != 0) {
            m_error = exportError(
                QStringLiteral("The folder “%1” cannot be created.").arg(folderInfo.fileName()));
            return false;
        }
        m_partial.clear();
        return true;
    }

    VRNViewExporter &m_exporter;
    QList<KPXAbstractViewPtr> m_views;
    QString m_folder;
    QString m_partial;
    QString m_identifier;
    QVariantMap m_parameters;
    QORProgressPtr m_progress;
    QUrl m_base;
    QList<QUrl> m_written;
    platform::Error m_error;
    bool m_failed = false;
    qint64 m_next = 0;
};

// One bitmap file of all views, in one step.
class VRNViewExporter::BitmapFileJob : public VRNViewExporter::Job
{
public:
    BitmapFileJob(VRNViewExporter &exporter, QList<KPXAbstractViewPtr> views, QString path,
                  QString identifier, QVariantMap parameters, QORProgressPtr progress)
        : m_exporter(exporter), m_views(std::move(views)), m_path(std::move(path)),
          m_identifier(std::move(identifier)), m_parameters(std::move(parameters)),
          m_progress(std::move(progress))
    {
    }

    bool step() override
    {
        m_written = m_exporter.writeBitmapFile(m_views, m_path, m_identifier, m_parameters,
                                               m_progress, &m_error);
        if (m_written && m_progress && !m_progress->isCancelled())
            m_progress->setCompletedUnitCount(m_progress->totalUnitCount());
        return false;
    }

    bool finish(platform::Error *error) override
    {
        if (!m_written)
            platform::setError(error, m_error);
        return m_written;
    }

private:
    VRNViewExporter &m_exporter;
    QList<KPXAbstractViewPtr> m_views;
    QString m_path;
    QString m_identifier;
    QVariantMap m_parameters;
    QORProgressPtr m_progress;
    platform::Error m_error;
    bool m_written = false;
};

bool VRNViewExporter::runToEnd(Job &job, platform::Error *error)
{
    // Run in one go, with no event between the steps: nothing edits the
    // model until the job is done, so every page of a layer shares its
    // extent.
    const KPLSteadyModelScope steady;
    while (job.step()) {
    }
    return job.finish(error);
}

bool VRNViewExporter::writePDF(const QList<KPXAbstractViewPtr> &views, unsigned sourceType,
                               const QString &path, const QORProgressPtr &progress,
                               platform::Error *error)
{
    PDFJob job(*this, views, sourceType, path, progress, true);
    return runToEnd(job, error);
}

platform::Size VRNViewExporter::bitmapPixelSize(const platform::Size &size, double scale)
{
    // Rounded up, less a trace of the arithmetic's error (200 points at
    // 150 dpi are 416.666... pixels, 417; 72 points at 72 dpi stay 72).
    const auto pixels = [scale](double points) {
        return std::max(0.0, std::ceil(points * scale - 1e-6));
    };
    return {pixels(size.width), pixels(size.height)};
}

QImage VRNViewExporter::renderBitmap(const QList<KPXAbstractViewPtr> &views, double resolution,
                                     const QORProgressPtr &progress)
{
    const double scale = resolution / 72;
    const platform::Rect box = mediaBoxForViews(views);
    // The bitmap is the box's scaled size, rounded up to whole pixels, with
    // the box's origin at the first pixel: where the box lies in the
    // document never adds a pixel.
    const platform::Size pixels = bitmapPixelSize(box.size, scale);
    // At most 2^28 pixels (1 GiB of 32-bit pixels): beyond, nothing is drawn.
    if (pixels.width < 1 || pixels.height < 1 || pixels.width * pixels.height > (1 << 28))
        return {};
    QImage image(int(pixels.width), int(pixels.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::CairoContext context(image, scale, true);
        const platform::GraphicsContextScope scope(context);
        const DrawingContextScope drawing(m_viewModel);
        context.translateCTM(-box.minX(), -box.minY());
        for (const KPXAbstractViewPtr &view : views) {
            if (cancelled(progress))
                return {};
            drawViewForOutput(*view);
        }
    }
    const int dotsPerMeter = int(resolution / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

bool VRNViewExporter::writeBitmapFile(const QList<KPXAbstractViewPtr> &views, const QString &path,
                                      const QString &formatIdentifier,
                                      const QVariantMap &parameters, const QORProgressPtr &progress,
                                      platform::Error *error)
{
    const auto options = VRNBitmapEncoder::Options::fromParameters(formatIdentifier, parameters);
    const QImage image = renderBitmap(views, options.resolution, progress);
    if (cancelled(progress))
        return true; // nothing written
    if (image.isNull()) {
        platform::setError(error, exportError(QStringLiteral("There is nothing to draw into “%1”.")
                                                  .arg(QFileInfo(path).fileName())));
        return false;
    }
    const QByteArray data = VRNBitmapEncoder::encode(image, options, error);
    // Beside the name, then into place: a failed write leaves what was there.
    return !data.isEmpty() && platform::FileWrapper::regularFile(data)->writeToPath(path, error);
}

bool VRNViewExporter::writeSeparateBitmapFiles(
    const QList<KPXAbstractViewPtr> &views, const QString &folder, const QString &formatIdentifier,
    const QString &fileExtension, const QVariantMap &parameters, const QORProgressPtr &progress,
    platform::Error *error)
{
    SeparateFilesJob job(*this, views, folder, formatIdentifier, fileExtension, parameters,
                         progress);
    return runToEnd(job, error);
}

QORProgressPtr VRNViewExporter::exportViews(const QList<KPXAbstractViewPtr> &views,
                                            unsigned sourceType, const QString &formatIdentifier,
                                            const QString &fileExtension,
                                            const QVariantMap &parameters, bool separateFiles,
                                            const QString &path,
                                            std::function<void(const platform::Error &)> completion)
{
    auto progress = platform::create<QORProgress>(qint64(views.size()));
    progress->setCancellable(true);
    auto exporter = std::make_shared<VRNViewExporter>(*this);
    std::shared_ptr<Job> job;
    if (formatIdentifier == QLatin1String("PDF"))
        job = std::make_shared<PDFJob>(*exporter, views, sourceType, path, progress);
    else if (sourceType == 0 || (sourceType == 1 && separateFiles))
        job = std::make_shared<SeparateFilesJob>(*exporter, views, path, formatIdentifier,
                                                 fileExtension, parameters, progress);
    else if (sourceType == 1)
        job = std::make_shared<BitmapFileJob>(*exporter, views, path, formatIdentifier, parameters,
                                              progress);
    // One view per turn of the main loop: the views are read where the
    // model lives, and the interface answers between them.
    auto next = std::make_shared<std::function<void()>>();
    *next = [exporter, job, completion, next] {
        if (job && job->step()) {
            QTimer::singleShot(0, qApp, *next);
            return;
        }
        platform::Error error;
        if (job)
            job->finish(&error);
        *next = nullptr; // the chain lets go of itself
        if (completion)
            completion(error);
    };
    QTimer::singleShot(0, qApp, *next);
    return progress;
}
