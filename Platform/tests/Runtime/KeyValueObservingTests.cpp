/*
 * Checks which notices observers receive when observed properties change, and with what values.
 * Each test registers recorders for a key or key path, changes objects through their setters or
 * explicit will/did brackets, and then reads the collected notices. Paths are followed through
 * replaced objects, and dependent keys through the keys that affect them. Later tests change
 * registrations during delivery, destroy observed objects and observers, throw from notices and
 * use several threads. Tests often clear a recorder between steps, so the expected counts start
 * from the last clear.
 */
#include "ObservedObjects.h"

#include "LogCapture.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <thread>

using platform::create;
using platform::IndexSet;
using platform::KeyValueChangeKind;
using platform::Range;

namespace {

using testsupport::LogCapture;

// With these options one change gives two notices, one before the value changes and one after it.
constexpr platform::KeyValueObservingOptions NewOldPrior = platform::KeyValueObservingOptionNew |
                                                           platform::KeyValueObservingOptionOld |
                                                           platform::KeyValueObservingOptionPrior;

std::shared_ptr<ObservedNode> named(const QString &name)
{
    auto node = create<ObservedNode>();
    node->setName(name);
    return node;
}

// The prior notice and the notice after one change, with their values.
void expectPriorAndAfter(const QList<Notice> &notices, const QVariant &oldValue,
                         const QVariant &newValue)
{
    // A failed assertion here returns from this helper only, so the calling test carries on; the
    // check guards the two index accesses below.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].change.isPrior);
    EXPECT_EQ(notices[0].change.oldValue, oldValue);
    // The prior notice is sent before the value changes, so it carries the old value and leaves
    // the new one invalid.
    EXPECT_FALSE(notices[0].change.newValue.isValid());
    EXPECT_FALSE(notices[1].change.isPrior);
    EXPECT_EQ(notices[1].change.oldValue, oldValue);
    EXPECT_EQ(notices[1].change.newValue, newValue);
}

} // namespace

// Follows one path observation while its last key changes, its intermediate object is swapped,
// removed and put back, checking each time which objects still carry a registration.
TEST(KeyValueObserving, KeyPathReattachesToTheNewIntermediateObject)
{
    auto root = create<ObservedNode>();
    auto oldChild = named("old");
    root->setChild(oldChild);
    Recorder recorder;
    // The address of this variable serves as the context; its value is not used.
    int context = 0;
    root->addObserver(&recorder, "child.name", NewOldPrior, &context);

    // The last key changes.
    oldChild->setName("renamed");
    expectPriorAndAfter(recorder.notices, "old", "renamed");
    EXPECT_EQ(recorder.notices[1].keyPath, "child.name");
    EXPECT_EQ(recorder.notices[1].object, root.get());
    EXPECT_EQ(recorder.notices[1].context, &context);

    // The intermediate object is replaced.
    recorder.notices.clear();
    auto newChild = named("new");
    root->setChild(newChild);
    // Nothing was renamed here, yet the value at the end of the path went from "renamed" to "new",
    // and the observer hears that as a change of the whole path.
    expectPriorAndAfter(recorder.notices, "renamed", "new");
    EXPECT_FALSE(oldChild->hasObservers());
    EXPECT_TRUE(newChild->hasObservers());

    // The old object is no longer heard, the new one is.
    recorder.notices.clear();
    // This rename goes unheard but still takes effect, which is why the old value reported after
    // re-attaching is "ignored".
    oldChild->setName("ignored");
    EXPECT_TRUE(recorder.notices.isEmpty());
    newChild->setName("newer");
    expectPriorAndAfter(recorder.notices, "new", "newer");

    // A path through a missing object gives null values and re-attaches later.
    recorder.notices.clear();
    root->setChild(nullptr);
    expectPriorAndAfter(recorder.notices, "newer", QVariant());
    root->setChild(oldChild);
    // Putting the child back is itself a change of the path, so its notices are dropped before the
    // rename is checked.
    recorder.notices.clear();
    oldChild->setName("back");
    expectPriorAndAfter(recorder.notices, "ignored", "back");

    root->removeObserver(&recorder, "child.name", &context);
    // One removal on the root must also take the registration off the child that the path
    // currently runs through.
    EXPECT_FALSE(root->hasObservers());
    EXPECT_FALSE(oldChild->hasObservers());
    EXPECT_FALSE(newChild->hasObservers());
}

