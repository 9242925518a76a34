// Edit modes and the manager's stack: tool state, descriptors handed over,
// operation reports, the stack's rules, aborts, fall-backs, the document
// cursor and the responder chain after every push and pop.
#include "EditModeTestSupport.h"

#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Documents/Document.h"
#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QThread>

using namespace editmodetest;
using platform::create;

namespace editmodetest {
// DragLoopTests.cpp uses these two classes as well and carries no definitions for them, so this
// file has to be built into the same test program.
PLATFORM_DEFINE_CLASS(RecordingMode, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(DocumentView, [](platform::Class &) {})
} // namespace editmodetest

namespace {

// Fixture in which a test starts with the base mode alone on the stack, a document view linked to
// the manager, and counters for errors and stack notifications. Tests check exact counts, so those
// that look at notifications first set stackNotes back to 0 after their own preparatory pushes.
class EditModeStack : public testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is shared between tests, so it is reset before the base mode is read from
        // it; a base read earlier could belong to the previous test's stack.
        manager = resetSharedManager();
        base = manager->baseEditMode();
        // A document view to link behind: only then is there an effective mode.
        platform::Application::sharedApplication();
        window =
            create<platform::Window>(platform::Rect(0, 0, 200, 200), platform::TitledWindowMask);
        documentView = create<DocumentView>(platform::Rect(0, 0, 100, 100));
        window->contentView()->addSubview(documentView);
        manager->inspectDocumentView(documentView);
        // The tracker collects what is reported on this thread. Tests expect exactly one error
        // after one offence, which holds because the tracker starts empty once the window and view
        // are set up.
        tracker = VRNErrorTracker::addTrackerToThread(QThread::currentThread());
        // Passing the manager as the object limits the count to its own notifications. The block
        // writes to this fixture, so the token is kept for removal in TearDown.
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            VRNEditModeManagerStackDidChangeNotification, manager,
            [this](const platform::NotificationPtr &) { ++stackNotes; });
    }
    void TearDown() override
    {
        // The observer goes first, because its block holds a pointer to the fixture and the reset
        // after it can still change the stack.
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
        resetSharedManager();
        window->close();
    }

    VRNEditModeManagerPtr manager;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<DocumentView> documentView;
    // The mode at the bottom of the stack after the reset. Tests use it as the expected first
    // element and as a sender that is itself a mode.
    VRNEditModePtr base;
    std::shared_ptr<VRNErrorTracker> tracker;
    platform::NotificationCenter::ObserverToken token;
    int stackNotes = 0;
};

// --- the mode on its own -----------------------------------------------------

TEST(EditMode, ToolStateAndFlags)
{
    auto baseTool = VRNEditMode::baseTool();
    EXPECT_TRUE(baseTool->isTool());
    EXPECT_TRUE(baseTool->isBaseTool());
    EXPECT_TRUE(baseTool->checkEditModeFlag(VRNEditModeFlag::BaseMode));
    // Being a base tool depends on being a tool: taking the tool state away also clears the
    // BaseMode flag, which the two checks below read in both forms.
    baseTool->setIsTool(false);
    EXPECT_FALSE(baseTool->isBaseTool());
    EXPECT_FALSE(baseTool->checkEditModeFlag(VRNEditModeFlag::BaseMode));

    auto mode = VRNEditMode::editMode();
    mode->changeEditModeFlag(VRNEditModeFlag::StandsForParent, true);
    // A mask of 0 names no flag, so clearing it must leave the flag set just before untouched; the
    // equality below would show a stray change.
    mode->changeEditModeFlag(0, false);
    EXPECT_EQ(mode->editModeFlags(), VRNEditModeFlag::StandsForParent);
    EXPECT_TRUE(mode->checkEditModeFlag(6));
    EXPECT_FALSE(mode->checkEditModeFlag(5));
    // Nothing above set these three values, so they are what a new mode starts with.
    EXPECT_EQ(mode->displayGroupNumber(), 2u);
    EXPECT_TRUE(mode->allowOverwriteByDefaultTool());
    EXPECT_EQ(mode->defaultCursor(), platform::Cursor::arrowCursor());
}

