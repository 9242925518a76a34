/*
 * Tests the object tree: who owns an object, which model it belongs to, and what a list announces
 * when it changes. The tests build small trees with make(), change them through lists, named links
 * or the data slot, and then check owners, counters and recorded messages. Failures are examined
 * through exceptionName(), often followed by a check that the tree is as it was. Further tests
 * cover the paths up through owners, the index converter that ties a list to that of a super
 * object, and use from several threads.
 */
#include "TestModel.h"

#include "DocumentModel/KPLIndexConverter/KPLIndexConverter.h"
#include "DocumentModel/KPLObject/KPLObjectEnumerator.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace modeltests;

namespace {

template <typename T> std::shared_ptr<T> make()
{
    return platform::create<T>();
}

// Runs the work and returns the name of the platform exception it throws, or an empty string when
// it ends normally. Exceptions of other types pass through to the caller, and the reason is
// written just when something was caught.
QString exceptionName(const std::function<void()> &work, QString *reason = nullptr)
{
    try {
        work();
    } catch (const platform::Exception &e) {
        if (reason)
            *reason = e.reason();
        return e.name();
    }
    return {};
}

} // namespace

TEST(ObjectTree, SubtreeJoinsTheModelOfItsFirstOwnerAndLeavesWithItsLastOwnerThere)
{
    const Model model = makeModel();
    auto page = make<TestPage>();
    auto frame = make<TestFrame>();
    auto style = make<TestStyle>();
    // The subtree is built before it joins the model, so a single addObject() on the root has to
    // carry page, frame and style in together.
    page->addObject(frame);
    frame->linkObject(style, QStringLiteral("style"));
    EXPECT_FALSE(frame->belongsToDocument());

    model.root->addObject(page);
    for (const KPLObjectPtr &object : KPLObjectList{page, frame, style})
        EXPECT_EQ(object->documentModel(), model.root) << object->className().toStdString();
    // The frame is told of the move once before and once after it.
    EXPECT_EQ(frame->willMoveCount, 1);
    EXPECT_EQ(frame->didMoveCount, 1);
    EXPECT_EQ(frame->commandManager(), model.document);

    // A second owner elsewhere does not move the object, and keeps it in the
    // model when the page lets go of it.
    auto elsewhere = make<TestPage>();
    elsewhere->addObject(frame);
    EXPECT_EQ(frame->countOwners(), 2);
    // The page lets go while the other page still holds the frame. That page is in no model, yet
    // the frame stays in its own, because an owner remains.
    page->removeObject(frame.get());
    EXPECT_EQ(frame->documentModel(), model.root);
    EXPECT_EQ(frame->owners(), KPLObjectList{elsewhere});

    // Its last owner inside the model is the page: leaving the root takes the
    // page and what hangs on it alone out of the model.
    page->addObject(frame);
    // The page has taken the frame back before this release, so the frame is at no point without
    // an owner.
    elsewhere->removeObject(frame.get());
    model.root->removeObject(page.get());
    for (const KPLObjectPtr &object : KPLObjectList{page, frame, style})
        EXPECT_EQ(object->documentModel(), nullptr) << object->className().toStdString();
}

// Subtrees of a few objects and of many, each frame with a style of its own
// and one shared by all, the last frame linking the first: the walk meets
// shared objects more than once, and each object moves once, in and out.
TEST(ObjectTree, SubtreesOfSharedObjectsMoveEachObjectOnce)
{
    // With the page, the shared style and two objects per frame, the subtrees hold 8, 16, 18 and
    // 82 objects.
    for (const int frameCount : {3, 7, 8, 40}) {
        SCOPED_TRACE(frameCount);
        const Model model = makeModel();
        auto page = make<TestPage>();
        auto shared = make<TestStyle>();
        QList<std::shared_ptr<TestFrame>> frames;
        KPLObjectList styles;
        for (int i = 0; i < frameCount; ++i) {
            auto frame = make<TestFrame>();
            auto style = make<TestStyle>();
            frame->linkObject(style, QStringLiteral("style"));
            frame->linkObject(shared, QStringLiteral("shared"));
            page->addObject(frame);
            frames.append(frame);
            styles.append(style);
        }
        // This link gives the first frame a second owner and the walk a second way to reach it;
        // its counters must still show one move.
        frames.last()->linkObject(frames.first(), QStringLiteral("first"));

        model.root->addObject(page);
        EXPECT_EQ(page->documentModel(), model.root);
        EXPECT_EQ(shared->documentModel(), model.root);
        for (const KPLObjectPtr &style : std::as_const(styles))
            EXPECT_EQ(style->documentModel(), model.root);
        for (const auto &frame : std::as_const(frames)) {
            EXPECT_EQ(frame->documentModel(), model.root);
            EXPECT_EQ(frame->willMoveCount, 1);
            EXPECT_EQ(frame->didMoveCount, 1);
        }

        // With one owner each, the page takes them all out.
        frames.last()->unlinkObjectForKey(QStringLiteral("first"));
        // After this loop the shared style has no owner left, so the checks that follow look at
        // the page, the frames and their own styles.
        for (const auto &frame : std::as_const(frames))
            frame->unlinkObjectForKey(QStringLiteral("shared"));
        model.root->removeObject(page.get());
        EXPECT_EQ(page->documentModel(), nullptr);
        for (const KPLObjectPtr &style : std::as_const(styles))
            EXPECT_EQ(style->documentModel(), nullptr);
        for (const auto &frame : std::as_const(frames)) {
            EXPECT_EQ(frame->documentModel(), nullptr);
            EXPECT_EQ(frame->willMoveCount, 2);
            EXPECT_EQ(frame->didMoveCount, 2);
        }
    }
}

