/*
 * Checks the scroll view, its overlays, the centring clip view, the responder chain walk and the
 * window, comparing results with numbers worked out from the fixtures. The layout tests build a
 * scroll view around an oversized coloured document, change it, and read the frames of content,
 * scrollers and accessories. The overlay tests add a container and a controller, whose view must
 * follow scrolling. The last two tests show their windows and process Qt events before they read
 * widget geometry or menu state.
 */
#include "AppKit/Views/VRNCenteringClipView/VRNCenteringClipView.h"

#include "AppKit/Views/VRNOverlayView/VRNOverlayViewContainer.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "AppKit/Windows/VRNWindow/VRNWindow.h"
#include "SwatchDrawing.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Toolbar.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// A view filled with one colour, so that a screenshot shows where it is.
class SwatchView : public View
{
    PLATFORM_OBJECT(SwatchView, View)
    SwatchView() = default;
    SwatchView(const Rect &frame, const Color &color, bool flipped = true)
        : View(frame), m_color(color), m_flipped(flipped)
    {
    }
    bool isFlipped() const override { return m_flipped; }
    void drawRect(const Rect &dirty, GraphicsContext &context) override
    {
        testsupport::drawSwatchWithGrid(context, dirty, m_color, 0.6);
    }
    Color m_color = Color::white();
    bool m_flipped = true;
};
PLATFORM_DEFINE_CLASS(SwatchView, [](Class &) {})

class SwatchOverlay : public VRNOverlayViewController
{
    PLATFORM_OBJECT(SwatchOverlay, VRNOverlayViewController)
    void loadView() override
    {
        setView(create<SwatchView>(Rect(0, 0, 80, 24), Color::deviceRGB(0.95, 0.75, 0.2)));
    }
};
PLATFORM_DEFINE_CLASS(SwatchOverlay, [](Class &) {})

std::shared_ptr<VRNScrollView> makeScrollView(const Rect &frame)
{
    // The document is larger than each frame used here, so both axes can scroll and the offsets
    // set by the tests are not clamped to the document's edge.
    auto scrollView = create<VRNScrollView>(frame);
    scrollView->setDocumentView(create<SwatchView>(Rect(0, 0, 2000, 1500), Color::white()));
    return scrollView;
}

TEST(VRNScrollViewLayout, ScrollersSitBesideTheContentWithoutAccessories)
{
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    scrollView->tile();
    const Rect c = scrollView->contentView()->frame();
    const Rect h = scrollView->horizontalScroller()->frame();
    const Rect v = scrollView->verticalScroller()->frame();
    EXPECT_EQ(h.origin, Point(c.minX(), c.maxY()));
    EXPECT_EQ(h.width(), c.width());
    EXPECT_EQ(v.origin, Point(c.maxX(), c.minY()));
    EXPECT_EQ(v.height(), c.height());
}

