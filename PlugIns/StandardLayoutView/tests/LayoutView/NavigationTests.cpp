// Navigating the layout view with the events of the X server: the space bar
// held down (with the server's own key repeat) holds the hand mode once, the
// hand held still zooms out for the overview and back, and the magnifier
// zooms to a dragged rectangle and stops at its limits.

#include "LayoutViewWindow.h"
#include "XServerEvents.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "EditModes/VRNHandEditMode/VRNHandEditMode.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/ScrollView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace platform;
using namespace layoutviewtests;

namespace {

// Counts the key events of one key that Qt marks as auto-repeated.
class RepeatCounter : public QObject
{
public:
    int repeats = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Space && key->isAutoRepeat())
                ++repeats;
        }
        return false;
    }
};

struct NavigationWindow
{
    std::unique_ptr<LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> view;
    VRNScalingScrollView *scroll = nullptr;

    // The middle of the visible area on the screen, offset by screen points.
    QPoint visibleMiddle(const QPoint &offset = {}) const
    {
        const Rect visible = scroll->documentVisibleRect();
        return testsupport::screenPointOfView(*view, visible.center()) + offset;
    }
    // The magnifier as the tool, and the window active for the keys.
    bool magnifierInActiveWindow() const
    {
        const auto manager = VRNEditModeManager::sharedEditModeManager();
        if (!manager->setBaseEditMode(
                manager->editModeWithIdentifier(QStringLiteral("DDVMagnifierToolIdentifier"))))
            return false;
        QWidget *top = shown->window->widget();
        top->activateWindow();
        return QTest::qWaitForWindowActive(top);
    }
    // The middle of the visible area in document coordinates.
    Point visibleCentreInDocument() const
    {
        return view->documentView()->inverseTransformPoint(scroll->documentVisibleRect().center());
    }
};

std::unique_ptr<NavigationWindow> openNavigationWindow(quint64 pages = 2)
{
    auto n = std::make_unique<NavigationWindow>();
    n->shown = openDocument(pages);
    if (!n->shown || !n->shown->imposed(pages))
        return nullptr;
    n->view = n->shown->view();
    n->scroll = dynamic_cast<VRNScalingScrollView *>(n->view->enclosingScrollView());
    if (!n->scroll)
        return nullptr;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocument(n->shown->document);
    manager->inspectDocumentView(n->view);
    n->shown->window->makeFirstResponder(n->view);
    n->scroll->setMagnificationPreserveCenter(1, true);
    testsupport::spinEventLoop(100);
    return n;
}

// The hand mode, registered as the application registers it at launch, for
// the life of the object.
struct RegisteredHand
{
    RegisteredHand()
    {
        const auto manager = VRNEditModeManager::sharedEditModeManager();
        hand = manager->editModeWithIdentifier(VRNHandEditModeIdentifier);
        if (hand)
            return;
        hand = VRNEditMode::editMode<VRNHandEditMode>();
        manager->addEditMode(hand);
        manager->processChanges();
        added = true;
    }
    ~RegisteredHand()
    {
        if (added)
            VRNEditModeManager::sharedEditModeManager()->removeEditMode(hand);
    }
    std::shared_ptr<VRNEditMode> hand;
    bool added = false;
};

} // namespace

// The server repeats the held space bar: the hand mode is pushed once and
// popped once, whatever the repeats.
TEST(LayoutViewNavigation, TheRealSpaceBarHeldDownPushesTheHandOnce)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto n = openNavigationWindow(1);
    ASSERT_TRUE(n);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const RegisteredHand registered;
    const auto hand = registered.hand;
    ASSERT_TRUE(n->magnifierInActiveWindow());
    const auto tool = manager->activeEditMode();

    int pushes = 0, pops = 0;
    bool handOnTop = false;
    const auto token = NotificationCenter::defaultCenter()->addObserver(
        VRNEditModeManagerStackDidChangeNotification, nullptr, [&](const NotificationPtr &) {
            const bool now = manager->activeEditMode() == hand;
            pushes += now && !handOnTop;
            pops += !now && handOnTop;
            handOnTop = now;
        });
    RepeatCounter counter;
    qApp->installEventFilter(&counter);
    bool heldWhileDown = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pushes == 1 && pops == 0)
            heldWhileDown = heldWhileDown && manager->activeEditMode() == hand;
    });
    poll.start(20);
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(n->visibleMiddle()) +
                                 testsupport::xdoPause(0.2) + QStringList{"keydown", "space"} +
                                 testsupport::xdoPause(1.6) + QStringList{"keyup", "space"} +
                                 testsupport::xdoPause(0.2)));
    poll.stop();
    qApp->removeEventFilter(&counter);
    NotificationCenter::defaultCenter()->removeObserver(token);

    EXPECT_GT(counter.repeats, 3); // the server did repeat the key
    EXPECT_EQ(pushes, 1) << counter.repeats << " repeats";
    EXPECT_EQ(pops, 1);
    EXPECT_TRUE(heldWhileDown);
    EXPECT_EQ(manager->activeEditMode(), tool);
}

