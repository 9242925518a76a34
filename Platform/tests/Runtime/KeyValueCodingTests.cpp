/*
 * Reads and writes values by key and dotted key path, on a small tree of linked nodes and on a
 * bare map. Table cases each build that tree afresh and resolve one path on it, expecting an exact
 * value and a silent log. The remaining tests cover operators on empty lists, undefined keys, and
 * writes that pass through maps, objects and lists. A log capture opened ahead of the lookups is
 * what tells a null result that is legitimate from one caused by an undefined key.
 */
#include "LogCapture.h"
#include "ObservedObjects.h"

#include <gtest/gtest.h>

using platform::create;
using platform::ObjectPtr;
using platform::toVariant;

namespace {

using testsupport::LogCapture;

// The pointer is cast to the base object type first, so the variant holds a platform object
// pointer and not one to the derived node.
QVariant objectValue(const std::shared_ptr<ObservedNode> &node)
{
    return toVariant(std::static_pointer_cast<platform::Object>(node));
}

std::shared_ptr<ObservedNode> makeNode(const QString &name, double value)
{
    auto node = create<ObservedNode>();
    node->setName(name);
    node->setValue(value);
    return node;
}

// A root whose items are three nodes and a map, for the path tables.
std::shared_ptr<ObservedNode> makeTree()
{
    auto root = makeNode("root", 0);
    auto a = makeNode("a", 2);
    auto b = makeNode("b", 5);
    // The repeated name "a" gives the distinct union a duplicate to drop: the names a, b, a become
    // a, b. The values 2, 5 and 11 sum to 18 and average 6.
    auto c = makeNode("a", 11);
    // Only the first two nodes get items, so summing inside each element gives 6, 10 and, for the
    // empty list, 0.
    a->setItems({1, 2, 3});
    b->setItems({10});
    root->setItems({objectValue(a), objectValue(b), objectValue(c)});
    root->setChild(a);
    // The chain ends at b, so child.child.name gives "b" and one more child step gives null. In
    // items.child.name the second and third elements have no child and keep their places as nulls.
    a->setChild(b);
    // The null between 3 and 7 is counted by @count, giving 3, but skipped by @avg, which divides
    // 10 by 2.
    root->setInfo({{"size", QVariantMap{{"width", 3}, {"height", 4}}},
                   {"scores", QVariantList{3, QVariant(), 7}},
                   {"points", QVariantList{QVariantMap{{"x", 1.5}}, QVariantMap{{"x", 2.5}}}}});
    return root;
}

struct PathCase
{
    const char *path;
    // An empty initializer makes an invalid variant, which stands for a path that leads to
    // nothing.
    QVariant expected;
};

class KeyValuePaths : public testing::TestWithParam<PathCase>
{
};

} // namespace

TEST_P(KeyValuePaths, ResolveThroughObjectsMapsListsAndOperators)
{
    LogCapture capture;
    const auto root = makeTree();
    const PathCase &c = GetParam();
    const QVariant result = root->valueForKeyPath(c.path);
    EXPECT_EQ(result, c.expected) << c.path << " gave " << result.toString().toStdString() << " / "
                                  << result.typeName();
    // Missing map entries and null objects along a path must stay silent; a log line here would
    // mean they were treated as undefined keys.
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyValuePaths,
    testing::Values(PathCase{"child.child.name", "b"}, PathCase{"child.child.child.name", {}},
                    PathCase{"info.size.height", 4}, PathCase{"info.missing.deeper", {}},
                    PathCase{"info.points.x", QVariantList{1.5, 2.5}},
                    PathCase{"items.name", QVariantList{"a", "b", "a"}},
                    PathCase{"items.child.name", QVariantList{"b", QVariant(), QVariant()}},
                    PathCase{"items.@count", qint64(3)}, PathCase{"items.@sum.value", 18.0},
                    PathCase{"items.@avg.value", 6.0}, PathCase{"items.@min.value", 2.0},
                    PathCase{"items.@max.value", 11.0}, PathCase{"items.@max.name", "b"},
                    PathCase{"items.@unionOfObjects.name", QVariantList{"a", "b", "a"}},
                    PathCase{"items.@distinctUnionOfObjects.name", QVariantList{"a", "b"}},
                    // operators inside each element, integers summed as integers
                    PathCase{"items.items.@sum", QVariantList{qint64(6), qint64(10), qint64(0)}},
                    PathCase{"child.items.@count", qint64(3)},
                    // nulls are left out of unions, sums, averages and extremes
                    PathCase{"info.scores.@unionOfObjects", QVariantList{3, 7}},
                    PathCase{"info.scores.@sum", qint64(10)}, PathCase{"info.scores.@avg", 5.0},
                    PathCase{"info.scores.@max", 7}, PathCase{"info.scores.@count", qint64(3)}));

