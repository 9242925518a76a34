/*
 * Exercises how a representation deals with the representations among its listed objects: relative
 * indexes, searches, drawing order, abandoned edits, view trees and change notices. The helpers up
 * front supply named shapes, a small nested tree, a shape that logs its drawing steps and an
 * observer that logs notices as text. Results are mostly turned into string lists, so one
 * comparison covers both content and order. In the list tests the steps build on one another: an
 * expectation holds for the list that the lines before it left behind, so moving a step changes
 * the ones after it.
 */
#include "TestModel.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace modeltests;

namespace {

QStringList names(const QList<KPLRepresentationPtr> &representations)
{
    QStringList result;
    for (const KPLRepresentationPtr &representation : representations)
        result << representation->name();
    return result;
}

std::shared_ptr<TestShape> named(const QString &name, const platform::Rect &bounds)
{
    auto made = shape(bounds);
    made->setName(name);
    return made;
}

// page > group (at 100, 100) > member, and a loose shape at (500, 500); the
// member lies outside its group's bounds.
struct Nested
{
    // The tests unpack this by position with structured bindings, so the order of the four fields
    // matters. The pointers share ownership and keep the whole tree alive for the length of a
    // test.
    std::shared_ptr<TestShape> page, group, member, loose;
};
Nested nested()
{
    Nested made{named(QStringLiteral("page"), {0, 0, 1000, 1000}),
                named(QStringLiteral("group"), {0, 0, 50, 50}),
                named(QStringLiteral("member"), {200, 0, 20, 20}),
                named(QStringLiteral("loose"), {0, 0, 10, 10})};
    made.group->addSubRepresentation(made.member);
    made.page->addSubRepresentation(made.group);
    made.page->addSubRepresentation(made.loose);
    // The member is already in the group when the group moves, and Carry takes it along: it starts
    // at x 200 and ends at (300, 100), while the group covers 100 to 150 both ways. The rectangles
    // in the search and view tree tests are measured against these positions.
    made.group->translateTo({100, 100}, KPLTransformMode::Carry);
    made.loose->translateTo({500, 500}, KPLTransformMode::Carry);
    return made;
}

// Writes down the drawing steps it is asked for.
class StepShape : public TestShape
{
    PLATFORM_OBJECT(StepShape, TestShape)
    QStringList steps;
    // Replaces the counting version in TestShape without calling it, so drawing a StepShape leaves
    // the shared TestShape::drawn alone.
    void drawContentsRect(const platform::Rect &, quint64, int phase, KPXAbstractView *) override
    {
        steps << QStringLiteral("contents%1").arg(phase);
    }
    void drawHelplinesRect(const platform::Rect &, quint64, int phase, KPXAbstractView *) override
    {
        steps << QStringLiteral("helplines%1").arg(phase);
    }
    void drawShadowRect(const platform::Rect &, quint64, int phase, KPXAbstractView *) override
    {
        steps << QStringLiteral("shadow%1").arg(phase);
    }
};
PLATFORM_DEFINE_CLASS(StepShape, [](platform::Class &) {})

// Writes down each notice of "subRepresentations": kind, indexes, and the
// names of the elements it carries (old ones for removals and
// replacements, new ones otherwise).
class ListObserver : public platform::KeyValueObserver
{
public:
    QStringList heard;
    void observeValueForKeyPath(const QString &, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        QStringList indexes;
        // A setting comes without indexes and prints empty brackets, as in "1 [] a,d".
        if (change.indexes)
            for (qint64 index : change.indexes->indexes())
                indexes << QString::number(index);
        // A setting takes the old value here too: exchanging a and d prints a,d, the order before
        // the exchange.
        const QVariant &carried = change.kind == platform::KeyValueChangeKind::Insertion
                                      ? change.newValue
                                      : change.oldValue;
        // When a notice carries no values, toList() of the empty variant gives an empty list, and
        // the text ends in a blank after the brackets.
        QStringList elements;
        for (const QVariant &element : carried.toList())
            elements << platform::objectFromVariant<KPLRepresentation>(element)->name();
        // Removing d and e at 0 and 4 reads "3 [0,4] d,e". Indexes and names go in through one
        // arg() call, so a percent sign in a name cannot be taken for a placeholder.
        heard << QStringLiteral("%1%2 [%3] %4")
                     .arg(change.isPrior ? QStringLiteral("prior ") : QString())
                     .arg(int(change.kind))
                     .arg(indexes.join(QLatin1Char(',')), elements.join(QLatin1Char(',')));
    }
};

platform::IndexSet indexSet(std::initializer_list<qint64> indexes)
{
    platform::IndexSet set;
    for (qint64 index : indexes)
        set.add(index);
    return set;
}

} // namespace

