#include "AppKitTestDocuments.h"
#include "AppKitTestEvents.h"

#include "EditModes/VRNHandEditMode/VRNHandEditMode.h"
#include "EditModes/VRNSelectEditMode/VRNSelectEditMode.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "EditModes/VRNVectorPathCreationEditMode/VRNVectorPathCreationEditMode.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKitExtensions/BezierPathEditing.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Hosts.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform;

namespace {

struct EditPane
{
    ~EditPane()
    {
        if (window)
            window->close();
    }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    std::shared_ptr<Window> window;

    std::shared_ptr<KPLDocView> docView() const { return canvas->documentView(); }
    QWindow *handle() const { return window->widget()->windowHandle(); }
    // A document point as the window's widget sees it.
    QPoint at(const Point &documentPoint) const
    {
        const Point inWindow =
            canvas->convertPointToView(docView()->transformPoint(documentPoint), nullptr);
        // Window coordinates rise from the content area's bottom edge.
        QWidget *content = window->host()->contentArea();
        return content->mapTo(
            window->widget(),
            QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    }
    // The document point in the middle of the visible area, rounded.
    Point centre() const
    {
        const auto *scroll = dynamic_cast<VRNScalingScrollView *>(canvas->enclosingScrollView());
        const Point p = docView()->inverseTransformPoint(scroll->currentCenterPoint());
        return Point(std::round(p.x), std::round(p.y));
    }
};

// The manager of the program, with the select mode as default tool and the
// application's modes registered.
std::shared_ptr<VRNSorvinaEditModeManager> editModeManager()
{
    static std::shared_ptr<VRNSorvinaEditModeManager> manager = [] {
        auto shared = VRNSorvinaEditModeManager::sharedSorvinaEditModeManager();
        auto select = VRNEditMode::tool<VRNSelectEditMode>();
        select->setIdentifier(QStringLiteral("test.select"));
        shared->addEditMode(select);
        shared->registerDefaultTool(select);
        shared->addEditMode(VRNEditMode::editMode<VRNHandEditMode>());
        shared->addEditMode(VRNEditMode::editMode<VRNVectorPathCreationEditMode>());
        shared->processChanges();
        return shared;
    }();
    return manager;
}

std::unique_ptr<EditPane> showEditPane()
{
    Application::sharedApplication();
    // Whatever an earlier test left pushed goes.
    editModeManager()->fallbackToTool();
    auto pane = std::make_unique<EditPane>();
    pane->document = appkittests::untitledDocumentWithPages(1);
    if (!pane->document)
        return nullptr;
    VRNSvDocumentEditorViewController::registerAsDefaultEditor();
    pane->controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(VRNSvDocumentEditorViewController::staticClass())
            .identifier());
    pane->document->addWindowController(pane->controller);
    pane->window = pane->controller->window();
    pane->window->setFrame(Rect(30, 30, 1000, 800));
    pane->controller->showWindow(nullptr);
    auto editor = std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        pane->controller->currentEditorViewController());
    if (!editor)
        return nullptr;
    pane->canvas = editor->sorvinaDocumentView();
    if (!testsupport::spinUntil([&] {
            const auto view = pane->canvas->documentView();
            return view && view->countOfSheetViews() == 1 &&
                   !pane->canvas->scheduledImposingBlockOp();
        }))
        return nullptr;
    pane->window->makeKeyAndOrderFront(nullptr);
    pane->window->makeFirstResponder(pane->canvas);
    (void)QTest::qWaitForWindowExposed(pane->window->widget());
    testsupport::spinUntil([&] { return pane->window->isMainWindow(); });
    // What the inspector registry tells the manager about the main window.
    const auto manager = editModeManager();
    manager->inspectDocument(pane->document);
    manager->inspectEditorViewController(editor);
    manager->inspectedFirstResponderChanged(pane->canvas);
    if (manager->currentDocumentView() != pane->canvas)
        return nullptr;
    testsupport::spinEventLoop(50);
    return pane;
}