TEST(EditMode, ToolBoxOrderComparesGroupThenOrderAndRefusesModes)
{
    // The expected value is the sign of a compared with b. The group decides first and the order
    // counts when the groups are equal: 1/9 against 2/0 gives -1 although 9 is greater than 0,
    // while 2/3 against 2/1 gives 1 by order.
    struct Case
    {
        quint64 groupA, orderA, groupB, orderB;
        int expected;
    };
    const Case cases[] = {
        {2, 1, 2, 3, -1},
        {2, 3, 2, 1, 1},
        {1, 9, 2, 0, -1},
        {2, 4, 2, 4, 0},
    };
    for (const auto &c : cases) {
        auto a = VRNEditMode::tool(), b = VRNEditMode::tool();
        a->setDisplayGroupNumber(c.groupA);
        a->setDisplayOrderInGroup(c.orderA);
        b->setDisplayGroupNumber(c.groupB);
        b->setDisplayOrderInGroup(c.orderB);
        EXPECT_EQ(a->displayGroupNumberCompareWith(*b), c.expected)
            << c.groupA << "/" << c.orderA << " vs " << c.groupB << "/" << c.orderB;
    }
    auto tool = VRNEditMode::tool();
    auto mode = VRNEditMode::editMode();
    // FAIL records the failure and returns from the test, so it does not land in the catch below.
    // An exception of another type passes the catch by and is reported by the test framework.
    try {
        tool->displayGroupNumberCompareWith(*mode);
        FAIL() << "a mode that is not a tool was compared";
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), "Cannot compare display group number of edit modes");
    }
}

TEST_F(EditModeStack, TakingOverDescriptorsKeepsAStartedOneAndReportsIt)
{
    auto tool = recordingMode("tool");
    auto sub = recordingMode("sub");
    tool->draggingDescriptor()->valid = true;
    tool->draggingDescriptor()->mouseDraggedPoint = platform::Point(5, 6);
    tool->mouseDescriptor()->valid = true;
    tool->mouseDescriptor()->mouseDownPoint = platform::Point(1, 2);
    sub->draggingDescriptor()->valid = true; // already started
    sub->draggingDescriptor()->mouseDraggedPoint = platform::Point(9, 9);

    // The two descriptors are judged separately. Both modes have a valid dragging descriptor, so
    // sub keeps its point (9, 9) and the tool's stays valid; only the tool has a valid mouse
    // descriptor, so its point (1, 2) moves over and the tool's becomes invalid.
    sub->prepareStartUsingDesciptorsOf(*tool);
    EXPECT_EQ(sub->draggingDescriptor()->mouseDraggedPoint, platform::Point(9, 9));
    EXPECT_TRUE(tool->draggingDescriptor()->valid);
    EXPECT_TRUE(sub->mouseDescriptor()->valid);
    EXPECT_EQ(sub->mouseDescriptor()->mouseDownPoint, platform::Point(1, 2));
    EXPECT_FALSE(tool->mouseDescriptor()->valid);
    // One error for two descriptors: the refused dragging descriptor is reported, the mouse
    // descriptor that moved over is not.
    ASSERT_EQ(tracker->errors().size(), 1);
    EXPECT_TRUE(
        tracker->errors().first()->errorDescription().contains("edit mode already started!"));
}

// A tool box that records the elements of tools.
class RecordingToolBox : public VRNEditModeToolBox
{
public:
    // Entries read identifier/subIdentifier and stand in the order in which the tools were added.
    QStringList elements;
    QStringList keysAsked;
    QString keyThatActs;
    void addElementsForTool(const VRNEditModePtr &tool) override
    {
        elements << tool->identifier() + "/" + tool->subIdentifier();
    }
    void removeElementsWithEditModeIdentifier(const QString &identifier,
                                              const QString &subIdentifier) override
    {
        // Takes out a single match, so an element brought twice but taken away once would stay in
        // the list and fail the test's check for emptiness.
        elements.removeOne(identifier + "/" + subIdentifier);
    }
    bool doActionForGUIElementWithKeyEquivalent(const QString &key, quint64 mask) override
    {
        keysAsked << key + QString::number(mask, 16);
        return key == keyThatActs;
    }
};

