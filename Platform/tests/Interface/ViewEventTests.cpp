#include "InterfaceTestSupport.h"

#include "Foundation/RunLoop.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Runtime/Exception.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using interfacetest::inWindow;

namespace {

// A document view that records where clicks reach it.
class ClickView : public View
{
    PLATFORM_OBJECT(ClickView, View)
    ClickView() = default;
    ClickView(const Rect &frame, bool flipped) : View(frame), m_flipped(flipped) {}
    bool isFlipped() const override { return m_flipped; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event &event) override
    {
        downs.push_back(event.locationInView(*this));
        clickCounts.push_back(event.clickCount());
        if (handlingMs > 0)
            QTest::qSleep(handlingMs);
    }
    void mouseUp(const Event &event) override { ups.push_back(event.locationInView(*this)); }
    void mouseEntered(const Event &) override { ++entered; }
    void mouseExited(const Event &) override { ++exited; }
    void cursorUpdate(const Event &) override { Cursor::crosshairCursor()->set(); }

    bool m_flipped = false;
    std::vector<Point> downs, ups;
    std::vector<int> clickCounts;
    int handlingMs = 0; // how long a press takes to handle
    int entered = 0, exited = 0;
};

PLATFORM_DEFINE_CLASS(ClickView, [](Class &) {})

// A view whose mouse-down breaks a precondition.
class ThrowingView : public View
{
    PLATFORM_OBJECT(ThrowingView, View)
    using View::View;
    void mouseDown(const Event &) override
    {
        ++downs;
        throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                        QStringLiteral("a handler broke its precondition"));
    }
    int downs = 0;
};

PLATFORM_DEFINE_CLASS(ThrowingView, [](Class &) {})

struct ClickCase
{
    bool flipped;
    double zoom;
    Point scrollTo; // document coordinates of the clip view's origin corner
};

class ClickInScrollView : public ::testing::TestWithParam<ClickCase>
{
};

// A click at a known pixel of the clip view reaches the document view at the
// point that pixel shows: scroll origin plus the pixel's distance from the
// clip's origin corner, divided by the zoom. The expectation is worked out
// from the widgets' geometry, not from the view's own conversions.
TEST_P(ClickInScrollView, ReachesTheDocumentViewAtTheLocalPoint)
{
    const ClickCase c = GetParam();
    auto window = interfacetest::shownWindow(500, 400);
    auto scrollView = create<ScrollView>(Rect(0, 0, 500, 400));
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    window->setContentView(scrollView);
    auto document = create<ClickView>(Rect(0, 0, 3000, 2400), c.flipped);
    scrollView->setDocumentView(document);
    scrollView->setMagnification(c.zoom, {0, 0});
    scrollView->contentView()->scrollToPoint(c.scrollTo);
    QCoreApplication::processEvents();

    auto clip = scrollView->contentView();
    ASSERT_EQ(clip->bounds().origin, c.scrollTo);
    QWidget *clipWidget = clip->widget();
    const QPoint pixel(37, 53);
    QTest::mouseClick(window->widget()->windowHandle(), Qt::LeftButton, {},
                      inWindow(clipWidget, pixel));

    ASSERT_EQ(document->downs.size(), 1u);
    const double fromOriginEdge = c.flipped ? pixel.y() : clipWidget->height() - pixel.y();
    const Point expected{c.scrollTo.x + pixel.x() / c.zoom, c.scrollTo.y + fromOriginEdge / c.zoom};
    EXPECT_NEAR(document->downs[0].x, expected.x, 1e-9);
    EXPECT_NEAR(document->downs[0].y, expected.y, 1e-9);
    ASSERT_EQ(document->ups.size(), 1u);
    EXPECT_NEAR(document->ups[0].x, expected.x, 1e-9);
    EXPECT_EQ(window->firstResponder(), document);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(
    FlippedAndUnflipped, ClickInScrollView,
    ::testing::Values(ClickCase{true, 1, {0, 0}}, ClickCase{true, 1, {120, 80}},
                      ClickCase{true, 2, {0, 0}}, ClickCase{true, 2, {333.5, 217.25}},
                      ClickCase{false, 1, {0, 0}}, ClickCase{false, 1, {120, 80}},
                      ClickCase{false, 2, {0, 0}}, ClickCase{false, 2, {333.5, 217.25}}));

// Clicks land in the front-most subview, and a second click in quick
// succession counts as a double click.
TEST(ViewEvents, HitTestingPicksTheFrontMostSubviewAndCountsClicks)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto back = create<ClickView>(Rect(10, 10, 200, 150), false);
    auto front = create<ClickView>(Rect(50, 50, 50, 50), true);
    window->contentView()->addSubview(back);
    window->contentView()->addSubview(front);
    QCoreApplication::processEvents();

    // (60, 60) y-up in the content area is inside both; the front one wins.
    QWidget *content = window->contentView()->widget();
    const QPoint inFront(60, content->height() - 60);
    QTest::mouseDClick(window->widget()->windowHandle(), Qt::LeftButton, {},
                       inWindow(content, inFront));
    EXPECT_TRUE(back->downs.empty());
    ASSERT_FALSE(front->downs.empty());
    // Flipped view at (50, 50) with height 50: (60, 60) y-up is 10 from its
    // left and 10 above its bottom, so 40 below its top.
    EXPECT_NEAR(front->downs[0].x, 10, 1e-9);
    EXPECT_NEAR(front->downs[0].y, 40, 1e-9);
    EXPECT_EQ(front->clickCounts.back(), 2);

    QTest::mouseClick(window->widget()->windowHandle(), Qt::LeftButton, {},
                      inWindow(content, QPoint(20, content->height() - 20)));
    ASSERT_EQ(back->downs.size(), 1u);
    EXPECT_NEAR(back->downs[0].x, 10, 1e-9);
    EXPECT_NEAR(back->downs[0].y, 10, 1e-9);
    window->close();
}

