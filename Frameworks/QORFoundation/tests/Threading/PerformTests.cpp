/*
 * Checks how blocks and notifications are handed to the main thread, other threads, queues and run
 * loop modes, and when they run there. Deferred work needs a running event loop, so the tests turn
 * it with spinEventLoop or spinUntil before looking at the result. Values written on another
 * thread are atomics, while those touched only by the main thread are plain variables. A fixture
 * for the notification tests records what one sender posts.
 */
#include "Categories/NotificationQueueExtensions.h"
#include "Categories/ObjectExtensions.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QORFoundation;
using platform::ObjectPtr;

using testsupport::spinUntil;

TEST(PerformBlock, OnTheMainThreadWithoutArgumentsRunsAtOnceThereAndLaterFromElsewhere)
{
    // A plain bool is enough, since the block runs inside the call on this same thread.
    bool ran = false;
    performBlockOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    performBlockOnMainThread(std::function<void()>()); // nothing happens

    std::atomic<bool> later{false};
    std::atomic<bool> ranBeforeReturn{false};
    // The main thread waits in join and turns no event loop meanwhile, so a block sent to it
    // cannot have run when the worker reads the flag. Because the block stores the result of
    // isMainThread, the later spin proves both that it ran and where.
    std::thread worker([&] {
        performBlockOnMainThread([&] { later = platform::isMainThread(); });
        ranBeforeReturn = later.load();
    });
    worker.join();
    EXPECT_FALSE(ranBeforeReturn);
    EXPECT_TRUE(spinUntil([&] { return later.load(); }));
}

TEST(PerformBlock, TheBlockReceivesItsTargetAndWaitingDecidesWhen)
{
    ObjectPtr target = platform::create<platform::Object>();
    ObjectPtr received;
    // Waiting on the main thread for the main thread must run the block directly; queuing it and
    // then blocking would hang.
    performBlockOnMainThread(
        target, [&](const ObjectPtr &t) { received = t; }, true);
    EXPECT_EQ(received, target);

    received.reset();
    performBlockOnMainThread(
        target, [&](const ObjectPtr &t) { received = t; }, false);
    EXPECT_FALSE(received); // not before the call returns, also on the main thread
    testsupport::spinEventLoop();
    EXPECT_EQ(received, target);

    // An empty block is scheduled and does nothing.
    performBlockOnMainThread(target, TargetBlock(), false);
    testsupport::spinEventLoop();
}

TEST(PerformBlock, NotWaitingKeepsTheTargetAliveUntilTheBlockRan)
{
    std::weak_ptr<platform::Object> weak;
    bool sawTarget = false;
    {
        // The only strong reference of the test ends with this scope, so whatever keeps the target
        // alive afterwards is the scheduled call. It must let go once the block has run, or the
        // last check fails.
        ObjectPtr target = platform::create<platform::Object>();
        weak = target;
        performBlockOnMainThread(
            target, [&](const ObjectPtr &t) { sawTarget = bool(t); }, false);
    }
    EXPECT_FALSE(weak.expired());
    testsupport::spinEventLoop();
    EXPECT_TRUE(sawTarget);
    EXPECT_TRUE(weak.expired());
}