// A registration on a three-part path sits on each object along it, so swapping the first child
// has to release both a and b and attach to a2 and b2.
TEST(KeyValueObserving, ReplacingAMiddleObjectMovesEveryDeeperRegistration)
{
    // root.child(a).child(b).name
    auto root = create<ObservedNode>();
    auto a = create<ObservedNode>();
    auto b = named("b");
    root->setChild(a);
    a->setChild(b);
    Recorder recorder;
    // Without the prior option each change gives a single notice, so the sizes below count changes
    // directly.
    root->addObserver(&recorder, "child.child.name", platform::KeyValueObservingOptionNew);

    auto a2 = create<ObservedNode>();
    auto b2 = named("b2");
    a2->setChild(b2);
    root->setChild(a2);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].change.newValue, QVariant("b2"));
    EXPECT_FALSE(a->hasObservers());
    EXPECT_FALSE(b->hasObservers());

    recorder.notices.clear();
    b->setName("stale");
    // The object a left the path with its child, so giving it a new child must not attach the
    // observer to that child either.
    a->setChild(named("stale"));
    EXPECT_TRUE(recorder.notices.isEmpty());
    a2->setChild(named("b3")); // the middle of the new chain
    b2->setName("unheard");    // b2 has left the path
    // The single notice comes from the new middle child; the rename of b2 after it adds none.
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].change.newValue, QVariant("b3"));
    root->removeObserver(&recorder, "child.child.name");
}

// One row of the options table: the flags to register with, and the shape of the notices expected
// for a change from "a" to "b".
struct OptionsCase
{
    platform::KeyValueObservingOptions options;
    // Leaves out the notice at registration, which the test clears before it makes the change.
    int notices; // for one change after registering
    bool hasOld, hasNew, firstIsPrior;
    bool initial; // a notice at registration
};

class ObservationOptions : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(ObservationOptions, DecideWhatNoticesCarry)
{
    const OptionsCase c = GetParam();
    auto node = named("a");
    Recorder recorder;
    node->addObserver(&recorder, "name", c.options);
    if (c.initial) {
        ASSERT_EQ(recorder.notices.size(), 1);
        // The notice at registration carries the current value only if new values were asked for;
        // the initial option alone gives a notice without values.
        EXPECT_EQ(recorder.notices[0].change.newValue, (c.hasNew ? QVariant("a") : QVariant()));
        EXPECT_FALSE(recorder.notices[0].change.oldValue.isValid());
        recorder.notices.clear();
    }
    node->setName("b");
    ASSERT_EQ(recorder.notices.size(), c.notices);
    // When one notice is expected, first and last are the same element, so this also checks that
    // it is not a prior notice.
    EXPECT_EQ(recorder.notices.first().change.isPrior, c.firstIsPrior);
    // The notice after the change comes last, whether or not a prior one precedes it.
    const platform::KeyValueChange &after = recorder.notices.last().change;
    EXPECT_FALSE(after.isPrior);
    EXPECT_EQ(after.kind, KeyValueChangeKind::Setting);
    EXPECT_EQ(after.oldValue, (c.hasOld ? QVariant("a") : QVariant()));
    EXPECT_EQ(after.newValue, (c.hasNew ? QVariant("b") : QVariant()));
    node->removeObserver(&recorder, "name");
}

// Options are bit flags joined with |. Zero is a valid choice and still gives one notice per
// change, with neither value in it.
INSTANTIATE_TEST_SUITE_P(
    Table, ObservationOptions,
    testing::Values(
        OptionsCase{0, 1, false, false, false, false},
        OptionsCase{platform::KeyValueObservingOptionNew, 1, false, true, false, false},
        OptionsCase{platform::KeyValueObservingOptionOld, 1, true, false, false, false},
        OptionsCase{NewOldPrior, 2, true, true, true, false},
        OptionsCase{platform::KeyValueObservingOptionInitial | platform::KeyValueObservingOptionNew,
                    1, false, true, false, true},
        OptionsCase{platform::KeyValueObservingOptionInitial, 1, false, false, false, true}));