std::shared_ptr<VRNVectorPathCreationEditMode> pushPathMode()
{
    auto manager = editModeManager();
    auto mode = std::dynamic_pointer_cast<VRNVectorPathCreationEditMode>(
        manager->editModeWithIdentifier(VRNVectorPathCreationEditModeIdentifier));
    EXPECT_TRUE(mode && manager->pushEditModeToStack(mode, nullptr));
    return mode;
}

void clickPoint(EditPane &pane, const Point &p)
{
    appkittests::clickAt(pane.handle(), pane.at(p));
}

void moveMouseTo(EditPane &pane, const Point &p)
{
    QTest::mouseMove(pane.handle(), pane.at(p));
    testsupport::spinEventLoop(100);
}

void typeKey(EditPane &pane, Qt::Key key)
{
    QTest::keyClick(pane.handle(), key);
    testsupport::spinEventLoop(100);
}

struct StartedPath
{
    std::shared_ptr<VRNVectorPathCreationEditMode> mode;
    std::shared_ptr<KPLVectorPath> path;
    std::shared_ptr<KPXAbstractView> view;
};

// The path mode pushed and its first point placed by a click; path and
// view are null when no frame was made.
StartedPath startPathWithClick(EditPane &pane, const Point &p)
{
    StartedPath started{pushPathMode(), nullptr, nullptr};
    if (!started.mode)
        return started;
    clickPoint(pane, p);
    started.path = started.mode->vectorPath();
    started.view = started.mode->shapeRepresentationView();
    return started;
}

void doubleClickPoint(EditPane &pane, const Point &p)
{
    QTest::mouseMove(pane.handle(), pane.at(p));
    // Two clicks whose own times are close together, however slowly the
    // first is handled.
    QTest::mouseDClick(pane.handle(), Qt::LeftButton, {}, pane.at(p));
    testsupport::spinEventLoop(100);
}

void dragPoints(EditPane &pane, const Point &from, const Point &to,
                Qt::KeyboardModifiers modifiers = {})
{
    appkittests::dragBetween(pane.handle(), pane.at(from), pane.at(to), modifiers);
}

// A rectangle frame on the layer under its centre (document coordinates).
KPLRepresentationPtr addRectFrame(EditPane &pane, const Rect &rect)
{
    const auto model = pane.docView()->documentModel();
    return appkittests::addFrameUnder(
        *pane.docView(), rect,
        [&](const std::shared_ptr<KPLVectorShape> &shape, const VRNTransformPrefixPtr &prefix) {
            return KPLFrameRepresentation::graphicsFrameRepresentationOfShape(shape, prefix, model);
        });
}

QList<KPLRepresentationPtr> selectedFrames(EditPane &pane)
{
    return appkittests::selectedFrames(*pane.docView());
}

void shiftClickPoint(EditPane &pane, const Point &p)
{
    QTest::mouseClick(pane.handle(), Qt::LeftButton, Qt::ShiftModifier, pane.at(p));
    testsupport::spinEventLoop(450);
}

void sendSpace(EditPane &pane, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    QCoreApplication::sendEvent(pane.handle(), &key);
    QCoreApplication::processEvents();
}

// The on-path points of the path in document coordinates.
QList<Point> onPathPoints(const KPLVectorPath &path, KPXAbstractView &view)
{
    QList<Point> points;
    const BezierPath &bezier = path.bezierPath();
    const AffineTransform toDoc = view.toDocTransform();
    for (int i = 0; i < bezier.elementCount(); ++i)
        if (bezier.elementAt(i) != PathElement::ClosePath)
            points.append(toDoc.transformPoint(bezier.endPointOfElement(i)));
    return points;
}

// A pixel of the window is about a point of the document at this zoom.
bool near(const Point &a, const Point &b, double tolerance = 1.6)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

bool isStraight(const BezierPath &path, int element)
{
    Point points[3];
    const PathElement kind = path.elementAt(element, points);
    if (kind == PathElement::LineTo)
        return true;
    if (kind != PathElement::CurveTo)
        return false;
    const Point start = path.endPointOfElement(element - 1);
    return near(points[0], start, 1e-6) && near(points[1], points[2], 1e-6);
}

} // namespace