TEST_F(EditModeStack, ChildToolsBringAndTakeTheirToolBoxElements)
{
    auto toolBox = std::make_shared<RecordingToolBox>();
    // The tool box has to be in place before the children are added, because addEditMode on the
    // parent is what brings their elements. The parent itself is not registered with the manager
    // here.
    VRNEditModeManager::setToolBox(toolBox);
    auto parent = VRNEditMode::tool();
    parent->setIdentifier("shape");
    for (const char *sub : {"rect", "oval"}) {
        auto child = VRNEditMode::tool();
        child->setIdentifier("shape");
        child->setSubIdentifier(sub);
        parent->addEditMode(child);
    }
    // This child counts towards the three children but brings no element, so the tool box holds
    // two entries for them.
    parent->addEditMode(recordingMode("shape", "helper")); // not a tool
    EXPECT_EQ(toolBox->elements, (QStringList{"shape/rect", "shape/oval"}));
    EXPECT_EQ(parent->childrenArray().size(), 3);
    parent->removeAllEditModes();
    EXPECT_TRUE(toolBox->elements.isEmpty());
    EXPECT_FALSE(parent->hasChildren());
}

TEST_F(EditModeStack, LookupFindsToolsBeforeSubToolsAndChildrenOfOthers)
{
    auto shape = recordingMode("shape");
    auto rect = recordingMode("shape", "rect");
    shape->addEditMode(rect);
    auto text = recordingMode("text");
    // The identifier differs from that of its parent "text", so a lookup that searched just the
    // children of a tool with the matching identifier would miss it.
    auto hidden = recordingMode("path", "pen");
    text->addEditMode(hidden);
    manager->addEditMode(text);
    manager->addEditMode(shape);

    // The tool and its child share the identifier "shape"; without a sub-identifier the lookup has
    // to give the tool. With one that nobody has, such as "oval", it gives null and does not
    // settle for the tool.
    EXPECT_EQ(manager->editModeWithIdentifier("shape"), shape);
    EXPECT_EQ(manager->editModeWithIdentifier("shape", "rect"), rect);
    EXPECT_EQ(manager->editModeWithIdentifier("path", "pen"), hidden);
    EXPECT_EQ(manager->editModeWithIdentifier("shape", "oval"), nullptr);
    EXPECT_EQ(manager->parentOf(*rect), shape);
}

// --- the stack ---------------------------------------------------------------

TEST_F(EditModeStack, PushRefusesNilAndModesAlreadyOnTheStack)
{
    EXPECT_FALSE(manager->pushEditModeToStack(nullptr, nullptr));
    auto mode = recordingMode("a");
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    // Drops the note of the push that succeeded, so that the 0 expected below speaks for the
    // refused push alone.
    stackNotes = 0;
    EXPECT_FALSE(manager->pushEditModeToStack(mode, nullptr));
    EXPECT_EQ(manager->editModeStack(), (QList<VRNEditModePtr>{base, mode}));
    EXPECT_EQ(stackNotes, 0);
    // Two pushes were refused but one error is expected: pushing null is turned down without a
    // report, pushing a mode twice is reported.
    ASSERT_EQ(tracker->errors().size(), 1);
    EXPECT_TRUE(tracker->errors().first()->errorDescription().contains(
        "Edit mode already on stack. No recursive stack allowed!"));
}

TEST_F(EditModeStack, PushSetsThePushedByFlagFromTheSenderAndCallsTheHooks)
{
    auto mode = recordingMode("a");
    ASSERT_TRUE(manager->pushEditModeToStack(mode, base));
    EXPECT_TRUE(mode->checkEditModeFlag(VRNEditModeFlag::PushedByMode));
    EXPECT_EQ(mode->log, (QStringList{"become", "added"}));
    EXPECT_TRUE(mode->isActiveEditMode());
    // User data and a valid mouse descriptor are left on the mode on purpose. The pop has to clear
    // both, or a later push of the same mode would start with the state of its previous stay on
    // the stack.
    mode->userData().insert("x", 1);
    mode->mouseDescriptor()->valid = true;
    ASSERT_TRUE(manager->popEditModeFromStack());
    EXPECT_EQ(mode->log.last(), "removed");
    EXPECT_TRUE(mode->userData().isEmpty());
    EXPECT_FALSE(mode->mouseDescriptor()->valid);
    // The mode still comes from a push with a sender, so this shows that a push without one clears
    // PushedByMode and does not merely leave the flag unset.
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    EXPECT_FALSE(mode->checkEditModeFlag(VRNEditModeFlag::PushedByMode));
}