TEST(SubRepresentations, RelativeIndexesCountOnlyRepresentations)
{
    auto owner = shape({0, 0, 100, 100});
    auto a = named(QStringLiteral("a"), {});
    auto b = named(QStringLiteral("b"), {});
    auto noteA = platform::create<TestColor>();
    auto noteB = platform::create<TestColor>();
    // The list becomes a, noteA, b, noteB, so the two ways of counting part after a: b is object 2
    // but sub-representation 1.
    owner->addObject(a);
    owner->addObject(noteA);
    owner->addObject(b);
    owner->addObject(noteB);

    // Added directly behind the last sub-representation, before the note.
    auto c = named(QStringLiteral("c"), {});
    owner->addSubRepresentation(c);
    // The list is now a, noteA, b, c, noteB: c is object 3 but sub-representation 2.
    EXPECT_EQ(owner->indexOfObjectIdenticalTo(c.get()), 3);
    EXPECT_EQ(owner->countOfSubRepresentations(), 3);
    EXPECT_EQ(owner->indexOfSubRepresentation(c.get()), 2);
    // Looking up a shape that is not listed answers NotFound, while reading at an index equal to
    // the count (3, below) throws.
    EXPECT_EQ(owner->indexOfSubRepresentation(shape({}).get()), platform::Range::NotFound);
    EXPECT_EQ(owner->subRepresentationAtIndex(1), b);
    EXPECT_THROW(owner->subRepresentationAtIndex(3), platform::Exception);

    // Without a kind nothing counts: the array goes to the front.
    auto d = named(QStringLiteral("d"), {});
    auto e = named(QStringLiteral("e"), {});
    owner->insertSubRepresentationsFromArray({d, e}, 2, nullptr);
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"d", "e", "a", "b", "c"}));
    // The range covers relative indexes 0 and 1, which are d and e after the insertion at the
    // front.
    owner->removeObjectsFromSubRepresentationsAtIndexes(platform::IndexSet(platform::Range(0, 2)));
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"a", "b", "c"}));

    // Each object at the next index of the set, taken as a relative index.
    platform::IndexSet at;
    at.add(1);
    at.add(3);
    // The second index counts what the first insertion added: a,b,c becomes a,d,b,c with d at 1,
    // and then e at 3 gives a,d,b,e,c.
    owner->insertObjectsInSubRepresentationsAtIndexes({d, e}, at);
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"a", "d", "b", "e", "c"}));

    auto f = named(QStringLiteral("f"), {});
    owner->replaceSubRepresentationAtIndex(2, f);
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"a", "d", "f", "e", "c"}));
    // A replaced object must also lose its owner, or b would still name a list that no longer
    // holds it.
    EXPECT_TRUE(b->owners().isEmpty());
    owner->removeSubRepresentationsOfArray({d, e});
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"a", "f", "c"}));
    EXPECT_EQ(owner->count(), 5); // the two notes stay

    // The enumerator passes over the notes as well. Asking it for a class that is not a
    // representation throws instead of giving an empty result.
    EXPECT_EQ(owner->subRepresentationEnumerator().allObjects().size(), 3);
    EXPECT_THROW(
        owner->subRepresentationEnumeratorWithRepresentationsOfKind(TestColor::staticClass()),
        platform::Exception);
}

