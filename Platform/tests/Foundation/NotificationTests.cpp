/*
 * Checks how a notification center hands posts to matching observers and how a queue holds
 * notifications back until the event loop turns. Observers append strings or bump counters, and
 * the tests compare these with the exact deliveries expected, so order matters as much as
 * presence. Center tests read results straight after a post, because delivery happens inside the
 * call. Queue tests share a fixture whose observer hears everything; they enqueue, spin the loop
 * and then compare. The last test posts from several threads while another registers and removes
 * observers.
 */
#include "Foundation/NotificationCenter.h"
#include "Foundation/NotificationQueue.h"
#include "Foundation/RunLoop.h"

#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Filters go by the sender's identity, so two plain objects from here are enough to tell senders
// apart.
ObjectPtr makeSender()
{
    return create<Object>();
}

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderFilters)
{
    NotificationCenter center;
    ObjectPtr a = makeSender(), b = makeSender();
    QStringList heard;
    // The tag is captured by value because the returned observer outlives this call's argument,
    // while the list is shared by reference and has to live as long as posts are made.
    auto record = [&](const QString &tag) {
        return [&heard, tag](const NotificationPtr &n) { heard << tag + ":" + n->name(); };
    };
    center.addObserver("Changed", nullptr, record("changed/any"));
    center.addObserver("Changed", a, record("changed/a"));
    center.addObserver(QString(), b, record("any/b"));
    center.addObserver(QString(), nullptr, record("any/any"));

    // Observers run in the order they were registered. This post from a reaches changed/any,
    // changed/a and any/any; any/b is skipped because its sender differs.
    center.post("Changed", a);
    center.post("Changed", b);
    center.post("Other", b);
    // A null sender matches only registrations without a sender filter, so this post adds just the
    // final any/any entry.
    center.post("Other", nullptr);
    EXPECT_EQ(heard, QStringList({"changed/any:Changed", "changed/a:Changed", "any/any:Changed",
                                  "changed/any:Changed", "any/b:Changed", "any/any:Changed",
                                  "any/b:Other", "any/any:Other", "any/any:Other"}));
}

TEST(NotificationCenter, UserInfoAndSenderReachTheObserver)
{
    NotificationCenter center;
    ObjectPtr sender = makeSender();
    // Holding the pointer keeps the notification alive after the post has returned, so its
    // contents can be checked outside the observer.
    NotificationPtr received;
    center.addObserver("N", nullptr, [&](const NotificationPtr &n) { received = n; });
    center.post("N", sender, {{"key", 42}});
    ASSERT_TRUE(received);
    EXPECT_EQ(received->object(), sender);
    EXPECT_EQ(received->userInfo().value("key").toInt(), 42);
}

TEST(NotificationCenter, RemovalDuringPostingIsSafe)
{
    NotificationCenter center;
    QStringList heard;
    // Both tokens are captured by reference and read only when a post runs the observer. By then
    // they have been assigned, although second is still empty when the first observer is
    // registered.
    NotificationCenter::ObserverToken second;
    NotificationCenter::ObserverToken first =
        center.addObserver("N", nullptr, [&](const NotificationPtr &) {
            heard << "first";
            center.removeObserver(first);  // itself
            center.removeObserver(second); // one still to be called
            center.addObserver("N", nullptr, [&](const NotificationPtr &) { heard << "late"; });
        });
    second = center.addObserver("N", nullptr, [&](const NotificationPtr &) { heard << "second"; });
    center.addObserver("N", nullptr, [&](const NotificationPtr &) { heard << "third"; });
    // The first pass skips second, which was removed before its turn, and does not call the
    // observer added during the pass.
    center.post("N", nullptr);
    EXPECT_EQ(heard, QStringList({"first", "third"}));
    heard.clear();
    // The first observer is gone, so no further late observer is added. The one from the first
    // pass now runs after third, which was registered before it.
    center.post("N", nullptr);
    EXPECT_EQ(heard, QStringList({"third", "late"}));
}