// Each refusal leaves the stack as it was.
TEST_F(EditModeStack, RefusalsLeaveTheStackUnchanged)
{
    // A case turns one of the four parties' answers to no and leaves the others agreeing, so a
    // push that succeeds points to the one question that was not asked or not heeded.
    struct Case
    {
        const char *name;
        std::function<void(RecordingMode &active, RecordingMode &incoming, RecordingMode &parent)>
            refuse;
    };
    const Case cases[] = {
        {"active resigns not", [](auto &active, auto &, auto &) { active.agreesToResign = false; }},
        {"incoming accepts not",
         [](auto &, auto &incoming, auto &) { incoming.acceptsFirst = false; }},
        {"incoming becomes not",
         [](auto &, auto &incoming, auto &) { incoming.agreesToBecome = false; }},
        {"parent refuses", [](auto &, auto &, auto &parent) { parent.childrenMayBecome = false; }},
    };
    for (const auto &c : cases) {
        // A case begins with a reset manager, and the document view is linked again after the
        // reset, since there is an effective mode only behind a linked view.
        resetSharedManager();
        manager->inspectDocumentView(documentView);
        auto parent = recordingMode("tool");
        auto active = recordingMode("other");
        auto incoming = recordingMode("tool", "sub");
        // The incoming mode is made a child of a registered tool, because the fourth case needs a
        // parent that can forbid its children to become active.
        parent->addEditMode(incoming);
        manager->addEditMode(parent);
        ASSERT_TRUE(manager->pushEditModeToStack(active, nullptr));
        const auto before = manager->editModeStack();
        // The refusal is switched on after the active mode was pushed, so it cannot spoil the
        // preparation, and after the stack was noted for the comparison.
        c.refuse(*active, *incoming, *parent);
        EXPECT_FALSE(manager->pushEditModeToStack(incoming, nullptr)) << c.name;
        EXPECT_EQ(manager->editModeStack(), before) << c.name;
        active->agreesToResign = true; // lets the next reset unwind
    }
    manager->inspectDocumentView(documentView);
}

TEST_F(EditModeStack, PushingABaseToolUnwindsEveryModeAndReplacesTheBase)
{
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(manager->pushEditModeToStack(recordingMode(name), nullptr));
    stackNotes = 0;
    auto newBase = VRNEditMode::baseTool<RecordingMode>();
    // A base tool goes through the ordinary push but does not end up on top: a and b are taken off
    // and the tool takes the place of the old base, leaving a stack of one.
    ASSERT_TRUE(manager->pushEditModeToStack(newBase, nullptr));
    EXPECT_EQ(manager->editModeStack(), (QList<VRNEditModePtr>{newBase}));
    EXPECT_EQ(stackNotes, 3); // two pops and the base change
    // The last mode cannot be popped, so the stack keeps its base.
    EXPECT_FALSE(manager->popEditModeFromStack());
}

TEST_F(EditModeStack, SettingTheBaseStopsAtAModePushedByAnother)
{
    stackNotes = 0;
    // The base is already set and nothing lies above it, so the call succeeds without a
    // notification.
    EXPECT_TRUE(manager->setBaseEditMode(base));
    EXPECT_EQ(stackNotes, 0);

    auto pushedByMode = recordingMode("held");
    auto plain = recordingMode("plain");
    ASSERT_TRUE(manager->pushEditModeToStack(pushedByMode, base));
    ASSERT_TRUE(manager->pushEditModeToStack(plain, nullptr));
    // Unwinding runs from the top. The plain mode is popped, then the mode pushed with base as its
    // sender stops it, and the answer is NO. The refusal is not without effect: plain stays off
    // the stack.
    EXPECT_FALSE(manager->setBaseEditMode(base));
    EXPECT_EQ(manager->editModeStack(), (QList<VRNEditModePtr>{base, pushedByMode}));
}