TEST(SubRepresentations, SearchesByClassRectangleAndDataType)
{
    const auto [page, group, member, loose] = nested();

    // A null class and an empty rectangle set no limit. With 1 as the third argument the search
    // also enters the group, and the member comes right after its group and before loose. Without
    // that argument, as in the next check, just the page's own children are found.
    EXPECT_EQ(names(page->subRepresentationsOfClass(nullptr, {}, 1)),
              QStringList({"group", "member", "loose"}));
    EXPECT_EQ(names(page->subRepresentationsOfClass(nullptr)), QStringList({"group", "loose"}));
    EXPECT_THROW(page->subRepresentationsOfClass(&TestColor::staticClass()), platform::Exception);

    // The member is found inside a group that the rectangle misses.
    EXPECT_EQ(names(page->subRepresentationsOfClass(nullptr, {290, 90, 40, 40}, 1)),
              QStringList({"member"}));
    // Mode 1 asks for the centre: touching the loose shape's corner is not enough.
    EXPECT_EQ(names(page->subRepresentationsOfClass(nullptr, {495, 495, 7, 7}, 0, 0)),
              QStringList({"loose"}));
    // The loose shape covers 500 to 510 both ways, with its centre at 505. The rectangle from 495
    // to 502 overlaps it but stops short of the centre; the one from 495 to 510 below contains it.
    EXPECT_TRUE(page->subRepresentationsOfClass(nullptr, {495, 495, 7, 7}, 0, 1).isEmpty());
    EXPECT_EQ(names(page->subRepresentationsOfClass(nullptr, {495, 495, 15, 15}, 0, 1)),
              QStringList({"loose"}));

    // Types are compared by identity, not equality.
    const auto [type, twin] = equalTypeTwins();
    auto typed = platform::create<TestFrame>();
    typed->setObjectType(type);
    auto other = platform::create<TestFrame>();
    other->setObjectType(twin);
    member->setData(typed);
    loose->setData(other);
    // What counts is the type of the data a representation shows. The frame behind loose has the
    // equal twin as its type, so loose must stay out.
    EXPECT_EQ(names(page->subRepresentationsWithRepresentedDataType(type.get(), {}, 1)),
              QStringList({"member"}));
    // A null type turns the filter off, so the group is found too although it was given no data
    // here.
    EXPECT_EQ(page->subRepresentationsWithRepresentedDataType(nullptr, {}, 1).size(), 3);
    EXPECT_EQ(member->typeOfRepresentedData(), type);
}

TEST(SubRepresentations, DrawingStepsFollowPhaseAndFlags)
{
    constexpr quint64 guides = 1;
    constexpr quint64 offScreen = 0x10000000;
    // The rows pin down the order of the steps. In phase 0 help lines come first, then the shadow,
    // then the contents; in phase 1 the help lines follow the contents and no shadow is drawn;
    // phase 2 draws nothing. The offScreen flag suppresses the help lines even when guides is set.
    struct Case
    {
        quint64 flags;
        bool shadow;
        int phase;
        QStringList steps;
    } cases[] = {
        {0, false, 0, {"contents0"}},
        {guides, false, 0, {"helplines0", "contents0"}},
        {guides | offScreen, false, 0, {"contents0"}},
        {guides, true, 0, {"helplines0", "shadow0", "contents0"}},
        {guides, true, 1, {"contents1", "helplines1"}},
        {0, true, 2, {}},
    };
    // drawRect takes no context argument, so one is set up around the whole loop. The order of
    // declaration matters: C++ destroys these in reverse, so the scope ends before its context and
    // the context before the image it draws on.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    platform::CairoContext context(image, 1.0, false, true);
    platform::GraphicsContextScope scope(context);
    for (const Case &c : cases) {
        // A new shape for each row starts with an empty step log, so no row sees the steps of
        // another.
        auto drawn = platform::create<StepShape>();
        drawn->setShadowStyle(platform::create<TestStyle>()); // keeps the shadow flag
        drawn->setShadowVisiblyState(c.shadow);
        drawn->drawRect({0, 0, 10, 10}, c.flags, c.phase, nullptr);
        EXPECT_EQ(drawn->steps, c.steps) << c.flags << " phase " << c.phase;
    }
}

TEST(SubRepresentations, AbortRestoresFlagsBoundsAndRotation)
{
    auto made = shape({0, 0, 100, 50});
    // The state to come back to is the one at this call, so it has to precede the three changes.
    made->beginEditing();
    made->setNonprinting(true);
    made->setPathBounds({0, 0, 120, 60}, KPLTransformMode::Keep);
    made->rotateByAngle(30, {0, 0}, KPLTransformMode::Keep);
    made->abortEditing();
    EXPECT_FALSE(made->nonprinting());
    EXPECT_EQ(made->pathBounds(), platform::Rect(0, 0, 100, 50));
    // Rotation is floating-point arithmetic, so the angle is compared with a tolerance, while the
    // bounds must come back exactly.
    EXPECT_NEAR(made->rotationAngle(), 0, 1e-12);
    EXPECT_FALSE(made->isEditing());
}