// Three clicks and a double click draw an open path through the four
// points, with straight segments; undo takes the points back one at a time.
TEST(VectorPathCreation, ClicksAndDoubleClickDrawAnOpenPath)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    const QList<Point> wanted = {c + Point(-150, -100), c + Point(100, -120), c + Point(130, 90),
                                 c + Point(-120, 110)};
    const auto [mode, path, view] = startPathWithClick(*pane, wanted[0]);
    ASSERT_TRUE(path && view) << "the first click makes the frame";
    // The pending segment follows the mouse.
    moveMouseTo(*pane, wanted[1] + Point(-30, 20));
    EXPECT_TRUE(near(onPathPoints(*path, *view).last(), wanted[1] + Point(-30, 20)));
    clickPoint(*pane, wanted[1]);
    clickPoint(*pane, wanted[2]);
    doubleClickPoint(*pane, wanted[3]);

    EXPECT_FALSE(mode->isOnStack()) << "a double click finishes";
    const QList<Point> points = onPathPoints(*path, *view);
    ASSERT_EQ(points.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(points[i], wanted[i])) << i << ": " << points[i].x << "," << points[i].y
                                                << " wanted " << wanted[i].x << "," << wanted[i].y;
    EXPECT_FALSE(VRNAppKit::isPathClosed(path->bezierPath()));
    for (int i = 1; i < path->bezierPath().elementCount(); ++i)
        EXPECT_TRUE(isStraight(path->bezierPath(), i)) << i;

    testsupport::spinEventLoop(100);
    const QString shot = testsupport::screenshotPath(QStringLiteral("editmodes-open-path.png"));
    pane->window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    // Each undo step removes at most one point, down to the frame itself.
    const auto undo = pane->document->undoManager();
    qsizetype count = points.size();
    int steps = 0;
    while (undo->canUndo() && steps < 10) {
        undo->undo();
        ++steps;
        const qsizetype now = path->bezierPath().isEmpty() ? 0 : onPathPoints(*path, *view).size();
        EXPECT_GE(now, count - 1) << "step " << steps;
        count = std::min(count, now);
    }
    EXPECT_GE(steps, 4) << "one step per point";
}

// A click on the path's first point closes it and ends the mode; Return
// after moving on makes the mouse position the last point.
TEST(VectorPathCreation, ClickOnFirstPointClosesAndReturnFinishes)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    {
        const auto [mode, path, view] = startPathWithClick(*pane, c + Point(-100, -80));
        ASSERT_TRUE(path && view);
        clickPoint(*pane, c + Point(80, -60));
        clickPoint(*pane, c + Point(20, 90));
        clickPoint(*pane, c + Point(-100, -80));
        EXPECT_FALSE(mode->isOnStack());
        EXPECT_TRUE(VRNAppKit::isPathClosed(path->bezierPath()));
        const QList<Point> points = onPathPoints(*path, *view);
        EXPECT_GE(points.size(), 3);
        EXPECT_TRUE(near(points[1], c + Point(80, -60)));
    }
    {
        const auto [mode, path, view] = startPathWithClick(*pane, c + Point(150, 150));
        ASSERT_TRUE(path && view);
        clickPoint(*pane, c + Point(250, 150));
        moveMouseTo(*pane, c + Point(250, 250));
        typeKey(*pane, Qt::Key_Return);
        EXPECT_FALSE(mode->isOnStack());
        const QList<Point> points = onPathPoints(*path, *view);
        ASSERT_EQ(points.size(), 3);
        EXPECT_TRUE(near(points[2], c + Point(250, 250)));
        EXPECT_FALSE(VRNAppKit::isPathClosed(path->bezierPath()));
    }
}