// Two presses make a double click when their own times (the window system's,
// which Qt's events carry) are within the double-click interval: a first
// press that is slow to handle does not split a double click, and presses far
// apart in event time stay single clicks however quickly they are handled.
TEST(ViewEvents, TheClickCountFollowsThePressesOwnTimes)
{
    const int interval = QApplication::doubleClickInterval();
    struct Case
    {
        const char *name;
        int firstHandlingMs;
        int gapMs;
        int secondCount;
    };
    const Case cases[] = {
        {"slow first press, presses close together", interval + 300, 20, 2},
        {"quick first press, presses close together", 0, 20, 2},
        {"quick first press, presses apart", 0, interval + 200, 1},
    };
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ClickView>(Rect(10, 10, 200, 150), false);
    window->contentView()->addSubview(view);
    QCoreApplication::processEvents();
    QWidget *content = window->contentView()->widget();
    const QPointF at(60, content->height() - 60);
    // Far from any time an earlier test's events carried.
    ulong time = 1000000000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->clickCounts.clear();
        view->handlingMs = c.firstHandlingMs;
        time += 10 * ulong(interval); // not a second click of the case before
        for (const ulong pressTime : {time, time + ulong(c.gapMs)}) {
            QMouseEvent press(QEvent::MouseButtonPress, at, content->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, {});
            press.setTimestamp(pressTime);
            QApplication::sendEvent(content, &press);
            view->handlingMs = 0;
            QMouseEvent release(QEvent::MouseButtonRelease, at, content->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, {});
            release.setTimestamp(pressTime + 5);
            QApplication::sendEvent(content, &release);
        }
        EXPECT_EQ(view->clickCounts, (std::vector<int>{1, c.secondCount}));
    }
    window->close();
}

// Exceptions stop at the window's event dispatch: the event that raised one
// ends there, and the window goes on taking events.
TEST(ViewEvents, AnExceptionInAHandlerEndsOnlyThatEvent)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto thrower = create<ThrowingView>(Rect(10, 10, 100, 100));
    auto clicked = create<ClickView>(Rect(150, 10, 100, 100), false);
    window->contentView()->addSubview(thrower);
    window->contentView()->addSubview(clicked);
    QCoreApplication::processEvents();
    QWidget *content = window->contentView()->widget();
    QTest::mouseClick(window->widget()->windowHandle(), Qt::LeftButton, {},
                      inWindow(content, QPoint(50, content->height() - 50)));
    EXPECT_EQ(thrower->downs, 1);
    QTest::mouseClick(window->widget()->windowHandle(), Qt::LeftButton, {},
                      inWindow(content, QPoint(200, content->height() - 50)));
    EXPECT_EQ(clicked->downs.size(), 1u);
    EXPECT_EQ(clicked->ups.size(), 1u);
    window->close();
}