TEST(SubRepresentations, ViewTreesForARectangleLeaveOutWhatItMisses)
{
    auto documentView = platform::create<TestDocumentView>();
    const auto [page, group, member, loose] = nested();

    // An empty rectangle leaves nothing out: the page's view gets one subview each for group and
    // loose, and the group's view gets one for the member.
    const auto all = page->createViewTreeForDocumentView(documentView, {});
    ASSERT_EQ(all->subviews().size(), 2);
    EXPECT_EQ(all->subviews().first()->subviews().size(), 1);
    EXPECT_EQ(all->documentView(), documentView.get());

    // The rectangle meets the group but neither its member nor the loose shape.
    const auto part = page->createViewTreeForDocumentView(documentView, {0, 0, 160, 160});
    // The rectangle ends at 160, past the group's start at 100 but before the member at 300 and
    // loose at 500. ASSERT leaves the test on a mismatch, so first() below is not reached with an
    // empty list.
    ASSERT_EQ(part->subviews().size(), 1);
    EXPECT_EQ(part->subviews().first()->controller()->controlledObject(), group);
    EXPECT_TRUE(part->subviews().first()->subviews().isEmpty());
}

TEST(SubRepresentations, ObserversHearEachChangeOnceWithKindAndIndexes)
{
    // Kinds: 1 setting, 2 insertion, 3 removal, 4 replacement. Indexes are
    // relative: the note in front of the representations does not count.
    auto owner = shape({0, 0, 100, 100});
    owner->addObject(platform::create<TestColor>());
    auto a = named(QStringLiteral("a"), {});
    auto b = named(QStringLiteral("b"), {});
    auto c = named(QStringLiteral("c"), {});
    auto d = named(QStringLiteral("d"), {});
    auto e = named(QStringLiteral("e"), {});
    ListObserver observer;
    // The owner is handed the address of a stack object that is destroyed before the owner is, so
    // the observer has to be removed again before the test ends.
    owner->addObserver(&observer, KPLSubRepresentationsKey,
                       platform::KeyValueObservingOptionNew | platform::KeyValueObservingOptionOld);

    // The rows run in order on the same owner, each starting from the "after" list of the row
    // before. The lambdas capture the locals by reference and run in the loop below, while those
    // locals still exist.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QStringList heard;
        QStringList after;
    } steps[] = {
        {"add", [&] { owner->addSubRepresentation(a); }, {"2 [0] a"}, {"a"}},
        {"add array",
         [&] {
             owner->addSubRepresentationsFromArray({b, c});
         },
         {"2 [1,2] b,c"},
         {"a", "b", "c"}},
        {"insert at indexes",
         [&] {
             // An index past the end is brought down to the end: d goes to 0, which makes four,
             // and e asked for at 9 lands at 4. The notice gives the index used, not the one asked
             // for.
             owner->insertObjectsInSubRepresentationsAtIndexes({d, e}, indexSet({0, 9}));
         },
         {"2 [0,4] d,e"},
         {"d", "a", "b", "c", "e"}},
        {"remove at indexes",
         [&] {
             owner->removeObjectsFromSubRepresentationsAtIndexes(indexSet({0, 4}));
         },
         {"3 [0,4] d,e"},
         {"a", "b", "c"}},
        {"replace",
         [&] { owner->replaceSubRepresentationAtIndex(1, d); },
         {"4 [1] b"},
         {"a", "d", "c"}},
        {"remove array",
         [&] {
             // The notice follows the order of the list, not of the argument: in a,d,c the objects
             // go from 0 and 2 and are named a,c.
             owner->removeSubRepresentationsOfArray({c, a});
         },
         {"3 [0,2] a,c"},
         {"d"}},
        {"insert array",
         [&] {
             // With a null kind the requested index 1 has no effect; the notice reports the real
             // places 0 and 1.
             owner->insertSubRepresentationsFromArray({a, b}, 1, nullptr);
         },
         {"2 [0,1] a,b"},
         {"a", "b", "d"}},
        {"remove identical",
         [&] { owner->removeSubRepresentationIdenticalTo(b.get()); },
         {"3 [1] b"},
         {"a", "d"}},
        // A listed object that is no representation is not heard.
        {"note", [&] { owner->addObject(platform::create<TestColor>()); }, {}, {"a", "d"}},
        {"exchange", [&] { owner->exchangeObjectAtIndex(0, 1); }, {"1 [] a,d"}, {"d", "a"}},
    };
    for (Step &step : steps) {
        // The log is emptied before each change, so a second notice for the same change would make
        // the comparison fail.
        observer.heard.clear();
        step.change();
        EXPECT_EQ(observer.heard, step.heard) << step.what;
        EXPECT_EQ(names(owner->subRepresentations()), step.after) << step.what;
    }

    // Changes of several that would fail are refused before anything
    // changes or is announced.
    observer.heard.clear();
    // Checks that a refusal is complete: an exception, no notice, and the list still d,a.
    const auto refused = [&](const std::function<void()> &change) {
        EXPECT_THROW(change(), platform::Exception);
        EXPECT_TRUE(observer.heard.isEmpty());
        EXPECT_EQ(names(owner->subRepresentations()), QStringList({"d", "a"}));
    };
    // Index 0 is valid and 5 is not, so d must stay as well. Removal does not bring a large index
    // down as insertion does.
    refused([&] { owner->removeObjectsFromSubRepresentationsAtIndexes(indexSet({0, 5})); });
    refused([&] { owner->addSubRepresentationsFromArray({e, a}); }); // a is listed
    // Here e is not listed yet; the array is refused because it names e twice.
    refused([&] { owner->insertSubRepresentationsFromArray({e, e}, 0, nullptr); });
    refused([&] {
        owner->insertObjectsInSubRepresentationsAtIndexes({e, nullptr}, indexSet({0, 1}));
    });
    owner->removeObserver(&observer, KPLSubRepresentationsKey);

    // The prior notice comes before the change, with the same indexes.
    ListObserver prior;
    owner->addObserver(&prior, KPLSubRepresentationsKey, platform::KeyValueObservingOptionPrior);
    owner->removeObjectFromSubRepresentationsAtIndex(0);
    // With the Prior option alone the notices carry no names, hence the blank after the brackets.
    // Both say index 0, where d was.
    EXPECT_EQ(prior.heard, QStringList({"prior 3 [0] ", "3 [0] "}));
    owner->removeObserver(&prior, KPLSubRepresentationsKey);
}

