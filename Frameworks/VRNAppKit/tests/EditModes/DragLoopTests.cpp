// The manager's events on real windows: clicks and drags through QTest on the
// real event loop (a drag starts only after 0.1 s, autoscroll ticks every
// 0.05 s outside the view, Escape aborts with a synthesized click at the
// mouse-up), snapping, key equivalents and the Command override.
#include "EditModeTestSupport.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"

#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace editmodetest;
using platform::create;
using platform::Event;
using platform::EventType;
using platform::Point;
using platform::Rect;

namespace {

// A mode that also notes its click date at the mouse-down.
class ClickMode : public RecordingMode
{
public:
    double clickDate = 0;
    void mouseDown(const Event &event) override
    {
        RecordingMode::mouseDown(event);
        clickDate = mouseDescriptor()->clickDate;
    }
};

// The default tool's class for the Command override.
class SelectTool : public RecordingMode
{
    PLATFORM_OBJECT(SelectTool, RecordingMode)
};
PLATFORM_DEFINE_CLASS(SelectTool, [](platform::Class &) {})

class DragLoop : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = resetSharedManager();
        platform::Application::sharedApplication();
        window = create<platform::Window>(Rect(0, 0, 300, 300), platform::TitledWindowMask |
                                                                    platform::ClosableWindowMask);
        window->setContentSize({300, 300});
        scrollView = create<platform::ScrollView>(Rect(0, 0, 300, 300));
        window->setContentView(scrollView);
        view = create<DocumentView>(Rect(0, 0, 300, 600));
        scrollView->setDocumentView(view);
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        QCoreApplication::processEvents();
        manager->inspectDocumentView(view);
        mode = create<ClickMode>();
        mode->setIdentifier("mode");
        ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    }
    void TearDown() override
    {
        resetSharedManager();
        window->close();
        QCoreApplication::processEvents();
    }

    QWindow *handle() const { return window->widget()->windowHandle(); }
    // A point of the document view's widget (y down) in the window.
    QPoint at(int x, int y) const
    {
        return view->widget()->mapTo(view->widget()->window(), QPoint(x, y));
    }
    // Runs the steps at their times (ms after the press) while the first
    // drag, made at once, runs the drag loop.
    void pressAndDrag(QPoint start, std::vector<std::pair<int, std::function<void()>>> steps)
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, start);
        for (auto &[ms, step] : steps)
            QTimer::singleShot(ms, step);
        QTest::mouseMove(handle(), start + QPoint(1, 1));
        QCoreApplication::processEvents();
    }
    // Runs the steps in turn, each once its condition holds (polled every
    // 5 ms, for at most 5 s), so that a loaded machine's late timers never let
    // a step overtake the drag it waits for. Starts from the drag loop.
    void runInTurn(std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps)
    {
        auto remaining = std::make_shared<decltype(steps)>(std::move(steps));
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        // The pending timer keeps the poll alive; the poll holds itself weakly.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [remaining, started, self = std::weak_ptr(poll)] {
            while (!remaining->empty()) {
                auto &[condition, action] = remaining->front();
                if (!condition() && started->elapsed() < 5000) {
                    QTimer::singleShot(5, [again = self.lock()] { (*again)(); });
                    return;
                }
                action();
                remaining->erase(remaining->begin());
                started->restart();
            }
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
    }
    std::function<void()> moveTo(QPoint p)
    {
        return [this, p] { QTest::mouseMove(handle(), p); };
    }
    std::function<void()> releaseAt(QPoint p)
    {
        return [this, p] { QTest::mouseRelease(handle(), Qt::LeftButton, {}, p); };
    }

    VRNEditModeManagerPtr manager;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<DocumentView> view;
    std::shared_ptr<ClickMode> mode;
};