TEST(KeyValueObserving, ContextsKeepRegistrationsApart)
{
    auto node = named("a");
    Recorder recorder;
    // Two variables give two distinct addresses, which is all that separates the two registrations
    // of the same observer and key.
    int first = 0, second = 0;
    node->addObserver(&recorder, "name", 0, &first);
    node->addObserver(&recorder, "name", 0, &second);
    node->setName("b");
    ASSERT_EQ(recorder.notices.size(), 2);
    EXPECT_EQ(recorder.notices[0].context, &first); // in the order registered
    EXPECT_EQ(recorder.notices[1].context, &second);

    node->removeObserver(&recorder, "name", &first);
    recorder.notices.clear();
    node->setName("c");
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].context, &second);

    // Removing what is not registered raises an exception: here a context already removed, then a
    // key never observed, then an observer never added.
    EXPECT_THROW(node->removeObserver(&recorder, "name", &first), platform::Exception);
    EXPECT_THROW(node->removeObserver(&recorder, "value"), platform::Exception);
    Recorder stranger;
    EXPECT_THROW(node->removeObserver(&stranger, "name"), platform::Exception);

    // Without a context, the most recent registration of observer and path goes.
    node->addObserver(&recorder, "name", 0, &first);
    // At this point the second context is the older registration and the first, just added again,
    // the newer one. The call drops the newer, so the next change is heard with the second
    // context.
    node->removeObserver(&recorder, "name");
    recorder.notices.clear();
    node->setName("d");
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].context, &second);
    node->removeObserver(&recorder, "name");
    EXPECT_FALSE(node->hasObservers());
}

// Observes computed keys that are never set themselves; their notices come from changes to the
// keys they depend on.
TEST(KeyValueObserving, DependentKeysAreHeardThroughWhatAffectsThem)
{
    auto person = create<Person>();
    person->setFirst("Ada");
    person->setLast("Byron");
    Recorder recorder;
    person->addObserver(&recorder, "fullName", NewOldPrior);

    person->setFirst("Augusta");
    // The old full name has to be worked out before the first name changes, since afterwards it
    // can no longer be computed.
    expectPriorAndAfter(recorder.notices, "Ada Byron", "Augusta Byron");
    recorder.notices.clear();
    person->setLast("King");
    expectPriorAndAfter(recorder.notices, "Augusta Byron", "Augusta King");
    person->removeObserver(&recorder, "fullName");

    // A dotted dependency follows the object along its path.
    auto owner = named("Ann");
    person->setOwner(owner);
    person->addObserver(&recorder, "ownerName", platform::KeyValueObservingOptionNew);
    recorder.notices.clear();
    owner->setName("Anna");
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].change.newValue, QVariant("Anna"));
    auto other = named("Bea");
    person->setOwner(other);
    // The former owner has left the dependency path, so this rename adds nothing and the two
    // notices are the earlier rename and the change of owner.
    owner->setName("unheard");
    ASSERT_EQ(recorder.notices.size(), 2);
    EXPECT_EQ(recorder.notices[1].change.newValue, QVariant("Bea"));
    person->removeObserver(&recorder, "ownerName");
    // Removing the observation must also release the owner reached through the dependency, not
    // just the person.
    EXPECT_FALSE(other->hasObservers());

    // Keys that affect each other in a circle neither hang nor repeat.
    person->addObserver(&recorder, "ping");
    recorder.notices.clear();
    // The bracket is opened and closed by hand with no value changed. Since ping and pong affect
    // each other, following the dependencies has to stop at a key already visited, and ping is
    // reported once.
    person->willChangeValueForKey("pong");
    person->didChangeValueForKey("pong");
    EXPECT_EQ(recorder.notices.size(), 1);
    person->removeObserver(&recorder, "ping");
}

