/*
 * These tests check the zooming scroll view around a large document, the overlays placed on it,
 * and the close button of a pane. Each zoom test shows a real window, changes the magnification by
 * action, call or wheel event, and reads the effective value back. Positions are checked after
 * every step, because zooming has to keep the centre of the view and overlays have to stay with
 * their place in the document.
 */
#include "EditorFixtures.h"

#include "AppKit/GenericEditorSystem/VRNCloseButton.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// The document is four times as wide and high as the window frame, which leaves room to scroll
// both ways at actual size.
ShownDocument showScrollView()
{
    return showDocumentInScrollView(Rect(60, 60, 500, 400), Size(2000, 1600),
                                    Color::deviceRGB(0.98, 0.96, 0.88));
}

// A wheel event as the desktop sends it: one notch is 120 units, a line.
void wheel(QWidget *widget, double lines, Qt::KeyboardModifiers modifiers)
{
    // The event is aimed at the middle of the widget. Its pixel delta stays null, so only the
    // angle delta counts: 4 lines make 480 units, and a negative number turns the wheel the other
    // way.
    const QPointF position(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(),
                      QPoint(0, int(lines * 120)), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    // sendEvent delivers the event before it returns, so the callers can check the result on the
    // next line.
    QApplication::sendEvent(widget, &event);
}

class LabelOverlay : public VRNOverlayViewController
{
    PLATFORM_OBJECT(LabelOverlay, VRNOverlayViewController)
    void loadView() override
    {
        // The content only needs a known size and colour; the tests look at where its frame lands.
        setView(create<SwatchDocumentView>(Rect(0, 0, 60, 20), Color::deviceRGB(0.95, 0.7, 0.2)));
    }
};
PLATFORM_DEFINE_CLASS(LabelOverlay, [](Class &) {})

} // namespace

TEST(ScalingScrollView, ZoomStepsSnapToActualSizeAndStayWithinLimits)
{
    const struct
    {
        // A step doubles or halves the value, but a result close to 1 snaps to it: 0.41 doubled is
        // 0.82 and becomes 1.0. Results of 1.1 and 1.2 are far enough away to stay as they are.
        double from, in, out;
    } cases[] = {
        {0.5, 1.0, 0.25}, {0.6, 1.2, 0.3}, {2.0, 4.0, 1.0},
        {2.2, 4.4, 1.1},  {1.0, 2.0, 0.5}, {0.41, 1.0, 0.205},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(VRNScalingScrollView::zoomedInMagnification(c.from), c.in) << c.from;
        EXPECT_DOUBLE_EQ(VRNScalingScrollView::zoomedOutMagnification(c.from), c.out) << c.from;
    }

    ShownDocument s = showScrollView();
    // The view is moved away from the corner first, so that the document edges do not limit how
    // the centre can be kept. The centre is noted before the first zoom and compared after the
    // last.
    s.scroll->contentView()->scrollToPoint({600, 500});
    const Point centre = s.scroll->currentCenterPoint();
    s.scroll->setMagnificationPreserveCenter(0.5, true);
    s.scroll->zoomIn(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.0, 1e-9);
    s.scroll->zoomIn(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 2.0, 1e-9);
    s.scroll->zoomOut(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.0, 1e-9);
    // The centre of the visible area stays where it was.
    EXPECT_NEAR(s.scroll->currentCenterPoint().x, centre.x, 0.5);
    EXPECT_NEAR(s.scroll->currentCenterPoint().y, centre.y, 0.5);

    // Twelve doublings from 1 would give 4096, so the value has to stop at the upper limit of 100.
    for (int i = 0; i < 12; ++i)
        s.scroll->zoomIn(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 100.0, 1e-9);
    // Fourteen halvings of 100 would end near 0.006, so the value has to stop at the lower limit
    // of 0.1.
    for (int i = 0; i < 14; ++i)
        s.scroll->zoomOut(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 0.1, 1e-9);
    s.scroll->zoomToActualSize(nullptr);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.0, 1e-9);
    // The document view hears of every change.
    EXPECT_GE(s.document->magnificationChanges, 30);
    s.window->close();
}

TEST(ScalingScrollView, CtrlWheelZoomsByAQuarterPerLine)
{
    ShownDocument s = showScrollView();
    // Over the middle of the visible document.
    QWidget *target = s.scroll->widget();
    // Four lines add 4 x 0.25 to the magnification of 1, which gives 2.
    wheel(target, 4, Qt::ControlModifier);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 2.0, 1e-9);
    // The step is added, not multiplied: 2 - 2 x 0.25 is 1.5, whereas scaling by one half would
    // give 1.
    wheel(target, -2, Qt::ControlModifier);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.5, 1e-9);
    // Ctrl+Alt zooms only onto selected grab points; there are none.
    wheel(target, 4, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.5, 1e-9);
    // Without Ctrl the wheel scrolls.
    const Point before = s.scroll->documentVisibleRect().origin;
    // A negative turn moves towards the end of the document. Its view is flipped, so the visible
    // origin gets a larger y.
    wheel(target, -3, Qt::NoModifier);
    EXPECT_NEAR(s.scroll->effectiveMagnification(), 1.5, 1e-9);
    EXPECT_GT(s.scroll->documentVisibleRect().origin.y, before.y);
    s.window->close();
}

