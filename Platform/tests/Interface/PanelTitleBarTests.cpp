#include "InterfaceTestSupport.h"

#include "Interface/Panel.h"
#include "Interface/View.h"
#include "Interface/WindowFrameView.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::shared_ptr<Panel> titleBarPanel(double width, double height)
{
    Application::sharedApplication();
    return create<Panel>(Rect(0, 0, width, height),
                         TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
}

// Counts the presses it receives.
class TitleBarPressView : public View
{
    PLATFORM_OBJECT(TitleBarPressView, View)

    using View::View;
    void mouseDown(const Event &) override { ++presses; }
    int presses = 0;
};

} // namespace

PLATFORM_DEFINE_CLASS(TitleBarPressView, [](Class &) {})

// A titled utility panel is left undecorated by the window manager and
// draws its title bar in a frame view that holds the content view; content
// sizes stay what callers set. Document windows keep the window manager's.
TEST(PanelTitleBar, TheFrameViewHoldsTheContentBelowTheTitleBar)
{
    auto panel = titleBarPanel(200, 150);
    const double bar = Window::SmallTitleBarHeight;
    auto frameView = panel->frameView();
    ASSERT_TRUE(frameView);
    auto content = panel->contentView();
    EXPECT_EQ(content->superview(), frameView);
    EXPECT_EQ(content->nextResponder(), panel);
    EXPECT_EQ(frameView->frame(), Rect(0, 0, 200, 150 + bar));
    EXPECT_EQ(content->frame(), Rect(0, 0, 200, 150));
    EXPECT_EQ(panel->frame().size, Size(200, 150 + bar));
    EXPECT_TRUE(panel->widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->widget()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    // A new content size, a new content view and a new frame: the content
    // view keeps filling what lies below the title bar.
    panel->setContentSize(Size(240, 100));
    EXPECT_EQ(panel->contentSize(), Size(240, 100));
    EXPECT_EQ(panel->frame().size, Size(240, 100 + bar));
    auto replacement = create<View>(Rect(0, 0, 10, 10));
    panel->setContentView(replacement);
    EXPECT_EQ(replacement->superview(), frameView);
    EXPECT_EQ(replacement->frame(), Rect(0, 0, 240, 100));
    EXPECT_FALSE(content->superview());
    EXPECT_FALSE(content->window());
    panel->setFrame(Rect(40, 60, 300, 200 + bar));
    EXPECT_EQ(replacement->frame(), Rect(0, 0, 300, 200));
    EXPECT_EQ(panel->frameRectForContentRect(Rect(40, 60 + bar, 300, 200)),
              Rect(40, 60, 300, 200 + bar));
    EXPECT_EQ(panel->contentRectForFrameRect(Rect(40, 60, 300, 200 + bar)),
              Rect(40, 60 + bar, 300, 200));

    // Shown, the Qt layout keeps the same sizes.
    panel->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->widget());
    testsupport::spinEventLoop(20);
    EXPECT_EQ(replacement->frame(), Rect(0, 0, 300, 200));
    EXPECT_EQ(frameView->frame(), Rect(0, 0, 300, 200 + bar));
    panel->close();

    auto document = create<Window>(Rect(0, 0, 200, 150), TitledWindowMask | ClosableWindowMask);
    EXPECT_FALSE(document->frameView());
    EXPECT_FALSE(document->contentView()->superview());
    EXPECT_FALSE(document->widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(document->frameRectForContentRect(Rect(5, 5, 200, 150)), Rect(5, 5, 200, 150));
    // A panel without a title bar has none of its own either.
    auto untitled = create<Panel>(Rect(0, 0, 100, 80), UtilityWindowMask);
    EXPECT_FALSE(untitled->frameView());
}

// The title bar shows the title centred over a grey strip; a click on a
// view in the title bar reaches that view; dragging the bar elsewhere moves
// the panel by the mouse's movement (no window manager here to do it).
TEST(PanelTitleBar, TheTitleBarShowsTheTitleAndDraggingItMovesThePanel)
{
    auto panel = titleBarPanel(220, 120);
    panel->setTitle(QStringLiteral("Swatches"));
    auto pressView = create<TitleBarPressView>(Rect(200, 120, 16, 16));
    panel->frameView()->addSubview(pressView);
    panel->setFrame(Rect(100, 100, 220, 136));
    panel->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->widget());
    testsupport::spinEventLoop(30);

    QWidget *host = panel->widget();
    const QImage shot = host->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(testsupport::screenshotPath(QStringLiteral("panel-title-bar.png")));
    const double dpr = shot.devicePixelRatio();
    auto grayAt = [&](int x, int y) { return qGray(shot.pixel(int(x * dpr), int(y * dpr))); };
    // The strip's grey at its left end, dark title pixels around the middle
    // and none near the ends.
    EXPECT_NEAR(grayAt(8, 8), 222, 12);
    int darkInMiddle = 0, darkAtEnds = 0;
    for (int y = 2; y < 15; ++y)
        for (int x = 20; x < 200; ++x)
            if (grayAt(x, y) < 120)
                (x > 80 && x < 140 ? darkInMiddle : darkAtEnds) += 1;
    EXPECT_GT(darkInMiddle, 15);
    EXPECT_EQ(darkAtEnds, 0);

    QWindow *handle = host->windowHandle();
    ASSERT_TRUE(handle);
    // A click on the title-bar view goes to it and does not move the panel.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(207, 8));
    testsupport::spinEventLoop(10);
    EXPECT_EQ(pressView->presses, 1);
    EXPECT_EQ(panel->frame().origin, Point(100, 100));

    // A drag in the content area does not move it either.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(handle, QPoint(90, 80));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(90, 80));
    testsupport::spinEventLoop(10);
    EXPECT_EQ(panel->frame().origin, Point(100, 100));

    // A drag of the title bar does, by the drag's amount, in steps.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 8));
    QTest::mouseMove(handle, QPoint(70, 18));
    testsupport::spinEventLoop(10);
    // The panel has followed: the pressed point is under the mouse again.
    QTest::mouseMove(handle, QPoint(70, 28));
    testsupport::spinEventLoop(10);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 8));
    testsupport::spinEventLoop(10);
    EXPECT_EQ(panel->frame(), Rect(140, 130, 220, 136));
    EXPECT_EQ(panel->contentSize(), Size(220, 120));
    panel->close();
}