TEST_F(EditModeStack, AbortAsksTheModesDownTheStackAsLongAsTheyAgree)
{
    // The default tool alone answers its own answer and stays.
    for (bool answer : {true, false}) {
        auto tool = VRNEditMode::baseTool<RecordingMode>();
        tool->agreesToAbortAction = answer;
        manager->registerDefaultTool(tool);
        ASSERT_TRUE(manager->setBaseEditMode(tool));
        EXPECT_EQ(manager->abortCurrentAction(), answer);
        // The log also holds entries from becoming active, hence the filter. Comparing the whole
        // filtered list shows that the tool was asked exactly once.
        EXPECT_EQ(tool->log.filter("abort"), QStringList{"abortCurrentAction"});
        EXPECT_EQ(manager->activeEditMode(), tool);
    }

    // Two sub-modes agree and are taken off; the answer stays YES when the
    // second one's action cannot be aborted.
    auto tool = manager->defaultTool();
    auto first = recordingMode("first");
    auto second = recordingMode("second");
    ASSERT_TRUE(manager->pushEditModeToStack(first, nullptr));
    ASSERT_TRUE(manager->pushEditModeToStack(second, nullptr));
    first->agreesToAbortAction = false;
    // The second mode agrees and is popped, then the first one refuses and stays. One mode has
    // already gone by then, so the answer is YES.
    EXPECT_TRUE(manager->abortCurrentAction());
    EXPECT_EQ(manager->editModeStack(), (QList<VRNEditModePtr>{tool, first}));
    // A refusal on the first pass answers NO.
    EXPECT_FALSE(manager->abortCurrentAction());
    // Now the first mode agrees and is popped. The tool beneath would refuse, yet the answer is
    // YES, as before.
    first->agreesToAbortAction = true;
    EXPECT_TRUE(manager->abortCurrentAction());
    EXPECT_EQ(manager->editModeStack(), (QList<VRNEditModePtr>{tool}));
}

TEST_F(EditModeStack, ScheduledFallBacksCoalesceIntoOne)
{
    auto tool = VRNEditMode::tool<RecordingMode>();
    ASSERT_TRUE(manager->pushEditModeToStack(tool, nullptr));
    ASSERT_TRUE(manager->pushEditModeToStack(recordingMode("a"), nullptr));
    ASSERT_TRUE(manager->pushEditModeToStack(recordingMode("b"), nullptr));
    stackNotes = 0;
    // Two requests must end in one fall-back, and while it is pending a direct fallbackToTool
    // returns without popping. The stack therefore still has its four modes: base, tool, a and b.
    manager->scheduleFallbackToTool();
    manager->scheduleFallbackToTool();
    manager->fallbackToTool(); // pending: does nothing
    EXPECT_EQ(manager->editModeStack().size(), 4);
    QCoreApplication::processEvents();
    // A second round handles what the first one may have posted, so a fall-back left over would
    // show before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->scheduledFallbackToTool());
    EXPECT_EQ(manager->activeEditMode(), tool);
    // The two notes are the pops of b and a; the tool is where the fall-back stops, so it stays.
    EXPECT_EQ(stackNotes, 2);
}