// Holding the hand still for 0.8 s zooms out to half around the pointer;
// dragging the red frame and letting go zooms to the frame's new place.
TEST(LayoutViewNavigation, HoldingTheHandStillZoomsOutAndBackToTheMovedFrame)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto n = openNavigationWindow(2);
    ASSERT_TRUE(n);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto hand = std::dynamic_pointer_cast<VRNHandEditMode>(
        manager->editModeWithIdentifier(QStringLiteral("DDVHandToolIdentifier")));
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->objectClass().name(), QStringLiteral("DDVHandTool"));
    EXPECT_TRUE(hand->isTool());
    EXPECT_EQ(hand->keyEquivalent(), QStringLiteral("H"));
    ASSERT_TRUE(manager->setBaseEditMode(hand));
    const double before = n->scroll->magnification();
    const Point centreBefore = n->visibleCentreInDocument();

    // A short press does nothing visible.
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(n->visibleMiddle()) +
                                 testsupport::xdoPause(0.1) + QStringList{"mousedown", "1"} +
                                 testsupport::xdoPause(0.3) + QStringList{"mouseup", "1"} +
                                 testsupport::xdoPause(0.1)));
    EXPECT_NEAR(n->scroll->magnification(), before, 1e-6);
    EXPECT_FALSE(hand->inNavigationMode());

    ASSERT_TRUE(testsupport::xdo(QStringList{"mousedown", "1"} + testsupport::xdoPause(1.2)));
    EXPECT_TRUE(hand->inNavigationMode());
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return std::abs(n->scroll->magnification() - before / 2) < 1e-3; }));
    const Rect frame = hand->navigationRect();
    EXPECT_NEAR(frame.center().x, centreBefore.x, 2);
    EXPECT_NEAR(frame.center().y, centreBefore.y, 2);
    const QString path = testsupport::screenshotPath(QStringLiteral("layout-view-overview.png"));
    n->shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));

    // 60 screen points right and 80 down at half size: 120 and 160 in the
    // document.
    QStringList drag;
    for (int i = 1; i <= 4; ++i)
        drag += testsupport::xdoMoveTo(n->visibleMiddle(QPoint(15 * i, 20 * i))) +
                testsupport::xdoPause(0.08);
    // The frame follows the hand (the last place seen before the release).
    Rect moved = frame;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (hand->inNavigationMode())
            moved = hand->navigationRect();
    });
    watch.start(10);
    ASSERT_TRUE(testsupport::xdo(drag + testsupport::xdoPause(0.3) + QStringList{"mouseup", "1"} +
                                 testsupport::xdoPause(0.2)));
    watch.stop();
    EXPECT_NEAR(std::abs(moved.minX() - frame.minX()), 120, 6);
    EXPECT_NEAR(std::abs(moved.minY() - frame.minY()), 160, 6);
    EXPECT_NEAR(moved.width(), frame.width(), 1e-6);
    EXPECT_FALSE(hand->inNavigationMode());
    // The zoom is animated: wait for it to arrive.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        const Point c = n->visibleCentreInDocument();
        return std::abs(n->scroll->magnification() - before) < 0.02 * before &&
               std::abs(std::abs(c.x - centreBefore.x) - 120) < 12;
    }));
    const Point centreAfter = n->visibleCentreInDocument();
    // The document is flipped or not: only the distances are compared.
    EXPECT_NEAR(std::abs(centreAfter.x - centreBefore.x), 120, 12);
    EXPECT_NEAR(std::abs(centreAfter.y - centreBefore.y), 160, 16);
}