// A view that records its keys and flag changes.
class KeyRecordingView : public View
{
    PLATFORM_OBJECT(KeyRecordingView, View)
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event &event) override { keys.push_back(event.type()); }
    void keyUp(const Event &event) override { keys.push_back(event.type()); }
    void flagsChanged(const Event &event) override
    {
        flags.push_back(event.modifierFlags() & DeviceIndependentModifierFlagsMask);
    }
    std::vector<EventType> keys;
    std::vector<unsigned long long> flags;
};

PLATFORM_DEFINE_CLASS(KeyRecordingView, [](Class &) {})

// A modifier key going down and up changes the flags and types nothing; keys
// pressed while a tracking loop waits for the mouse reach their view once the
// loop has returned.
TEST(ViewEvents, ModifierKeysChangeFlagsAndKeysOfATrackingLoopArriveAfterIt)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<KeyRecordingView>(Rect(10, 10, 100, 100));
    window->contentView()->addSubview(view);
    ASSERT_TRUE(window->makeFirstResponder(view));
    QCoreApplication::processEvents();
    QWindow *handle = window->widget()->windowHandle();
    // (QTest presses a modifier named with the key once more on its own.)
    QTest::keyPress(handle, Qt::Key_Shift);
    QTest::keyRelease(handle, Qt::Key_Shift);
    EXPECT_EQ(view->flags, (std::vector<unsigned long long>{ShiftKeyMask, 0}));
    EXPECT_TRUE(view->keys.empty());

    const auto app = Application::sharedApplication();
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(20, &timerScope, [&] {
        QTest::keyClick(handle, Qt::Key_A);
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(250, 150));
    });
    const auto up = app->nextEventMatchingMask(eventMaskFor(EventType::LeftMouseUp), 5,
                                               EventTrackingRunLoopMode);
    ASSERT_TRUE(up);
    EXPECT_TRUE(view->keys.empty()); // held while the loop ran
    QCoreApplication::processEvents();
    EXPECT_EQ(view->keys, (std::vector<EventType>{EventType::KeyDown, EventType::KeyUp}));
    window->close();
}

TEST(ViewEvents, RightClickShowsTheContextMenu)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ClickView>(Rect(0, 0, 300, 200), true);
    auto menu = create<Menu>(QStringLiteral("Context"));
    menu->addItemWithTitle(QStringLiteral("Cut"), QStringLiteral("cut:"));
    view->setMenu(menu);
    window->contentView()->addSubview(view);
    QCoreApplication::processEvents();

    QTest::mouseClick(window->widget()->windowHandle(), Qt::RightButton, {},
                      inWindow(view->widget(), QPoint(40, 30)));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), menu->qMenu());
    EXPECT_TRUE(view->downs.empty()); // the right button is not a left click
    menu->qMenu()->close();
    window->close();
}

// A view that makes a new context menu for each right click and keeps no
// reference to it; it records the cut: its entry sends.
class FreshMenuView : public View
{
    PLATFORM_OBJECT(FreshMenuView, View)
    FreshMenuView() = default;
    explicit FreshMenuView(const Rect &frame) : View(frame) {}
    bool acceptsFirstResponder() const override { return true; }
    std::shared_ptr<Menu> menuForEvent(const Event &) override
    {
        auto menu = create<Menu>(QStringLiteral("Context"));
        menu->addItemWithTitle(QStringLiteral("Cut"), QStringLiteral("cut:"));
        return menu;
    }
    void cut(Object *) { ++cuts; }
    int cuts = 0;
};

PLATFORM_DEFINE_CLASS(FreshMenuView,
                      [](Class &c) { c.addAction(QStringLiteral("cut:"), &FreshMenuView::cut); })

// The pop-up keeps a menu that its view let go, until its entry was chosen.
TEST(ViewEvents, AContextMenuNobodyKeepsStaysUntilItsEntryIsChosen)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<FreshMenuView>(Rect(0, 0, 300, 200));
    window->contentView()->addSubview(view);
    window->makeFirstResponder(view);
    QCoreApplication::processEvents();

    QTest::mouseClick(window->widget()->windowHandle(), Qt::RightButton, {},
                      inWindow(view->widget(), QPoint(40, 30)));
    QCoreApplication::processEvents();
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup) << "the menu went with the view's reference";
    ASSERT_EQ(popup->actions().size(), 1);
    const QPoint entry = popup->actionGeometry(popup->actions().first()).center();
    QTest::mouseMove(popup, entry);
    QTest::mouseClick(popup, Qt::LeftButton, {}, entry);
    for (int i = 0; i < 20 && view->cuts == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view->cuts, 1);
    window->close();
}