// Views in the horizontal slots take the scroller's height (5 becomes sh) and keep their width,
// while views in the vertical slots keep both. Each scroller gets the length that its slots leave
// over.
TEST(VRNScrollViewLayout, SlotsShareTheScrollerRows)
{
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    auto left1 = create<View>(Rect(0, 0, 10.6, 5));
    auto left2 = create<View>(Rect(0, 0, 10.6, 5));
    auto right1 = create<View>(Rect(0, 0, 30, 5));
    auto right2 = create<View>(Rect(0, 0, 20, 5));
    auto top = create<View>(Rect(0, 0, 30, 25)); // wider than the scroller
    auto bottom1 = create<View>(Rect(0, 0, 15, 20));
    auto bottom2 = create<View>(Rect(0, 0, 15, 10));
    scrollView->addViewTo(left1, VRNScrollViewHorLeftSlot);
    scrollView->addViewTo(left2, VRNScrollViewHorLeftSlot);
    scrollView->addViewTo(right1, VRNScrollViewHorRightSlot);
    scrollView->addViewTo(right2, VRNScrollViewHorRightSlot);
    scrollView->addViewTo(top, VRNScrollViewVerTopSlot);
    scrollView->addViewTo(bottom1, VRNScrollViewVerBottomSlot);
    scrollView->addViewTo(bottom2, VRNScrollViewVerBottomSlot);
    scrollView->tile();

    const Rect c = scrollView->contentView()->frame();
    const double sh = scrollView->horizontalScroller()->frame().height();
    EXPECT_EQ(left1->frame(), Rect(0, c.maxY(), 10.6, sh));
    // Positions are rounded down while sizes are not: the second left view would start at 10.6 and
    // is put at 10, so it ends at 10 + 10.6 = 20.6, where the scroller begins.
    EXPECT_EQ(left2->frame(), Rect(10, c.maxY(), 10.6, sh));
    // The first right view is the rightmost.
    EXPECT_EQ(right1->frame(), Rect(c.maxX() - 30, c.maxY(), 30, sh));
    // Right views are stacked from the content's right edge inwards: 30 for the first, then 20
    // more, so the second starts at maxX() - 50, which is also where the scroller ends.
    EXPECT_EQ(right2->frame(), Rect(c.maxX() - 50, c.maxY(), 20, sh));
    const Rect h = scrollView->horizontalScroller()->frame();
    EXPECT_DOUBLE_EQ(h.minX(), 20.6);
    EXPECT_DOUBLE_EQ(h.maxX(), c.maxX() - 50);
    EXPECT_EQ(top->frame(), Rect(c.maxX(), 0, 30, 25));
    // The first bottom view is the lowest.
    EXPECT_EQ(bottom1->frame(), Rect(c.maxX(), c.maxY() - 20, 15, 20));
    EXPECT_EQ(bottom2->frame(), Rect(c.maxX(), c.maxY() - 30, 15, 10));
    const Rect v = scrollView->verticalScroller()->frame();
    EXPECT_EQ(v.minY(), 25);
    EXPECT_EQ(v.maxY(), c.maxY() - 30);

    EXPECT_EQ(scrollView->tileSlotsFor(7, c), Rect());
    scrollView->removeViewFrom(left1, VRNScrollViewHorLeftSlot);
    EXPECT_EQ(scrollView->horLeftSlots().size(), 1u);
    EXPECT_FALSE(left1->superview());
}

TEST(VRNScrollViewLayout, HeaderMovesTheContentDownAndKeepsTheScrollPosition)
{
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    scrollView->setWantsViewOverlayContainer(true);
    scrollView->contentView()->scrollToPoint({150, 220});
    // These frames are the baseline for both headers. That works because the first header, of
    // height 0, leaves them as they are, so the shift of 20 by the second can be measured against
    // the same values.
    const Rect before = scrollView->contentView()->frame();
    const Rect verticalBefore = scrollView->verticalScroller()->frame();
    const Rect horizontalBefore = scrollView->horizontalScroller()->frame();

    scrollView->setHeaderView(create<View>(Rect(0, 0, 50, 0)));
    EXPECT_EQ(scrollView->contentView()->frame(), before); // height 0 moves nothing
    EXPECT_EQ(scrollView->headerView()->frame(), Rect(0, 0, 400, 0));

    scrollView->setHeaderView(create<View>(Rect(0, 0, 50, 20)));
    const Rect after = scrollView->contentView()->frame();
    EXPECT_EQ(after, Rect(before.minX(), before.minY() + 20, before.width(), before.height() - 20));
    EXPECT_EQ(scrollView->headerView()->frame(), Rect(0, 0, 400, 20));
    EXPECT_EQ(scrollView->verticalScroller()->frame(),
              Rect(verticalBefore.minX(), verticalBefore.minY() + 20, verticalBefore.width(),
                   verticalBefore.height() - 20));
    // The content moves down by 20 and loses 20 in height, so its lower edge stays put and the
    // horizontal scroller below it does not move.
    EXPECT_EQ(scrollView->horizontalScroller()->frame(), horizontalBefore);
    EXPECT_EQ(scrollView->overlayViewContainer()->frame(), after);
    EXPECT_EQ(scrollView->contentView()->bounds().origin, Point(150, 220));
    // The container stays in front of everything.
    EXPECT_EQ(scrollView->subviews().back(), scrollView->overlayViewContainer());
}