TEST(PerformBlock, AfterDelayCancelledWithTheReturnedCopyOnly)
{
    ObjectPtr target = platform::create<platform::Object>();
    int first = 0, second = 0;
    // The returned reference is the key for cancelling. The cancel comes before any event loop
    // turn, so even a delay of 0 has not fired yet.
    TargetBlockRef scheduled = performBlock(
        target, [&](const ObjectPtr &) { ++first; }, 0.0);
    cancelPreviousPerformRequests(target, scheduled);

    // The block is copied on scheduling, and cancelling goes by identity, not content. None of the
    // three cancel calls below matches, so this block still runs once.
    auto original = std::make_shared<const TargetBlock>([&](const ObjectPtr &) { ++second; });
    TargetBlockRef copy = performBlock(target, *original, 0.0);
    EXPECT_NE(copy, original);
    cancelPreviousPerformRequests(target, original); // the block given in: no match
    cancelPreviousPerformRequests(nullptr, copy);    // no target: nothing
    cancelPreviousPerformRequests(target, nullptr);  // no block: nothing

    testsupport::spinEventLoop(20);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(PerformBlock, AfterDelayRunsInTheGivenModes)
{
    ObjectPtr target = platform::create<platform::Object>();
    QStringList record;
    // Runs inside a turn of the run loop, so that the nested loop is truly nested. While the scope
    // is active the mode is modal: the block scheduled for that mode runs in the nested loop, and
    // the one with the default mode waits until the scope has ended. This gives the order modal,
    // modal ends, default, although default was scheduled first.
    platform::RunLoop::current().perform([&] {
        platform::RunLoop::ModeScope modal(platform::ModalPanelRunLoopMode);
        performBlock(
            target, [&](const ObjectPtr &) { record << "default"; }, 0.0);
        performBlock(target, [&](const ObjectPtr &) { record << "modal"; }, 0.0,
                     {platform::ModalPanelRunLoopMode});
        QEventLoop nested;
        // Ends the nested loop, leaving the modal block 30 milliseconds to run.
        QTimer::singleShot(30, &nested, &QEventLoop::quit);
        nested.exec();
        record << "modal ends";
    });
    ASSERT_TRUE(spinUntil([&] { return record.size() == 3; }));
    EXPECT_EQ(record, QStringList({"modal", "modal ends", "default"}));
}

TEST(PerformBlock, OnAThreadAndInTheBackground)
{
    ObjectPtr target = platform::create<platform::Object>();
    QThread thread;
    thread.start();
    std::atomic<QThread *> ranOn{nullptr};
    // With waiting on, the block is done when the call returns, so the result can be read without
    // spinning.
    performBlock(
        target, [&](const ObjectPtr &) { ranOn = QThread::currentThread(); }, &thread, true);
    EXPECT_EQ(ranOn.load(), &thread);
    // The thread must have finished before its QThread object is destroyed at the end of the test.
    thread.quit();
    thread.wait();

    std::atomic<bool> background{false};
    std::atomic<bool> onMain{true};
    performBlockInBackground(target, [&](const ObjectPtr &t) {
        // Stored before background, so that onMain is final once the spin below sees the other
        // flag set.
        onMain = platform::isMainThread();
        background = bool(t);
    });
    EXPECT_TRUE(spinUntil([&] { return background.load(); }));
    EXPECT_FALSE(onMain);
}

TEST(PerformBlock, OnAQueue)
{
    ObjectPtr target = platform::create<platform::Object>();
    platform::OperationQueue queue;
    std::atomic<bool> waited{false};
    performBlock(
        target, [&](const ObjectPtr &t) { waited = bool(t); }, &queue, true);
    EXPECT_TRUE(waited); // with wait, done before the call returns

    std::atomic<int> later{0};
    performBlock(
        target, [&](const ObjectPtr &) { ++later; }, &queue, false);
    // Without waiting, the call may return first; draining the queue makes the count final.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(later.load(), 1);

    // The main queue waited for on the main thread runs the block at once.
    bool onMain = false;
    performBlock(
        target, [&](const ObjectPtr &) { onMain = platform::isMainThread(); },
        &platform::OperationQueue::mainQueue(), true);
    EXPECT_TRUE(onMain);

    try {
        // The cast picks the overload for queues, as a bare nullptr would fit the thread overload
        // too. The exception is caught by hand because its name and reason are checked as well as
        // its type.
        performBlock(
            target, [&](const ObjectPtr &) { ++later; },
            static_cast<platform::OperationQueue *>(nullptr), false);
        FAIL() << "a null queue must be refused";
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), platform::InvalidArgumentException);
        EXPECT_EQ(exception.reason(), "aQueue is NULL (in 'performBlock:onQueue:waitUntilDone:')");
    }
}