// A new node has no items. The sum falls back to integer 0 because there is no element to give it
// a type, the average to 0.0, and an extreme has no value at all.
TEST(KeyValueCoding, OperatorsOnEmptyLists)
{
    auto node = create<ObservedNode>();
    EXPECT_EQ(node->valueForKeyPath("items.@count"), QVariant(qint64(0)));
    EXPECT_EQ(node->valueForKeyPath("items.@sum.value"), QVariant(qint64(0)));
    EXPECT_EQ(node->valueForKeyPath("items.@avg.value"), QVariant(0.0));
    EXPECT_FALSE(node->valueForKeyPath("items.@max.value").isValid());
    EXPECT_EQ(node->valueForKeyPath("items.@unionOfObjects.name"), QVariant(QVariantList()));
}

TEST(KeyValueCoding, UndefinedKeysLogOneLineAndDoNothing)
{
    LogCapture capture;
    auto node = create<ObservedNode>();
    EXPECT_FALSE(node->valueForKey("nothing").isValid());
    // Reading and writing an undefined key log the same text, so the growing line count is what
    // shows that each call logged once.
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines()[0], "KVO/Undefined Key: nothing class:ObservedNode");

    node->setValueForKey(3, "nothing");
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_EQ(capture.lines()[1], "KVO/Undefined Key: nothing class:ObservedNode");

    // A path stops at the first undefined key with the one line.
    EXPECT_FALSE(node->valueForKeyPath("ghost.name").isValid());
    EXPECT_EQ(capture.lines().size(), 3);
    // An unknown operator, and a key asked of a plain value.
    EXPECT_FALSE(node->valueForKeyPath("items.@median").isValid());
    node->setName("n");
    EXPECT_FALSE(node->valueForKeyPath("name.length").isValid());
    // The unknown operator and the key asked of a string add one line each to the three before
    // them.
    EXPECT_EQ(capture.lines().size(), 5);
}

// A key that is no property of the node is stored and read back without the undefined-key line,
// both directly and as the last step of a path from another node.
TEST(KeyValueCoding, UndefinedKeyHookReachesAttributes)
{
    LogCapture capture;
    auto node = create<ObservedNode>();
    node->setValueForKey("red", "x-colour");
    EXPECT_EQ(node->valueForKey("x-colour"), QVariant("red"));
    auto root = create<ObservedNode>();
    root->setChild(node);
    root->setValueForKeyPath("blue", "child.x-colour");
    EXPECT_EQ(root->valueForKeyPath("child.x-colour"), QVariant("blue"));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(KeyValueCoding, SettingThroughMapsWritesTheChangedMapBack)
{
    auto root = makeTree();
    // Clears what building the tree may have counted, so that the count covers the path write
    // alone.
    root->infoSetCount = 0;
    // Maps are values, so the changed size map has to be stored in info and info set on the node
    // again. That takes one call of the setter, however deep the changed entry lies.
    root->setValueForKeyPath(9, "info.size.width");
    EXPECT_EQ(root->valueForKeyPath("info.size.width"), QVariant(9));
    EXPECT_EQ(root->valueForKeyPath("info.size.height"), QVariant(4)); // siblings kept
    EXPECT_EQ(root->infoSetCount, 1);

    // Objects along the path change in place: their holders are not set again.
    root->setValueForKeyPath("renamed", "child.child.name");
    EXPECT_EQ(root->child()->child()->name(), "renamed");

    // A list applies the setting to every element.
    root->setValueForKeyPath(1.0, "items.value");
    // Three elements now hold 1.0 each, so the former sum of 18 becomes 3.
    EXPECT_EQ(root->valueForKeyPath("items.@sum.value"), QVariant(3.0));

    // The free form on a bare map value.
    QVariant map = QVariantMap{{"a", QVariantMap{{"b", 1}}}};
    // The variant passed in is itself changed. The second write adds an entry the inner map did
    // not have and leaves b at 2.
    platform::setValueForKeyPath(map, 2, "a.b");
    platform::setValueForKeyPath(map, 3, "a.c");
    EXPECT_EQ(platform::valueForKeyPath(map, "a.b"), QVariant(2));
    EXPECT_EQ(platform::valueForKeyPath(map, "a.c"), QVariant(3));
}
