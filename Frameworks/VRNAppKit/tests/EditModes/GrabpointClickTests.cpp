// A click on a grab point that no one else takes travels as a grab-point
// event through the editor window's event dispatch and the responder chain to
// the effective edit mode: real clicks on a real window.
#include "EditModeTestSupport.h"

#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNEvent/VRNGrabpointClick.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointDelegate.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Interface/Application.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

using namespace editmodetest;
using platform::create;
using platform::Point;
using platform::Rect;

namespace {

// Stands in for the generic edit mode: the mouse-up of a click on its one
// grab point goes to the click handling; it records the grab-point clicks
// that reach it along the chain.
class HandleClickMode : public RecordingMode
{
public:
    std::shared_ptr<VRNGrabpointRepresentation> grabpoint;
    std::weak_ptr<platform::View> hostingView;
    bool handlesClicksItself = false;
    std::vector<VRNEvent> clicks;

    void mouseUp(const platform::Event &event) override
    {
        RecordingMode::mouseUp(event);
        if (auto view = hostingView.lock())
            VRNAppKit::handleClickOnGrabpoint(grabpoint, event, *view,
                                              [this] { return handlesClicksItself; });
    }
    void grabpointClicked(const VRNEvent &event) override { clicks.push_back(event); }
};

struct ClickTaker : VRNGrabpointDelegate
{
    bool takes = false;
    int offered = 0;
    bool grabpointClicked(Handle &, quint64) override
    {
        ++offered;
        return takes;
    }
};

class GrabpointClicks : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = resetSharedManager();
        platform::Application::sharedApplication();
        window = create<VRNEditorWindow>(Rect(0, 0, 300, 200),
                                         platform::TitledWindowMask | platform::ClosableWindowMask);
        window->setContentSize({300, 200});
        view = create<DocumentView>(Rect(0, 0, 300, 200));
        window->contentView()->addSubview(view);
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        ASSERT_TRUE(window->makeFirstResponder(view));
        manager->inspectDocumentView(view);
        mode = create<HandleClickMode>();
        mode->setIdentifier("handles");
        mode->hostingView = view;
        mode->grabpoint = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(
            VRNGrabpoint::createWithDefaultSize({7, 7}), Point(40, 50));
        mode->grabpoint->setDelegate(taker);
        ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        resetSharedManager();
        window->close();
        QCoreApplication::processEvents();
    }
    // A click of the real mouse at a point of the (flipped) document view.
    void clickAt(int x, int y, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint p = view->widget()->mapTo(view->widget()->window(), QPoint(x, y));
        QTest::mouseClick(window->widget()->windowHandle(), Qt::LeftButton, modifiers, p);
        QCoreApplication::processEvents();
    }

    VRNEditModeManagerPtr manager;
    std::shared_ptr<VRNEditorWindow> window;
    std::shared_ptr<DocumentView> view;
    std::shared_ptr<HandleClickMode> mode;
    std::shared_ptr<ClickTaker> taker = std::make_shared<ClickTaker>();
};

TEST_F(GrabpointClicks, AnUntakenClickReachesTheEffectiveModeThroughTheWindow)
{
    clickAt(40, 50, Qt::ShiftModifier);
    ASSERT_EQ(mode->ups.size(), 1u);
    EXPECT_EQ(taker->offered, 1);
    ASSERT_EQ(mode->clicks.size(), 1u);
    const VRNEvent &event = mode->clicks[0];
    EXPECT_EQ(event.subtype(), VRNEvent::GrabpointClickedSubtype);
    EXPECT_EQ(event.grabpoint(), mode->grabpoint);
    EXPECT_EQ(event.type(), platform::EventType::ApplicationDefined);
    EXPECT_EQ(event.window(), window);
    EXPECT_EQ(event.locationInWindow(), mode->ups[0].locationInWindow());
    EXPECT_TRUE(event.modifierFlags() & platform::ShiftKeyMask);
}

TEST_F(GrabpointClicks, AClickTakenEarlierSendsNothing)
{
    taker->takes = true; // the grab point's delegate takes it
    clickAt(40, 50);
    EXPECT_EQ(taker->offered, 1);
    EXPECT_TRUE(mode->clicks.empty());
    taker->takes = false;
    mode->handlesClicksItself = true; // the mode takes it
    clickAt(40, 50);
    EXPECT_EQ(taker->offered, 2);
    EXPECT_TRUE(mode->clicks.empty());
    EXPECT_EQ(mode->ups.size(), 2u);
}

TEST_F(GrabpointClicks, OnlySubtypeZeroIsHandedOnAndOtherEventsAreDispatched)
{
    const VRNEvent other = VRNEvent::grabpointEventWithType(
        7, Point(10, 10), 0, platform::Event::currentTimestamp(), window, mode->grabpoint);
    window->sendEvent(other);
    EXPECT_TRUE(mode->clicks.empty());
    // A plain application-defined event is no grab-point event.
    window->sendEvent(platform::Event());
    EXPECT_TRUE(mode->clicks.empty());
    EXPECT_EQ(VRNEvent::fromEvent(platform::Event()), nullptr);
    EXPECT_EQ(VRNEvent::fromEvent(other), &other);
    const VRNEvent copy = other;
    EXPECT_EQ(VRNEvent::fromEvent(copy), &copy);
    // Real clicks still reach the mode as mouse events.
    clickAt(200, 150);
    EXPECT_EQ(mode->ups.size(), 1u);
    EXPECT_EQ(mode->clicks.size(), 1u);
}

} // namespace