// One controller goes through its whole life: kept hidden without a container, shown, moved by
// scrolling, repositioned, hidden by its minimum size and closed. The steps depend on each other,
// as the scroll offset of (30, 20) set midway enters the later expected positions.
TEST(VRNScrollViewOverlays, ShownOnceFollowScrollingAndHideWhenTooSmall)
{
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    auto overlay = create<SwatchOverlay>();
    overlay->setAnimate(false);

    // Without a container nothing shows, but the controller is updated.
    scrollView->showOverlay(overlay, Rect(100, 100, 50, 40), VRNOverlayPositionBottomRight);
    EXPECT_TRUE(overlay->scrollView());
    EXPECT_FALSE(overlay->isShown());
    EXPECT_TRUE(overlay->view()->isHidden());
    EXPECT_TRUE(scrollView->overlayViewControllers().empty());

    scrollView->setWantsViewOverlayContainer(true);
    scrollView->showOverlay(overlay, Rect(100, 100, 50, 40), VRNOverlayPositionBottomRight);
    // Showing a controller that is already shown must not add it, or its view, a second time.
    scrollView->showOverlay(overlay, Rect(100, 100, 50, 40), VRNOverlayPositionBottomRight);
    ASSERT_EQ(scrollView->overlayViewControllers().size(), 1u);
    EXPECT_EQ(scrollView->overlayViewContainer()->subviews().size(), 1u);
    EXPECT_TRUE(overlay->isShown());
    EXPECT_FALSE(overlay->view()->isHidden());
    // The overlay's top-left corner goes to the rectangle's bottom-right corner: 100 + 50 = 150
    // and 100 + 40 = 140.
    EXPECT_EQ(overlay->view()->frame(), Rect(150, 140, 80, 24));
    // The container's widget covers only its overlay, so the document view
    // beneath counts as uncovered elsewhere (scrolls move its pixels).
    QWidget *containerWidget = scrollView->overlayViewContainer()->widget();
    EXPECT_EQ(containerWidget->mask(), QRegion(overlay->view()->widget()->geometry()));
    // As a view controller it stands between its view and the container, so
    // the overlay's clicks and actions reach it on their way to the document.
    EXPECT_EQ(overlay->view()->nextResponder(), overlay);
    EXPECT_EQ(overlay->nextResponder(), scrollView->overlayViewContainer());

    // Scrolling alone must reposition the overlay: 150 - 30 = 120 and 140 - 20 = 120.
    scrollView->contentView()->scrollToPoint({30, 20});
    EXPECT_EQ(overlay->view()->frame(), Rect(120, 120, 80, 24));

    // Hint 8 is the centre; an unknown hint counts as the top-left.
    scrollView->showOverlay(overlay, Rect(100, 100, 50, 40), VRNOverlayPositionCenter);
    // The overlay's corner, not its middle, is placed at the rectangle's centre: (125, 120) less
    // the scroll offset gives (95, 100).
    EXPECT_EQ(overlay->view()->frame().origin, Point(95, 100));
    scrollView->showOverlay(overlay, Rect(100, 100, 50, 40), 42);
    EXPECT_EQ(overlay->view()->frame().origin, Point(70, 80));

    // A minimum width of 100 is more than both the rectangle's 50 and the overlay's 80, while the
    // minimum height of 10 is met, so the width alone causes the hiding. The view stays in the
    // container meanwhile and comes back once the minimum is cleared.
    overlay->setMinSize({100, 10});
    scrollView->updateOverlay(overlay);
    EXPECT_TRUE(overlay->view()->isHidden());
    EXPECT_EQ(scrollView->overlayViewContainer()->subviews().size(), 1u);
    overlay->setMinSize({});
    scrollView->updateOverlay(overlay);
    EXPECT_FALSE(overlay->view()->isHidden());

    overlay->close();
    EXPECT_FALSE(overlay->isShown());
    EXPECT_FALSE(overlay->scrollView());
    EXPECT_TRUE(scrollView->overlayViewControllers().empty());
    EXPECT_FALSE(overlay->view()->superview());
    EXPECT_FALSE(containerWidget->mask().intersects(containerWidget->rect()));

    EXPECT_THROW(scrollView->closeOverlay(nullptr), AssertionFailure);
}

// Unlike close(), this removes the container and the list entries but leaves the controller's
// shown flag set, so isShown() does not prove that an overlay is still in a scroll view.
TEST(VRNScrollViewOverlays, SwitchingTheContainerOffDropsAllOverlays)
{
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    scrollView->setWantsViewOverlayContainer(true);
    auto overlay = create<SwatchOverlay>();
    overlay->setAnimate(false);
    scrollView->showOverlay(overlay, Rect(10, 10, 5, 5), VRNOverlayPositionTopLeft);
    scrollView->setWantsViewOverlayContainer(false);
    EXPECT_FALSE(scrollView->overlayViewContainer());
    EXPECT_TRUE(scrollView->overlayViewControllers().empty());
    EXPECT_TRUE(overlay->isShown()); // the controllers are not told
}