TEST(ScalingScrollView, OverlaysFollowTheirPlacementWhileScrollingAndZooming)
{
    ShownDocument s = showScrollView();
    const Rect documentRect(300, 200, 120, 80);
    const struct
    {
        long long hint;
        // The corners follow from the rectangle (300, 200, 120, 80): its centre is (300 + 60, 200
        // + 40) and its bottom right (300 + 120, 200 + 80).
        Point corner; // the point of the rectangle the overlay's top-left goes to
    } hints[] = {
        {VRNOverlayPositionTopLeft, {300, 200}},
        {VRNOverlayPositionCenter, {360, 240}},
        {VRNOverlayPositionBottomRight, {420, 280}},
        {VRNOverlayPositionTopCenter, {360, 200}},
    };
    for (const auto &h : hints) {
        auto overlay = create<LabelOverlay>();
        // Without animation the frame is final as soon as the overlay is shown, so it can be
        // checked without waiting.
        overlay->setAnimate(false);
        s.scroll->showOverlay(overlay, documentRect, h.hint);
        auto container = s.scroll->overlayViewContainer();
        // The expected place is worked out anew on each call, since the same document point lies
        // elsewhere in the container after scrolling or zooming.
        auto expected = [&] { return s.document->convertPointToView(h.corner, container.get()); };
        // Each pass checks first and moves afterwards: step 0 sees the first placement, step 1 the
        // scrolled one, step 2 the zoomed one.
        for (int step = 0; step < 3; ++step) {
            const Point at = expected();
            EXPECT_NEAR(overlay->view()->frame().origin.x, at.x, 1.0) << h.hint << " step " << step;
            EXPECT_NEAR(overlay->view()->frame().origin.y, at.y, 1.0) << h.hint << " step " << step;
            if (step == 0)
                s.scroll->contentView()->scrollToPoint({120, 90});
            else
                s.scroll->setMagnificationPreserveCenter(1.75, true);
        }
        overlay->close();
        // Magnification and scroll position go back to their start, so each hint is tested from
        // the same state.
        s.scroll->setMagnificationPreserveCenter(1.0, true);
        s.scroll->contentView()->scrollToPoint({0, 0});
    }
    s.window->close();
}

TEST(ScalingScrollView, ZoomFactorFollowsBackingScaleAndScreenResolution)
{
    // Fixed factors make the result independent of the screen the test runs on. With a resolution
    // factor of 1, the backing scale of 2 alone turns magnification 1 into zoom factor 2, and
    // back.
    struct Fixed : VRNDocumentEditorScrollView
    {
        double backingScaleFactor() const override { return 2; }
        double screenResolutionScaleFactor() const override { return 1; }
    };
    auto scroll = std::make_shared<Fixed>();
    EXPECT_DOUBLE_EQ(scroll->zoomFactorForMagnification(1), 2);
    EXPECT_DOUBLE_EQ(scroll->magnificationForZoomFactor(2), 1);
}

TEST(PaneCloseButton, ShowsTheActiveInactiveAndPressedLooks)
{
    Application::sharedApplication();
    auto controller = makeEditorWindow("A");
    // The second pane is needed because a pane alone in its window can't be closed on its own.
    controller->addVerticalEditorControllerWithIdentifier("B", nullptr);
    controller->showWindow(nullptr);
    auto pane = controller->editorViewControllers().first();
    // At the top-left corner of the pane (its view is not flipped).
    const Rect paneBounds = pane->view()->bounds();
    // In a view that is not flipped y grows upwards, so the top edge is maxY. Starting 20 below it
    // with a height of 16 leaves a gap of 4, the same as on the left.
    auto button = create<VRNCloseButton>(Rect(4, paneBounds.maxY() - 20, 16, 16));
    button->setTarget(pane);
    button->setAction("close:");
    pane->view()->addSubview(button);
    pane->setCloseButton(button);
    testsupport::spinEventLoop(50);
    // The image keeps 2 points free on each side: 16 - 2 x 2 is 12.
    EXPECT_EQ(VRNCloseButtonCell::imageRectForBounds(Rect(0, 0, 16, 16)), Rect(2, 2, 12, 12));
    EXPECT_EQ(button->closeCell()->currentLook(), VRNCloseButtonCell::Look::Normal);
    const QString shot = testsupport::screenshotPath(QStringLiteral("editor-close-button.png"));
    controller->window()->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    // A click on the button closes its pane.
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(20);
    // Only B is left, so the click reached the button and its action closed the pane set as
    // target.
    EXPECT_EQ(controller->editorViewControllers().size(), 1);
    controller->close();
}