// A press and drag at a point pulls out its handles: the one leaving the
// point follows the drag, the one entering it is its mirror.
TEST(VectorPathCreation, PlacingDragPullsSymmetricHandles)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    const auto [mode, path, view] = startPathWithClick(*pane, c + Point(-150, 0));
    ASSERT_TRUE(path && view);
    const Point placed = c, pulled = c + Point(60, -40);
    dragPoints(*pane, placed, pulled);
    ASSERT_TRUE(mode->isOnStack());
    doubleClickPoint(*pane, c + Point(150, 100));
    EXPECT_FALSE(mode->isOnStack());
    testsupport::spinEventLoop(100);
    const QString shot = testsupport::screenshotPath(QStringLiteral("editmodes-curved-path.png"));
    pane->window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    const BezierPath &bezier = path->bezierPath();
    const AffineTransform toDoc = view->toDocTransform();
    // move, the segment to the placed point, the segment after it
    ASSERT_GE(bezier.elementCount(), 3);
    Point entering[3], leaving[3];
    ASSERT_EQ(bezier.elementAt(1, entering), PathElement::CurveTo);
    ASSERT_EQ(bezier.elementAt(2, leaving), PathElement::CurveTo);
    EXPECT_TRUE(near(toDoc.transformPoint(entering[2]), placed)) << "the point stays";
    EXPECT_TRUE(near(toDoc.transformPoint(leaving[0]), pulled, 1.5));
    EXPECT_TRUE(near(toDoc.transformPoint(entering[1]), placed + placed - pulled, 1.5))
        << toDoc.transformPoint(entering[1]).x << "," << toDoc.transformPoint(entering[1]).y;
}

// Escape through the manager keeps the placed points and ends the mode; an
// Escape that the mode takes itself makes the last placed point pending
// again, so later moves never name the removed segment.
TEST(VectorPathCreation, EscapeKeepsPlacedPoints)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    {
        const auto [mode, path, view] = startPathWithClick(*pane, c + Point(-100, 0));
        ASSERT_TRUE(path && view);
        clickPoint(*pane, c);
        clickPoint(*pane, c + Point(100, 0));
        moveMouseTo(*pane, c + Point(100, 100));
        typeKey(*pane, Qt::Key_Escape);
        EXPECT_FALSE(mode->isOnStack());
        const QList<Point> points = onPathPoints(*path, *view);
        ASSERT_EQ(points.size(), 3);
        EXPECT_TRUE(near(points[2], c + Point(100, 0)));
    }
    {
        const auto [mode, path, view] = startPathWithClick(*pane, c + Point(-100, 150));
        ASSERT_TRUE(path && view);
        clickPoint(*pane, c + Point(0, 150));
        clickPoint(*pane, c + Point(100, 150));
        moveMouseTo(*pane, c + Point(100, 250));
        mode->cancelOperation(nullptr);
        EXPECT_TRUE(mode->isOnStack());
        EXPECT_EQ(mode->elementIndex(), path->bezierPath().elementCount() - 1);
        ASSERT_EQ(onPathPoints(*path, *view).size(), 3);
        // The last placed point follows the mouse again; Return places it.
        moveMouseTo(*pane, c + Point(150, 200));
        typeKey(*pane, Qt::Key_Return);
        EXPECT_FALSE(mode->isOnStack());
        const QList<Point> points = onPathPoints(*path, *view);
        ASSERT_EQ(points.size(), 3);
        EXPECT_TRUE(near(points[2], c + Point(150, 200)));
    }
}

// The program's manager falls back to the tool when the frame a pushed mode
// works on leaves the model; adding frames changes no mode; the observation
// follows the current document.
TEST(ApplicationEditModeManager, RemovingTheFrameInUseFallsBackToTheTool)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const auto manager = editModeManager();
    EXPECT_EQ(VRNEditModeManager::sharedEditModeManager(), manager);
    EXPECT_TRUE(manager->isObservingModel());
    auto mode = pushPathMode();
    clickPoint(*pane, pane->centre());
    const auto view = mode->shapeRepresentationView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(addRectFrame(*pane, Rect(pane->centre() + Point(200, 200), Size(50, 50))));
    EXPECT_TRUE(mode->isOnStack()) << "a new frame changes no mode";
    auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller());
    ASSERT_TRUE(controller);
    Error error;
    ASSERT_TRUE(VRNRemoveSubRepresentationCmd::processRemovalOf(controller->representation(), true,
                                                                &error));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !mode->isOnStack(); }, 2000));
    EXPECT_EQ(manager->activeEditMode(), manager->defaultTool());

    manager->inspectDocument(nullptr);
    EXPECT_FALSE(manager->isObservingModel());
    manager->inspectDocument(pane->document);
    EXPECT_TRUE(manager->isObservingModel());
}