// One axis of the centring: the visible length, the document's length and the bounds origin that
// results.
struct CenteringCase
{
    double visible, document, expected;
};

// The origin is half of document minus visible, rounded down: (600 - 800) / 2 = -100, and (600 -
// 801) / 2 = -100.5 becomes -101. The function also gives 50 for a document longer than the
// visible part; it is constrainBoundsRect() that uses the centred value just on an axis where the
// document is smaller.
TEST(VRNCenteringClipView, CentresEachAxisWhereTheDocumentIsSmaller)
{
    for (const CenteringCase c : {CenteringCase{800, 600, -100}, CenteringCase{801, 600, -101},
                                  CenteringCase{600, 600, 0}, CenteringCase{500, 600, 50}})
        EXPECT_EQ(
            centeredCoordinateUnitWithProposedContentViewBoundsDimensionAndDocumentViewFrameDimension(
                c.visible, c.document),
            c.expected)
            << c.visible << " " << c.document;

    auto clip = create<VRNCenteringClipView>(Rect(0, 0, 800, 400));
    clip->setDocumentView(create<SwatchView>(Rect(0, 0, 600, 1000), Color::white()));
    // x centred; y scrolls normally (constrained to the document).
    EXPECT_EQ(clip->constrainBoundsRect(Rect(37, 250, 800, 400)), Rect(-100, 250, 800, 400));
    // The y origin stops at 1000 - 400 = 600, the last position at which the document still fills
    // the view.
    EXPECT_EQ(clip->constrainBoundsRect(Rect(37, 900, 800, 400)), Rect(-100, 600, 800, 400));
    clip->setFrame(Rect(0, 0, 801, 400));
    EXPECT_EQ(clip->bounds().origin.x, -101);
    clip->setCentersDocumentView(false);
    EXPECT_EQ(clip->constrainBoundsRect(Rect(37, 250, 800, 400)),
              clip->ClipView::constrainBoundsRect(Rect(37, 250, 800, 400)));

    auto empty = create<VRNCenteringClipView>(Rect(0, 0, 300, 201));
    // Without a document view the document counts as 0 by 0, so both axes are centred: -300 / 2 =
    // -150, and -201 / 2 = -100.5 is rounded down to -101.
    EXPECT_EQ(empty->constrainBoundsRect(Rect(0, 0, 300, 201)).origin, Point(-150, -101));
}

// A plain object that is not a responder. It serves as delegate and as document, to show that the
// walk also visits objects that are not responders.
class InspectableDocument : public Object
{
    PLATFORM_OBJECT(InspectableDocument, Object)
};
PLATFORM_DEFINE_CLASS(InspectableDocument, [](Class &) {})

class ChainController : public Responder
{
    PLATFORM_OBJECT(ChainController, Responder)
    QList<ObjectPtr> supplementalTargets() const override
    {
        return document ? QList<ObjectPtr>{document} : QList<ObjectPtr>{};
    }
    ObjectPtr document;
};
PLATFORM_DEFINE_CLASS(ChainController, [](Class &) {})