TEST(ViewEvents, TrackingAreaReportsEnterAndExitOnceAndSetsItsCursor)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ClickView>(Rect(0, 0, 300, 200), true);
    window->contentView()->addSubview(view);
    view->addTrackingArea(create<TrackingArea>(
        Rect(100, 50, 100, 80), TrackingMouseEnteredAndExited | TrackingCursorUpdate, view));
    QCoreApplication::processEvents();

    QWindow *handle = window->widget()->windowHandle();
    auto move = [&](int x, int y) {
        QTest::mouseMove(handle, inWindow(view->widget(), QPoint(x, y)));
        QCoreApplication::processEvents();
    };
    move(20, 20);
    EXPECT_EQ(view->entered, 0);
    move(110, 60);
    move(150, 90);
    move(190, 120);
    EXPECT_EQ(view->entered, 1);
    EXPECT_EQ(view->exited, 0);
    EXPECT_EQ(Cursor::currentCursor(), Cursor::crosshairCursor());
    EXPECT_EQ(window->widget()->cursor().shape(), Qt::CrossCursor);
    move(250, 150);
    move(280, 180);
    EXPECT_EQ(view->entered, 1);
    EXPECT_EQ(view->exited, 1);
    EXPECT_EQ(window->widget()->cursor().shape(), Qt::ArrowCursor);
    window->close();
}

// A view that makes its host widget only when that is needed.
class DeferringClickView : public ClickView
{
    PLATFORM_OBJECT(DeferringClickView, ClickView)
    using ClickView::ClickView;

protected:
    bool defersHost() const override { return true; }
};

PLATFORM_DEFINE_CLASS(DeferringClickView, [](Class &) {})

// Views that defer their hosts make no widget while they are only built; one
// placed in a window then gets its host, with its subviews' hosts inside it
// and what was set on it meanwhile (drop types, tracking), and takes clicks
// as any view.
TEST(ViewEvents, AViewThatDefersItsHostGetsItWhenPlacedInAWindow)
{
    auto window = interfacetest::shownWindow(300, 200);
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    auto outer = create<DeferringClickView>(Rect(0, 0, 300, 200), true);
    auto inner = create<DeferringClickView>(Rect(100, 50, 100, 80), true);
    outer->addSubview(inner);
    outer->registerForDraggedTypes({QStringLiteral("text/plain")});
    inner->addTrackingArea(
        create<TrackingArea>(Rect(0, 0, 100, 80), TrackingMouseEnteredAndExited, inner));
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);

    window->contentView()->addSubview(outer);
    QCoreApplication::processEvents();
    ASSERT_NE(outer->widget(), nullptr);
    ASSERT_NE(inner->widget(), nullptr);
    EXPECT_EQ(outer->widget()->parentWidget(), window->contentView()->widget());
    EXPECT_EQ(inner->widget()->parentWidget(), outer->widget());
    EXPECT_TRUE(inner->widget()->isVisible());
    EXPECT_EQ(inner->widget()->geometry(), QRect(100, 50, 100, 80));
    EXPECT_TRUE(outer->widget()->acceptDrops());
    EXPECT_TRUE(inner->widget()->hasMouseTracking());

    QWindow *handle = window->widget()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(inner->widget(), QPoint(10, 20)));
    QCoreApplication::processEvents();
    ASSERT_EQ(inner->downs.size(), 1u);
    EXPECT_EQ(inner->downs[0], Point(10, 20));
    EXPECT_TRUE(outer->downs.empty());
    window->close();
}