// Clicks, Shift-clicks and the rubber band select; a handle drag moves the
// selection as one named undo step; a drag whose preparation fails leaves no
// command sequence open.
TEST(SelectEditMode, ClicksRubberBandAndHandleDrags)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const auto manager = editModeManager();
    auto select = std::dynamic_pointer_cast<VRNSelectEditMode>(manager->defaultTool());
    ASSERT_TRUE(select);
    ASSERT_EQ(manager->activeEditMode(), select);
    const Point c = pane->centre();
    const Rect ra(c + Point(-200, -100), Size(120, 80)), rb(c + Point(50, -100), Size(120, 80));
    const auto a = addRectFrame(*pane, ra), b = addRectFrame(*pane, rb);
    ASSERT_TRUE(a && b);
    const Point inA(ra.midX(), ra.midY()), inB(rb.midX(), rb.midY());

    clickPoint(*pane, c + Point(0, 200));
    EXPECT_TRUE(selectedFrames(*pane).isEmpty());
    clickPoint(*pane, inA);
    EXPECT_EQ(selectedFrames(*pane), QList<KPLRepresentationPtr>({a}));
    shiftClickPoint(*pane, inB);
    EXPECT_EQ(selectedFrames(*pane).size(), 2);
    shiftClickPoint(*pane, inA);
    EXPECT_EQ(selectedFrames(*pane), QList<KPLRepresentationPtr>({b}));
    clickPoint(*pane, c + Point(0, 200));
    dragPoints(*pane, c + Point(-250, -150), c + Point(250, 50));
    EXPECT_EQ(selectedFrames(*pane).size(), 2) << "the rubber band meets both";

    // Both selected: dragging A moves both, as one undo step.
    const auto undo = pane->document->undoManager();
    auto *viewA = pane->docView()->selectionDescriptor()->selectedFrameViews().first().get();
    const Rect before = viewA->transformedBounds();
    dragPoints(*pane, inA, inA + Point(40, 30));
    EXPECT_FALSE(select->commandSequence());
    const Rect after = viewA->transformedBounds();
    EXPECT_GT(std::abs(after.minX() - before.minX()) + std::abs(after.minY() - before.minY()), 20);
    EXPECT_FALSE(undo->undoActionName().isEmpty());
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_NEAR(viewA->transformedBounds().minX(), before.minX(), 0.01);
    EXPECT_NEAR(viewA->transformedBounds().minY(), before.minY(), 0.01);

    // A handle whose view left its container cannot be dragged: the drag's
    // sequence is closed at once.
    clickPoint(*pane, inB);
    auto position = pane->docView()->createPosDescriptorForPoint(inB, 17);
    Point bias;
    KPXAbstractViewPtr owner;
    auto grabpoint = position->grabpointWithBiasOffset(&bias, &owner);
    ASSERT_TRUE(grabpoint && owner);
    auto superview = owner->superview();
    ASSERT_TRUE(superview);
    owner->removeFromSuperview();
    const auto press = Event::mouseEvent(EventType::LeftMouseDown, Point(), {},
                                         Event::currentTimestamp(), pane->window, 1);
    Error refusal;
    EXPECT_FALSE(select->prepareForDraggingGrabpoint(grabpoint, owner, press, &refusal));
    EXPECT_FALSE(select->commandSequence()) << "no sequence stays open";
    superview->addSubview(owner);
}

