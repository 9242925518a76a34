#include "AppKit/GenericEditorSystem/VRNDocumentEditorWindowController.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "Documents/Document.h"
#include "Foundation/UndoManager.h"

#include <QGuiApplication>
#include <QScreen>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentEditorWindowController, [](Class &) {})

namespace {

const QString frameName = QStringLiteral("DefaultEditorWindow");

} // namespace

void VRNDocumentEditorWindowController::editorWindowDidLoad()
{
    if (auto window = this->window()) {
        if (!window->setFrameUsingName(frameName)) {
            QScreen *screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : QRect();
            window->setFrame(Rect(area.x(), area.y(), area.width(), area.height()), false);
        }
        window->setFrameAutosaveName(frameName);
    }
    VRNEditorWindowController::editorWindowDidLoad();
    const auto document = this->document();
    for (const auto &pane : editorViewControllers())
        if (auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
            if (documentPane->document() != document)
                documentPane->setDocument(document);
    setupWindowForDocument();
}

void VRNDocumentEditorWindowController::setupWindowForDocument()
{
    for (const auto &pane : editorViewControllers())
        if (auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
            documentPane->setupForDocumentAndScheduleReloadData();
}

void VRNDocumentEditorWindowController::setDocument(const std::shared_ptr<Document> &document)
{
    const auto previous = this->document();
    // Observers of the window's "document" (inspectors) hear the change.
    auto window = isWindowLoaded() && document != previous ? editorWindow() : nullptr;
    if (window)
        window->willChangeValueForKey(QStringLiteral("document"));
    VRNEditorWindowController::setDocument(document);
    if (window)
        window->didChangeValueForKey(QStringLiteral("document"));
    if (document == previous || !isWindowLoaded())
        return;
    for (const auto &pane : editorViewControllers())
        if (auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
            documentPane->setDocument(document);
    if (document) {
        setupWindowForDocument();
        if (auto undo = document->undoManager())
            undo->removeAllActions();
    }
}

void VRNDocumentEditorWindowController::setDocumentCursor(
    const std::shared_ptr<platform::Cursor> &cursor)
{
    for (const auto &pane : editorViewControllers())
        if (auto documentPane = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
            documentPane->setDocumentCursor(cursor);
}