TEST(NotificationCenter, OwnerRemovalAndVanishedSenders)
{
    NotificationCenter center;
    // Only the address of this variable matters: it is the key under which registrations are
    // grouped for removal.
    int owner = 0;
    int count = 0;
    ObjectPtr sender = makeSender();
    center.addObserver(
        "A", nullptr, [&](const NotificationPtr &) { ++count; }, &owner);
    center.addObserver(
        "B", sender, [&](const NotificationPtr &) { ++count; }, &owner);
    // Owner and name together narrow the removal. The A registration goes and the B one stays, so
    // the two posts below raise the count to 1 and not 2.
    center.removeObserver(&owner, "A", nullptr);
    center.post("A", nullptr);
    center.post("B", sender);
    EXPECT_EQ(count, 1);
    // With the owner alone, its remaining registrations go whatever their name or sender, and the
    // count stays at 1.
    center.removeObserver(&owner);
    center.post("B", sender);
    EXPECT_EQ(count, 1);

    // A registration for a sender that is gone never fires for an object
    // that happens to take its place.
    int late = 0;
    ObjectPtr gone = makeSender();
    center.addObserver("C", gone, [&](const NotificationPtr &) { ++late; });
    // This drops the test's own reference. The allocator may give the next sender the same
    // address, so a match on the bare address could fire wrongly.
    gone.reset();
    center.post("C", makeSender());
    EXPECT_EQ(late, 0);
}

namespace {

// The center is declared before the queue because members are initialised in that order and the
// queue is built from it.
struct QueueFixture : ::testing::Test
{
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    NotificationQueue queue{center};
    QStringList heard;
    ObjectPtr a = makeSender(), b = makeSender();

    QueueFixture()
    {
        // With neither name nor sender filter this hears every post on the center. A notification
        // X from a is recorded as X/a, and a sender other than a or b as /-.
        center->addObserver(QString(), nullptr, [this](const NotificationPtr &n) {
            heard << n->name() + (n->object() == a ? "/a" : n->object() == b ? "/b" : "/-");
        });
    }
    static NotificationPtr note(const QString &name, const ObjectPtr &sender)
    {
        return Notification::notificationWithName(name, sender);
    }
};

} // namespace

TEST_F(QueueFixture, AsapPostsAtTheEndOfTheTurnCoalescingOnNameAndSender)
{
    queue.enqueueNotification(note("X", a), PostASAP);
    // Same name and sender as the one already waiting, so it is merged by default. Four enqueues
    // therefore leave a count of 3.
    queue.enqueueNotification(note("X", a), PostASAP);
    queue.enqueueNotification(note("X", b), PostASAP);
    queue.enqueueNotification(note("Y", a), PostASAP);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(queue.count(), 3);
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, QStringList({"X/a", "X/b", "Y/a"}));
    EXPECT_EQ(queue.count(), 0);
}

// Pairs a coalescing mask with the deliveries that the fixed sequence of four enqueues should give
// under it.
struct CoalescingCase
{
    unsigned mask;
    QStringList expected;
};

class Coalescing : public QueueFixture, public ::testing::WithParamInterface<CoalescingCase>
{
};

TEST_P(Coalescing, MaskDecidesWhichCountAsTheSame)
{
    // The last enqueue repeats the first, while the middle two share only the name or only the
    // sender with it. The empty mode list still lets them be delivered by an ordinary spin of the
    // loop.
    queue.enqueueNotification(note("X", a), PostASAP, GetParam().mask, {});
    queue.enqueueNotification(note("X", b), PostASAP, GetParam().mask, {});
    queue.enqueueNotification(note("Y", a), PostASAP, GetParam().mask, {});
    queue.enqueueNotification(note("X", a), PostASAP, GetParam().mask, {});
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, GetParam().expected);
}

// On name, X/b and the second X/a fold into the first X/a. On sender, Y/a and the second X/a do.
// With both bits only the exact repeat folds, and without coalescing all four arrive. The first
// one's place in the order is kept.
INSTANTIATE_TEST_SUITE_P(
    Masks, Coalescing,
    ::testing::Values(CoalescingCase{NotificationNoCoalescing, {"X/a", "X/b", "Y/a", "X/a"}},
                      CoalescingCase{NotificationCoalescingOnName, {"X/a", "Y/a"}},
                      CoalescingCase{NotificationCoalescingOnSender, {"X/a", "X/b"}},
                      CoalescingCase{NotificationCoalescingOnName | NotificationCoalescingOnSender,
                                     {"X/a", "X/b", "Y/a"}}));