// The space bar holds the hand: X11's auto-repeat pairs neither push it
// again nor pop it; the release pops it. A hand drag pans the view.
TEST(HandEditMode, SpaceBarHoldsTheHandOnceAndDragPans)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const auto manager = editModeManager();
    const auto tool = manager->activeEditMode();
    auto hand = manager->editModeWithIdentifier(VRNHandEditModeIdentifier);
    ASSERT_TRUE(hand);
    sendSpace(*pane, QEvent::KeyPress, false);
    EXPECT_EQ(manager->activeEditMode(), hand);
    const qsizetype depth = manager->editModeStack().size();
    for (int i = 0; i < 5; ++i) {
        sendSpace(*pane, QEvent::KeyRelease, true);
        sendSpace(*pane, QEvent::KeyPress, true);
        EXPECT_EQ(manager->activeEditMode(), hand);
        EXPECT_EQ(manager->editModeStack().size(), depth);
    }
    sendSpace(*pane, QEvent::KeyRelease, false);
    EXPECT_EQ(manager->activeEditMode(), tool);

    ASSERT_TRUE(manager->pushEditModeToStack(hand, nullptr));
    auto *scroll = pane->canvas->enclosingScrollView();
    const Rect visible = scroll->documentVisibleRect();
    const Point c = pane->centre();
    dragPoints(*pane, c, c + Point(-60, -60));
    const Rect panned = scroll->documentVisibleRect();
    EXPECT_GT(std::abs(panned.origin.x - visible.origin.x) +
                  std::abs(panned.origin.y - visible.origin.y),
              10)
        << "the content follows the hand " << visible.origin.y << " " << panned.origin.y;
    EXPECT_TRUE(manager->popEditModeFromStack());
}

// A first point where no editable layer lies (a locked layer) creates
// nothing and leaves the mode.
TEST(VectorPathCreation, FirstPointOnALockedLayerCreatesNothing)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    auto layerView = pane->docView()
                         ->createPosDescriptorForPoint(c, 17)
                         ->selectedPageContainerLayerViewWithRelPos();
    ASSERT_TRUE(layerView);
    constexpr quint64 locked = 128;
    layerView->changeViewFlag(locked, true);
    const auto undo = pane->document->undoManager();
    const bool couldUndo = undo->canUndo();
    const auto [mode, path, view] = startPathWithClick(*pane, c);
    EXPECT_FALSE(mode->isOnStack());
    EXPECT_FALSE(path);
    EXPECT_EQ(undo->canUndo(), couldUndo);
    layerView->changeViewFlag(locked, false);
}

// Holding the button still zooms out to half around the pointer and frames
// the former view; releasing zooms back to that area.
TEST(HandEditMode, HoldingStillNavigates)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const auto manager = editModeManager();
    auto hand = std::dynamic_pointer_cast<VRNHandEditMode>(
        manager->editModeWithIdentifier(VRNHandEditModeIdentifier));
    ASSERT_TRUE(hand && manager->pushEditModeToStack(hand, nullptr));
    auto *scroll = pane->canvas->enclosingScrollView();
    const double before = scroll->magnification();
    const QPoint at = pane->at(pane->centre());
    QTest::mousePress(pane->handle(), Qt::LeftButton, {}, at);
    testsupport::spinEventLoop(300);
    EXPECT_FALSE(hand->inNavigationMode()) << "not before 0.8 s";
    EXPECT_TRUE(testsupport::spinUntil([&] { return hand->inNavigationMode(); }, 2000));
    testsupport::spinEventLoop(300);
    EXPECT_NEAR(scroll->magnification(), before / 2, before * 0.02);
    QTest::mouseRelease(pane->handle(), Qt::LeftButton, {}, at);
    testsupport::spinEventLoop(300);
    EXPECT_FALSE(hand->inNavigationMode());
    EXPECT_NEAR(scroll->magnification(), before, before * 0.1);
    EXPECT_TRUE(manager->popEditModeFromStack());
}

// Repeated clicks on a stack of overlapping objects step down through them
// and come back to the top.
TEST(SelectEditMode, RepeatedClicksStepDownAStack)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    const auto lower = addRectFrame(*pane, Rect(c + Point(-60, -60), Size(120, 120)));
    const auto upper = addRectFrame(*pane, Rect(c + Point(-30, -30), Size(120, 120)));
    ASSERT_TRUE(lower && upper);
    clickPoint(*pane, c + Point(0, 250));
    clickPoint(*pane, c + Point(10, 10));
    EXPECT_EQ(selectedFrames(*pane), QList<KPLRepresentationPtr>({upper}));
    clickPoint(*pane, c + Point(10, 10));
    EXPECT_EQ(selectedFrames(*pane), QList<KPLRepresentationPtr>({lower}));
    clickPoint(*pane, c + Point(10, 10));
    EXPECT_EQ(selectedFrames(*pane), QList<KPLRepresentationPtr>({upper}));
}

