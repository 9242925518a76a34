#include "EditModeHost.h"

#include "EditModes/Generic/VRNCreationEditMode.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNFrameCreationOverlayViewController.h"
#include "EditModes/Generic/VRNFrameCreationPanelController.h"

#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

#include "SanitizedWaits.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using edittests::EditWindow;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Records what a creation tells its delegate.
class CreationRecorder : public VRNFrameCreationEditModeDelegate
{
public:
    QStringList calls;
    bool finalize = true;
    bool acceptFrame = true;
    KPLFrameRepresentationPtr seenFrame;
    void willBeginCreationDragging(VRNCreationEditMode &) override { calls << "begin"; }
    void willFinishCreationDragging(VRNCreationEditMode &) override { calls << "willFinish"; }
    bool shouldFinalizeCreationDragging(VRNCreationEditMode &) override { return finalize; }
    void willFinalizeCreationDragging(VRNCreationEditMode &) override { calls << "willFinalize"; }
    void didFinalizeCreationDragging(VRNCreationEditMode &mode) override
    {
        calls << "didFinalize";
        if (auto *frameMode = dynamic_cast<VRNFrameCreationEditMode *>(&mode))
            seenFrame = frameMode->createdFrameRepresentation();
    }
    void didFinishCreationDragging(VRNCreationEditMode &) override { calls << "didFinish"; }
    void didAbortCreationDragging(VRNCreationEditMode &) override { calls << "abort"; }
    bool frameCreationEditModeDidCreateFrameRepresentation(VRNFrameCreationEditMode &,
                                                           const KPLFrameRepresentationPtr &,
                                                           platform::Error *) override
    {
        return acceptFrame;
    }
};

// The registered frame creation mode, prepared for a rectangle frame and
// pushed with the recorder as delegate.
std::shared_ptr<VRNFrameCreationEditMode> pushFrameCreation(CreationRecorder &recorder,
                                                            bool *completed)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto mode = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        manager->editModeWithIdentifier(VRNFrameCreationEditModeIdentifier));
    if (!mode) {
        mode = platform::create<VRNFrameCreationEditMode>();
        manager->addEditMode(mode);
    }
    mode->prepareForCreationWithShapeEntry(nullptr, nullptr);
    mode->setUndoActionName(QStringLiteral("Create Frame"));
    mode->setDelegate(&recorder);
    mode->setFrameCreationFlags(0);
    mode->setCompletionBlock([completed](bool finished) { *completed = finished; });
    EXPECT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    return mode;
}

// A real press, two moves after the drag delay and a release, with the
// modifiers held from the press; `during` runs just before the release.
void dragWithMouse(EditWindow &w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers,
                   const std::function<void()> &during = {}, QPoint via = {}, int releaseAt = 320)
{
    QWidget *top = w.window->widget();
    QWindow *handle = top->windowHandle();
    auto at = [&](QPoint p) { return w.widget()->mapTo(top, p); };
    if (via.isNull())
        via = (from + to) / 2;
    bool released = false;
    QTest::mousePress(handle, Qt::LeftButton, modifiers, at(from));
    QTimer::singleShot(150, [&] { QTest::mouseMove(handle, at(via)); });
    QTimer::singleShot(230, [&] {
        QTest::mouseMove(handle, at(to));
        // The release is timed from the last move, not from the press: when
        // the program is slow (a sanitized build on a busy machine) both
        // timers can come due in one pass, and `during` must still see the
        // last move handled.
        QTimer::singleShot(releaseAt - 230, [&] {
            if (during)
                during();
            QTest::mouseRelease(handle, Qt::LeftButton, modifiers, at(to));
            released = true;
        });
    });
    QTest::mouseMove(handle, at(from + QPoint(1, 1)));
    testsupport::spinUntil([&] { return released; }, testsupport::scaledWait(5000));
    testsupport::spinEventLoop(30);
}

Rect roundedRect(const Rect &r)
{
    return Rect(std::round(r.minX() * 100) / 100, std::round(r.minY() * 100) / 100,
                std::round(r.width() * 100) / 100, std::round(r.height() * 100) / 100);
}

} // namespace

