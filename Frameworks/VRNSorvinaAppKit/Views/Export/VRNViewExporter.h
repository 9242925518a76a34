#pragma once

#include "AppKit/QORProcessingWindow/QORProgress.h"

#include "Geometry/Rect.h"
#include "Runtime/Error.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class KPLDocController;
class KPLDocView;
class KPXAbstractView;

// Writes views of a document view (KPLDocView) to files: pages of a page
// range or the selected frames, as one PDF file, one bitmap file, or one
// bitmap file per page or frame in a new folder.
//
// Views are collected and drawn on the main thread, where the model lives:
// exportViews draws one view per turn of the main loop, so the interface
// (a processing window with Cancel) keeps answering and no other thread
// reads the live document. The write methods run the same work in one go.
// A PDF of pages written in one go can be drawn on several threads
// (pdfDrawingThreads): the calling thread lays out the text of the pages in
// page order and hands each page out once its text is settled, while it
// lays out later pages; drawing threads write pages' content streams into
// page drafts of the PDF context and join them to the file in page order,
// so the file's bytes are those of drawing on one thread. The PDF writer
// compresses finished pages on the other cores either way.
// Progress counts one unit per view and is tested for cancellation before
// each view.
//
// Files never appear half-written under their final names: a PDF is written
// beside the target and moved into place when complete (a cancelled or
// failed PDF leaves nothing), a bitmap file is written atomically, and a
// cancelled single bitmap writes nothing. Cancelled separate files keep the
// files written so far. Failures come back as errors for the caller to
// present.
class VRNViewExporter
{
public:
    // Search flags of the collections.
    static constexpr quint64 SelectedFramesSearchFlags = 57; // descend, skip hidden, selected
    static constexpr quint64 AllPagesSearchFlags = 1025;     // every page of every sheet
    static constexpr quint64 EnclosingSearchFlags = 129;     // nearest enclosing view
    // Display flags of views drawn for output (not the screen, no guides).
    static constexpr quint64 OutputDisplayFlags = 0x30000000;

    explicit VRNViewExporter(std::shared_ptr<KPLDocController> viewModel);

    // How many threads draw the pages of a PDF of pages written by writePDF:
    // 1 draws each page straight into the file on the calling thread; more
    // draw pages ahead on that many threads less one beside it (the calling
    // thread lays out their text meanwhile); 0 (the
    // default) draws on the calling thread while pages cost little to draw,
    // and ahead on as many threads as the machine has cores, at most
    // `AutomaticPDFDrawingThreads`, once the pages drawn so far (the first
    // left out) took at least `CostlyPageMicroseconds` each. The setting is read when an
    // export starts. exportViews always draws on the main thread: between
    // its steps the interface turns and the document may change.
    static constexpr int AutomaticPDFDrawingThreads = 4;
    static constexpr qint64 CostlyPageMicroseconds = 400;
    static void setPDFDrawingThreads(int count);
    static int pdfDrawingThreads();

    // What a progress text is set with: "Page 1 of 3" and the like. Called on
    // the writing thread; the handler hops to the main thread itself.
    using ProgressTextHandler = std::function<void(const QString &text)>;
    void setProgressTextHandler(ProgressTextHandler handler)
    {
        m_progressText = std::move(handler);
    }

    // ---- Collecting (main thread)
    // Source type 0: the page views whose global page index lies between the
    // two page numbers (either order, both included), in tree order; 1: the
    // selected frame views; anything else: nothing.
    static QList<std::shared_ptr<KPXAbstractView>>
    viewsToExport(KPLDocView &documentView, unsigned sourceType, qint64 startPage, qint64 endPage);
    // A view's drawn extent in document coordinates; of a list, the union of
    // every view's box (empty boxes take part); the zero rectangle for none.
    static platform::Rect mediaBoxForView(const std::shared_ptr<KPXAbstractView> &view);
    static platform::Rect mediaBoxForViews(const QList<std::shared_ptr<KPXAbstractView>> &views);
    // The spread view a page view lies in; the view itself for anything else.
    static std::shared_ptr<KPXAbstractView>
    spreadOfView(const std::shared_ptr<KPXAbstractView> &view);
    // Draws a view for output into the current graphics context, whose user
    // space is document coordinates.
    static void drawViewForOutput(KPXAbstractView &view);

    // ---- Writing (main thread)
    // Source type 0: one page per page view, the whole spread drawn and cut
    // to the page's own box; 1: one page holding all views. True when the
    // file was written or the export was cancelled (then no file is left).
    bool writePDF(const QList<std::shared_ptr<KPXAbstractView>> &views, unsigned sourceType,
                  const QString &path, const QORProgressPtr &progress, platform::Error *error);
    // The pixels of a bitmap of a box of that size in points, drawn at the
    // scale (pixels per point): each dimension scaled and rounded up.
    static platform::Size bitmapPixelSize(const platform::Size &size, double scale);
    // The views drawn into one bitmap covering their media box at the
    // resolution; null when the box is empty or too large, or when cancelled.
    QImage renderBitmap(const QList<std::shared_ptr<KPXAbstractView>> &views, double resolution,
                        const QORProgressPtr &progress);
    // One bitmap file of the views, in the format with its export parameters.
    bool writeBitmapFile(const QList<std::shared_ptr<KPXAbstractView>> &views, const QString &path,
                         const QString &formatIdentifier, const QVariantMap &parameters,
                         const QORProgressPtr &progress, platform::Error *error);
    // A new folder at the path, whatever its name looks like, with one file
    // per view (a page's whole spread), named after the folder without its
    // extension: Brochure.jpg, Brochure1.jpg, Brochure2.jpg ... The files are
    // written beside it and moved into place at the end; only then does an
    // item at the path go to the trash. Nothing beside the path is touched,
    // and a failure leaves nothing behind.
    bool writeSeparateBitmapFiles(const QList<std::shared_ptr<KPXAbstractView>> &views,
                                  const QString &folder, const QString &formatIdentifier,
                                  const QString &fileExtension, const QVariantMap &parameters,
                                  const QORProgressPtr &progress, platform::Error *error);

    // ---- While the interface turns
    // Starts the export, a view per turn of the main loop: PDF for "PDF",
    // else bitmaps (pages always as separate files, frames as the flag
    // says). The completion runs once, on the main thread, with a null error
    // or the failure. Answers the export's progress (one unit per view,
    // cancellable).
    QORProgressPtr exportViews(const QList<std::shared_ptr<KPXAbstractView>> &views,
                               unsigned sourceType, const QString &formatIdentifier,
                               const QString &fileExtension, const QVariantMap &parameters,
                               bool separateFiles, const QString &path,
                               std::function<void(const platform::Error &)> completion);

private:
    // An export done in steps of one view; finish ends it (the file in
    // place, or nothing left behind) and answers its result.
    class Job
    {
    public:
        virtual ~Job() = default;
        // Draws the next view; false when none is left or the export ends.
        virtual bool step() = 0;
        virtual bool finish(platform::Error *error) = 0;
    };
    class PDFJob;
    class SeparateFilesJob;
    class BitmapFileJob;
    static bool runToEnd(Job &job, platform::Error *error);
    // The page views under a view, in tree order, as a search of every
    // subview would find them.
    static void collectPageViews(const KPXAbstractView &view,
                                 QList<std::shared_ptr<KPXAbstractView>> &pages);

    void postProgressText(const QString &key, qint64 number, qint64 count) const;

    std::shared_ptr<KPLDocController> m_viewModel;
    ProgressTextHandler m_progressText;
};