// A view that paints its whole bounds in one colour and a square at a
// known place in its own coordinates.
class SquareView : public View
{
    PLATFORM_OBJECT(SquareView, View)
    SquareView() = default;
    SquareView(const Rect &frame, bool flipped) : View(frame), m_flipped(flipped) {}
    bool isFlipped() const override { return m_flipped; }
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        ++draws;
        context.setFillColor(Color::deviceRGB(1, 1, 1));
        context.beginPath();
        const Rect b = bounds();
        context.moveTo(b.minX(), b.minY());
        context.lineTo(b.maxX(), b.minY());
        context.lineTo(b.maxX(), b.maxY());
        context.lineTo(b.minX(), b.maxY());
        context.closePath();
        context.fillPath();
        context.setFillColor(Color::deviceRGB(1, 0, 0));
        context.beginPath();
        context.moveTo(10, 10);
        context.lineTo(30, 10);
        context.lineTo(30, 20);
        context.lineTo(10, 20);
        context.closePath();
        context.fillPath();
    }
    bool m_flipped = false;
    int draws = 0;
};

PLATFORM_DEFINE_CLASS(SquareView, [](Class &) {})

// drawRect draws in the view's own coordinate system: a rectangle at
// (10, 10)-(30, 20) lands at the top of a flipped view and at the bottom of an
// unflipped one, scaled by the bounds.
TEST(ViewDrawing, DrawsInTheViewsCoordinateSystem)
{
    auto window = interfacetest::shownWindow(200, 200);
    auto flipped = create<SquareView>(Rect(0, 100, 100, 100), true);
    auto unflipped = create<SquareView>(Rect(100, 100, 100, 100), false);
    auto zoomed = create<SquareView>(Rect(0, 0, 100, 100), true);
    zoomed->setBoundsSize({50, 50}); // twice the size
    for (const auto &v : {flipped, unflipped, zoomed})
        window->contentView()->addSubview(v);
    QCoreApplication::processEvents();

    const QImage flippedImage = flipped->widget()->grab().toImage();
    const QImage unflippedImage = unflipped->widget()->grab().toImage();
    const QImage zoomedImage = zoomed->widget()->grab().toImage();
    auto red = [](const QImage &image, int x, int y) {
        return image.pixelColor(x, y) == QColor(255, 0, 0);
    };
    // Pixel rows count from the top.
    EXPECT_TRUE(red(flippedImage, 15, 15));
    EXPECT_FALSE(red(flippedImage, 15, 85));
    EXPECT_TRUE(red(unflippedImage, 15, 100 - 15));
    EXPECT_FALSE(red(unflippedImage, 15, 15));
    EXPECT_TRUE(red(zoomedImage, 25, 25));
    EXPECT_TRUE(red(zoomedImage, 55, 35));
    EXPECT_FALSE(red(zoomedImage, 65, 45));

    // A marked rectangle repaints without repainting anything else first.
    const int before = flipped->draws;
    flipped->setNeedsDisplayInRect(Rect(10, 10, 5, 5));
    EXPECT_TRUE(flipped->needsDisplay());
    flipped->displayIfNeeded();
    EXPECT_EQ(flipped->draws, before + 1);
    EXPECT_FALSE(flipped->needsDisplay());
    window->close();
}

// A view that fills what it is asked to draw in its current colour and
// keeps the rectangles of its last pass.
class RegionView : public View
{
    PLATFORM_OBJECT(RegionView, View)
    RegionView() = default;
    explicit RegionView(const Rect &frame) : View(frame) {}
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const Rect &dirty, GraphicsContext &context) override
    {
        drawn = rectsBeingDrawn();
        context.setFillColor(color);
        context.fillRect(dirty);
    }
    Color color = Color::deviceRGB(1, 1, 1);
    std::vector<Rect> drawn;
};

PLATFORM_DEFINE_CLASS(RegionView, [](Class &) {})

// Two small marked rectangles far apart are drawn as themselves: the pass
// is told of both and nothing between them is drawn over or copied.
TEST(ViewDrawing, PaintsOnlyTheRectanglesOfTheDirtyRegion)
{
    auto window = interfacetest::shownWindow(200, 200);
    auto view = create<RegionView>(Rect(0, 0, 200, 200));
    window->contentView()->addSubview(view);
    QCoreApplication::processEvents();
    view->display();
    view->color = Color::deviceRGB(0, 0, 1);
    view->setNeedsDisplayInRect(Rect(0, 0, 10, 10));
    view->setNeedsDisplayInRect(Rect(190, 190, 10, 10));
    // The window's pending update, as the event loop paints it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->drawn.size(), 2u);
    double area = 0;
    for (const Rect &r : view->drawn)
        area += r.width() * r.height();
    EXPECT_EQ(area, 200.0);
    // What the window shows (a grab of the widget would draw it anew).
    QWidget *top = view->widget()->window();
    const QPoint origin = view->widget()->mapTo(top, QPoint(0, 0));
    const QImage image =
        top->screen()->grabWindow(top->winId(), origin.x(), origin.y(), 200, 200).toImage();
    const QColor blue(0, 0, 255), white(255, 255, 255);
    EXPECT_EQ(image.pixelColor(5, 5), blue);
    EXPECT_EQ(image.pixelColor(195, 195), blue);
    EXPECT_EQ(image.pixelColor(100, 100), white);
    EXPECT_EQ(image.pixelColor(195, 5), white);
    window->close();
}