TEST(ObjectTree, ObjectsJoinNoModelWithoutBaseDocumentAndControllersNeverMoveThem)
{
    auto orphanRoot = make<TestDoc>(); // no base document, like the default-styles model
    auto frame = make<TestFrame>();
    auto style = make<TestStyle>();
    frame->linkObject(style, QStringLiteral("style"));
    orphanRoot->addObject(frame);
    EXPECT_EQ(frame->documentModel(), nullptr);
    EXPECT_EQ(style->documentModel(), nullptr);

    // The first owner decides: a second owner inside a document does not
    // move the frame; as its only owner it does.
    const Model model = makeModel();
    // The frame has no model because its first owner belongs to none, and a further owner inside a
    // document does not change that. Both let go before the root is added again as a new first
    // owner, which brings the frame in and the style along with it.
    model.root->addObject(frame);
    EXPECT_EQ(frame->documentModel(), nullptr);
    model.root->removeObject(frame.get());
    orphanRoot->removeObject(frame.get());
    model.root->addObject(frame);
    EXPECT_EQ(frame->documentModel(), model.root);
    EXPECT_EQ(style->documentModel(), model.root);

    // A node of another layer is an owner but never decides the model.
    auto view = make<TestViewNode>();
    // The data slot counts as ownership, so the frame now has the root and the view as owners;
    // setting null releases it again.
    view->setData(frame);
    EXPECT_EQ(frame->countOwners(), 2);
    view->setData(nullptr);
    EXPECT_EQ(frame->documentModel(), model.root);
    // Asking the view node for a document model trips an assertion instead of giving null, so
    // callers must know which layer they are in.
    EXPECT_THROW(view->documentModel(), platform::AssertionFailure);
}

TEST(ObjectTree, ADestroyedOwnerUnlinksWhatItHeld)
{
    auto frame = make<TestFrame>();
    auto style = make<TestStyle>();
    {
        // Page and owner die at the end of this block while frame and style live on. What the two
        // record about their owners must be cleared by then, or it would refer to destroyed
        // objects.
        auto page = make<TestPage>();
        page->addObject(frame);
        page->linkObject(style, QStringLiteral("style"));
        auto owner = make<TestPage>();
        owner->setData(frame);
        EXPECT_EQ(frame->countOwners(), 2);
    }
    EXPECT_EQ(frame->countOwners(), 0);
    EXPECT_TRUE(frame->owners().isEmpty());
    EXPECT_EQ(style->countOwners(), 0);
}

TEST(ObjectTree, NamedLinksCountAsOwnershipPerLink)
{
    auto owner = make<TestPage>();
    auto style = make<TestStyle>();
    // One owner counts once for the list entry and once for the named link, so the count is 2: it
    // is a number of links, not of distinct owners.
    owner->addObject(style);
    owner->linkObject(style, QStringLiteral("current"));
    EXPECT_EQ(style->countOwners(), 2);

    // linkObject() does not replace: a key in use raises an exception and keeps its link.
    // overlinkObjectForKey() does replace, and with null it just removes, which leaves the list
    // entry as the one remaining ownership.
    EXPECT_EQ(
        exceptionName([&] { owner->linkObject(make<TestStyle>(), QStringLiteral("current")); }),
        KPLOBJCannotLinkNamed);
    EXPECT_EQ(owner->linkedObjectForKey(QStringLiteral("current")), style);

    owner->overlinkObjectForKey(QStringLiteral("current"), nullptr);
    EXPECT_EQ(owner->linkedObjectForKey(QStringLiteral("current")), nullptr);
    EXPECT_TRUE(owner->namedLinks().isEmpty());
    EXPECT_EQ(style->countOwners(), 1);
    // Unlinking a key that was never used does nothing, whereas linking null is an assertion
    // failure.
    owner->unlinkObjectForKey(QStringLiteral("never linked"));
    EXPECT_THROW(owner->linkObject(nullptr, QStringLiteral("x")), platform::AssertionFailure);
}

TEST(ObjectTree, ChangeMessagesReachOwnersControllersAndDelegatesInOrder)
{
    auto frame = make<TestFrame>();
    auto first = make<ListeningOwner>();
    auto second = make<ListeningOwner>();
    auto delegate = make<ListeningOwner>();
    first->addObject(frame);
    second->linkObject(frame, QStringLiteral("f"));
    frame->addDelegate(delegate);

    // One call reaches the owner by list, the owner by name and the delegate, each of them once.
    frame->informOwnersAboutChange();
    EXPECT_EQ(first->heard, QStringList{QStringLiteral("dataDidChange")});
    EXPECT_EQ(second->heard, QStringList{QStringLiteral("dataDidChange")});
    EXPECT_EQ(delegate->heard, QStringList{QStringLiteral("dataDidChange")});

    // A delegate that is gone is skipped.
    std::weak_ptr<ListeningOwner> gone;
    {
        // The frame does not keep its delegates alive: this one ends with the block, so the next
        // message passes over it and delegates() counts the other one alone.
        auto temporary = make<ListeningOwner>();
        frame->addDelegate(temporary);
        gone = temporary;
    }
    frame->setData(make<TestColor>());
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(delegate->heard.last(), QStringLiteral("data"));
    EXPECT_EQ(frame->delegates().size(), 1);
}