TEST_F(EditModeStack, OperationReportsGoDownTheStackToTheParent)
{
    // A mode that takes the reports of the modes above it.
    class Listener : public RecordingMode
    {
    public:
        // Logs who reported and answers NO, so the test can tell from the sender's return value
        // that this answer came back to it.
        bool editModeDidFinishOperation(VRNEditMode &mode, quint64 operation,
                                        const platform::ObjectPtr &) override
        {
            log << QStringLiteral("finish %1 from %2").arg(operation).arg(mode.identifier());
            return false;
        }
    };
    auto parent = create<Listener>();
    parent->setIdentifier("tool");
    auto child = recordingMode("tool", "sub");
    // With this flag a report that reaches the child is taken by its parent. The parent is
    // registered with the manager but is not on the stack itself, so the log entry below proves
    // the detour.
    child->changeEditModeFlag(VRNEditModeFlag::StandsForParent, true);
    parent->addEditMode(child);
    manager->addEditMode(parent);
    auto top = recordingMode("top");
    ASSERT_TRUE(manager->pushEditModeToStack(child, nullptr));
    ASSERT_TRUE(manager->pushEditModeToStack(top, nullptr));

    EXPECT_FALSE(top->sendEditModeDidFinishOperation(7, nullptr));
    EXPECT_EQ(parent->log.last(), "finish 7 from top");
    // The bottom mode answers YES.
    EXPECT_TRUE(base->sendEditModeDidAbortOperation(3));
}

TEST_F(EditModeStack, PopAndResendNeedsASecondMode)
{
    auto view = create<DocumentView>(platform::Rect(0, 0, 100, 100));
    // The base is alone on the stack, so no mode beneath could receive the event, and the call
    // answers NO.
    EXPECT_FALSE(base->popFromStackAndResendEvent(
        platform::Event::mouseEvent(platform::EventType::LeftMouseDown, {1, 1}, 0, 0, nullptr)));
}

namespace {

// A mode whose presses run the given handler.
class HandingMode : public RecordingMode
{
    PLATFORM_OBJECT(HandingMode, RecordingMode)
    HandingMode() = default;
    std::function<void(const platform::Event &)> onDown;
    void mouseDown(const platform::Event &event) override
    {
        // RecordingMode's own handling is not called, so a press does nothing here but count and
        // run the handler.
        ++downs;
        if (onDown)
            onDown(event);
    }
};

PLATFORM_DEFINE_CLASS(HandingMode, [](platform::Class &) {})

} // namespace

// A tool that hands a press to a mode it pushes, and a mode that hands it
// back down (each deciding by its own hit test, which may disagree): the
// press goes over once and back once, and the tool does not push again.
TEST_F(EditModeStack, APressIsHandedOverOnceAndNeverBouncesBetweenTwoModes)
{
    window->makeKeyAndOrderFront(nullptr);
    auto tool = VRNEditMode::editMode<HandingMode>();
    tool->setIdentifier(QStringLiteral("tool"));
    auto typing = VRNEditMode::editMode<HandingMode>();
    typing->setIdentifier(QStringLiteral("typing"));
    ASSERT_TRUE(manager->setBaseEditMode(tool));
    int attempts = 0, pushes = 0, refused = 0;
    tool->onDown = [&](const platform::Event &event) {
        // If the modes did pass the press back and forth without end, the test would not return;
        // the limit of 20 turns that into failed counts.
        if (++attempts > 20)
            return; // a loop: the assertions below report it
        if (manager->pushEditModeToStack(typing, event, tool))
            ++pushes;
        else
            ++refused;
    };
    typing->onDown = [&](const platform::Event &event) {
        typing->popFromStackAndResendEvent(event);
    };

    // Events carry window coordinates, so the view's point (50, 50) is converted for the window to
    // deliver the press to this view.
    const platform::Point inView =
        documentView->convertPointToView(platform::Point(50, 50), nullptr);
    const auto press =
        platform::Event::mouseEvent(platform::EventType::LeftMouseDown, inView, 0, 12.5, window);
    // The press reaches the tool, which pushes typing and hands it over; typing pops itself and
    // sends it back; the tool gets it a second time and tries to push again, which is refused.
    // That gives two presses for the tool, one for typing, one push and one refusal.
    window->sendEvent(press);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(tool->downs, 2);
    EXPECT_EQ(typing->downs, 1);
    EXPECT_EQ(manager->activeEditMode(), VRNEditModePtr(tool));

    // The next press is handed over as the first was.
    attempts = pushes = refused = 0;
    // Same type, place and window as the first press, but 13.5 in place of 12.5. The refusal
    // belongs to the press that came back, so this one must be handed over again.
    window->sendEvent(
        platform::Event::mouseEvent(platform::EventType::LeftMouseDown, inView, 0, 13.5, window));
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(refused, 1);
}