TEST_F(QueueFixture, PostNowRemovesTheWaitingEqualOnesAndPostsAtOnce)
{
    queue.enqueueNotification(note("X", a), PostASAP);
    queue.enqueueNotification(note("X", b), PostWhenIdle);
    // The waiting X/a is dropped and this one is posted inside the call, so X/a is heard once. X/b
    // has another sender and stays queued until the loop spins.
    queue.enqueueNotification(note("X", a), PostNow);
    EXPECT_EQ(heard, QStringList({"X/a"}));
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, QStringList({"X/a", "X/b"}));
}

TEST_F(QueueFixture, IdleComesAfterAsapAndDequeueRemoves)
{
    // Enqueued first but heard last, since the posting style outranks the order of enqueueing.
    queue.enqueueNotification(note("Idle", a), PostWhenIdle);
    queue.enqueueNotification(note("Soon", a), PostASAP);
    queue.enqueueNotification(note("Gone", a), PostASAP);
    queue.enqueueNotification(note("Gone", b), PostWhenIdle);
    queue.enqueueNotification(note("Kept", b), PostASAP);
    // Matching on name alone ignores the null sender here, and removes Gone from both the ASAP and
    // the idle notifications.
    queue.dequeueNotificationsMatching(note("Gone", nullptr), NotificationCoalescingOnName);
    // Without a coalescing bit, equal name and sender do not count as a match, so this new
    // notification removes nothing and Kept/b is still delivered.
    queue.dequeueNotificationsMatching(note("Kept", b), NotificationNoCoalescing);
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, QStringList({"Soon/a", "Kept/b", "Idle/a"}));
}

TEST_F(QueueFixture, NotificationsWaitForTheirMode)
{
    const unsigned both = NotificationCoalescingOnName | NotificationCoalescingOnSender;
    // The mask has to be spelled out because the modes come after it in the argument list.
    queue.enqueueNotification(note("Modal", a), PostASAP, both, {ModalPanelRunLoopMode});
    queue.enqueueNotification(note("Default", a), PostASAP);
    testsupport::spinEventLoop();
    EXPECT_EQ(heard, QStringList({"Default/a"}));
    {
        // The mode lasts until the end of this block, so the nested loop turns in modal mode for
        // about 10 ms and the waiting Modal notification becomes due.
        RunLoop::ModeScope modal(ModalPanelRunLoopMode);
        QEventLoop nested;
        QTimer::singleShot(10, &nested, &QEventLoop::quit);
        nested.exec();
    }
    EXPECT_EQ(heard, QStringList({"Default/a", "Modal/a"}));
}

TEST_F(QueueFixture, APassOfTheRunLoopPostsWhatIsDueInItsMode)
{
    queue.enqueueNotification(note("X", a), PostASAP);
    // A single pass in the current mode delivers ASAP notifications without the event loop being
    // spun.
    RunLoop::current().limitDateForMode(RunLoop::current().currentMode());
    EXPECT_EQ(heard, QStringList({"X/a"}));
}

TEST_F(QueueFixture, ADestroyedQueuePostsNothing)
{
    {
        // The queue dies at the end of the block with two notifications waiting, while the center
        // and its observer live on. Anything posted later would therefore show up in the list.
        NotificationQueue local(center);
        local.enqueueNotification(note("X", a), PostASAP);
        local.enqueueNotification(note("Y", a), PostWhenIdle);
    }
    testsupport::spinEventLoop();
    EXPECT_TRUE(heard.isEmpty());
}

TEST(NotificationCenter, PostingFromThreadsWhileObserversComeAndGo)
{
    NotificationCenter center;
    // Atomic because the observer runs on whichever thread posts, so three threads may increment
    // it at once.
    std::atomic<int> steady{0};
    center.addObserver("Tick", nullptr, [&](const NotificationPtr &) { ++steady; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                center.post("Tick", nullptr);
        });
    std::thread churn([&] {
        while (!stop) {
            auto token = center.addObserver("Tick", nullptr, [](const NotificationPtr &) {});
            center.removeObserver(token);
        }
    });
    for (auto &poster : posters)
        poster.join();
    // Set only after the posters are joined, so that registering and removing overlaps all of the
    // posting. It must come before joining churn, whose loop ends on this flag.
    stop = true;
    churn.join();
    // 3 threads times 2000 posts: the lasting observer misses none and hears none twice, however
    // the others come and go.
    EXPECT_EQ(steady.load(), 6000);
}