// Escape during a pan returns the view to where the pan began.
TEST(HandEditMode, EscapeDuringAPanRestoresTheScrollPosition)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const auto manager = editModeManager();
    auto hand = manager->editModeWithIdentifier(VRNHandEditModeIdentifier);
    ASSERT_TRUE(hand && manager->pushEditModeToStack(hand, nullptr));
    auto *scroll = pane->canvas->enclosingScrollView();
    const Rect visible = scroll->documentVisibleRect();
    const QPoint a = pane->at(pane->centre()), b = a + QPoint(80, 80);
    Rect during;
    bool released = false;
    QTest::mousePress(pane->handle(), Qt::LeftButton, {}, a);
    QTimer::singleShot(150, [&] { QTest::mouseMove(pane->handle(), (a + b) / 2); });
    QTimer::singleShot(230, [&] { QTest::mouseMove(pane->handle(), b); });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(320, &timerScope, [&] {
        during = scroll->documentVisibleRect();
        QTest::keyClick(pane->handle(), Qt::Key_Escape);
        QTest::mouseRelease(pane->handle(), Qt::LeftButton, {}, b);
        released = true;
    });
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(200);
    EXPECT_GT(std::abs(during.origin.y - visible.origin.y), 10) << "the pan had moved the view";
    EXPECT_NEAR(scroll->documentVisibleRect().origin.y, visible.origin.y, 0.5);
    EXPECT_NEAR(scroll->documentVisibleRect().origin.x, visible.origin.x, 0.5);
    manager->fallbackToTool();
}

// While a frame is dragged, each ruler marks the frame's two edges along it
// with a marker line that follows the drag; the lines go at mouse-up.
TEST(SelectEditMode, DraggingAFrameMarksItsEdgesOnTheRulers)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    auto *scroll = pane->canvas->enclosingScrollView();
    ASSERT_TRUE(scroll && scroll->hasHorizontalRuler() && scroll->hasVerticalRuler());
    auto horizontal =
        std::dynamic_pointer_cast<VRNDocumentRulerView>(scroll->horizontalRulerView());
    auto vertical = std::dynamic_pointer_cast<VRNDocumentRulerView>(scroll->verticalRulerView());
    ASSERT_TRUE(horizontal && vertical);
    const Point c = pane->centre();
    const Rect frame(c + Point(-60, -40), Size(120, 80));
    ASSERT_TRUE(addRectFrame(*pane, frame));
    const Point inside(frame.midX(), frame.midY());
    clickPoint(*pane, inside);
    ASSERT_EQ(selectedFrames(*pane).size(), 1);

    // The window's coordinates of a document point and of a ruler location.
    auto inWindow = [&](const Point &p) {
        return pane->canvas->convertPointToView(pane->docView()->transformPoint(p), nullptr);
    };
    auto rulerX = [&](double x) { return horizontal->convertPointToView(Point(x, 0), nullptr).x; };
    auto rulerY = [&](double y) { return vertical->convertPointToView(Point(0, y), nullptr).y; };
    const QPoint a = pane->at(inside), b = pane->at(inside + Point(50, 30));
    ASSERT_TRUE(horizontal->rulerlineLocations().isEmpty());
    ASSERT_TRUE(vertical->rulerlineLocations().isEmpty());

    // The drag, each step taken once the one before has had its effect. The
    // first move starts the drag loop, which returns only after the release,
    // so the steps run from a timer inside that loop. The first move comes
    // after the drag-start delay; the move to b once the rulers show marks
    // (the drag has begun); the marks are read once they have left where the
    // first move put them (the loop has taken the move to b). Past the limit
    // the button goes up anyway, and the checks below fail.
    QList<double> midH, midV, firstH, firstV;
    int step = 0;
    bool dragReturned = false;
    QObject timerScope; // the timers end with this scope, never after its locals
    QElapsedTimer sincePress;
    QTimer poll(&timerScope);
    auto release = [&] {
        QTest::mouseRelease(pane->handle(), Qt::LeftButton, {}, b);
        step = 3;
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<double> h = horizontal->rulerlineLocations(),
                            v = vertical->rulerlineLocations();
        if (step == 0 && sincePress.elapsed() > 150) {
            step = 1;
            QTimer::singleShot(0, &timerScope, [&] {
                QTest::mouseMove(pane->handle(), (a + b) / 2);
                dragReturned = true;
            });
        } else if (step == 1 && h.size() == 2 && v.size() == 2) {
            firstH = h;
            firstV = v;
            QTest::mouseMove(pane->handle(), b);
            step = 2;
        } else if (step == 2 && h != firstH && v != firstV) {
            midH = h;
            midV = v;
            pane->window->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("ruler-markers-drag.png")));
            release();
        } else if ((step == 1 || step == 2) && sincePress.elapsed() > 20000) {
            release();
        }
    });
    QTest::mousePress(pane->handle(), Qt::LeftButton, {}, a);
    sincePress.start();
    poll.start(10);
    // Once the drag loop has returned, the lines go.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return dragReturned && horizontal->rulerlineLocations().isEmpty() &&
                   vertical->rulerlineLocations().isEmpty();
        },
        30000));
    poll.stop();
    EXPECT_EQ(step, 3);

    // Mid-drag: the frame's edges where the pointer has taken it.
    const Rect now(frame.origin + Point(50, 30), frame.size);
    ASSERT_EQ(midH.size(), 2);
    ASSERT_EQ(midV.size(), 2);
    QList<double> lineXs{rulerX(midH[0]), rulerX(midH[1])};
    QList<double> lineYs{rulerY(midV[0]), rulerY(midV[1])};
    QList<double> edgeXs{inWindow(now.origin).x, inWindow(Point(now.maxX(), now.maxY())).x};
    QList<double> edgeYs{inWindow(now.origin).y, inWindow(Point(now.maxX(), now.maxY())).y};
    for (QList<double> *list : {&lineXs, &lineYs, &edgeXs, &edgeYs})
        std::sort(list->begin(), list->end());
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lineXs[i], edgeXs[i], 1.5) << i;
        EXPECT_NEAR(lineYs[i], edgeYs[i], 1.5) << i;
    }
}

