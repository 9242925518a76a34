/*
 * Turns the save panel's answers into a running export and ties that export to a progress window.
 * exportDocumentView resets the shared accessory, runs the modal panel and passes the choices to
 * runExport, which collects the views, starts a VRNViewExporter and returns while the work goes on
 * in later turns of the main loop. One process-wide slot holds the processing window; runExport
 * fills it and the export's completion empties it. The folder helpers read and write one user
 * default, so a later panel can open where the last export went.
 */
#include "VRNSorvinaDocumentViewExport.h"

#include "VRNSorvinaAppKit.h"
#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/Export/VRNExportAccessoryViewController.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Documents/Document.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSpinBox>
#include <QTabWidget>

namespace VRNSorvinaDocumentViewExport {

namespace {

// Holds a plain local path, not a URL: rememberExportFolder writes it and exportFolderForDocument
// reads it back.
const QString LastExportFolderKey = QStringLiteral("VRNLastExportFolder");

// Only a tag that names the slot below, so it needs no definition.
struct ExportProcessingWindowSlot;

// The window of the export under way; an export left running at quit leaves
// it to go as Qt shuts down.
std::shared_ptr<QORProcessingWindowController> &processingWindow()
{
    // Returned by reference, because runExport assigns the slot and its completion resets it
    // through this function.
    return platform::sharedSlot<QORProcessingWindowController, ExportProcessingWindowSlot>();
}

// The pages a page range may name: the canvas's editor objects, else the
// document's layout pages.
unsigned maximumPagesOf(VRNSorvinaDocumentView &view)
{
    if (view.numberOfEditorObjects() > 0)
        return unsigned(view.numberOfEditorObjects());
    // Each step may give null (another kind of document, no model, another layout manager); the
    // result is then 0 pages.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(view.document());
    const auto model = document ? document->model() : nullptr;
    const auto layout =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    return layout ? unsigned(layout->pageRepresentations().size()) : 0;
}

} // namespace

std::shared_ptr<VRNExportAccessoryViewController> sharedAccessory()
{
    // Released as Qt shuts down, with the panel's controls: kept until the
    // process's end, its pop-up's window would outlive the window system.
    const auto &accessory = platform::sharedInstance<VRNExportAccessoryViewController>();
    accessory->view();
    return accessory;
}

QUrl exportFolderForDocument(const platform::Document *document)
{
    if (document && document->fileURL().isLocalFile()) {
        const QFileInfo saved(document->fileURL().toLocalFile());
        // The folder may have been removed since the document was saved; the remembered folder is
        // tried next.
        if (saved.absoluteDir().exists())
            return QUrl::fromLocalFile(saved.absolutePath());
    }
    const QString last =
        platform::UserDefaults::standardUserDefaults()->stringForKey(LastExportFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QUrl::fromLocalFile(last);
    return platform::SavePanel::defaultDirectoryURL();
}

QString pdfFileNameForDocument(const platform::Document &document)
{
    // Only a real file name loses its extension. An untitled document shown as "Draft 1.2" is
    // offered as "Draft 1.2.pdf", with the "2" kept.
    const QString name = document.fileURL().isLocalFile()
                             ? QFileInfo(document.fileURL().toLocalFile()).completeBaseName()
                             : document.displayName();
    return name + QStringLiteral(".pdf");
}

void rememberExportFolder(const QUrl &folder)
{
    // A URL that is not local leaves the folder remembered earlier in place.
    if (folder.isLocalFile())
        platform::UserDefaults::standardUserDefaults()->setString(folder.toLocalFile(),
                                                                  LastExportFolderKey);
}

std::shared_ptr<QORProcessingWindowController> currentProcessingWindow()
{
    return processingWindow();
}

void exportDocumentView(VRNSorvinaDocumentView &view)
{
    const auto accessory = sharedAccessory();
    const auto selection = view.selectionDescriptor();
    // Set anew for each panel, since the shared accessory still holds the count of the previous
    // export.
    accessory->setNumberOfSelectedItems(selection ? unsigned(selection->selectedFrameViews().size())
                                                  : 0);
    // Every export offers the whole document at first: a range kept from an
    // earlier export (of this or another document) would quietly leave
    // pages out.
    const unsigned pages = maximumPagesOf(view);
    accessory->setMaximumPages(pages);
    accessory->setStartPageNumber(0);
    // Page numbers count from 0 and the end is included: 5 pages give 0 to 4. Without pages the
    // unsigned subtraction would wrap round to a huge number, hence the test.
    accessory->setEndPageNumber(pages > 0 ? pages - 1 : 0);
    platform::SavePanel panel;
    panel.setTitle(QCoreApplication::translate("VRNDocView", "Export"));
    panel.setPrompt(QCoreApplication::translate("VRNDocView", "Export"));
    panel.setAllowedContentTypes(accessory->allowedTypes());
    panel.setDirectoryURL(exportFolderForDocument(view.document().get()));
    accessory->setSavePanel(&panel);
    panel.setAccessoryView(accessory->view());
    const long response = panel.runModal();
    // The panel is a local object while the accessory lives on, so the pointer is cleared before
    // any return.
    accessory->setSavePanel(nullptr);
    // The accessory outlives the panel.
    accessory->view()->setParent(nullptr);
    // Tested only after the accessory is detached, so that a cancelled panel is cleaned up as
    // well.
    if (response != platform::ModalResponseOK)
        return;
    // Remembered before the export starts, so the folder is kept even when the export then fails
    // or is cancelled.
    rememberExportFolder(QUrl::fromLocalFile(QFileInfo(panel.url().toLocalFile()).absolutePath()));
    runExport(view, accessory->selectedExportFormat(),
              unsigned(accessory->currentExportSourceType()), accessory->startPageNumber(),
              accessory->endPageNumber(), accessory->forceSeparateFiles(),
              panel.url().toLocalFile());
}

bool runExport(VRNSorvinaDocumentView &view, const std::shared_ptr<VRNExportFormat> &format,
               unsigned sourceType, unsigned startPage, unsigned endPage, bool separateFiles,
               const QString &path, std::function<void(const platform::Error &)> completion)
{
    const KPLDocViewPtr documentView = view.documentView();
    // A missing document view or format ends in the same empty list as a range without pages, so
    // format is not null past the check below.
    const QList<KPXAbstractViewPtr> views =
        documentView && format
            ? VRNViewExporter::viewsToExport(*documentView, sourceType, startPage, endPage)
            : QList<KPXAbstractViewPtr>();
    // The completion is not called on this path; the caller learns of it from the return value
    // alone.
    if (views.isEmpty()) {
        QApplication::beep();
        return false;
    }
    auto window = platform::create<QORProcessingWindowController>();
    window->setTitle(VRNSorvinaAppKit::localizedString(QStringLiteral("ExportHeadline"),
                                                       QStringLiteral("VRNDocView")) +
                     QChar(0x2026));
    // A second export started meanwhile takes over the slot; the first one's window lives on in
    // its completion handler.
    processingWindow() = window;
    VRNViewExporter exporter(view.documentViewModel());
    // The window shows the export's texts.
    auto progressHolder = std::make_shared<std::weak_ptr<QORProgress>>();
    // Set before exportViews, which works on a copy of this local exporter. The holder is still
    // empty here and is filled once the progress exists; the first step waits for a later turn of
    // the main loop, so no text is lost.
    exporter.setProgressTextHandler([progressHolder](const QString &text) {
        if (const auto progress = progressHolder->lock())
            progress->setLocalizedDescription(text);
    });
    // Weak, so a running export does not keep a closed canvas alive; its error is then not
    // presented, but the completion still receives it.
    const std::weak_ptr<VRNSorvinaDocumentView> weakView =
        std::static_pointer_cast<VRNSorvinaDocumentView>(view.self());
    const QString extension =
        platform::TypeIdentifier::preferredFilenameExtension(format->fileUTI());
    const QORProgressPtr progress = exporter.exportViews(
        views, sourceType, format->identifier(), extension, format->exportParameters(),
        separateFiles, path, [weakView, window, completion](const platform::Error &error) {
            window->hideProcessingWindow();
            // Empties the slot only if it still holds this export's window, not that of a later
            // export.
            if (processingWindow() == window)
                processingWindow().reset();
            if (!error.isNull())
                if (const auto canvas = weakView.lock())
                    canvas->presentError(error);
            if (completion)
                completion(error);
        });
    *progressHolder = progress;
    // A canvas in a window gets the progress as a sheet on it; one without a window gets a
    // separate processing window.
    if (const auto parent = view.window())
        window->beginProcessingSheetForWindow(parent, progress, nullptr);
    else
        window->showProcessingWindowWithProgress(progress, nullptr);
    // Means started, not succeeded: the outcome arrives through the completion.
    return true;
}

} // namespace VRNSorvinaDocumentViewExport