TEST(ListedSubObjects, InsertionAndRemovalAreAnnouncedAndGuarded)
{
    auto owner = make<ListeningOwner>();
    auto list = make<TestPage>(); // a list announces its own messages
    owner->addObject(list);

    KPLObjectList frames;
    for (int i = 0; i < 5; ++i)
        frames.append(make<TestFrame>());
    auto listener = make<ListeningOwner>();
    list->addDelegate(listener);
    list->addObjectsFromArray(frames);
    EXPECT_EQ(listener->heard.first(), QStringLiteral("listInsert 0"));
    listener->heard.clear();

    // A duplicate is refused and leaves the list as it was.
    EXPECT_EQ(exceptionName([&] { list->addObject(frames[1]); }),
              QStringLiteral("Sub object already exists in receiver."));
    EXPECT_EQ(list->objects(), frames);
    EXPECT_EQ(frames[1]->countOwners(), 1);

    // A ranged removal goes from the range's last index down.
    list->removeObjectsInRange(platform::Range(2, 2));
    // Range(2, 2) starts at 2 and has length 2, so it covers the indexes 2 and 3. Going down keeps
    // the lower index valid after the first removal; afterwards frames[4] has moved from index 4
    // to 2.
    EXPECT_EQ(listener->heard,
              (QStringList{QStringLiteral("willRemove 3"), QStringLiteral("listRemove"),
                           QStringLiteral("willRemove 2"), QStringLiteral("listRemove")}));
    EXPECT_EQ(list->objects(), (KPLObjectList{frames[0], frames[1], frames[4]}));
    EXPECT_EQ(frames[2]->countOwners(), 0);

    QString reason;
    EXPECT_EQ(exceptionName([&] { list->objectAtIndex(7); }, &reason), KPLOBJRangeException);
    // The upper bound in the text is the count, 3, and not the last valid index, 2.
    EXPECT_EQ(reason, QStringLiteral("Range exception: Index 7 is out of range (0..3)"));
    // A range of length 0 is invalid in itself. Range(2, 2) is well formed but reaches index 3 of
    // a list of three, which raises a different exception; neither call removes anything.
    EXPECT_EQ(exceptionName([&] { list->removeObjectsInRange(platform::Range(1, 0)); }),
              KPLOBJInvalRangeException);
    EXPECT_EQ(exceptionName([&] { list->removeObjectsInRange(platform::Range(2, 2)); }),
              KPLOBJRangeException);
    EXPECT_EQ(list->count(), 3);

    listener->heard.clear();
    // Exchanging an index with itself changes nothing and so announces nothing.
    list->exchangeObjectAtIndex(1, 1);
    EXPECT_TRUE(listener->heard.isEmpty());
    list->exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(listener->heard, QStringList{QStringLiteral("exchange 0 2")});

    // Moving past the end puts the object last.
    const KPLObjectPtr first = list->objectAtIndex(0);
    list->moveObjectFromIndex(0, 99);
    EXPECT_EQ(list->lastObject(), first);
    EXPECT_EQ(list->count(), 3);

    list->removeAllObjects();
    // Once the last entry is gone there is no list at all: downlinks() is null, while count()
    // still answers 0. Removing an object that is not listed raises an exception.
    EXPECT_EQ(list->downlinks(), nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(exceptionName([&] { list->removeObject(frames[0].get()); }),
              KPLOBJInvalRangeException);
}

// Readers of the list leave it as it is, also while a copy of it that
// objects() handed out shares its storage: drawing threads read the lists
// of one model at once, and a reader that copied the shared storage for
// itself would replace it under the others (a read past a freed block).
TEST(ListedSubObjects, ReadersNeverCopyAListSharedWithAnEarlierCopy)
{
    auto page = make<TestPage>();
    page->addObject(make<TestStyle>());
    page->addObject(make<TestFrame>());
    const KPLObjectList handedOut = page->objects();
    // Qt lists share their storage until one of them is accessed for writing, and a non-const
    // access to a shared list already copies it. The address of the storage shows whether that
    // happened.
    const auto *storage = page->downlinks()->constData();
    // Without real sharing at this point the test would prove nothing, so it stops here.
    ASSERT_EQ(handedOut.constData(), storage);

    EXPECT_EQ(page->countObjectsOfKind(TestFrame::staticClass()), 1);
    EXPECT_NE(page->firstObjectOfKind(TestFrame::staticClass()), nullptr);
    EXPECT_EQ(page->objectsWhichAreMemberOfClass(TestFrame::staticClass()).size(), 1);
    EXPECT_EQ(page->objectsOfKind(TestStyle::staticClass()).size(), 1);
    EXPECT_TRUE(page->containsObject(handedOut.constLast().get()));
    EXPECT_EQ(page->lastObject(), handedOut.constLast());
    EXPECT_EQ(page->downlinks()->constData(), storage);

    // Many threads reading at once see the same list throughout.
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    // Four threads make 2000 rounds of two reads each. The handed-out list stays alive all the
    // while, so the storage remains shared and a reader that copied it would do so under the
    // others.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (page->countObjectsOfKind(TestFrame::staticClass()) != 1 ||
                    page->lastObject() != handedOut.constLast())
                    ++wrong;
        });
    // The threads use local variables by reference and must end before the test looks at the
    // results and returns.
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(page->downlinks()->constData(), storage);
}