// Points placed above, left of, below and right of the first one: the
// frame grows to enclose the whole path, and every placed point gets its
// handle, so the path can be edited wherever it went.
TEST(VectorPathCreation, PointsPlacedOutsideTheFrameGrowIt)
{
    const auto pane = showEditPane();
    ASSERT_TRUE(pane);
    const Point c = pane->centre();
    const QList<Point> wanted = {c, c + Point(-120, -90), c + Point(60, 140), c + Point(160, -40)};
    const auto [mode, path, view] = startPathWithClick(*pane, wanted[0]);
    ASSERT_TRUE(path && view);
    clickPoint(*pane, wanted[1]);
    clickPoint(*pane, wanted[2]);
    doubleClickPoint(*pane, wanted[3]);
    ASSERT_FALSE(mode->isOnStack());
    testsupport::spinEventLoop(100);

    const AffineTransform toDoc = view->toDocTransform();
    const Rect box = view->pathBounds();
    const Point a = toDoc.transformPoint(box.origin),
                b = toDoc.transformPoint(Point(box.maxX(), box.maxY()));
    const Rect frame(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                     std::abs(b.y - a.y));
    for (const Point &p : wanted)
        EXPECT_TRUE(frame.insetBy(-1, -1).containsPoint(p))
            << p.x << "," << p.y << " outside " << frame.minX() << "," << frame.minY() << " "
            << frame.width() << "x" << frame.height();
    EXPECT_TRUE(near(frame.origin, Point(wanted[1].x, wanted[1].y)))
        << "the frame starts at the path's top left";
    // A handle on every placed point.
    QList<Point> handles;
    for (const auto &grabpoint : view->allGrabpoints())
        if (grabpoint->identifier() == 130)
            handles.append(view->toDocTransform().transformPoint(grabpoint->position()));
    for (const Point &p : wanted)
        EXPECT_TRUE(
            std::any_of(handles.begin(), handles.end(), [&](const Point &h) { return near(h, p); }))
            << "no handle at " << p.x << "," << p.y;
    const QString shot = testsupport::screenshotPath(QStringLiteral("editmodes-path-grows.png"));
    pane->window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));
}
