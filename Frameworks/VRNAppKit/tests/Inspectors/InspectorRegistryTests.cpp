/*
 * Checks how an inspector registry gathers a window's objects into its inspected set and whom it
 * tells about it. The tests built on registryWithPanel make windows whose view and controller both
 * offer objects, call inspectWindow, and compare the number of walks, change notifications and
 * panel updates. A queued request is settled by spinning the event loop, an immediate one can be
 * read back at once. The last two tests are a pair: one starts the program again to run the other
 * and reads what it printed.
 */
#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <cstdio>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window controller that asks for its objects to be inspected and counts
// how often it was asked.
class InspectableController : public WindowController, public VRNInspectableControllerProtocol
{
    PLATFORM_OBJECT(InspectableController, WindowController)
    void addInspectedObjects(VRNInspectionSet &set) override
    {
        // Counted even when objects is empty, so a controller that was passed over differs from
        // one with nothing to offer.
        ++asked;
        set.addObjectsFromArray(objects);
    }
    QList<ObjectPtr> objects;
    int asked = 0;
};
PLATFORM_DEFINE_CLASS(InspectableController, [](Class &) {})

// A view on the chain that adds the shared object too.
class InspectableView : public View, public VRNInspectableControllerProtocol
{
    PLATFORM_OBJECT(InspectableView, View)
    InspectableView() = default;
    explicit InspectableView(const Rect &frame) : View(frame) {}
    // Lets makeWindow give this view first responder status, which puts it ahead of the controller
    // on the chain.
    bool acceptsFirstResponder() const override { return true; }
    void addInspectedObjects(VRNInspectionSet &set) override { set.addObjectsFromArray(objects); }
    QList<ObjectPtr> objects;
};
PLATFORM_DEFINE_CLASS(InspectableView, [](Class &) {})

// Counts the change notifications of one registry.
struct ChangeCounter
{
    explicit ChangeCounter(const ObjectPtr &registry)
    {
        // Naming the registry as sender keeps other registries out of the count. The block
        // captures this, so the counter must stay where it was built, and its destructor takes the
        // observer away before count is gone.
        token = NotificationCenter::defaultCenter()->addObserver(
            VRNInspectionSetChangedNotification, registry,
            [this](const NotificationPtr &) { ++count; });
    }
    ~ChangeCounter() { NotificationCenter::defaultCenter()->removeObserver(token); }
    int count = 0;
    NotificationCenter::ObserverToken token;
};

struct InspectedWindow
{
    std::shared_ptr<InspectableController> controller;
    std::shared_ptr<InspectableView> view;
    std::shared_ptr<Window> window;
};

// A walk of the window built here yields three objects: shared from the view, then a new object
// and shared again from the controller, 1 + 2 = 3.
InspectedWindow makeWindow(const ObjectPtr &shared)
{
    InspectedWindow w;
    w.controller = create<InspectableController>();
    w.window = w.controller->window();
    w.view = create<InspectableView>(Rect(0, 0, 200, 100));
    // The view has to be in the window before it can become its first responder.
    w.window->setContentView(w.view);
    w.window->makeFirstResponder(w.view);
    w.controller->objects = {create<Object>(), shared};
    w.view->objects = {shared};
    return w;
}

// An inspected object that says, as it goes, whether Qt is still there.
class ExitReporter : public Object
{
    PLATFORM_OBJECT(ExitReporter, Object)
    ~ExitReporter() override
    {
        // QCoreApplication::instance() is null once the application object is destroyed, which is
        // how the destructor tells the two cases apart.
        std::fputs(QCoreApplication::instance() ? "inspected freed with Qt\n"
                                                : "inspected freed after Qt\n",
                   stdout);
        // Output to a pipe is buffered; flushing here gets the line to the parent process however
        // the rest of the exit goes.
        std::fflush(stdout);
    }
};
PLATFORM_DEFINE_CLASS(ExitReporter, [](Class &) {})

// A registry with one visible panel.
std::pair<std::shared_ptr<VRNInspectorRegistry>, VRNInspectorPanelControllerPtr> registryWithPanel()
{
    Application::sharedApplication();
    auto registry = create<VRNInspectorRegistry>();
    auto panel = registry->createInspectorPanelController(nullptr);
    registry->addInspectorPanelController(panel);
    // The panel must be visible: with hidden panels the registry announces a change but does not
    // walk, as HiddenPanelsKeepTheLastSetButStillAnnounce shows.
    panel->window()->orderFront(nullptr);
    return {registry, panel};
}

} // namespace

TEST(InspectionSet, KeepsDuplicatesAndRemovesByIdentity)
{
    auto set = create<VRNInspectionSet>();
    auto a = create<Object>(), b = create<Object>();
    set->addObjectsFromArray({a, b, a});
    EXPECT_EQ(set->count(), 3);
    // One call takes out both entries of a, so {a, b, a} becomes {b}.
    set->removeObject(a);
    EXPECT_EQ(set->allObjects(), QList<ObjectPtr>{b});
    set->addObject(a);
    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0);
}