// Dragging out a frame shows its size in the overlay at the dragged
// rectangle's far corner, adds one frame of the dragged rectangle to the
// selected layer as one undo step named by the client, leaves the stack
// (one shot) and closes the overlay.
TEST(FrameCreation, ADragWithTheSizeOverlayAddsOneUndoableFrame)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    CreationRecorder recorder;
    bool completed = false;
    auto mode = pushFrameCreation(recorder, &completed);
    const Rect page = w.firstPage();
    const Point start = w.onPixel(Point(page.minX() + 123, page.minY() + 137));
    const Point end(start.x + 150, start.y + 90);
    bool overlayShown = false;
    double overlayWidth = 0, overlayHeight = 0;
    Rect overlayFrame;
    dragWithMouse(
        w, w.toWidget(start), w.toWidget(end), Qt::NoModifier,
        [&] {
            auto overlay = mode->overlayController();
            overlayShown = overlay->isShown();
            overlayWidth = overlay->widthField()->doubleValue();
            overlayHeight = overlay->heightField()->doubleValue();
            overlayFrame = overlay->view()->frame();
            w.screenshot(QStringLiteral("frame-creation-size-overlay.png"));
        },
        {}, 900); // past the overlay's fade-in

    EXPECT_TRUE(overlayShown);
    EXPECT_DOUBLE_EQ(overlayWidth, 150);
    EXPECT_DOUBLE_EQ(overlayHeight, 90);
    // The overlay's top left corner sits at the rectangle's far corner.
    const Point corner = w.scroller->overlayViewContainer()->convertPointFromView(
        w.host->docView->transformPoint(end), w.host.get());
    EXPECT_NEAR(overlayFrame.minX(), corner.x, 1.01);
    EXPECT_NEAR(overlayFrame.minY(), corner.y, 1.01);
    EXPECT_FALSE(mode->overlayController()->isShown());

    ASSERT_EQ(w.framesOfFirstSpread().size(), 1);
    auto frame = w.framesOfFirstSpread().first();
    EXPECT_EQ(roundedRect(w.toDocument(frame->transformedBounds())), Rect(start, Size(150, 90)));
    EXPECT_EQ(recorder.seenFrame, frame);
    EXPECT_EQ(recorder.calls,
              (QStringList{"begin", "willFinish", "willFinalize", "didFinalize", "didFinish"}));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(mode->isOnStack());
    EXPECT_FALSE(mode->createdFrameRepresentation());
    EXPECT_TRUE(mode->undoActionName().isEmpty());

    auto undo = w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Frame"));
    undo->undo();
    EXPECT_TRUE(w.framesOfFirstSpread().isEmpty());
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_EQ(w.framesOfFirstSpread().size(), 1);
}

// Shift makes a square of the dragged width; a drag that comes back to
// where it started makes a frame of the initial size centred there.
TEST(FrameCreation, ShiftGivesASquareAndAZeroDragTheInitialSizeCentred)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    const Rect page = w.firstPage();
    const Point start = w.onPixel(Point(page.minX() + 211, page.minY() + 233));
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        Point end;
        QPoint via;
        Rect expected;
    } cases[] = {
        {Qt::ShiftModifier, Point(start.x + 120, start.y + 40), {}, Rect(start, Size(120, 120))},
        {Qt::NoModifier, start, w.toWidget(Point(start.x + 30, start.y + 30)),
         Rect(start.x - 100, start.y - 100, 200, 200)},
    };
    for (const Case &c : cases) {
        CreationRecorder recorder;
        bool completed = false;
        pushFrameCreation(recorder, &completed);
        const auto before = w.framesOfFirstSpread().size();
        dragWithMouse(w, w.toWidget(start), w.toWidget(c.end), c.modifiers, {}, c.via);
        ASSERT_EQ(w.framesOfFirstSpread().size(), before + 1);
        EXPECT_EQ(roundedRect(w.toDocument(w.framesOfFirstSpread().last()->transformedBounds())),
                  c.expected);
        EXPECT_TRUE(completed);
    }
}

