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

namespace platform {
class OperationQueue;
}

// Writes views of a document view (KPLDocView) to files: pages of a page
// range or the selected frames, as one PDF file, one bitmap file, or one
// bitmap file per page or frame in a new folder.
//
// Views are collected on the main thread (viewsToExport); writing runs on
// the thread that calls the write methods, normally the document view's
// processing queue (exportViews queues it there). That thread gets a
// drawing context of its own for the view model while it draws. Progress
// counts one unit per view and is tested for cancellation before each view.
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

    // ---- Writing (any one thread per exporter)
    // Source type 0: one page per page view, the whole spread drawn and cut
    // to the page's own box; 1: one page holding all views. True when the
    // file was written or the export was cancelled (then no file is left).
    bool writePDF(const QList<std::shared_ptr<KPXAbstractView>> &views, unsigned sourceType,
                  const QString &path, const QORProgressPtr &progress, platform::Error *error);
    // The views drawn into one bitmap covering their media box at the
    // resolution; null when the box is empty or too large, or when cancelled.
    QImage renderBitmap(const QList<std::shared_ptr<KPXAbstractView>> &views, double resolution,
                        const QORProgressPtr &progress);
    // One bitmap file of the views, in the format with its export parameters.
    bool writeBitmapFile(const QList<std::shared_ptr<KPXAbstractView>> &views, const QString &path,
                         const QString &formatIdentifier, const QVariantMap &parameters,
                         const QORProgressPtr &progress, platform::Error *error);
    // A new folder at the path (an item there goes to the trash first) with
    // one file per view (a page's whole spread), named after the folder:
    // Brochure.jpg, Brochure1.jpg, Brochure2.jpg ...
    bool writeSeparateBitmapFiles(const QList<std::shared_ptr<KPXAbstractView>> &views,
                                  const QString &folder, const QString &formatIdentifier,
                                  const QString &fileExtension, const QVariantMap &parameters,
                                  const QORProgressPtr &progress, platform::Error *error);

    // ---- In the background
    // Queues the export on the queue: PDF for "PDF", else bitmaps (pages
    // always as separate files, frames as the flag says). The completion
    // runs once on the main thread with a null error, or the failure.
    // Answers the export's progress (one unit per view, cancellable).
    QORProgressPtr exportViews(const QList<std::shared_ptr<KPXAbstractView>> &views,
                               unsigned sourceType, const QString &formatIdentifier,
                               const QString &fileExtension, const QVariantMap &parameters,
                               bool separateFiles, const QString &path,
                               platform::OperationQueue &queue,
                               std::function<void(const platform::Error &)> completion);

private:
    void postProgressText(const QString &key, qint64 number, qint64 count) const;

    std::shared_ptr<KPLDocController> m_viewModel;
    ProgressTextHandler m_progressText;
};