TEST_F(DragLoop, AQuickClickNeverStartsADrag)
{
    double preparedAt = 0;
    mode->prepare = [&](platform::Error *) {
        preparedAt = VRNEditModeManager::currentDate();
        return true;
    };
    pressAndDrag(at(50, 50), {{0, releaseAt(at(52, 52))}});
    EXPECT_EQ(mode->downs, 1);
    if (mode->prepareCalls == 0) {
        EXPECT_TRUE(mode->drags.empty());
    } else {
        // Only a machine that stalled past the delay may start the drag.
        EXPECT_GT(preparedAt - mode->clickDate, 0.1);
    }
    ASSERT_EQ(mode->ups.size(), 1u);
    EXPECT_FALSE(mode->mouseDescriptor()->valid);
    EXPECT_FALSE(mode->draggingDescriptor()->valid);
}

TEST_F(DragLoop, ADragStartsAtTheFirstMoveAfterATenthOfASecond)
{
    pressAndDrag(
        at(50, 50),
        {{150, moveTo(at(80, 90))}, {200, moveTo(at(90, 100))}, {250, releaseAt(at(90, 100))}});
    EXPECT_EQ(mode->prepareCalls, 1);
    ASSERT_GE(mode->drags.size(), 1u);
    EXPECT_GT(mode->dragTimes.front() - mode->clickDate, 0.1);
    // Positions in the flipped document view's coordinates.
    const auto &mouse = mode->mouseAtUp.back();
    EXPECT_EQ(mouse.mouseDownPoint, Point(50, 50));
    EXPECT_EQ(mouse.mouseUpPoint, Point(90, 100));
    ASSERT_EQ(mode->ups.size(), 1u);
}

TEST_F(DragLoop, AutoscrollTicksEveryTwentiethOfASecondWhileTheViewScrolls)
{
    // Held 40 points below the visible area: each tick scrolls 40 points
    // until the 600-point document shows its end after 300 points, about
    // 0.4 s after the drag began. The count is taken long after that, so a
    // loaded machine's late ticks still end before it.
    int periodicAtTheEnd = -1;
    auto periodicDrags = [&] {
        return int(std::count_if(mode->drags.begin(), mode->drags.end(),
                                 [](const Event &e) { return e.type() == EventType::Periodic; }));
    };
    pressAndDrag(at(100, 250), {{150, moveTo(at(100, 280))},
                                {160, moveTo(at(100, 340))},
                                {1900, [&] { periodicAtTheEnd = periodicDrags(); }},
                                {2100, releaseAt(at(100, 340))}});
    const int periodic = periodicDrags();
    EXPECT_GE(periodic, 3);
    EXPECT_EQ(periodic, periodicAtTheEnd) << "ticks went on after the view could not scroll";
    const Rect clip = scrollView->contentView()->bounds();
    EXPECT_DOUBLE_EQ(clip.origin.y, 600 - clip.size.height);
    // Ticks keep to the period (lower bounds only). A late tick does not delay
    // the next, so the first one may itself have come up to a period late: the
    // n-th comes no earlier than n - 1 periods after it.
    std::vector<double> tickTimes;
    for (size_t i = 0; i < mode->drags.size(); ++i)
        if (mode->drags[i].type() == EventType::Periodic)
            tickTimes.push_back(mode->dragTimes[i]);
    for (size_t i = 2; i < tickTimes.size(); ++i)
        EXPECT_GE(tickTimes[i] - tickTimes[0], 0.05 * double(i - 1) - 0.005) << i;
    // The pointer's document position moved with the scrolling.
    ASSERT_EQ(mode->mouseAtUp.size(), 1u);
    EXPECT_DOUBLE_EQ(mode->mouseAtUp.back().mouseUpPoint.y, 340 + clip.origin.y);
}