// A dragged rectangle fills the visible area; the magnification stops at
// 0.1 and 100; handles are not editable while the magnifier is active.
TEST(LayoutViewNavigation, TheMagnifierZoomsToADraggedRectangleWithinItsLimits)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto n = openNavigationWindow(1);
    ASSERT_TRUE(n);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto magnifier =
        manager->editModeWithIdentifier(QStringLiteral("DDVMagnifierToolIdentifier"));
    ASSERT_TRUE(magnifier);
    EXPECT_EQ(magnifier->keyEquivalent(), QStringLiteral("Z"));
    ASSERT_TRUE(manager->setBaseEditMode(magnifier));
    EXPECT_FALSE(n->view->grabpointsEditable());
    EXPECT_TRUE(magnifier->abort()); // no drag to keep

    // 200 x 100 screen points at magnification 1.
    const QPoint from = n->visibleMiddle(QPoint(-150, -80));
    const QPoint to = from + QPoint(200, 100);
    const Point centreBefore = n->visibleCentreInDocument();
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoDrag(from, to)));
    const Rect clip = n->scroll->contentView()->frame();
    const double expected = std::min(clip.width() / 200, clip.height() / 100);
    EXPECT_NEAR(n->scroll->magnification(), expected, expected * 0.03);
    // The rectangle's middle, 50 and 30 screen points off, is now centred.
    const Point centreAfter = n->visibleCentreInDocument();
    EXPECT_NEAR(std::abs(centreAfter.x - centreBefore.x), 50, 3);
    EXPECT_NEAR(std::abs(centreAfter.y - centreBefore.y), 30, 3);
    const QString path =
        testsupport::screenshotPath(QStringLiteral("layout-view-marquee-zoom.png"));
    n->shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));

    // Option-clicks stop at 0.1.
    n->scroll->setMagnificationPreserveCenter(0.15, true);
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(testsupport::xdo(
        testsupport::xdoMoveTo(n->visibleMiddle()) + testsupport::xdoPause(0.1) +
        QStringList{"keydown", "Alt_L", "click", "1"} + testsupport::xdoPause(0.6) +
        QStringList{"click", "1", "keyup", "Alt_L"} + testsupport::xdoPause(0.6)));
    EXPECT_NEAR(n->scroll->magnification(), 0.1, 1e-9);

    // Another tool makes the handles editable again.
    auto other = VRNEditMode::baseTool<VRNGenericEditMode>();
    other->setIdentifier(QStringLiteral("NavigationTestsTool"));
    manager->addEditMode(other);
    ASSERT_TRUE(manager->setBaseEditMode(other));
    EXPECT_TRUE(n->view->grabpointsEditable());
}

// With the space bar held over a tool, a drag pans the document; releasing
// the bar gives the tool back.
TEST(LayoutViewNavigation, TheSpaceBarHeldDownPansTheDocument)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto n = openNavigationWindow(2);
    ASSERT_TRUE(n);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const RegisteredHand registered;
    ASSERT_TRUE(n->magnifierInActiveWindow());
    const auto tool = manager->activeEditMode();
    const double magnification = n->scroll->magnification();
    const Point before = n->visibleCentreInDocument();

    // Shorter than the server's delay before it repeats a key.
    const QPoint start = n->visibleMiddle();
    QStringList pan = testsupport::xdoMoveTo(start) + testsupport::xdoPause(0.2) +
                      QStringList{"keydown", "space"} + testsupport::xdoPause(0.12) +
                      QStringList{"mousedown", "1"} + testsupport::xdoPause(0.15);
    for (int i = 1; i <= 3; ++i)
        pan +=
            testsupport::xdoMoveTo(start + QPoint(-30 * i, -20 * i)) + testsupport::xdoPause(0.04);
    pan += QStringList{"mouseup", "1", "keyup", "space"} + testsupport::xdoPause(0.3);
    ASSERT_TRUE(testsupport::xdo(pan));

    const Point after = n->visibleCentreInDocument();
    EXPECT_NEAR(n->scroll->magnification(), magnification, 1e-9); // the magnifier never zoomed
    EXPECT_NEAR(std::abs(after.x - before.x), 90 / magnification, 3);
    EXPECT_NEAR(std::abs(after.y - before.y), 60 / magnification, 3);
    EXPECT_EQ(manager->activeEditMode(), tool)
        << qPrintable(manager->activeEditMode()->identifier());
}