// Option-click opens the rectangle panel with the initial size at the click,
// relative to the display origin; OK makes the typed frame, Cancel aborts.
TEST(FrameCreation, OptionClickTypesTheRectangleInThePanel)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    const Rect page = w.firstPage();
    const Point click = w.onPixel(Point(page.minX() + 150, page.minY() + 160));
    const auto toDisplay = w.host->docView->toCurrentDisplayOriginTransform();
    const Point shownOrigin = toDisplay ? toDisplay->transformPoint(click) : click;
    QWidget *top = w.window->widget();
    QWindow *handle = top->windowHandle();
    const QPoint at = w.widget()->mapTo(top, w.toWidget(click));

    for (const bool ok : {true, false}) {
        CreationRecorder recorder;
        bool completed = !ok;
        auto mode = pushFrameCreation(recorder, &completed);
        Rect proposed;
        bool panelSeen = false;
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(250, &timerScope, [&] {
            auto panel = platform::Application::sharedApplication()->modalWindow();
            if (!panel)
                return;
            auto controller = std::dynamic_pointer_cast<VRNFrameCreationPanelController>(
                panel->windowController());
            if (!controller)
                return;
            panelSeen = true;
            proposed =
                Rect(controller->xField()->doubleValue(), controller->yField()->doubleValue(),
                     controller->wField()->doubleValue(), controller->hField()->doubleValue());
            if (ok) {
                controller->xField()->setDoubleValue(shownOrigin.x + 20);
                controller->wField()->setDoubleValue(80.5);
                controller->hField()->setDoubleValue(60);
                const QString path =
                    testsupport::screenshotPath(QStringLiteral("frame-creation-panel.png"));
                panel->widget()->grab().save(path);
                std::printf("screenshot: %s\n", qPrintable(path));
                controller->okButton()->performClick(nullptr);
            } else {
                controller->cancelButton()->performClick(nullptr);
            }
        });
        QTest::mouseClick(handle, Qt::LeftButton, Qt::AltModifier, at);
        // Past the double-click interval, so that the next click is a
        // first click again.
        testsupport::spinEventLoop(600);
        ASSERT_TRUE(panelSeen);
        EXPECT_EQ(roundedRect(proposed), Rect(shownOrigin, Size(200, 200)));
        if (ok) {
            ASSERT_EQ(w.framesOfFirstSpread().size(), 1);
            EXPECT_EQ(
                roundedRect(w.toDocument(w.framesOfFirstSpread().last()->transformedBounds())),
                Rect(click.x + 20, click.y, 80.5, 60));
            EXPECT_TRUE(completed);
        } else {
            EXPECT_EQ(w.framesOfFirstSpread().size(), 1);
            EXPECT_EQ(recorder.calls.last(), QStringLiteral("abort"));
            EXPECT_FALSE(completed);
        }
        EXPECT_FALSE(mode->isOnStack());
    }
}

// A frame whose centre lies over no layer is refused with an error shown on
// the host, and nothing is added; a delegate that declines finalizing turns
// the finish into an abort; flags 4 keep proportions.
TEST(FrameCreation, RefusalsAndFlags)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    const Rect page = w.firstPage();
    auto manager = VRNEditModeManager::sharedEditModeManager();

    // Mouse down on the page, the rectangle's centre far beside it.
    {
        CreationRecorder recorder;
        bool completed = false;
        auto mode = pushFrameCreation(recorder, &completed);
        const Point down(page.minX() + 50, page.minY() + 50);
        mode->setPosDescriptor(w.host->docView->createPosDescriptorForPoint(down, 17));
        VRNDraggingDescriptor drag;
        drag.valid = true;
        drag.mouseStartPoint = down;
        drag.mouseDraggedRect = Rect(down.x, down.y, page.width() * 4, 40);
        drag.mouseDraggedPoint = Point(drag.mouseDraggedRect.maxX(), drag.mouseDraggedRect.maxY());
        mode->finishCreationDraggingWithDescriptor(&drag);
        EXPECT_TRUE(w.framesOfFirstSpread().isEmpty());
        ASSERT_EQ(w.host->presentedErrors.size(), 1);
        EXPECT_FALSE(w.host->presentedErrors.first().localizedDescription().isEmpty());
        EXPECT_EQ(recorder.seenFrame, nullptr);
        mode->setPosDescriptor(nullptr);
    }
    // The delegate declines: abort, no finalize message, completion NO.
    {
        CreationRecorder recorder;
        recorder.finalize = false;
        bool completed = true;
        auto mode = pushFrameCreation(recorder, &completed);
        const Point start(page.minX() + 100, page.minY() + 100);
        dragWithMouse(w, w.toWidget(start), w.toWidget(Point(start.x + 50, start.y + 50)),
                      Qt::NoModifier);
        EXPECT_EQ(recorder.calls, (QStringList{"begin", "willFinish", "abort"}));
        EXPECT_FALSE(completed);
        EXPECT_TRUE(w.framesOfFirstSpread().isEmpty());
        EXPECT_FALSE(mode->isOnStack());
    }
    // Escape during the drag aborts: no frame, completion NO.
    {
        CreationRecorder recorder;
        bool completed = true;
        auto mode = pushFrameCreation(recorder, &completed);
        const Point start(page.minX() + 100, page.minY() + 200);
        dragWithMouse(w, w.toWidget(start), w.toWidget(Point(start.x + 50, start.y + 50)),
                      Qt::NoModifier,
                      [&] { QTest::keyClick(w.window->widget()->windowHandle(), Qt::Key_Escape); });
        EXPECT_EQ(recorder.calls.last(), QStringLiteral("abort"));
        EXPECT_FALSE(completed);
        EXPECT_TRUE(w.framesOfFirstSpread().isEmpty());
        EXPECT_FALSE(mode->isOnStack());
    }
    // Keep-proportions and no-outline flags reach the new frame.
    {
        CreationRecorder recorder;
        bool completed = false;
        auto mode = pushFrameCreation(recorder, &completed);
        mode->setFrameCreationFlags(VRNFrameCreationKeepProportions | VRNFrameCreationNoOutline);
        const Point start(page.minX() + 100, page.minY() + 300);
        dragWithMouse(w, w.toWidget(start), w.toWidget(Point(start.x + 70, start.y + 50)),
                      Qt::NoModifier);
        ASSERT_EQ(w.framesOfFirstSpread().size(), 1);
        auto frame = w.framesOfFirstSpread().first();
        EXPECT_TRUE(frame->checkRepresentationFlag(128));
        EXPECT_FALSE(frame->checkRepresentationFlag(4));
    }
    EXPECT_FALSE(std::dynamic_pointer_cast<VRNFrameCreationEditMode>(manager->activeEditMode()));
}

