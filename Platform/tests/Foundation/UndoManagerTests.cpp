/*
 * Exercises undo grouping, naming, limits and notices through a tiny model whose setter registers
 * its own inverse. The fixture owns the manager and two values, and runs changes inside a run loop
 * turn, so that everything registered there ends up in one undo step. The tests then step back and
 * forth with undo and redo and compare the values, the counts and the menu titles. A test that
 * calls the setter directly leaves the group open until the turn ends or an undo closes it.
 */
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A tiny model whose setter records its own undo, the way model objects do.
struct Value
{
    // Not owned: the fixture's shared pointer keeps the manager alive.
    UndoManager *undo;
    int value = 0;

    // Undo calls this same setter, so the replay registers the opposite change, and that becomes
    // the redo action.
    void set(int newValue)
    {
        const int old = value;
        // Registering comes before the assignment: when registration throws because no group is
        // open, the value stays as it was.
        undo->registerUndo(this, [this, old] { set(old); });
        value = newValue;
    }
};

struct UndoFixture : ::testing::Test
{
    std::shared_ptr<UndoManager> undo = create<UndoManager>();
    // Both take the raw pointer while the fixture is being built, so the manager must be declared
    // before them.
    Value x{undo.get()}, y{undo.get()};

    // Runs the function as the handling of one event, then lets the turn end.
    void inOneTurn(const std::function<void()> &function)
    {
        bool done = false;
        // The block captures locals by reference, which holds because this function does not
        // return before the block has set done.
        RunLoop::current().perform([&] {
            function();
            done = true;
        });
        while (!done)
            testsupport::spinEventLoop();
        // The flag is set while the block is still running, so one more pass lets the work due at
        // the end of the turn happen.
        testsupport::spinEventLoop();
    }
};

} // namespace

TEST_F(UndoFixture, EverythingRegisteredInOneTurnIsOneStepNamedByTheLastName)
{
    inOneTurn([&] {
        x.set(1);
        undo->setActionName("Move");
        y.set(2);
        x.set(3);
        undo->setActionName("Move Twice");
    });
    inOneTurn([&] { y.set(5); });
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoCount(), 2);
    EXPECT_EQ(undo->undoMenuItemTitle(), "Undo"); // the second step has no name

    undo->undo();
    EXPECT_EQ(y.value, 2);
    EXPECT_EQ(undo->undoMenuItemTitle(), "Undo Move Twice");
    // The actions replay last to first: x goes to 1, y to 0, x to 0. In the order of registration
    // x would end at 1.
    undo->undo();
    EXPECT_EQ(x.value, 0);
    EXPECT_EQ(y.value, 0);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(undo->redoMenuItemTitle(), "Redo Move Twice");

    undo->redo();
    EXPECT_EQ(x.value, 3);
    EXPECT_EQ(y.value, 2);
    EXPECT_EQ(undo->undoActionName(), "Move Twice");
    EXPECT_EQ(undo->redoMenuItemTitle(), "Redo");
    undo->redo();
    EXPECT_EQ(y.value, 5);
    EXPECT_FALSE(undo->canRedo());

    // Undo and redo again: the redo actions registered their undo in turn.
    undo->undo();
    undo->undo();
    undo->redo();
    undo->redo();
    EXPECT_EQ(x.value, 3);
    EXPECT_EQ(y.value, 5);
}

TEST_F(UndoFixture, UndoingWithTheTurnStillOpenClosesTheGroupFirst)
{
    // Called outside inOneTurn, so the first change opens the event's group and nothing has closed
    // it yet.
    x.set(1);
    x.set(2);
    EXPECT_EQ(undo->groupingLevel(), 1);
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(x.value, 0);
    EXPECT_EQ(undo->groupingLevel(), 0);
    testsupport::spinEventLoop(); // the end of the turn finds nothing open
    EXPECT_EQ(undo->redoCount(), 1);
}

TEST_F(UndoFixture, ANewChangeClearsRedoButChangesMadeByUndoDoNot)
{
    inOneTurn([&] { x.set(1); });
    inOneTurn([&] { x.set(2); });
    undo->undo();
    EXPECT_TRUE(undo->canRedo());
    inOneTurn([&] { y.set(7); });
    EXPECT_FALSE(undo->canRedo());
    // One step of x survived the undo and the step of y joined it.
    EXPECT_EQ(undo->undoCount(), 2);
}

TEST_F(UndoFixture, AGroupStaysOpenThroughATrackingLoop)
{
    inOneTurn([&] {
        x.set(1);
        // While this scope lives, the passes of the nested loop do not count as the end of the
        // turn, so the group opened by the first change stays open.
        RunLoop::ModeScope tracking(EventTrackingRunLoopMode);
        QEventLoop drag;
        int step = 1;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            // The ticks set 2, 3 and 4, so with the first change four actions land in the group,
            // and undo runs through 3, 2 and 1 back to 0.
            x.set(++step);
            if (step == 4)
                drag.quit();
        });
        ticks.start(1);
        drag.exec();
    });
    EXPECT_EQ(undo->undoCount(), 1); // the whole drag is one step
    undo->undo();
    EXPECT_EQ(x.value, 0);
}