TEST(ListedSubObjects, AFailedReplacementKeepsTheOldEntry)
{
    auto list = make<TestPage>();
    auto old = make<TestFrame>();
    auto other = make<TestFrame>();
    list->addObject(old);
    list->addObject(other);
    // The replacement is already listed: its insertion fails.
    EXPECT_EQ(exceptionName([&] { list->replaceObjectAtIndex(0, other); }),
              QStringLiteral("Sub object already exists in receiver."));
    EXPECT_EQ(list->objects(), (KPLObjectList{old, other}));
    EXPECT_EQ(old->owners(), KPLObjectList{list});
}

TEST(ListedSubObjects, QueriesByClassAndRelativeIndexes)
{
    auto page = make<TestPage>();
    EXPECT_TRUE(page->objectsOfKind(TestFrame::staticClass()).isEmpty());
    auto style = make<TestStyle>();
    auto frameA = make<TestFrame>();
    auto frameB = make<TestFrame>();
    page->addObject(style);
    page->addObject(frameA);
    EXPECT_EQ(page->objectsOfKind(TestFrame::staticClass()), KPLObjectList{frameA});
    page->addObject(frameB);
    EXPECT_EQ(page->objectsOfKind(TestFrame::staticClass()), (KPLObjectList{frameA, frameB}));
    EXPECT_EQ(page->objectsOfKind(KPLData::staticClass()).size(), 3);

    // The list is style, frameA, frameB. Relative index 0 among frames is absolute 1, and 1 is 2;
    // 5 lies past the last frame and gives 3, the count of the list. For a class with no entry at
    // all the answer is 0.
    EXPECT_EQ(page->convertRelIndexToAbsIndexWithClass(0, TestFrame::staticClass()), 1);
    EXPECT_EQ(page->convertRelIndexToAbsIndexWithClass(1, TestFrame::staticClass()), 2);
    EXPECT_EQ(page->convertRelIndexToAbsIndexWithClass(5, TestFrame::staticClass()), 3);
    EXPECT_EQ(page->convertRelIndexToAbsIndexWithClass(0, TestColor::staticClass()), 0);

    // Null as the class means no filter, so the enumerator yields the whole list.
    EXPECT_EQ(page->objectEnumeratorWithObjectsKindOfClass(nullptr).allObjects(), page->objects());
    EXPECT_EQ(page->objectEnumeratorWithObjectsKindOfClass(&TestFrame::staticClass()).allObjects(),
              (KPLObjectList{frameA, frameB}));
}

TEST(ObjectTree, SubtreeWalkVisitsInPreOrderAndHonoursSkipAndStop)
{
    auto root = make<TestPage>();
    auto a = make<TestPage>();
    auto a1 = make<TestFrame>();
    auto b = make<TestPage>();
    auto b1 = make<TestFrame>();
    auto c = make<TestFrame>();
    root->addObject(a);
    a->addObject(a1);
    root->addObject(b);
    b->addObject(b1);
    root->addObject(c);

    QList<platform::Object *> visited;
    // The root is not passed to the callback. Skipping at a leaves a1 out; stopping at b1 ends the
    // walk below b, but c, a sibling of b, is still visited. Hence a, b, b1, c.
    root->enumerateObjectsInSubtree([&](const platform::ObjectPtr &object, bool &skip, bool &stop) {
        visited.append(object.get());
        skip = object == a;
        stop = object == b1; // ends b's remaining sub-objects only
    });
    EXPECT_EQ(visited, (QList<platform::Object *>{a.get(), b.get(), b1.get(), c.get()}));
}

TEST(StructurePaths, OnePathPerWayUpAndLoopsEnd)
{
    auto top = make<TestPage>();
    auto left = make<TestPage>();
    auto right = make<TestPage>();
    auto frame = make<TestFrame>();
    top->addObject(left);
    top->addObject(right);
    left->addObject(frame);
    right->addObject(frame);

    // A path runs from the top down to the direct owner and leaves out the frame itself. No
    // TestDoc is above it, so both paths run up to the page that has no owner.
    const QList<KPLStructurePath> paths =
        frame->structurePathsWithStopAtInstanceOfClass(TestDoc::staticClass());
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], (KPLStructurePath{top, left}));
    EXPECT_EQ(paths[1], (KPLStructurePath{top, right}));
    // The top page lies on both paths, so there is no single one and the result is empty; the left
    // page lies on one, which is returned.
    EXPECT_TRUE(frame->singleStructurePathContainingObjectIdenticalTo(top.get(), {}).isEmpty());
    EXPECT_EQ(frame->singleStructurePathContainingObjectIdenticalTo(left.get(), {}),
              (KPLStructurePath{top, left}));
    EXPECT_EQ(frame->firstSuperObjectsOfClass(TestPage::staticClass(), TestDoc::staticClass()),
              (KPLObjectList{left, right}));
    EXPECT_TRUE(top->structurePathsWithStopAtInstanceOfClass(TestDoc::staticClass()).isEmpty());

    // A loop of owners: every path ends without repeating an object.
    auto loopA = make<TestPage>();
    auto loopB = make<TestPage>();
    loopA->addObject(loopB);
    loopB->addObject(loopA);
    for (const KPLStructurePath &path :
         loopA->structurePathsWithStopAtInstanceOfClass(TestDoc::staticClass())) {
        QSet<KPLObject *> seen;
        for (const KPLObjectPtr &object : path)
            EXPECT_FALSE(seen.contains(object.get()));
    }
    // The two pages own each other and would keep each other alive; emptying one list breaks the
    // loop.
    loopB->removeAllObjects();

    // The search goes up the path from its end. NotFound as the start begins with the direct
    // owner: it gives left at index 1, and going on from 1 gives top at 0. From 0 nothing is left,
    // so the result is null and the index becomes NotFound again.
    qint64 found = 0;
    EXPECT_EQ(KPLObject::nextSuperObjectInPath(paths[0], TestPage::staticClass(),
                                               platform::Range::NotFound, false, &found),
              left);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(
        KPLObject::nextSuperObjectInPath(paths[0], TestPage::staticClass(), found, false, &found),
        top);
    EXPECT_EQ(
        KPLObject::nextSuperObjectInPath(paths[0], TestPage::staticClass(), found, false, &found),
        nullptr);
    EXPECT_EQ(found, platform::Range::NotFound);
}