TEST(KeyValueObserving, NestedChangesOfAKeyReachObserversOnce)
{
    auto node = named("start");
    Recorder recorder;
    node->addObserver(&recorder, "name", NewOldPrior);
    // The outermost bracket decides the notices: the old value is taken when it opens and the new
    // one when it closes. The change from "start" through "middle" to "end" therefore gives one
    // pair, and "middle" is never reported.
    node->willChangeValueForKey("name");
    node->setName("middle"); // a notifying setter inside an open bracket
    node->setName("end");
    node->didChangeValueForKey("name");
    expectPriorAndAfter(recorder.notices, "start", "end");
    node->removeObserver(&recorder, "name");
}

// Inserts, removes and replaces list elements, and checks that a notice carries the affected
// indexes and elements rather than the whole list.
TEST(KeyValueObserving, ToManyChangesCarryIndexesAndElements)
{
    auto node = create<ObservedNode>();
    node->setItems({"a", "b", "c", "d"});
    auto root = create<ObservedNode>();
    root->setChild(node);
    Recorder direct, throughPath;
    node->addObserver(&direct, "items", NewOldPrior);
    root->addObserver(&throughPath, "child.items",
                      platform::KeyValueObservingOptionNew | platform::KeyValueObservingOptionOld);

    node->insertItem("x", 1);
    ASSERT_EQ(direct.notices.size(), 2);
    // This reference and the one to the insertion point into the recorder's list, so they are used
    // up before the next change appends to it and may move its elements.
    const platform::KeyValueChange &prior = direct.notices[0].change;
    EXPECT_TRUE(prior.isPrior);
    EXPECT_EQ(prior.kind, KeyValueChangeKind::Insertion);
    ASSERT_TRUE(prior.indexes);
    // The indexes are known before the insertion happens, so the prior notice has them already.
    EXPECT_EQ(*prior.indexes, IndexSet(1));
    const platform::KeyValueChange &inserted = direct.notices[1].change;
    EXPECT_EQ(inserted.kind, KeyValueChangeKind::Insertion);
    EXPECT_EQ(*inserted.indexes, IndexSet(1));
    EXPECT_EQ(inserted.newValue, QVariant(QVariantList{"x"}));
    // An insertion has no old elements, so the old value stays invalid although old values were
    // asked for.
    EXPECT_FALSE(inserted.oldValue.isValid());

    IndexSet removed;
    removed.add(0);
    // The range starts at 3 and is 2 long, covering indexes 3 and 4. Together with index 0 that
    // picks a, c and d out of a, x, b, c, d and leaves x, b.
    removed.add(Range(3, 2)); // "a", "c", "d" of a x b c d
    node->removeItems(removed);
    const platform::KeyValueChange &removal = direct.notices.last().change;
    EXPECT_EQ(removal.kind, KeyValueChangeKind::Removal);
    EXPECT_EQ(*removal.indexes, removed);
    // The removed elements are listed in index order, without the gaps between them.
    EXPECT_EQ(removal.oldValue, QVariant(QVariantList{"a", "c", "d"}));
    EXPECT_FALSE(removal.newValue.isValid());
    EXPECT_EQ(node->items(), (QVariantList{"x", "b"}));

    // After the removal "b" is at index 1. A replacement carries both lists, each with the one
    // element concerned.
    node->replaceItem(1, "B");
    const platform::KeyValueChange &replacement = direct.notices.last().change;
    EXPECT_EQ(replacement.kind, KeyValueChangeKind::Replacement);
    EXPECT_EQ(replacement.oldValue, QVariant(QVariantList{"b"}));
    EXPECT_EQ(replacement.newValue, QVariant(QVariantList{"B"}));

    // An observer of a path ending in the list hears the same kinds.
    ASSERT_EQ(throughPath.notices.size(), 3);
    EXPECT_EQ(throughPath.notices[1].change.kind, KeyValueChangeKind::Removal);
    EXPECT_EQ(throughPath.notices[1].change.oldValue, QVariant(QVariantList{"a", "c", "d"}));
    // Replacing the object that holds the list is a plain setting.
    root->setChild(create<ObservedNode>());
    EXPECT_EQ(throughPath.notices.last().change.kind, KeyValueChangeKind::Setting);
    // The new child has no items, so the new value is an empty list, not a null.
    EXPECT_EQ(throughPath.notices.last().change.newValue, QVariant(QVariantList()));
    EXPECT_FALSE(throughPath.notices.last().change.indexes);

    node->removeObserver(&direct, "items");
    root->removeObserver(&throughPath, "child.items");
}

