/*
 * Exercises deep copying on a small tree class and the visitor that records visited objects. The
 * parameterised cases hand a specification to copyWithCopySpec() and read back from the node which
 * specification and sub-specification arrived and how often the node was asked. The tree cases
 * tell copied from referenced objects by comparing pointers, which works because one reference
 * table travels through a whole recursive copy. The visitor cases cover a single caller and then
 * several threads sharing one visitor.
 */
#include "Categories/MapTableExtensions.h"
#include "Categories/ObjectCopying.h"
#include "Categories/QORGenericVisitor.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::ObjectPtr;

namespace {

// A model object in the way adopters are written: 1 and 4 reference the
// object itself, 2 makes an empty object of the same kind, everything else
// copies the children with the sub-copy specification, each child at most once
// per top-level copy.
class Node : public platform::Object, public QORDeepObjectCopyingProtocol
{
    PLATFORM_OBJECT(Node, platform::Object)

    QString name;
    // Shared ownership lets one node hang under two parents, as the shared-child test needs.
    std::vector<std::shared_ptr<Node>> children;
    QORCopySpec answerForCopySpec = -100; // -100: answer what was asked
    // Counts calls of copySpec(), so that a test can tell a mapped specification from one the
    // object was asked about.
    int copySpecQuestions = 0;
    // What copyWithZone() was called with is kept on the original, not on the copy it makes. The
    // start value -100 shows that no call has arrived.
    QORCopySpec receivedSpec = -100;
    QORCopySpec receivedSubSpec = -100;

    ObjectPtr copyWithZone(void *, QORReferenceTable &refTable, QORCopySpec spec,
                           QORCopySpec subSpec) override
    {
        // Recorded ahead of the table lookup, so the values are noted even when the lookup ends
        // the call.
        receivedSpec = spec;
        receivedSubSpec = subSpec;
        // A node reached a second time in the same copy yields the object made the first time.
        // Without this, two parents of one child would get two separate copies of it.
        if (ObjectPtr existing = QORFoundation::objectForKey(refTable, self()))
            return existing;
        if (spec == 1 || spec == 4) {
            // The node is entered under itself as its own result, so later lookups in this copy
            // also give the original.
            QORFoundation::setObjectIfAbsent(refTable, self(), self());
            return self();
        }
        auto copy = platform::create<Node>();
        copy->name = name;
        // Entered before the children are visited: a child that leads back to this node then finds
        // the unfinished copy instead of recursing without end.
        QORFoundation::setObjectIfAbsent(refTable, ObjectPtr(copy), self());
        // The children receive the sub-specification in both places. With 8, which arrives here as
        // 0 and 4, this node is copied and its children are asked with 4, so they return
        // themselves. With 2 the name is still copied but the children are left out.
        if (spec != 2)
            for (const auto &child : children)
                copy->children.push_back(std::static_pointer_cast<Node>(
                    child->copyWithZone(nullptr, refTable, subSpec, subSpec)));
        return copy;
    }