TEST(ResponderChainWalk, VisitsViewsWindowDelegateControllerAndDocument)
{
    Application::sharedApplication();
    auto window = create<VRNWindow>(Rect(0, 0, 200, 100), TitledWindowMask);
    auto view = create<View>(Rect(0, 0, 50, 50));
    window->contentView()->addSubview(view);
    auto controller = create<ChainController>();
    controller->document = create<InspectableDocument>();
    auto delegate = create<InspectableDocument>();

    // Records the objects in the order of the visit. The callback returns false at stopAt, which
    // ends the walk and makes its result false; the default null matches no visited object, so the
    // walk runs to its end. The raw pointers stay valid because the test keeps the objects alive.
    auto walk = [](Object *start, Object *stopAt = nullptr) {
        std::vector<Object *> visited;
        const bool done = VRNAppKit::applyToResponderChain(start, [&](Object *o) {
            visited.push_back(o);
            return o != stopAt;
        });
        return std::make_pair(done, visited);
    };

    // Without delegate and controller: the view, its superviews, the window.
    auto [done, visited] = walk(view.get());
    EXPECT_TRUE(done);
    EXPECT_EQ(visited,
              (std::vector<Object *>{view.get(), window->contentView().get(), window.get()}));

    window->setDelegateObject(delegate);
    window->setWindowController(controller);
    std::tie(done, visited) = walk(window.get());
    EXPECT_EQ(visited, (std::vector<Object *>{window.get(), delegate.get(), controller.get(),
                                              controller->document.get()}));

    // A delegate that is the controller is visited once.
    window->setDelegateObject(controller);
    std::tie(done, visited) = walk(window.get());
    EXPECT_EQ(visited,
              (std::vector<Object *>{window.get(), controller.get(), controller->document.get()}));

    // A test that refuses stops everything.
    std::tie(done, visited) = walk(view.get(), view.get());
    EXPECT_FALSE(done);
    EXPECT_EQ(visited.size(), 1u);
}

// The container lies in front of the document and must not keep the focus for itself: asking for
// it as first responder has to succeed but end at the document view.
TEST(VRNWindowTests, OverlayContainerHandsFirstResponderToTheDocumentView)
{
    Application::sharedApplication();
    auto window = create<VRNWindow>(Rect(0, 0, 400, 300), TitledWindowMask);
    auto scrollView = makeScrollView(Rect(0, 0, 400, 300));
    scrollView->setWantsViewOverlayContainer(true);
    window->setContentView(scrollView);
    class Focusable : public SwatchView
    {
    public:
        using SwatchView::SwatchView;
        bool acceptsFirstResponder() const override { return true; }
    };
    auto document = create<Focusable>(Rect(0, 0, 1000, 800), Color::white());
    scrollView->setDocumentView(document);
    EXPECT_TRUE(window->makeFirstResponder(scrollView->overlayViewContainer()));
    EXPECT_EQ(window->firstResponder(), document);
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_EQ(window->firstResponder(), window);
    // Events that reach the container go on to the document view.
    EXPECT_EQ(scrollView->overlayViewContainer()->nextResponder(), document);
}

