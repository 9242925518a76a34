#include "AppKit/GenericEditorSystem/VRNDocumentEditorWindowController.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentEditorWindowController, [](Class &) {})

namespace {

const QString frameName = QStringLiteral("DefaultEditorWindow");

// Room kept between a document window and a panel beside it.
constexpr double PanelGap = 8;
// A document window narrower than this goes under the panels instead.
constexpr double NarrowestBesidePanels = 640;

// The frame of a document window that has none of the user's yet: the
// screen's available area, less the strips at its left and right edges
// where floating panels stand (the tool box, the inspector), so that
// neither covers the other.
Rect defaultDocumentFrame(const QRect &area)
{
    double left = area.x();
    double right = area.x() + area.width();
    if (auto *app = Application::instance())
        for (const auto &window : app->windows()) {
            if (!window->isVisible() || !window->isFloatingPanel())
                continue;
            const Rect panel = window->frame();
            if (panel.maxX() <= area.x() + area.width() / 3.0)
                left = std::max(left, panel.maxX() + PanelGap);
            else if (panel.minX() >= area.x() + area.width() * 2 / 3.0)
                right = std::min(right, panel.minX() - PanelGap);
        }
    if (right - left < NarrowestBesidePanels)
        right = area.x() + area.width();
    if (right - left < NarrowestBesidePanels)
        left = area.x();
    return Rect(left, area.y(), right - left, area.height());
}

} // namespace

void VRNDocumentEditorWindowController::editorWindowDidLoad()
{
    if (auto window = this->window()) {
        if (!window->setFrameUsingName(frameName)) {
            QScreen *screen = QGuiApplication::primaryScreen();
            const Rect frame = defaultDocumentFrame(screen ? screen->availableGeometry() : QRect());
            window->setFrame(frame, false);
            // The content takes the frame's size now: the menu bar that
            // the window gets when it is first shown is added above the
            // content as it stands then.
            window->setContentSize(window->contentRectForFrameRect(frame).size);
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