TEST_F(DragLoop, EscapeAbortsAndTheModeGetsAClickAtTheMouseUp)
{
    mode->agreesToAbort = false; // stays on the stack after its action aborted
    size_t dragsBeforeEscape = 0;
    const auto always = [] { return true; };
    const auto dragged = [&](size_t count) {
        return [this, count] { return mode->drags.size() >= count; };
    };
    // After the drag began: keys that do not abort, a second drag, Escape,
    // then a move and the release that the aborted action no longer sees.
    pressAndDrag(at(50, 50), {{150, [&] {
                                   QTest::mouseMove(handle(), at(60, 60));
                                   runInTurn({{dragged(1),
                                               [&] {
                                                   QTest::keyClick(handle(), Qt::Key_Escape,
                                                                   Qt::ShiftModifier);
                                                   QTest::keyClick(handle(), Qt::Key_X);
                                                   QTest::mouseMove(handle(), at(70, 70));
                                               }},
                                              {dragged(2),
                                               [&] {
                                                   dragsBeforeEscape = mode->drags.size();
                                                   QTest::keyClick(handle(), Qt::Key_Escape);
                                               }},
                                              {always, moveTo(at(80, 80))},
                                              {always, releaseAt(at(120, 130))}});
                               }}});
    EXPECT_EQ(mode->log.count("abortCurrentAction"), 1);
    EXPECT_GE(dragsBeforeEscape, 2u);
    EXPECT_EQ(mode->drags.size(), dragsBeforeEscape);
    EXPECT_EQ(mode->keyDowns, 0);
    ASSERT_EQ(mode->ups.size(), 1u);
    const auto &mouse = mode->mouseAtUp.back();
    EXPECT_TRUE(mouse.valid);
    EXPECT_EQ(mouse.mouseDownPoint, Point(120, 130));
    EXPECT_EQ(mouse.mouseUpPoint, Point(120, 130));
    EXPECT_EQ(manager->activeEditMode(), mode);
}

TEST_F(DragLoop, AFailedPreparationLeavesNoSequenceAndNoOperationOpen)
{
    auto processor = VRNCommandProcessor::sharedProcessor();
    const auto sequencesBefore = processor->sequenceStack().size();
    mode->prepare = [&](platform::Error *error) {
        processor->beginCommandSequence();
        auto operation =
            VRNGrabpointOperation::operationWithType(3, nullptr, {}, nullptr, nullptr, false);
        platform::Error ignored;
        EXPECT_TRUE(operation->prepareForGrabpointOperationWithModifierFlags(0, &ignored));
        *error = platform::Error::withDescription("test", 1, "refused");
        return false;
    };
    pressAndDrag(
        at(50, 50),
        {{150, moveTo(at(60, 60))}, {200, moveTo(at(70, 70))}, {250, releaseAt(at(70, 70))}});
    EXPECT_EQ(mode->prepareCalls, 1);
    EXPECT_TRUE(mode->drags.empty());
    EXPECT_EQ(processor->sequenceStack().size(), sequencesBefore);
    EXPECT_EQ(VRNGrabpointOperation::currentOperation(), nullptr);
    EXPECT_EQ(mode->ups.size(), 1u);
}

// --- events made by code ---------------------------------------------------------

Event mouseAt(EventType type, const platform::View &view, Point inView,
              platform::EventModifierFlags flags = 0)
{
    return Event::mouseEvent(type, view.convertPointToView(inView, nullptr), flags, 0,
                             view.window());
}

Event key(const QString &characters, const QString &ignoring, platform::EventModifierFlags flags,
          bool repeat = false, EventType type = EventType::KeyDown)
{
    return Event::keyEvent(type, {}, flags, 0, nullptr, characters, ignoring, repeat, 0);
}

TEST_F(DragLoop, ClicksAreSnappedUnlessControlIsHeld)
{
    mode->snaps = true;
    struct Case
    {
        platform::EventModifierFlags flags;
        Point expected;
    };
    for (const Case &c : {Case{0, Point(10, 30)}, Case{platform::ControlKeyMask, Point(13, 27)}}) {
        manager->mouseDown(mouseAt(EventType::LeftMouseDown, *view, {13, 27}, c.flags));
        EXPECT_EQ(mode->mouseDescriptor()->mouseDownPoint, c.expected) << c.flags;
        EXPECT_EQ(mode->mouseDescriptor()->currentMousePoint, c.expected) << c.flags;
        manager->mouseUp(mouseAt(EventType::LeftMouseUp, *view, {13, 27}, c.flags));
    }
    EXPECT_EQ(mode->downs, 2);
}