TEST(KeyValueObserving, ObserversMayChangeRegistrationsInsideANotice)
{
    auto node = named("a");
    Recorder quitter, adder, bystander, late;
    quitter.onNotice = [&](const Notice &) { node->removeObserver(&quitter, "name"); };
    adder.onNotice = [&](const Notice &) {
        // The recorder stores a notice before it calls this hook, so a size of 1 means the first
        // notice. Without the check each further change would register the late observer again.
        if (adder.notices.size() == 1)
            node->addObserver(&late, "name");
    };
    node->addObserver(&quitter, "name");
    node->addObserver(&adder, "name");
    node->addObserver(&bystander, "name");

    node->setName("b");
    // Removing itself in the middle of delivery must not make the observers after it miss their
    // turn.
    EXPECT_EQ(quitter.notices.size(), 1);
    EXPECT_EQ(adder.notices.size(), 1);
    EXPECT_EQ(bystander.notices.size(), 1);
    EXPECT_EQ(late.notices.size(), 0); // joined during this change

    node->setName("c");
    EXPECT_EQ(quitter.notices.size(), 1);
    EXPECT_EQ(bystander.notices.size(), 2);
    // The late observer, registered during the previous change, hears this one.
    EXPECT_EQ(late.notices.size(), 1);

    // An observer that removes a later observer before its turn: that one is
    // not told.
    Recorder remover;
    remover.onNotice = [&](const Notice &) { node->removeObserver(&bystander, "name"); };
    node->removeObserver(&adder, "name");
    node->removeObserver(&late, "name");
    node->addObserver(&remover, "name");
    // Notices go out in the order of registration. The bystander was registered before the
    // remover, so it is taken out and added again to come after it.
    node->removeObserver(&bystander, "name");
    node->addObserver(&bystander, "name");
    node->setName("d");
    EXPECT_EQ(remover.notices.size(), 1);
    // The count stays at 2, from the changes to "b" and "c".
    EXPECT_EQ(bystander.notices.size(), 2); // removed before its turn
    // The bystander was already removed inside the notice, so the remover is the last registration
    // left on the node.
    node->removeObserver(&remover, "name");
    EXPECT_FALSE(node->hasObservers());
}

// Covers both ends of a registration disappearing: first the observed object is destroyed with
// observers attached, then an observer is destroyed while registered.
TEST(KeyValueObserving, AnObservedObjectMayGoAwayWithObserversAttached)
{
    LogCapture capture;
    Recorder recorder;
    auto root = create<ObservedNode>();
    {
        auto node = named("doomed");
        node->addObserver(&recorder, "name");
        root->setChild(node);
        root->addObserver(&recorder, "child.name");
        // The child is dropped without a notice, so the path observation has no chance to detach
        // from the node before the node is destroyed at the end of this block.
        root->setChildSilently(nullptr); // the faulty setter leaves a stale registration
    }
    // Two registrations were attached to the node, its own and the one from the path, yet its
    // destruction logs a single line that names the class.
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].contains("ObservedNode")) << capture.lines()[0].toStdString();

    // The path observation lives on and re-attaches when told of a new child.
    auto fresh = named("fresh");
    root->setChild(fresh);
    fresh->setName("heard");
    // One notice comes from setting the new child and one from renaming it.
    ASSERT_EQ(recorder.notices.size(), 2);
    root->removeObserver(&recorder, "child.name");
    EXPECT_FALSE(fresh->hasObservers());

    // The observer itself going away while registered takes its
    // registrations with it.
    capture.clear();
    {
        Recorder forgetful;
        root->addObserver(&forgetful, "child.name");
    }
    EXPECT_EQ(capture.lines().size(), 1);
    EXPECT_FALSE(root->hasObservers());
    // With the registration gone, this change must not reach the destroyed observer.
    fresh->setName("nobody listens");
}