// --- the document cursor -------------------------------------------------------

class CursorWindowController : public platform::WindowController, public VRNDocumentCursorClient
{
public:
    // One entry for each call, so the size tells whether the manager set a cursor at all and the
    // last entry is the one in force.
    std::vector<platform::CursorPtr> cursors;
    void setDocumentCursor(const platform::CursorPtr &cursor) override
    {
        cursors.push_back(cursor);
    }
};

TEST_F(EditModeStack, DocumentCursorFollowsTheActiveMode)
{
    auto document = create<platform::Document>();
    auto controller = create<CursorWindowController>();
    // The manager reaches the cursor client through the document's window controllers, so the
    // controller is added before the document is inspected.
    document->addWindowController(controller);

    auto mode = recordingMode("a");
    mode->setDefaultCursor(platform::Cursor::crosshairCursor());
    // Without a current document, nothing changes.
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    EXPECT_TRUE(controller->cursors.empty());

    manager->inspectDocument(document);
    ASSERT_FALSE(controller->cursors.empty());
    EXPECT_EQ(controller->cursors.back(), platform::Cursor::crosshairCursor());
    const auto count = controller->cursors.size();
    // Setting the cursor that is already stored must not reach the controller again; the unchanged
    // count shows it.
    mode->setCursor(mode->cursor()); // the stored cursor again
    EXPECT_EQ(controller->cursors.size(), count);
    mode->setCursor(platform::Cursor::IBeamCursor());
    EXPECT_EQ(controller->cursors.back(), platform::Cursor::IBeamCursor());
    mode->setCursor(nullptr); // the default cursor
    EXPECT_EQ(mode->cursor(), platform::Cursor::crosshairCursor());

    // A mode without a cursor takes the topmost default cursor of the stack.
    auto bare = recordingMode("b");
    // With neither a cursor nor a default of its own, this mode gets the crosshair from "a"
    // directly beneath it.
    bare->setDefaultCursor(nullptr);
    ASSERT_TRUE(manager->pushEditModeToStack(bare, nullptr));
    EXPECT_EQ(manager->documentCursorForEditMode(bare), platform::Cursor::crosshairCursor());
    manager->inspectDocument(nullptr);
}

// --- the responder chain -------------------------------------------------------