TEST_F(UndoFixture, ExplicitGroupsNestIntoOneStep)
{
    undo->setGroupsByEvent(false);
    EXPECT_THROW(x.set(1), Exception); // no group open
    undo->beginUndoGrouping();
    x.set(1);
    undo->beginUndoGrouping();
    y.set(2);
    undo->setActionName("Inner");
    EXPECT_THROW(undo->undo(), Exception); // two groups open
    undo->endUndoGrouping();
    undo->endUndoGrouping();
    EXPECT_THROW(undo->endUndoGrouping(), Exception);
    EXPECT_EQ(undo->undoCount(), 1);
    // The name was set in the inner group, yet it names the single step that the outer group
    // leaves.
    EXPECT_EQ(undo->undoActionName(), "Inner");
    undo->undo();
    EXPECT_EQ(x.value, 0);
    EXPECT_EQ(y.value, 0);
}

TEST_F(UndoFixture, RegistrationIsDisabledUntilEveryDisableIsMatched)
{
    // Disabling is counted: after two calls the first enable still leaves registration off. The
    // model's values change meanwhile, but no undo is kept for them.
    undo->disableUndoRegistration();
    undo->disableUndoRegistration();
    x.set(1);
    undo->enableUndoRegistration();
    EXPECT_FALSE(undo->isUndoRegistrationEnabled());
    x.set(2);
    undo->enableUndoRegistration();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_THROW(undo->enableUndoRegistration(), Exception);
    x.set(3);
    EXPECT_TRUE(undo->canUndo());
}

TEST_F(UndoFixture, LevelsAndRemovalByTarget)
{
    undo->setLevelsOfUndo(2);
    // With two levels the steps back to 0 and 1 are dropped, and those back to 2 and 3 remain.
    for (int i = 1; i <= 4; ++i)
        inOneTurn([&] { x.set(i); });
    EXPECT_EQ(undo->undoCount(), 2);
    inOneTurn([&] {
        x.set(10);
        y.set(20);
    });
    inOneTurn([&] { y.set(21); });
    // Targets are matched by the address given at registration. The mixed step loses its action
    // for y but keeps the one for x, so undoing it brings x from 10 to 4 and leaves y at 21.
    undo->removeAllActionsWithTarget(&y);
    EXPECT_EQ(undo->undoCount(), 1); // the step of y alone is gone
    undo->undo();
    EXPECT_EQ(x.value, 4);
    EXPECT_EQ(y.value, 21);
    undo->removeAllActions();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(UndoFixture, PostsItsNotificationsInOrder)
{
    QStringList heard;
    auto center = NotificationCenter::defaultCenter();
    // An empty name asks for every notice of this sender. The closure writes to a local list, so
    // the observer is removed before the test ends.
    auto token = center->addObserver(QString(), undo, [&](const NotificationPtr &n) {
        heard << QString(n->name()).remove("UndoManager").remove("Notification");
    });
    inOneTurn([&] { x.set(1); });
    EXPECT_EQ(heard, QStringList({"DidOpenUndoGroup", "WillCloseUndoGroup", "Checkpoint",
                                  "DidCloseUndoGroup"}));
    heard.clear();
    undo->undo();
    center->removeObserver(token);
    // The replayed setter registers its redo action in a group of its own, which is why a whole
    // group opens and closes between the will and did notices.
    EXPECT_EQ(heard,
              QStringList({"Checkpoint", "WillUndoChange", "DidOpenUndoGroup", "WillCloseUndoGroup",
                           "Checkpoint", "DidCloseUndoGroup", "DidUndoChange"}));
}

// The manager skips the notices that nobody observes; an observer that comes
// later, or observes one name only, still hears every notice it asked for.
TEST_F(UndoFixture, ObserversThatComeAndGoHearTheirNotices)
{
    auto center = NotificationCenter::defaultCenter();
    inOneTurn([&] { x.set(1); }); // posted while nobody listens
    int closed = 0;
    auto byName = center->addObserver(UndoManagerDidCloseUndoGroupNotification, undo,
                                      [&](const NotificationPtr &) { ++closed; });
    inOneTurn([&] { x.set(2); });
    EXPECT_EQ(closed, 1);
    QStringList heard;
    // A null sender hears every object, so the closure itself picks out this manager.
    auto any = center->addObserver(QString(), nullptr, [&](const NotificationPtr &n) {
        if (n->object() == undo)
            heard << QString(n->name()).remove("UndoManager").remove("Notification");
    });
    undo->undo();
    // Undo closes a group too, the one that collects the redo action.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(heard,
              QStringList({"Checkpoint", "WillUndoChange", "DidOpenUndoGroup", "WillCloseUndoGroup",
                           "Checkpoint", "DidCloseUndoGroup", "DidUndoChange"}));
    center->removeObserver(any);
    center->removeObserver(byName);
    heard.clear();
    undo->redo();
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(heard.isEmpty());
    // An observer of another sender hears nothing of this manager.
    auto other = create<UndoManager>();
    // It shares the counter with the removed observer, so a notice from the wrong manager would
    // show as a 3.
    auto elsewhere = center->addObserver(UndoManagerDidUndoChangeNotification, other,
                                         [&](const NotificationPtr &) { ++closed; });
    EXPECT_FALSE(center->hasObserver(UndoManagerDidUndoChangeNotification, undo.get()));
    EXPECT_TRUE(center->hasObserver(UndoManagerDidUndoChangeNotification, other.get()));
    undo->undo();
    EXPECT_EQ(closed, 2);
    center->removeObserver(elsewhere);
}