TEST(ObjectExtensions, UndefinedKeysAreLoggedAndGiveNothing)
{
    testsupport::LogCapture logCapture;
    ObjectPtr object = platform::create<platform::Object>();
    const QVariant value = object->valueForKey("noSuchKey");
    // The lines are copied before the expectations run.
    const QStringList logged = logCapture.lines();
    EXPECT_FALSE(value.isValid());
    EXPECT_EQ(logged, QStringList({"KVO/Undefined Key: noSuchKey class:Object"}));
}

TEST(ObjectExtensions, AClassFindsTheBundleOfItsLibrary)
{
    // The root class comes from the platform library, whose bundle is its
    // framework folder in the tree, or the main bundle when it has none.
    ObjectPtr object = platform::create<platform::Object>();
    platform::BundlePtr main = platform::Bundle::mainBundle();
    // Gives no bundle when the folder is missing; the main bundle is then the expected answer.
    platform::BundlePtr own =
        platform::Bundle::bundleWithPath(main->bundlePath() + "/Frameworks/Platform");
    EXPECT_EQ(bundle(*object), own ? own : main);
    EXPECT_EQ(bundle(platform::Object::staticClass()), bundle(*object));
}

namespace {

// Records the name of each notification that its sender posts, with "+info" added when user info
// came along. The empty name in the registration stands for all names, and limiting it to this
// sender keeps out notifications from elsewhere.
struct QueueHelpers : ::testing::Test
{
    QStringList heard;
    ObjectPtr sender = platform::create<platform::Object>();
    platform::NotificationCenter::ObserverToken token;

    QueueHelpers()
    {
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            QString(), sender, [this](const platform::NotificationPtr &n) {
                heard << n->name() + (n->userInfo().isEmpty() ? QString() : "+info");
            });
    }
    ~QueueHelpers() override
    {
        // The default center outlives the fixture and the observer captures this, so leaving it
        // registered would let a later post reach a destroyed object.
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
    }
};

} // namespace

TEST_F(QueueHelpers, EnqueuedInTheMainThreadNeverAtOnce)
{
    // One notification is queued twice, once from each thread, and must be heard twice: neither
    // call may merge with the other.
    auto note = platform::Notification::notificationWithName("FromAnywhere", sender);
    enqueueNotificationInMainThread(note, platform::PostNow);
    EXPECT_TRUE(heard.isEmpty()); // not even PostNow on the main thread
    std::thread worker([&] { enqueueNotificationInMainThread(note, platform::PostASAP); });
    worker.join();
    EXPECT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, QStringList({"FromAnywhere", "FromAnywhere"}));

    // A malformed argument list is ignored.
    mainThreadEnqueue({});
    mainThreadEnqueue({QVariant("not a notification"), 2});
    // The first value is a proper notification here, so it is the posting style 99 that gets the
    // list ignored.
    mainThreadEnqueue({platform::toVariant(note), 99});
    testsupport::spinEventLoop();
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(QueueHelpers, BuildingDequeuingAndFiring)
{
    // Three notifications are queued and each meets a different end: A is taken out again, B is
    // posted in the default mode, and C waits because it was queued for the modal mode only.
    platform::NotificationQueue &queue = platform::NotificationQueue::defaultQueue();
    enqueueNotificationName(queue, "A", sender, platform::PostASAP);
    enqueueNotificationName(queue, "B", sender, {{"k", 1}}, platform::PostASAP);
    enqueueNotificationName(queue, "C", sender, {}, platform::PostASAP,
                            platform::NotificationCoalescingOnName,
                            {platform::ModalPanelRunLoopMode});
    // Name and sender must both match, so B and C from the same sender stay queued.
    dequeueNotificationsMatching(queue, "A", sender,
                                 platform::NotificationCoalescingOnName |
                                     platform::NotificationCoalescingOnSender);
    // Outside every nested loop firing uses the default mode.
    firePendingNotifications(queue);
    EXPECT_EQ(heard, QStringList({"B+info"}));
    {
        // Firing uses the mode that is current at the time, so C goes out only within this scope.
        platform::RunLoop::ModeScope modal(platform::ModalPanelRunLoopMode);
        firePendingNotifications(queue);
    }
    EXPECT_EQ(heard, QStringList({"B+info", "C"}));
}