// Conversions between views agree with the geometry: a view at (20, 30) in
// an unflipped superview, bounds scaled by 2 and moved.
TEST(ViewGeometry, ConvertsPointsBetweenFlippedAndScaledViews)
{
    auto root = create<View>(Rect(0, 0, 400, 300));
    auto child = create<View>(Rect(20, 30, 100, 50));
    root->addSubview(child);
    child->setBounds(Rect(5, 5, 50, 25)); // scale 2, origin (5, 5)
    // (5, 5) is the child's bottom-left corner.
    EXPECT_EQ(child->convertPointToView({5, 5}, root.get()), Point(20, 30));
    EXPECT_EQ(child->convertPointToView({10, 10}, root.get()), Point(30, 40));
    EXPECT_EQ(root->convertPointToView({30, 40}, child.get()), Point(10, 10));

    auto flipped = create<ClickView>(Rect(20, 30, 100, 50), true);
    root->addSubview(flipped);
    // Its origin is the top-left corner: y 0 is at the superview's y 80.
    EXPECT_EQ(flipped->convertPointToView({0, 0}, root.get()), Point(20, 80));
    EXPECT_EQ(flipped->convertPointToView({10, 20}, root.get()), Point(30, 60));
    EXPECT_EQ(flipped->convertSizeToView({10, 20}, child.get()), Size(5, 10));
    EXPECT_EQ(flipped->convertRectToView(Rect(0, 0, 10, 10), root.get()), Rect(20, 70, 10, 10));

    // Autoresizing: a view that keeps its right margin and grows in height.
    auto pinned = create<View>(Rect(300, 10, 50, 100));
    pinned->setAutoresizingMask(ViewMinXMargin | ViewHeightSizable);
    root->addSubview(pinned);
    root->setFrameSize({500, 400});
    EXPECT_EQ(pinned->frame(), Rect(400, 10, 50, 200));
}

// Scrolling a rectangle into view moves the clip view by the least amount,
// and the visible rectangle follows.
TEST(ViewGeometry, ScrollRectToVisibleAndVisibleRect)
{
    auto scrollView = create<ScrollView>(Rect(0, 0, 300, 200));
    auto document = create<ClickView>(Rect(0, 0, 1000, 1000), true);
    scrollView->setDocumentView(document);
    const Size visible = scrollView->contentSize();
    EXPECT_EQ(document->visibleRect(), Rect(0, 0, visible.width, visible.height));
    EXPECT_TRUE(document->scrollRectToVisible(Rect(500, 600, 20, 20)));
    EXPECT_EQ(scrollView->contentView()->bounds().origin,
              Point(520 - visible.width, 620 - visible.height));
    EXPECT_EQ(document->visibleRect(),
              Rect(520 - visible.width, 620 - visible.height, visible.width, visible.height));
    EXPECT_FALSE(document->scrollRectToVisible(Rect(500, 600, 20, 20)));
    // Constrained at the document's end.
    scrollView->contentView()->scrollToPoint({5000, -50});
    EXPECT_EQ(scrollView->contentView()->bounds().origin, Point(1000 - visible.width, 0));
}

} // namespace