TEST(SubRepresentations, UndoingAnInsertionOrRemovalIsHeard)
{
    auto owner = shape({0, 0, 100, 100});
    auto a = named(QStringLiteral("a"), {});
    auto b = named(QStringLiteral("b"), {});
    owner->addSubRepresentation(a);
    platform::UndoManager undo;
    // Groups are opened and closed by hand below, so each undo() takes back exactly one change.
    undo.setGroupsByEvent(false);
    // An undoable insertion and removal, as a model command registers them.
    std::function<void(KPLRepresentationPtr, qint64)> insert;
    // Both functions are declared before either is assigned because each one's undo action calls
    // the other.
    std::function<void(KPLRepresentationPtr)> remove;
    insert = [&](KPLRepresentationPtr sub, qint64 index) {
        owner->insertObjectInSubRepresentationsAtIndex(sub, index);
        // The shared pointer is captured by value and keeps the representation alive while it is
        // out of the list. An action registered while undoing becomes the redo action, which is
        // why undo and redo can go through the same two functions.
        undo.registerUndo(owner.get(), [&remove, sub] { remove(sub); });
    };
    remove = [&](KPLRepresentationPtr sub) {
        // The index must be read before the removal; afterwards the representation is no longer
        // found, and undo would not know where to put it back.
        const qint64 index = owner->indexOfSubRepresentation(sub.get());
        owner->removeObjectFromSubRepresentationsAtIndex(index);
        undo.registerUndo(owner.get(), [&insert, sub, index] { insert(sub, index); });
    };

    ListObserver observer;
    owner->addObserver(&observer, KPLSubRepresentationsKey,
                       platform::KeyValueObservingOptionNew | platform::KeyValueObservingOptionOld);
    undo.beginUndoGrouping();
    insert(b, 0);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    remove(a);
    undo.endUndoGrouping();
    undo.undo(); // a comes back behind b
    undo.undo(); // b goes
    // Redo runs insert(b, 0) again, which puts b back in front of a and gives the fifth notice.
    undo.redo();
    EXPECT_EQ(observer.heard, QStringList({"2 [0] b", "3 [1] a", "2 [1] a", "3 [0] b", "2 [0] b"}));
    EXPECT_EQ(names(owner->subRepresentations()), QStringList({"b", "a"}));
    owner->removeObserver(&observer, KPLSubRepresentationsKey);
}
