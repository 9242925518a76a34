/*
 * Opens a one-page layout document, points the shared edit mode manager at it, and drives it with
 * synthetic mouse and key events. openToolWindow has to come first, because the other window
 * helpers work through the window and canvas it fills in. Tests speak in document coordinates; the
 * mouse helpers turn these into widget pixels with ToolWindow::at just before sending an event.
 * The edit mode manager outlives each window, so openToolWindow also resets the active tool.
 */
#include "SelectToolFixture.h"

#include "AppKitTestEvents.h"

#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Application.h"
#include "Interface/Hosts.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

using namespace platform;

namespace selecttooltests {

QWindow *ToolWindow::handle() const
{
    return shown->window->widget()->windowHandle();
}

// Goes from document to view, to window, to widget coordinates. The last step flips y, since Qt
// counts down from the top: with a content area 600 high, a window y of 150 becomes 450. mapTo
// then adds the content area's offset inside the window widget. Rounding to whole pixels can move
// a point by up to half a pixel on each axis, so compare results with a tolerance.
QPoint ToolWindow::at(const Point &documentPoint) const
{
    const Point inWindow =
        canvas->convertPointToView(docView()->transformPoint(documentPoint), nullptr);
    // Window coordinates rise from the content area's bottom edge.
    QWidget *content = shown->window->host()->contentArea();
    return content->mapTo(
        shown->window->widget(),
        QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
}

Point ToolWindow::centre() const
{
    const auto *scroll = dynamic_cast<VRNScalingScrollView *>(canvas->enclosingScrollView());
    const Point p = docView()->inverseTransformPoint(scroll->currentCenterPoint());
    // Whole coordinates keep the rectangles and points that tests derive from the centre free of
    // fractions.
    return Point(std::round(p.x), std::round(p.y));
}

void ToolWindow::screenshot(const QString &name) const
{
    // Lets pending events, repaints among them, run before the widget is grabbed.
    testsupport::spinEventLoop(100);
    const QString path = testsupport::screenshotPath(name);
    shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

std::shared_ptr<VRNEditModeManager> editModeManager()
{
    // The tool box, the framework's modes and the layout view's tools, as at
    // launch.
    layoutviewtests::loadLayoutViewPlugIn();
    return VRNEditModeManager::sharedEditModeManager();
}

bool chooseTool(const QString &identifier, const QString &subIdentifier)
{
    const auto manager = editModeManager();
    const auto mode = manager->editModeWithIdentifier(identifier, subIdentifier);
    // Success needs all three: the mode is registered, the push is accepted, and the mode really
    // ends up active. A push that leaves another mode active counts as a failure.
    return mode && manager->pushEditModeToStack(mode, nullptr) && manager->activeEditMode() == mode;
}

std::unique_ptr<ToolWindow> openToolWindow()
{
    // Fetched before the document opens, because this call also loads the plug-in.
    const auto manager = editModeManager();
    auto window = std::make_unique<ToolWindow>();
    window->shown = layoutviewtests::openDocument(1);
    if (!window->shown || !window->shown->imposed(1))
        return nullptr;
    window->canvas = window->shown->view();
    if (!window->canvas)
        return nullptr;
    // Key events go to the window, so the canvas needs the focus to receive them.
    window->shown->window->makeFirstResponder(window->canvas);
    (void)QTest::qWaitForWindowExposed(window->shown->window->widget());
    // The manager is told about the document, its pane and the responder by hand. The check
    // afterwards makes sure it took this canvas as its current view; otherwise the caller gets
    // null instead of a window whose tools act elsewhere.
    manager->inspectDocument(window->shown->document);
    manager->inspectEditorViewController(window->shown->pane());
    manager->inspectedFirstResponderChanged(window->canvas);
    if (manager->currentDocumentView() != window->canvas)
        return nullptr;
    // Whatever an earlier test left active goes.
    manager->fallbackToTool();
    if (manager->defaultTool())
        manager->setBaseEditMode(manager->defaultTool());
    testsupport::spinEventLoop(50);
    return window;
}

KPLRepresentationPtr addFrame(ToolWindow &window, const Rect &rect, FrameKind kind,
                              const BezierPath *outline)
{
    const auto model = window.docView()->documentModel();
    // addFrameUnder calls back with the finished shape and transform prefix; the callback only
    // decides which kind of frame to build from them.
    return appkittests::addFrameUnder(
        *window.docView(), rect,
        [&](const std::shared_ptr<KPLVectorShape> &shape, const VRNTransformPrefixPtr &prefix) {
            if (kind != FrameKind::Text)
                return KPLFrameRepresentation::graphicsFrameRepresentationOfShape(shape, prefix,
                                                                                  model);
            auto frame =
                KPLFrameRepresentation::textFrameRepresentationOfShape(shape, prefix, model);
            // An empty text content, as the text tool gives a new frame.
            const auto documentModel = window.shown->document->model();
            auto content = KPLContent::contentOfContentType(
                documentModel->contentTypeForKey(KPLTextContentType));
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
            return frame;
        },
        outline);
}

std::shared_ptr<KPXAbstractView> viewOfFrame(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    std::shared_ptr<KPXAbstractView> found;
    // Depth-first search that keeps the first match: a view's own matches are tried before its
    // subviews are entered, and once found is set the remaining loops do nothing. It is a
    // std::function so that the lambda can call itself by name. The result is null if no view
    // shows the frame.
    std::function<void(const KPXAbstractViewPtr &)> visit = [&](const KPXAbstractViewPtr &view) {
        for (const auto &sub : view->subviewsWithControlledObject(frame.get()))
            if (!found)
                found = sub;
        for (const auto &sub : view->subviews())
            if (!found)
                visit(sub);
    };
    visit(window.docView());
    return found;
}

QList<KPLRepresentationPtr> selectedFrames(ToolWindow &window)
{
    return appkittests::selectedFrames(*window.docView());
}

void click(ToolWindow &window, const Point &p, Qt::KeyboardModifiers modifiers)
{
    appkittests::clickAt(window.handle(), window.at(p), modifiers);
}

// The first click is an ordinary one and the loop adds count - 1 more, so a count of 2 sends one
// plain click and one follow-up.
void multiClick(ToolWindow &window, const Point &p, int count)
{
    QTest::mouseMove(window.handle(), window.at(p));
    QTest::mouseClick(window.handle(), Qt::LeftButton, {}, window.at(p));
    // Each further click follows at once in the events' own time.
    for (int i = 1; i < count; ++i)
        testsupport::clickRightAfter(window.handle(), window.at(p));
    // Outlasts Qt's usual 400 ms double-click interval, so that the next click starts a new count.
    testsupport::spinEventLoop(450);
}

void drag(ToolWindow &window, const Point &from, const Point &to, Qt::KeyboardModifiers modifiers,
          const std::function<void()> &during,
          std::optional<Qt::KeyboardModifiers> releaseModifiers)
{
    // Both ends are converted to pixels before the drag starts, so scrolling during the drag does
    // not shift the target.
    appkittests::dragBetween(window.handle(), window.at(from), window.at(to), modifiers, during,
                             releaseModifiers);
}

void pressKey(ToolWindow &window, Qt::Key key)
{
    QTest::keyClick(window.handle(), key);
    testsupport::spinEventLoop(100);
}

// Tracks the thread that constructs it, so create it on the thread whose errors matter.
WorkLog::WorkLog() : tracker(VRNErrorTracker::addTrackerToThread(QThread::currentThread())) {}

// Log lines come first, then tracker errors, so the order of the list is not the order in time.
QStringList WorkLog::errors() const
{
    QStringList found = log.lines();
    for (const auto &error : tracker->errors())
        found << error->errorDescription();
    return found;
}

bool near(const Point &a, const Point &b, double tolerance)
{
    // Compares each axis by itself, limit included: points 1.5 apart on both axes pass at 1.6,
    // although they lie about 2.1 apart.
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

} // namespace selecttooltests