TEST_F(EditModeStack, ChainReadsViewManagerEffectiveModeThenTheOldNextAfterEveryChange)
{
    platform::Application::sharedApplication();
    auto window =
        create<platform::Window>(platform::Rect(0, 0, 200, 200), platform::TitledWindowMask);
    auto view = create<DocumentView>(platform::Rect(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    // Read before linking, because inspectDocumentView puts the manager in this place. The manager
    // has to keep the old responder to end the chain with it and to restore it later.
    platform::Responder *oldNext = view->nextResponder().get();
    ASSERT_EQ(oldNext, window->contentView().get());

    manager->inspectDocumentView(view);
    auto expectChain = [&](VRNEditMode *effective, const char *step) {
        auto chain = chainFrom(*view);
        // Asserted before the entries are read, as a shorter chain would be indexed past its end.
        ASSERT_GE(chain.size(), 4u) << step;
        EXPECT_EQ(chain[1], manager.get()) << step;
        EXPECT_EQ(chain[2], effective) << step;
        EXPECT_EQ(chain[3], oldNext) << step;
        EXPECT_EQ(manager->effectiveEditMode().get(), effective) << step;
    };
    expectChain(base.get(), "linked");

    auto parent = recordingMode("tool");
    auto child = recordingMode("tool", "sub");
    child->changeEditModeFlag(VRNEditModeFlag::StandsForParent, true);
    parent->addEditMode(child);
    manager->addEditMode(parent);
    auto plain = recordingMode("plain");

    ASSERT_TRUE(manager->pushEditModeToStack(plain, nullptr));
    expectChain(plain.get(), "push");
    ASSERT_TRUE(manager->pushEditModeToStack(child, nullptr));
    // The child is the active mode, but the chain and effectiveEditMode show its parent, which is
    // not on the stack.
    expectChain(parent.get(), "push of a child that stands for its parent");
    EXPECT_EQ(manager->activeEditMode(), child);
    ASSERT_TRUE(manager->popEditModeFromStack());
    expectChain(plain.get(), "pop");
    auto newBase = VRNEditMode::baseTool<RecordingMode>();
    ASSERT_TRUE(manager->pushEditModeToStack(newBase, nullptr));
    expectChain(newBase.get(), "base change");
    EXPECT_GT(view->modeChanges, 0);

    // A first responder that is not a document view changes nothing; another
    // document view takes the manager along, and the first gets its old
    // next responder back.
    manager->inspectedFirstResponderChanged(window->contentView());
    EXPECT_EQ(manager->currentDocumentView(), view);
    auto other = create<DocumentView>(platform::Rect(0, 0, 50, 50));
    window->contentView()->addSubview(other);
    manager->inspectedFirstResponderChanged(other);
    EXPECT_EQ(view->nextResponder().get(), oldNext);
    EXPECT_EQ(chainFrom(*other)[1], manager.get());
    EXPECT_EQ(chainFrom(*other)[2], newBase.get());
    // Null differs from a responder that is not a document view: it unlinks the current view,
    // gives it back its next responder and leaves the manager without one.
    manager->inspectedFirstResponderChanged(nullptr);
    EXPECT_EQ(other->nextResponder().get(), window->contentView().get());
    EXPECT_EQ(manager->nextResponder(), nullptr);
    window->close();
}

TEST_F(EditModeStack, GrabpointClicksAndDragPreparationTravelTheChainToTheMode)
{
    auto view = create<DocumentView>(platform::Rect(0, 0, 100, 100));
    auto window =
        create<platform::Window>(platform::Rect(0, 0, 200, 200), platform::TitledWindowMask);
    window->contentView()->addSubview(view);
    manager->inspectDocumentView(view);

    // Without a responder that prepares drags, the answer is NO and the
    // error stays unset.
    platform::Error error;
    const auto drag =
        platform::Event::mouseEvent(platform::EventType::LeftMouseDragged, {1, 1}, 0, 0, nullptr);
    // The manager and its modes are linked behind the document view. A search that starts at the
    // content view, further along the chain, does not pass them and finds nobody who prepares
    // drags.
    EXPECT_FALSE(VRNAppKit::prepareDragging(window->contentView().get(), drag, &error));
    EXPECT_EQ(error, platform::Error());

    class Preparing : public RecordingMode
    {
    public:
        int clicks = 0;
        void grabpointClicked(const VRNEvent &) override { ++clicks; }
    };
    auto mode = create<Preparing>();
    mode->prepare = [](platform::Error *) { return true; };
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    // Started at the document view, the same call passes the manager and reaches the pushed mode,
    // whose answer comes back.
    EXPECT_TRUE(VRNAppKit::prepareDragging(view.get(), drag, &error));
    EXPECT_EQ(mode->prepareCalls, 1);
    VRNAppKit::grabpointClicked(view.get(), VRNEvent());
    EXPECT_EQ(mode->clicks, 1);
    window->close();
}

} // namespace

// A failure while the manager processes its changes is not logged and
// passed over: it goes on to the caller's boundary (event dispatch), as
// every handler's does.
TEST_F(EditModeStack, AFailureWhileProcessingChangesGoesOnToTheCaller)
{
    // The null object lets the observer hear this notification from whichever sender posts it.
    const auto failing = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNEditModeManagerEditModeArrayDidChangeNotification, nullptr,
        [](const platform::NotificationPtr &) {
            platform::raise(platform::InternalInconsistencyException,
                            QStringLiteral("an observer failed"));
        });
    EXPECT_THROW(manager->processChanges(), platform::Exception);
    // Removed before the last check and before TearDown resets the manager, as the observer would
    // raise there too.
    platform::NotificationCenter::defaultCenter()->removeObserver(failing);
    // The failure must not stick: once the observer is gone, the same manager processes its
    // changes normally.
    EXPECT_NO_THROW(manager->processChanges());
}
