#pragma once

// The export of the canvas (File > Export): a save panel with the export
// accessory asks for the destination, the format and the source (a page
// range or the selected frames); the views are collected and drawn on the
// main thread, one per turn of the main loop, while a processing window
// shows the progress and offers Cancel. Failures are presented through the
// canvas.

#include "AppKit/QORProcessingWindow/QORProgress.h"

#include "Runtime/Error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QORProcessingWindowController;
class VRNExportAccessoryViewController;
class VRNExportFormat;
class VRNSorvinaDocumentView;

namespace platform {
class Document;
}

namespace VRNSorvinaDocumentViewExport {

// The action: the panel, then runExport. A panel that is cancelled exports
// nothing.
void exportDocumentView(VRNSorvinaDocumentView &view);

// The one accessory of the process, made on first use with its view loaded;
// it keeps the user's choices from one export to the next.
std::shared_ptr<VRNExportAccessoryViewController> sharedAccessory();

// Collects the views and starts their export to the path; the processing
// window shows the export's progress (it closes when the export is done or
// cancelled, and at once when nothing is exported). The completion runs on
// the main thread after a failure has been presented. False (with a beep)
// when there are no views to export.
bool runExport(VRNSorvinaDocumentView &view, const std::shared_ptr<VRNExportFormat> &format,
               unsigned sourceType, unsigned startPage, unsigned endPage, bool separateFiles,
               const QString &path, std::function<void(const platform::Error &)> completion = {});

// The folder where a save panel for the document's export (File > Export,
// Save as PDF) opens: the folder the document is saved in, else the one the
// last export went to, else the user's documents folder (home without one);
// never the working folder of the process.
QUrl exportFolderForDocument(const platform::Document *document);
// Keeps the folder an export went to (in the user defaults) for the next.
void rememberExportFolder(const QUrl &folder);
// The name a PDF of the document is offered under: the document's file name
// with ".pdf" in place of its extension (only the last one, so "Issue 2.1"
// keeps its "2.1"), or the name an untitled document shows.
QString pdfFileNameForDocument(const platform::Document &document);

// The processing window of the running export, if any.
std::shared_ptr<QORProcessingWindowController> currentProcessingWindow();

} // namespace VRNSorvinaDocumentViewExport