// The nearest object of a class above another, short of a stop class (here
// a page), is
// found by following a single owner per level where there is one, and by
// the full search where there are several ways up (the last way answers):
// both give what the structure paths give.
TEST(StructurePaths, SingleSuperObjectOfClassIsTheLastWayUpsNearest)
{
    // The undo function is empty unless a case ties objects into a loop of ownership that has to
    // be broken by hand.
    struct Built
    {
        KPLObjectPtr leaf, expected;
        std::function<void()> undo = [] {};
    };
    // Plain lists serve as the steps between: they are neither the class searched for nor the stop
    // class.
    const auto list = [] { return make<KPLList>(); };
    const struct
    {
        const char *structure;
        std::function<Built()> build;
    } cases[] = {
        {"owned by a frame",
         [&] {
             auto frame = make<TestFrame>();
             auto leaf = make<TestStyle>();
             frame->addObject(leaf);
             return Built{leaf, frame};
         }},
        {"a chain up to a frame, past the frame above it",
         [&] {
             auto outer = make<TestFrame>();
             auto frame = make<TestFrame>();
             auto a = list(), b = list();
             auto leaf = make<TestStyle>();
             outer->addObject(frame);
             frame->addObject(a);
             a->addObject(b);
             b->addObject(leaf);
             return Built{leaf, frame};
         }},
        {"the stop class before a frame",
         [&] {
             auto frame = make<TestFrame>();
             auto page = make<TestPage>();
             auto a = list();
             auto leaf = make<TestStyle>();
             frame->addObject(page);
             page->addObject(a);
             a->addObject(leaf);
             return Built{leaf, nullptr};
         }},
        {"no frame above",
         [&] {
             auto a = list(), b = list();
             auto leaf = make<TestStyle>();
             a->addObject(b);
             b->addObject(leaf);
             return Built{leaf, nullptr};
         }},
        {"two ways up, each to a frame",
         [&] {
             auto first = make<TestFrame>(), second = make<TestFrame>();
             auto a = list(), b = list();
             auto leaf = make<TestStyle>();
             first->addObject(a);
             second->addObject(b);
             a->addObject(leaf);
             b->addObject(leaf);
             return Built{leaf, second};
         }},
        {"a way up to a frame, then one without",
         [&] {
             auto frame = make<TestFrame>();
             auto a = list(), b = list();
             auto leaf = make<TestStyle>();
             frame->addObject(a);
             a->addObject(leaf);
             b->addObject(leaf);
             return Built{leaf, frame};
         }},
        {"several ways up higher on the chain",
         [&] {
             auto first = make<TestFrame>(), second = make<TestFrame>();
             auto a = list();
             auto leaf = make<TestStyle>();
             first->addObject(a);
             second->addObject(a);
             a->addObject(leaf);
             return Built{leaf, second};
         }},
        {"a loop of owners",
         [&] {
             auto a = list(), b = list();
             auto leaf = make<TestStyle>();
             a->addObject(b);
             b->addObject(a);
             a->addObject(leaf);
             // The function holds both lists, so they can still be reached and emptied after the
             // case has returned.
             return Built{leaf, nullptr, [a, b] {
                              a->removeAllObjects();
                              b->removeAllObjects();
                          }};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.structure);
        const Built built = c.build();
        // The full search is the reference: its last path wins, and the last object of that path
        // is the one nearest the leaf. No path at all stands for null. singleSuperObjectOfClass()
        // must agree with it.
        const QList<KPLStructurePath> paths = built.leaf->structurePathsWithObjectsOfKind(
            TestFrame::staticClass(),
            QList<const platform::Class *>{&TestFrame::staticClass(), &TestPage::staticClass()});
        const KPLObjectPtr searched = paths.isEmpty() ? nullptr : paths.last().last();
        EXPECT_EQ(searched, built.expected);
        EXPECT_EQ(
            built.leaf->singleSuperObjectOfClass(TestFrame::staticClass(), TestPage::staticClass()),
            built.expected);
        built.undo();
    }
}

TEST(ObjectTree, CachesAndSuperObjects)
{
    auto frame = make<TestFrame>();
    frame->addCache(42, QStringLiteral("answer"));
    EXPECT_EQ(frame->cacheForKey(QStringLiteral("answer")).toInt(), 42);
    // A new criteria descriptor makes the cached values stale, so the entry is gone although
    // nobody removed it by its key.
    frame->setCacheCriteriaDescriptor(make<TestStyle>());
    EXPECT_FALSE(frame->cacheForKey(QStringLiteral("answer")).isValid());

    auto page = make<TestPage>();
    auto child = make<TestPage>();
    page->addObject(child);
    // Two objects are refused as super object: a frame, which is of another class than the page,
    // and a page that the receiver itself lists.
    EXPECT_EQ(exceptionName([&] { page->setSuperObject(frame); }), KPLOBJInvalArgException);
    EXPECT_EQ(exceptionName([&] { page->setSuperObject(child); }), KPLOBJInvalArgException);
    auto other = make<TestPage>();
    page->setSuperObject(other);
    EXPECT_EQ(page->superObject(), other);
    ASSERT_NE(page->indexConverter(), nullptr);
    // Setting a super object also brings the index converter and counts as ownership of that
    // object; setting null undoes both.
    EXPECT_EQ(page->indexConverter()->superIndexByIndex(0), 0);
    page->setSuperObject(nullptr);
    EXPECT_EQ(page->indexConverter(), nullptr);
    EXPECT_EQ(other->countOwners(), 0);
}

// The converter's tables stay each other's inverse through changes of the
// own list (insertion, removal, exchange, sorting) and of the super list.
TEST(ObjectTree, IndexConverterTablesFollowBothLists)
{
    // Follows each index to the other side and back, in both directions. NotFound is a valid
    // entry, for an object without a counterpart, and is passed over. The two numbers are the
    // lengths that the own and the super list should have.
    const auto consistent = [](const KPLIndexConverter &converter, qint64 own, qint64 super) {
        for (qint64 i = 0; i < own; ++i) {
            const qint64 s = converter.superIndexByIndex(i);
            if (s != platform::Range::NotFound && converter.indexBySuperIndex(s) != i)
                return false;
        }
        for (qint64 s = 0; s < super; ++s) {
            const qint64 i = converter.indexBySuperIndex(s);
            if (i != platform::Range::NotFound && converter.superIndexByIndex(i) != s)
                return false;
        }
        return true;
    };
    auto original = make<TestPage>();
    auto copy = make<TestPage>();
    QList<std::shared_ptr<TestFrame>> frames;
    // Each labelled frame is added together with a frame of the original, so setSuperObject()
    // finds two lists of three and pairs them index by index.
    for (const char *label : {"c", "a", "b"}) {
        auto frame = make<TestFrame>();
        frame->setLabel(QString::fromLatin1(label));
        frames.append(frame);
        copy->addObject(frame);
        original->addObject(make<TestFrame>());
    }
    copy->setSuperObject(original);
    const auto converter = copy->indexConverter();
    ASSERT_TRUE(converter);

    // An own object of the copy at the front: the inherited ones move up.
    copy->insertObject(make<TestFrame>(), 0);
    // The new object has no counterpart, hence NotFound. The others move up by one: super index 0
    // is found at 1, and 2 at 3. The lengths are now 4 own and 3 super.
    EXPECT_EQ(converter->superIndexByIndex(0), platform::Range::NotFound);
    EXPECT_EQ(converter->indexBySuperIndex(0), 1);
    EXPECT_EQ(converter->indexBySuperIndex(2), 3);
    EXPECT_TRUE(consistent(*converter, 4, 3));
    copy->removeObjectAtIndex(0);
    EXPECT_EQ(converter->indexBySuperIndex(0), 0);
    EXPECT_EQ(converter->indexBySuperIndex(2), 2);

    copy->exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(converter->indexBySuperIndex(0), 2);
    EXPECT_EQ(converter->indexBySuperIndex(2), 0);
    EXPECT_TRUE(consistent(*converter, 3, 3));

    // Sorting by label puts "a", "b", "c": each keeps its super index.
    copy->sortUsingComparator([](KPLObject *x, KPLObject *y) {
        // The list holds nothing but TestFrame objects at this point, which the cast depends on.
        return static_cast<TestFrame *>(x)->label() < static_cast<TestFrame *>(y)->label();
    });
    ASSERT_EQ(copy->objectAtIndex(0), frames[1]);
    // Before sorting the order is b, a, c with super indexes 2, 1, 0. Sorted as a, b, c the table
    // reads 1, 2, 0, so super index 0, that of c, is found at 2.
    EXPECT_EQ(converter->superIndexByIndex(0), 1);
    EXPECT_EQ(converter->superIndexByIndex(1), 2);
    EXPECT_EQ(converter->superIndexByIndex(2), 0);
    EXPECT_EQ(converter->indexBySuperIndex(0), 2);
    EXPECT_TRUE(consistent(*converter, 3, 3));

    // The super list: an insertion and a removal shift the own table too.
    const qint64 own = converter->superObjectInsertedSubObject(nullptr, 1);
    // The converter is called directly, so its tables change and the lists do not. The insertion
    // at super index 1 returns the own index of the new pair; the removal at the same place
    // returns that index too and restores the table 1, 2, 0.
    EXPECT_EQ(converter->superIndexByIndex(own), 1);
    EXPECT_TRUE(consistent(*converter, 4, 4));
    EXPECT_EQ(converter->superObjectRemovedSubObject(nullptr, 1), own);
    EXPECT_EQ(converter->superIndexByIndex(0), 1);
    EXPECT_EQ(converter->superIndexByIndex(2), 0);
    EXPECT_TRUE(consistent(*converter, 3, 3));
}

// An object stands in a list at most once, however else it is held: by
// the same owner under a name, by another owner, or in a decoded list.
TEST(ObjectTree, AnObjectIsListedOnlyOnce)
{
    const QString key = QStringLiteral("style");
    auto elsewhere = make<TestPage>();
    struct Case
    {
        const char *name;
        // Makes the object to insert and holds it as the case says.
        std::function<KPLObjectPtr(KPLObject &owner)> hold;
        bool refused;
    };
    const QList<Case> cases{
        {"not held", [](KPLObject &) -> KPLObjectPtr { return make<TestStyle>(); }, false},
        {"listed",
         [](KPLObject &owner) -> KPLObjectPtr {
             auto o = make<TestStyle>();
             owner.addObject(o);
             return o;
         },
         true},
        {"linked by name",
         [&](KPLObject &owner) -> KPLObjectPtr {
             auto o = make<TestStyle>();
             owner.linkObject(o, key);
             return o;
         },
         false},
        {"listed and linked by name",
         [&](KPLObject &owner) -> KPLObjectPtr {
             auto o = make<TestStyle>();
             owner.linkObject(o, key);
             owner.addObject(o);
             return o;
         },
         true},
        {"listed elsewhere",
         [&](KPLObject &) -> KPLObjectPtr {
             auto o = make<TestStyle>();
             elsewhere->addObject(o);
             return o;
         },
         false},
    };
    const auto insertAtFront = [](KPLObject &owner, const KPLObjectPtr &object, bool refused) {
        // Both counts are taken after the object is held as the case says, so a refusal can be
        // checked to change neither.
        const qint64 count = owner.count();
        const qint64 owners = object->countOwners();
        const QString thrown = exceptionName([&] { owner.insertObject(object, 0); });
        if (refused) {
            EXPECT_EQ(thrown, KPLOBJDuplicateSubObjectException);
            EXPECT_EQ(owner.count(), count);
            EXPECT_EQ(object->countOwners(), owners);
        } else {
            EXPECT_TRUE(thrown.isEmpty()) << thrown.toStdString();
            EXPECT_EQ(owner.count(), count + 1);
            EXPECT_EQ(owner.objectAtIndex(0), object);
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = make<TestPage>();
        // A frame is already listed, so index 0 is a real insertion in front and not an append.
        owner->addObject(make<TestFrame>());
        insertAtFront(*owner, c.hold(*owner), c.refused);
    }
    // A decoded list holds its objects as the archived one did.
    auto owner = make<TestPage>();
    owner->addObject(make<TestFrame>());
    const auto listed = make<TestStyle>();
    owner->linkObject(listed, key);
    owner->addObject(listed);
    platform::Error error;
    const auto decoded =
        std::dynamic_pointer_cast<TestPage>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(owner), {&KPLObject::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    // Decoding must restore the knowledge that an object is listed, not just the contents of the
    // list: without it this insertion would be accepted and the object would stand there twice.
    insertAtFront(*decoded, decoded->objectAtIndex(1), true);
    insertAtFront(*decoded, decoded->objectAtIndex(0), true);
    // Removed from the list, the style is still linked by name, which does not stand in the way of
    // listing it again.
    decoded->removeObjectAtIndex(1);
    insertAtFront(*decoded, std::static_pointer_cast<KPLObject>(decoded->linkedObjectForKey(key)),
                  false);
}

// Every list edit asks for the index converter: it is found however its
// link is made (set, linked under its key, put back, decoded) and not found
// once the link is let go, and the one found hears of the edits.
TEST(ObjectTree, TheIndexConverterFollowsItsLink)
{
    const auto informed = [](KPLObject &object) {
        const auto converter = object.indexConverter();
        if (!converter)
            return false;
        // Super index 0 must be paired for this to work: inserting in front moves its own index
        // from n to n + 1, and the removal brings it back. A converter that did not hear of the
        // insertion would give the same number twice.
        const qint64 before = converter->indexBySuperIndex(0);
        object.insertObject(make<TestFrame>(), 0);
        const bool shifted = converter->indexBySuperIndex(0) == before + 1;
        object.removeObjectAtIndex(0);
        return shifted && converter->indexBySuperIndex(0) == before;
    };
    auto page = make<TestPage>();
    page->addObject(make<TestFrame>());
    page->linkObject(make<TestStyle>(), QStringLiteral("style"));
    EXPECT_EQ(page->indexConverter(), nullptr) << "another link is no converter";

    // The range covers one index, matching the one frame in the page.
    page->setIndexConverter(KPLIndexConverter::createWithRange(platform::Range(0, 1)));
    EXPECT_TRUE(informed(*page)) << "set";
    // The converter is held as a named link under this key, so letting the link go is enough to
    // remove it.
    page->unlinkObjectForKey(KPLObjectLinkIndexConverter);
    EXPECT_EQ(page->indexConverter(), nullptr) << "let go";

    page->linkObject(KPLIndexConverter::createWithRange(platform::Range(0, 1)),
                     KPLObjectLinkIndexConverter);
    EXPECT_TRUE(informed(*page)) << "linked under its key";
    page->removeAllNamedLinks();
    EXPECT_EQ(page->indexConverter(), nullptr) << "all links let go";

    auto original = make<TestPage>();
    original->addObject(make<TestFrame>());
    page->setSuperObject(original);
    EXPECT_TRUE(informed(*page)) << "with a super object";
    platform::Error error;
    const auto decoded =
        std::dynamic_pointer_cast<TestPage>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(page), {&KPLObject::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    // A decoded converter starts with empty tables: it is found.
    const auto linked = decoded->linkedObjectForKey(KPLObjectLinkIndexConverter);
    ASSERT_NE(linked, nullptr);
    // Identity is all that is checked here: with empty tables the informed() check has no pair to
    // follow.
    EXPECT_EQ(decoded->indexConverter(), linked) << "decoded";
    const auto copy = std::dynamic_pointer_cast<TestPage>(page->createInheritingCopy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(informed(*copy)) << "inheriting copy";
    page->setSuperObject(nullptr);
    EXPECT_EQ(page->indexConverter(), nullptr) << "let go with the super object";
}

TEST(ObjectTree, SingleOwnerOfClassRefusesSeveral)
{
    auto frame = make<TestFrame>();
    auto a = make<TestPage>();
    auto b = make<TestPage>();
    // No owner of the class gives null and one gives that owner. Two raise an exception, where
    // singleSuperObjectOfClass() would pick the last way up.
    EXPECT_EQ(frame->singleOwnerOfClass(TestPage::staticClass()), nullptr);
    a->addObject(frame);
    EXPECT_EQ(frame->singleOwnerOfClass(TestPage::staticClass()), a);
    b->addObject(frame);
    QString reason;
    EXPECT_EQ(exceptionName([&] { frame->singleOwnerOfClass(TestPage::staticClass()); }, &reason),
              KPLOBJNoSingleOwnerException);
    EXPECT_EQ(reason, QStringLiteral("There are more than one owners of class TestPage."));
}

namespace {

// An owner that observes the key paths of its sub-objects, and may decline
// to be told of them.
class DecliningObserver : public KPLData, public KPLSubobjectObserver
{
    PLATFORM_OBJECT(DecliningObserver, KPLData)

    bool takesAdded = true;
    bool takesRemoved = true;
    QStringList heard;
    void observableWasAdded(KPLObject *) override { heard << QStringLiteral("added"); }
    void observableWillBeRemoved(KPLObject *) override { heard << QStringLiteral("removed"); }
    bool takesObservableAdded() const override { return takesAdded; }
    bool takesObservableRemoved() const override { return takesRemoved; }
};

// A sub-object with one key path to observe, counting how often it is asked
// for its key paths.
class ObservableNode : public KPLData
{
    PLATFORM_OBJECT(ObservableNode, KPLData)

    mutable int askedForKeyPaths = 0;
    QSet<QString> observableKeyPaths() const override
    {
        ++askedForKeyPaths;
        return {QStringLiteral("width")};
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(DecliningObserver, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(ObservableNode, [](platform::Class &) {})

// An observing owner hears of a sub-object joining and leaving only when it
// takes that news; when it declines, the sub-object is not even asked for its
// key paths (building them is the dear part of joining).
TEST(ObjectTree, SubobjectObserversAreToldOnlyWhatTheyTake)
{
    // Each piece of news that is taken costs one request for the key paths, so the last number is
    // that of the true flags: 2, 1, 1 and 0.
    const struct
    {
        bool takesAdded, takesRemoved;
        QStringList heard;
        int askedForKeyPaths;
    } cases[] = {
        {true, true, {QStringLiteral("added"), QStringLiteral("removed")}, 2},
        {false, true, {QStringLiteral("removed")}, 1},
        {true, false, {QStringLiteral("added")}, 1},
        {false, false, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "adds " << c.takesAdded << " removes " << c.takesRemoved);
        auto owner = make<DecliningObserver>();
        owner->takesAdded = c.takesAdded;
        owner->takesRemoved = c.takesRemoved;
        auto node = make<ObservableNode>();
        owner->insertObject(node, 0);
        EXPECT_EQ(owner->count(), 1);
        owner->removeObjectIdenticalTo(node.get());
        EXPECT_EQ(owner->count(), 0);
        EXPECT_EQ(owner->heard, c.heard);
        EXPECT_EQ(node->askedForKeyPaths, c.askedForKeyPaths);
    }
}

// An object's identifier, made when first asked for, is one: the same at
// every later ask, from whatever thread asks first, and new objects' differ.
TEST(ObjectTree, AnObjectHasOneIdentifierWhoeverAsksFirst)
{
    constexpr int Threads = 4;
    // A race between first requests may show rarely, so it is tried 50 times, with a new object
    // each time because an identifier is made just once.
    for (int round = 0; round < 50; ++round) {
        const auto frame = make<TestFrame>();
        std::array<QUuid, Threads> seen;
        // Serves as a starting gate: each thread counts it down and spins until it reaches 0, so
        // none asks before all are running.
        std::atomic<int> waiting{Threads};
        std::vector<std::thread> askers;
        for (int t = 0; t < Threads; ++t)
            askers.emplace_back([&, t] {
                // All ask at once, as near as threads can.
                --waiting;
                while (waiting.load() > 0) {
                }
                // Each thread writes its own slot, so the array needs no lock; the join makes the
                // values visible to the checks.
                seen[std::size_t(t)] = frame->UUID();
            });
        for (std::thread &asker : askers)
            asker.join();
        ASSERT_FALSE(seen[0].isNull());
        for (const QUuid &uuid : seen)
            ASSERT_EQ(uuid, seen[0]) << "round " << round;
        EXPECT_EQ(frame->UUID(), seen[0]);
        EXPECT_NE(make<TestFrame>()->UUID(), seen[0]);
    }
}