    // Echoes the request unless a test has set an answer; the counter goes up either way.
    QORCopySpec copySpec(QORCopySpec spec) override
    {
        ++copySpecQuestions;
        return answerForCopySpec == -100 ? spec : answerForCopySpec;
    }
};

PLATFORM_DEFINE_CLASS(Node, [](platform::Class &) {})

std::shared_ptr<Node> makeNode(const QString &name,
                               std::vector<std::shared_ptr<Node>> children = {})
{
    auto node = platform::create<Node>();
    node->name = name;
    node->children = std::move(children);
    return node;
}

// One row of the mapping table: what is asked for, what the object answers, and what has to reach
// copyWithZone().
struct SpecCase
{
    QORCopySpec requested;
    QORCopySpec answer; // what the object's copySpec() says; -100 echoes
    QORCopySpec expectedSpec;
    QORCopySpec expectedSubSpec;
    // In the table 3, 4 and 5 cost one question; the other requested values cost none.
    int expectedQuestions;
};

class CopySpecMapping : public testing::TestWithParam<SpecCase>
{
};

// Runs once per table row with a fresh node, so the counter and the recorded values start from
// their defaults.
TEST_P(CopySpecMapping, ReachesTheObjectMapped)
{
    const SpecCase c = GetParam();
    auto node = makeNode("n");
    node->answerForCopySpec = c.answer;
    // A null result would end the case here. Answers such as 4 return the node itself, which
    // passes as well.
    ASSERT_TRUE(QORFoundation::copyWithCopySpec(node, c.requested));
    EXPECT_EQ(node->receivedSpec, c.expectedSpec);
    EXPECT_EQ(node->receivedSubSpec, c.expectedSubSpec);
    EXPECT_EQ(node->copySpecQuestions, c.expectedQuestions);
}

// A plain request is its own sub-specification: 2 arrives as 2 and 2. The composites split: 6 into
// 3 and 1, 7 into 0 and 3, 8 into 0 and 4. In the row where 5 is answered with 6, the composite
// answer sets both parts, so the sub-specification becomes 1 and not 5.
INSTANTIATE_TEST_SUITE_P(
    DeepCopying, CopySpecMapping,
    testing::Values(SpecCase{6, -100, 3, 1, 0}, // composites are mapped once, not asked again
                    SpecCase{7, -100, 0, 3, 0}, SpecCase{8, -100, 0, 4, 0},
                    SpecCase{2, -100, 2, 2, 0}, SpecCase{0, -100, 0, 0, 0},
                    SpecCase{3, 4, 4, 3, 1}, // the answer replaces 3, the sub-spec stays
                    SpecCase{3, 7, 0, 3, 1}, // an answer of 7 is resolved as a composite
                    SpecCase{5, 6, 3, 1, 1}, SpecCase{4, -100, 4, 4, 1}, SpecCase{9, -100, 9, 9, 0},
                    SpecCase{-1, -100, -1, -1, 0}));

// The value 42 is no result of the mapping, so finding it afterwards proves that the
// sub-specification was not written.
TEST(DeepCopying, CopySpecForCopySpecTouchesTheSubSpecOnlyForComposites)
{
    for (QORCopySpec spec : {-1, 0, 1, 2, 3, 4, 5, 9}) {
        QORCopySpec sub = 42;
        EXPECT_EQ(QORFoundation::copySpecForCopySpec(spec, &sub), spec);
        EXPECT_EQ(sub, 42);
    }
    QORCopySpec sub = 42;
    EXPECT_EQ(QORFoundation::copySpecForCopySpec(8, &sub), 0);
    EXPECT_EQ(sub, 4);
    // A null sub-specification pointer is accepted even for a composite; the mapped value is still
    // returned.
    EXPECT_EQ(QORFoundation::copySpecForCopySpec(6, nullptr), 3);
}

// Builds a diamond: root holds left and right, and both hold the same child. Specification 0
// passes 0 on to the children, so the copy goes all the way down.
TEST(DeepCopying, SharedChildIsCopiedOnceAndStaysShared)
{
    auto shared = makeNode("shared");
    auto left = makeNode("left", {shared});
    auto right = makeNode("right", {shared});
    auto root = makeNode("root", {left, right});

    auto copy = std::static_pointer_cast<Node>(QORFoundation::copyWithCopySpec(root, 0));
    ASSERT_EQ(copy->children.size(), 2u);
    const auto &leftCopy = copy->children[0];
    const auto &rightCopy = copy->children[1];
    EXPECT_NE(leftCopy, left);
    EXPECT_NE(rightCopy, right);
    ASSERT_EQ(leftCopy->children.size(), 1u);
    ASSERT_EQ(rightCopy->children.size(), 1u);
    // The copy made by way of left is found in the table when right is copied, so both copies
    // point to one new child.
    EXPECT_EQ(leftCopy->children[0], rightCopy->children[0]);
    EXPECT_NE(leftCopy->children[0], shared);
    EXPECT_EQ(leftCopy->children[0]->name, "shared");

    // Each top-level copy starts with a table of its own.
    auto second = std::static_pointer_cast<Node>(QORFoundation::copyWithCopySpec(root, 0));
    EXPECT_NE(second->children[0]->children[0], leftCopy->children[0]);

    // 8: the root is copied, its children (sub-copy specification 4) are
    // referenced.
    auto referencing = std::static_pointer_cast<Node>(QORFoundation::copyWithCopySpec(root, 8));
    EXPECT_NE(referencing, root);
    EXPECT_EQ(referencing->children[0], left);
    EXPECT_EQ(referencing->children[1], right);

    // Specification 2 makes a node without children, although root has two.
    auto empty = std::static_pointer_cast<Node>(QORFoundation::copyWithCopySpec(root, 2));
    EXPECT_TRUE(empty->children.empty());
}

// Both entry points raise for an object that lacks the protocol, with the same reason but each
// with its own exception name.
TEST(DeepCopying, ObjectsWithoutTheProtocolRaise)
{
    const ObjectPtr plain = platform::create<platform::Object>();
    // Pairs a call with the exception name it has to raise; the call is stored so that it runs
    // inside the try block below.
    struct Expected
    {
        std::function<void()> call;
        QString name;
    };
    const Expected cases[] = {
        {[&] { QORFoundation::copyWithCopySpec(plain, 0); },
         "Cannot copy object using copyWithCopySpec"},
        {[&] { QORFoundation::copyWithZone(plain, nullptr, 0); },
         "Cannot copy object using copyWithZone:copySpec:"},
    };
    for (const Expected &c : cases) {
        try {
            c.call();
            // Reached when the call returns normally, which counts as a failure of its own.
            ADD_FAILURE() << "no exception for " << c.name.toStdString();
        } catch (const platform::Exception &e) {
            EXPECT_EQ(e.name(), c.name);
            EXPECT_EQ(e.reason(), "object does not support QORDeepObjectCopyingProtocol");
        }
    }
    // A null object is not treated as one lacking the protocol: it gives null and raises nothing.
    EXPECT_EQ(QORFoundation::copyWithCopySpec(nullptr, 0), nullptr);
}

// An object is due for a visit until visitObject() has recorded it. Recording a does not affect b.
TEST(GenericVisitor, RecordsVisitsAndSnapshotsDoNotChange)
{
    auto visitor = platform::create<QORGenericVisitor>();
    const ObjectPtr a = platform::create<platform::Object>();
    const ObjectPtr b = platform::create<platform::Object>();
    EXPECT_TRUE(visitor->shouldVisitObject(a));
    bool stop = false;
    visitor->visitObject(a, &stop);
    EXPECT_FALSE(stop);
    EXPECT_FALSE(visitor->shouldVisitObject(a));
    EXPECT_TRUE(visitor->shouldVisitObject(b));

    // Taken between the two visits. It has to stay at one entry while a new call of
    // visitedObjects() reports two.
    const auto snapshot = visitor->visitedObjects();
    visitor->visitObject(b, &stop);
    EXPECT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(visitor->visitedObjects().size(), 2u);
}

// Four threads walk the same 200 objects. The question and the visit are two separate calls, so
// two threads may both be told to visit one object; the final count of 200 shows that it is still
// recorded once.
TEST(GenericVisitor, ThreadsShareOneVisitor)
{
    auto visitor = platform::create<QORGenericVisitor>();
    std::vector<ObjectPtr> objects;
    for (int i = 0; i < 200; ++i)
        objects.push_back(platform::create<platform::Object>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread has a stop flag of its own, so the visitor is the shared object they
            // write to.
            bool stop = false;
            for (const ObjectPtr &object : objects)
                if (visitor->shouldVisitObject(object))
                    visitor->visitObject(object, &stop);
        });
    // The threads refer to locals of this test, so they have to end before the result is read and
    // before those locals go away.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(visitor->visitedObjects().size(), objects.size());
}

} // namespace