TEST_F(DragLoop, WithoutADocumentViewClicksAreDropped)
{
    manager->inspectDocumentView(nullptr);
    manager->mouseDown(mouseAt(EventType::LeftMouseDown, *view, {5, 5}));
    manager->mouseUp(mouseAt(EventType::LeftMouseUp, *view, {5, 5}));
    EXPECT_EQ(mode->downs, 0);
    EXPECT_TRUE(mode->ups.empty());
}

class KeyRecordingToolBox : public VRNEditModeToolBox
{
public:
    QStringList asked;
    QString acting;
    void addElementsForTool(const VRNEditModePtr &) override {}
    void removeElementsWithEditModeIdentifier(const QString &, const QString &) override {}
    bool doActionForGUIElementWithKeyEquivalent(const QString &key, quint64 mask) override
    {
        asked << key + "/" + QString::number(mask, 16);
        return key == acting;
    }
};

TEST_F(DragLoop, TypedKeysReachTheToolBoxAndEscapeAborts)
{
    auto toolBox = std::make_shared<KeyRecordingToolBox>();
    toolBox->acting = "R";
    VRNEditModeManager::setToolBox(toolBox);
    // Option-a offers "A" with Option; a repeat is never offered; Escape is
    // offered, not taken, and arrives as an abort.
    manager->keyDown(key(QString(QChar(0xe5)), "a", platform::AlternateKeyMask));
    manager->keyDown(key("r", "r", 0, true));
    manager->keyDown(key("r", "r", 0));
    EXPECT_EQ(toolBox->asked, (QStringList{"A/80000", "R/0"}));
    manager->keyDown(key(QString(QChar(27)), QString(QChar(27)), 0));
    EXPECT_EQ(mode->log.count("abortCurrentAction"), 1);
    VRNEditModeManager::setToolBox(nullptr);
}

TEST_F(DragLoop, CommandLaysTheDefaultToolOverTheModeWhileHeld)
{
    auto select = VRNEditMode::baseTool<SelectTool>();
    manager->registerDefaultTool(select);
    const auto flags = [](platform::EventModifierFlags f) {
        return key({}, {}, f, false, EventType::FlagsChanged);
    };
    manager->flagsChanged(flags(platform::CommandKeyMask));
    auto temporary = manager->activeEditMode();
    ASSERT_NE(temporary, mode);
    EXPECT_EQ(&temporary->objectClass(), &SelectTool::staticClass());
    EXPECT_FALSE(temporary->isBaseTool());
    EXPECT_TRUE(temporary->checkEditModeFlag(VRNEditModeFlag::PushedByMode));
    EXPECT_EQ(manager->overriddenEditMode(), mode);
    EXPECT_EQ(manager->effectiveEditMode(), temporary);
    // Another flags change with Command held goes on to the temporary tool.
    manager->flagsChanged(flags(platform::CommandKeyMask | platform::ShiftKeyMask));
    EXPECT_EQ(manager->activeEditMode(), temporary);
    manager->flagsChanged(flags(0));
    EXPECT_EQ(manager->activeEditMode(), mode);
    EXPECT_EQ(manager->overriddenEditMode(), nullptr);

    // While a drag is valid, Command changes nothing and the mode hears it.
    mode->draggingDescriptor()->valid = true;
    manager->flagsChanged(flags(platform::CommandKeyMask));
    EXPECT_EQ(manager->activeEditMode(), mode);
    EXPECT_EQ(mode->flagsEvents, 1);
    mode->draggingDescriptor()->valid = false;

    // A key-down with Command (Ctrl) ends the override before any window
    // sees it, so the key goes to the overridden mode.
    manager->flagsChanged(flags(platform::CommandKeyMask));
    ASSERT_NE(manager->activeEditMode(), mode);
    QTest::keyClick(handle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(manager->activeEditMode(), mode);
    EXPECT_EQ(manager->overriddenEditMode(), nullptr);
}

} // namespace