TEST(InspectorRegistry, ABurstOfRequestsWalksTheChainOnceForTheLastWindow)
{
    auto [registry, panel] = registryWithPanel();
    auto shared = create<Object>();
    auto first = makeWindow(shared), second = makeWindow(shared), third = makeWindow(shared);
    ChangeCounter changes(std::static_pointer_cast<Object>(registry));
    const int updatesBefore = panel->updateCount();

    // The first request of the burst decides: no update of the inspectors.
    registry->inspectWindow(first.window, true, true, false);
    registry->inspectWindow(second.window, true, true, true);
    registry->inspectWindow(third.window, true, true, true);
    EXPECT_TRUE(registry->isInspectionQueued());
    // Still 0, because a queued request only notes the window; the walk waits for the event loop.
    EXPECT_EQ(registry->walkCount(), 0);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(registry->walkCount(), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(panel->updateCount(), updatesBefore);
    EXPECT_EQ(registry->lastWindowAskedToInspect(), third.window);
    EXPECT_EQ(first.controller->asked + second.controller->asked, 0);
    EXPECT_EQ(third.controller->asked, 1);
    // The view's object, then the controller's two; the shared one twice.
    const QList<ObjectPtr> objects = registry->inspectedObjects();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects.count(shared), 2);
}

TEST(InspectorRegistry, AnImmediateRecalculationCancelsTheQueuedOne)
{
    auto [registry, panel] = registryWithPanel();
    auto w = makeWindow(create<Object>());
    ChangeCounter changes(std::static_pointer_cast<Object>(registry));
    const int updatesBefore = panel->updateCount();
    // The queued request asks for an inspector update and the immediate one does not. The
    // unchanged update count below shows that the cancelled request's wish is dropped with it.
    registry->inspectWindow(w.window, true, true, true);
    registry->inspectWindow(w.window, false, false, false);
    EXPECT_FALSE(registry->isInspectionQueued());
    // Gives a queued walk that had survived the chance to run, which would make the walk count 2.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(registry->walkCount(), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(panel->updateCount(), updatesBefore);
}

TEST(InspectorRegistry, HiddenPanelsKeepTheLastSetButStillAnnounce)
{
    auto [registry, panel] = registryWithPanel();
    auto w = makeWindow(create<Object>());
    registry->inspectWindow(w.window, false, true, true);
    const auto before = registry->inspectedObjects();
    EXPECT_EQ(before.size(), 3);
    EXPECT_TRUE(registry->hideAllInspectorPanels());
    // Built after the first inspection, so it counts only the announcement for the other window.
    ChangeCounter changes(std::static_pointer_cast<Object>(registry));
    auto other = makeWindow(create<Object>());
    registry->inspectWindow(other.window, true, true, true);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(registry->inspectedObjects(), before);
    EXPECT_EQ(registry->walkCount(), 1);
}

// Closing the inspected window lets it go and empties the set at once.
TEST(InspectorRegistry, ClosingTheInspectedWindowEmptiesTheSet)
{
    auto [registry, panel] = registryWithPanel();
    registry->setupInspectorPanels();
    auto w = makeWindow(create<Object>());
    auto other = makeWindow(create<Object>());
    registry->inspectWindow(w.window, false, true, true);
    ASSERT_EQ(registry->inspectedObjects().size(), 3);
    // Taken after the inspection has updated the panel, so the one further update below belongs to
    // the closing alone.
    const int updates = panel->updateCount();

    other.window->orderFront(nullptr);
    other.window->close(); // not the inspected one: nothing changes
    EXPECT_EQ(registry->inspectedObjects().size(), 3);

    w.window->orderFront(nullptr);
    w.window->close();
    EXPECT_TRUE(registry->inspectedObjects().isEmpty());
    EXPECT_FALSE(registry->lastWindowAskedToInspect());
    EXPECT_EQ(panel->updateCount(), updates + 1);
}

// What the shared registry inspects when the program ends (a document's
// views, say) goes while Qt is still there, as its panels do: freed with the
// registry, after Qt, it would meet statics already gone.
TEST(InspectorRegistry, TheInspectedObjectsGoBeforeQtWhenTheProgramEnds)
{
    QString out, err;
    const int status = testsupport::runTestInSecondProcess(
        "SORVINA_INSPECTED_EXIT_CHILD",
        QStringLiteral("InspectorRegistryChild.LeavesAnObjectInspected"), &out, &err);
    EXPECT_EQ(status, 0) << qPrintable(err);
    // Both counts matter: an object that was never freed would print neither line, and only the
    // expected 1 would catch it.
    EXPECT_EQ(out.count(QStringLiteral("inspected freed with Qt")), 1) << qPrintable(out);
    EXPECT_EQ(out.count(QStringLiteral("inspected freed after Qt")), 0) << qPrintable(out);
}

// Runs only as the second process of the test above.
TEST(InspectorRegistryChild, LeavesAnObjectInspected)
{
    if (!qEnvironmentVariableIsSet("SORVINA_INSPECTED_EXIT_CHILD"))
        GTEST_SKIP()
            << "runs as the second process of TheInspectedObjectsGoBeforeQtWhenTheProgramEnds";
    Application::sharedApplication();
    // The shared registry is used because it outlives this test and still holds its inspected set
    // when the program ends.
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    // The reporter is the shared object, so it stands twice in the set of three but is one object
    // and prints one line.
    const auto w = makeWindow(create<ExitReporter>());
    registry->inspectWindow(w.window, false, false, false);
    EXPECT_EQ(registry->inspectedObjects().size(), 3);
}