// The window a user sees: a scroll view with accessory views in all four
// slots, a corner view, a header and an overlay over the document. The
// screenshot is written for a person to look at; the layout is checked here
// by the widgets' geometry.
TEST(VRNScrollViewScreenshot, AccessoriesHeaderCornerAndOverlayInARealWindow)
{
    Application::sharedApplication();
    auto window = create<VRNWindow>(Rect(0, 0, 640, 480), TitledWindowMask | ResizableWindowMask);
    window->setTitle("Scroll view");
    auto scrollView = makeScrollView(Rect(0, 0, 640, 480));
    window->setContentView(scrollView);
    window->setContentSize({640, 480});
    scrollView->setDocumentView(
        create<SwatchView>(Rect(0, 0, 2000, 1500), Color::deviceRGB(0.97, 0.97, 0.93)));
    // The arguments are width, height and the colour's red, green and blue. Where the layout
    // stretches a view, the size passed is just a filler: the heights of left and right, both
    // sides of the corner and the header's width.
    auto swatch = [](double w, double h, double r, double g, double b) {
        return create<SwatchView>(Rect(0, 0, w, h), Color::deviceRGB(r, g, b));
    };
    auto left = swatch(60, 10, 0.2, 0.5, 0.9);
    auto right = swatch(40, 10, 0.9, 0.3, 0.3);
    auto top = swatch(15, 40, 0.3, 0.8, 0.3);
    auto bottom = swatch(15, 30, 0.6, 0.3, 0.8);
    auto corner = swatch(1, 1, 0.2, 0.2, 0.2);
    auto header = swatch(10, 24, 0.85, 0.85, 0.9);
    scrollView->addViewTo(left, VRNScrollViewHorLeftSlot);
    scrollView->addViewTo(right, VRNScrollViewHorRightSlot);
    scrollView->addViewTo(top, VRNScrollViewVerTopSlot);
    scrollView->addViewTo(bottom, VRNScrollViewVerBottomSlot);
    scrollView->setBottomRightCornerView(corner);
    scrollView->setHeaderView(header);
    scrollView->setWantsViewOverlayContainer(true);
    scrollView->tile();
    scrollView->contentView()->scrollToPoint({50, 40});
    auto overlay = create<SwatchOverlay>();
    overlay->setAnimate(false);
    // The rectangle's bottom-right corner is (320, 230) in the document; less the scroll offset it
    // lies (270, 190) from the content's corner. The scrolling came first, so showOverlay() itself
    // has to take the offset into account.
    scrollView->showOverlay(overlay, Rect(200, 150, 120, 80), VRNOverlayPositionBottomRight);
    window->makeKeyAndOrderFront(nullptr);
    // Widget geometry is read only after the window is exposed and pending events have run, as the
    // layout may still change until then. If the window is not exposed in time, the test ends
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    QCoreApplication::processEvents();

    auto geometry = [&](const ViewPtr &view) {
        return QRect(view->widget()->mapTo(scrollView->widget(), QPoint(0, 0)),
                     view->widget()->size());
    };
    const QRect scroll = scrollView->widget()->rect();
    const QRect clip = geometry(scrollView->contentView());
    const QRect hScroller = geometry(scrollView->horizontalScroller());
    const QRect vScroller = geometry(scrollView->verticalScroller());
    EXPECT_EQ(geometry(header), QRect(0, 0, scroll.width(), 24));
    EXPECT_EQ(clip.top(), 24);
    // QRect::right() and bottom() name the last pixel inside, such as left + width - 1, so a
    // neighbour begins one further on. That explains the + 1 between touching parts and its
    // absence where two parts end at the same edge.
    EXPECT_EQ(geometry(left).topLeft(), QPoint(0, clip.bottom() + 1));
    EXPECT_EQ(geometry(left).height(), hScroller.height());
    EXPECT_EQ(hScroller.left(), 60);
    EXPECT_EQ(geometry(right).left(), hScroller.right() + 1);
    EXPECT_EQ(geometry(right).right(), clip.right());
    EXPECT_EQ(geometry(top).topLeft(), QPoint(clip.right() + 1, clip.top()));
    EXPECT_EQ(vScroller.top(), geometry(top).bottom() + 1);
    EXPECT_EQ(geometry(bottom).bottom(), clip.bottom());
    EXPECT_EQ(vScroller.bottom() + 1, geometry(bottom).top());
    EXPECT_EQ(geometry(corner),
              QRect(clip.right() + 1, clip.bottom() + 1, vScroller.width(), hScroller.height()));
    EXPECT_EQ(geometry(scrollView->overlayViewContainer()), clip);
    // The overlay's top-left corner at the document rectangle's bottom right,
    // scrolled by (50, 40).
    EXPECT_EQ(geometry(overlay->view()),
              QRect(clip.left() + 320 - 50, clip.top() + 230 - 40, 80, 24));

    const QString path = QDir::temp().filePath("sorvina-vrnscrollview.png");
    EXPECT_TRUE(window->widget()->grab().save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
    window->close();
}

} // namespace

namespace {

// The toolbar item's title follows the toolbar, and the item toggles it.
TEST(VRNWindowTests, ToolbarItemTitleFollowsTheToolbar)
{
    auto app = Application::sharedApplication();
    auto window = create<VRNWindow>(Rect(0, 0, 300, 200), TitledWindowMask);
    auto toolbar = create<Toolbar>("main");
    auto save = create<ToolbarItem>("save");
    save->setLabel("Save");
    save->setAction("saveDocument:");
    toolbar->insertItem(save, 0);
    window->setToolbar(toolbar);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    // The title starts out empty, so the text checked below can come only from the validation.
    auto item = create<MenuItem>("", "toggleToolbarShown:");
    EXPECT_TRUE(window->validateUserInterfaceItem(*item));
    EXPECT_EQ(item->title(), "Hide Toolbar");
    EXPECT_TRUE(app->sendAction("toggleToolbarShown:", nullptr, item.get()));
    EXPECT_FALSE(toolbar->isVisible());
    // Validation is what writes the title, so it is repeated after the toolbar's state has
    // changed.
    window->validateUserInterfaceItem(*item);
    EXPECT_EQ(item->title(), "Show Toolbar");

    // Nothing handles saveDocument: here: the toolbar item is disabled.
    app->updateMenus();
    EXPECT_FALSE(save->isEnabled());
    window->close();
}

} // namespace