// The frame creation mode is shared (the tools, the piping mode): each use
// that prepares it starts with its own completion and state, so nothing an
// earlier user left (a completion that never ran, its delegate, flags,
// styling, size, undo name) reaches the next creation.
TEST(FrameCreation, EachUseStartsWithItsOwnCompletionAndState)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    auto mode = platform::create<VRNFrameCreationEditMode>();
    CreationRecorder recorder;
    int staleRuns = 0;
    mode->prepareForCreationWithShapeEntry(nullptr, nullptr);
    mode->setCompletionBlock([&staleRuns](bool) { ++staleRuns; });
    mode->setDelegate(&recorder);
    mode->setOneShot(false);
    mode->setFrameCreationFlags(VRNFrameCreationNoOutline | VRNFrameCreationKeepProportions);
    mode->setFrameStyling(1);
    mode->setInitialFrameSize(Size(10, 20));
    mode->setUndoActionName(QStringLiteral("Earlier"));
    // The next user prepares it, as the piping mode does.
    mode->prepareForCreationWithShapeEntry(nullptr, nullptr);
    EXPECT_FALSE(mode->completionBlock());
    EXPECT_EQ(mode->delegate(), nullptr);
    EXPECT_TRUE(mode->oneShot());
    EXPECT_EQ(mode->frameCreationFlags(), 0u);
    EXPECT_EQ(mode->frameStyling(), 0u);
    EXPECT_EQ(mode->initialFrameSize(), Size(200, 200));
    EXPECT_TRUE(mode->undoActionName().isEmpty());
    // Taken, a completion is gone: whoever runs it is the only one.
    mode->setCompletionBlock([&staleRuns](bool) { ++staleRuns; });
    if (auto block = mode->takeCompletionBlock())
        block(true);
    EXPECT_FALSE(mode->takeCompletionBlock());
    EXPECT_EQ(staleRuns, 1);
}

// The rubber band's constraints, step by step: Shift squares a rectangle,
// Option grows it from its start on both sides, Shift turns a line in 45
// degree steps keeping its length.
TEST(CreationEditMode, ShiftAndOptionConstrainTheRubberBand)
{
    auto mode = platform::create<VRNCreationEditMode>();
    struct Case
    {
        quint64 shapeType;
        quint64 flags;
        Point start, end;
        Rect expected;
    } cases[] = {
        {VRNCreationShapeRectangle, 0x20000, {10, 10}, {70, 30}, {10, 10, 60, 60}},
        {VRNCreationShapeRectangle, 0x80000, {10, 10}, {70, 30}, {-50, -10, 120, 40}},
        {VRNCreationShapeRectangle, 0xA0000, {10, 10}, {70, 30}, {-50, -50, 120, 120}},
    };
    for (const Case &c : cases) {
        VRNDraggingDescriptor drag;
        drag.valid = true;
        drag.mouseStartPoint = c.start;
        drag.mouseDraggedPoint = c.end;
        drag.mouseDraggedRect =
            Rect(c.start.x, c.start.y, c.end.x - c.start.x, c.end.y - c.start.y);
        drag.modifierFlags = c.flags;
        mode->setShapeType(c.shapeType);
        mode->handleCreationDragging(&drag);
        EXPECT_EQ(drag.mouseDraggedRect, c.expected) << c.flags;
    }
    // A line at 30 degrees snaps to 45, its length kept.
    VRNDraggingDescriptor line;
    line.valid = true;
    line.mouseStartPoint = {0, 0};
    line.mouseDraggedPoint = {100 * std::cos(M_PI / 6), 100 * std::sin(M_PI / 6)};
    line.modifierFlags = 0x20000;
    mode->setShapeType(VRNCreationShapeLine);
    mode->handleCreationDragging(&line);
    EXPECT_NEAR(line.mouseDraggedPoint.x, 100 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(line.mouseDraggedPoint.y, 100 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(line.mouseDraggedRect.width(), 100 / std::sqrt(2.0), 1e-9);
}