namespace {

class DropView : public View
{
    PLATFORM_OBJECT(DropView, View)
    unsigned draggingEntered(const DraggingInfo &info) override
    {
        enteredAt = info.draggingLocation();
        return DragOperationCopy;
    }
    bool performDragOperation(const DraggingInfo &info) override
    {
        dropped = info.dataForType(info.availableTypeFromArray(registeredDraggedTypes()));
        return true;
    }
    Point enteredAt;
    QByteArray dropped;
};
PLATFORM_DEFINE_CLASS(DropView, [](Class &) {})

// Drags carrying one of the view's pasteboard types reach it, with the
// location in window coordinates; other drags are refused.
TEST(ViewEvents, DropsOfRegisteredPasteboardTypesReachTheView)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<DropView>();
    view->setFrame(Rect(100, 50, 150, 100));
    view->registerForDraggedTypes({"org.vrn.sorvina.swatch"});
    window->contentView()->addSubview(view);
    QCoreApplication::processEvents();

    QMimeData ours;
    ours.setData(Pasteboard::mimeTypeForType("org.vrn.sorvina.swatch"), "cyan 100");
    const QPoint local(10, 20); // view pixels from its top-left corner
    QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &ours, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // (10, 20) from the top-left of a view at (100, 50) of height 100 in a
    // window 200 high: window point (110, 130).
    EXPECT_EQ(view->enteredAt, Point(110, 130));
    QDropEvent drop(local, Qt::CopyAction | Qt::MoveAction, &ours, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->widget(), &drop);
    EXPECT_EQ(view->dropped, "cyan 100");

    QMimeData other;
    other.setText("plain text");
    QDragEnterEvent refused(local, Qt::CopyAction, &other, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->widget(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    window->close();
}

// Cursor rectangles show their cursor while the mouse is inside them.
TEST(ViewEvents, CursorRectsFollowTheMouse)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto view = create<ClickView>(Rect(0, 0, 300, 200), true);
    window->contentView()->addSubview(view);
    view->addCursorRect(Rect(0, 0, 100, 100), Cursor::IBeamCursor());
    view->setToolTip("Text area");
    QCoreApplication::processEvents();
    QWindow *handle = window->widget()->windowHandle();
    QTest::mouseMove(handle, interfacetest::inWindow(view->widget(), QPoint(50, 50)));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->widget()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(handle, interfacetest::inWindow(view->widget(), QPoint(200, 150)));
    QCoreApplication::processEvents();
    EXPECT_NE(window->widget()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(view->toolTip(), "Text area");
    window->close();
}

// A view whose tracking area, when the mouse enters it, changes the window's
// views.
class ChangingView : public ClickView
{
    PLATFORM_OBJECT(ChangingView, ClickView)
    using ClickView::ClickView;
    void mouseEntered(const Event &event) override
    {
        ClickView::mouseEntered(event);
        if (onEnter)
            onEnter();
    }
    std::function<void()> onEnter;
};

PLATFORM_DEFINE_CLASS(ChangingView, [](Class &) {})

// What a tracking callback does to the window's views is what the cursor
// that follows sees: a view it took out (and freed) gives no cursor, and the
// view it put in its place gives its own.
TEST(ViewEvents, TheCursorFollowsTheViewsATrackingCallbackLeaves)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto tracking = create<ChangingView>(Rect(0, 0, 300, 200), true);
    window->contentView()->addSubview(tracking);
    tracking->addTrackingArea(
        create<TrackingArea>(Rect(100, 50, 100, 80), TrackingMouseEnteredAndExited, tracking));
    std::weak_ptr<View> removed;
    {
        // Only the window holds it.
        auto text = create<ClickView>(Rect(100, 50, 100, 80), true);
        tracking->addSubview(text);
        text->addCursorRect(Rect(0, 0, 100, 80), Cursor::IBeamCursor());
        removed = text;
    }
    tracking->onEnter = [&] {
        if (const auto view = removed.lock())
            view->removeFromSuperview();
        auto cross = create<ClickView>(Rect(100, 50, 100, 80), true);
        tracking->addSubview(cross);
        cross->addCursorRect(Rect(0, 0, 100, 80), Cursor::crosshairCursor());
    };
    QCoreApplication::processEvents();
    QWindow *handle = window->widget()->windowHandle();
    QTest::mouseMove(handle, inWindow(tracking->widget(), QPoint(20, 20)));
    QCoreApplication::processEvents();
    QTest::mouseMove(handle, inWindow(tracking->widget(), QPoint(150, 90)));
    QCoreApplication::processEvents();
    EXPECT_EQ(tracking->entered, 1);
    EXPECT_TRUE(removed.expired());
    EXPECT_EQ(window->widget()->cursor().shape(), Qt::CrossCursor);
    window->close();
}

} // namespace