TEST(KeyValueObserving, SettingThroughCodingNotifiesOnceThroughTheSetter)
{
    auto node = named("a");
    Recorder recorder;
    node->addObserver(&recorder, "name", platform::KeyValueObservingOptionNew);
    // Setting by key runs the property's own setter, which already notifies. The change must not
    // be announced a second time by the key lookup around it.
    node->setValueForKey("b", "name");
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].change.newValue, QVariant("b"));
    node->removeObserver(&recorder, "name");
}

TEST(KeyValueObserving, AnUnhandledNoticeRaisesAndLeavesNoBracketOpen)
{
    auto node = named("a");
    // The plain base observer does not handle notices, so delivering one to it raises an
    // exception.
    platform::KeyValueObserver plain;
    // The prior option makes the exception come from the notice before the change, while the
    // bracket is being opened.
    node->addObserver(&plain, "name", platform::KeyValueObservingOptionPrior);
    EXPECT_THROW(node->setName("b"), platform::Exception);
    // The failed delivery leaves the registration in place, so it still has to be removed, and
    // removing it does not throw.
    node->removeObserver(&plain, "name");

    // An observer that throws in a prior notice still hears later changes.
    Recorder recorder;
    bool fail = true;
    recorder.onNotice = [&](const Notice &) {
        // The exchange clears the flag as it reads it, so the hook throws on its first call and
        // stays quiet from then on.
        if (std::exchange(fail, false))
            throw std::runtime_error("observer failed");
    };
    node->addObserver(&recorder, "name", platform::KeyValueObservingOptionPrior);
    // The observer's own exception passes through the setter with its type unchanged.
    EXPECT_THROW(node->setName("c"), std::runtime_error);
    recorder.notices.clear();
    node->setName("d");
    // The prior notice and the later one both arrive. Had the failed change left its bracket open,
    // this change would count as nested inside it and the observer would hear nothing.
    EXPECT_EQ(recorder.notices.size(), 2);
    node->removeObserver(&recorder, "name");
}

TEST(KeyValueObserving, NoticesArriveOnTheChangingThreadBeforeTheSetterReturns)
{
    auto node = named("a");
    Recorder recorder;
    std::thread::id noticeThread;
    recorder.onNotice = [&](const Notice &) { noticeThread = std::this_thread::get_id(); };
    node->addObserver(&recorder, "name");
    std::thread::id workerThread;
    std::size_t seenBeforeReturn = 0;
    std::thread worker([&] {
        workerThread = std::this_thread::get_id();
        node->setName("b");
        // Read on the worker right after the setter returns, so a notice delivered later or from
        // another thread would leave this at 0.
        seenBeforeReturn = std::size_t(recorder.notices.size());
    });
    // Joining orders the worker's writes before the reads below, so the plain variables need no
    // lock.
    worker.join();
    EXPECT_EQ(seenBeforeReturn, 1u);
    EXPECT_EQ(noticeThread, workerThread);
    node->removeObserver(&recorder, "name");
}

// Runs the same observe, change and remove cycle on four threads, each with its own recorder and
// root, so that the registration table is the state they share.
TEST(KeyValueObserving, ObjectsObservedOnSeveralThreadsAtOnce)
{
    // Each thread observes and changes objects of its own; registrations
    // share one table, which must hold up.
    constexpr int Threads = 4, Rounds = 200;
    std::vector<std::thread> workers;
    // Each thread adds its count once at its end, so the total has to be atomic while the
    // recorders need not be.
    std::atomic<int> heard{0};
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&] {
            Recorder recorder;
            auto root = create<ObservedNode>();
            for (int i = 0; i < Rounds; ++i) {
                // The child is replaced while no observer is registered, so this step adds no
                // notice to the count.
                root->setChild(named("x"));
                root->addObserver(&recorder, "child.name");
                // This is the one notice of each round.
                root->child()->setName("y");
                root->removeObserver(&recorder, "child.name");
            }
            heard += int(recorder.notices.size());
        });
    for (auto &worker : workers)
        worker.join();
    // Four threads of 200 rounds give 800 notices; a lost or doubled registration would change the
    // total.
    EXPECT_EQ(heard.load(), Threads * Rounds);
}
