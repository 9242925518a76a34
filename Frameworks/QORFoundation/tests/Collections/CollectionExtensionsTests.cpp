/*
 * Checks the collection helpers on small inputs whose results can be worked out by hand, plus one
 * randomized comparison for sorted insertion. Item supplies objects that can be equal in order yet
 * differ in identity, and SpecialItem adds a subclass for the class filters. The sorted-array
 * tests pass byKey to each helper and need arrays already in that order; keys() reduces the
 * objects to integers for comparison.
 */
#include "Categories/ArrayExtensions.h"
#include "Categories/DictionaryExtensions.h"
#include "Categories/IndexSetExtensions.h"
#include "Categories/MapTableExtensions.h"
#include "Categories/PointerArrayExtensions.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using platform::ObjectPtr;
using namespace QORFoundation;

namespace {

// An object with a sort key and a key-value coded "kind".
class Item : public platform::Object
{
    PLATFORM_OBJECT(Item, platform::Object)
    int key = 0;
    QString kind;
    QString kindValue() const { return kind; }
};

// Adds nothing to Item but its class, which is what separates "kind of" from "member of" in the
// filter tests.
class SpecialItem : public Item
{
    PLATFORM_OBJECT(SpecialItem, Item)
};

// Registering the property makes kind readable by name, which the arrayFromArrayForKey checks
// depend on.
PLATFORM_DEFINE_CLASS(Item, [](platform::Class &c) { c.addProperty("kind", &Item::kindValue); })
PLATFORM_DEFINE_CLASS(SpecialItem, [](platform::Class &) {})

using ItemPtr = std::shared_ptr<Item>;

// Each call creates a new object, so two items with the same key compare equal under byKey but are
// not identical.
ItemPtr item(int key, const QString &kind = {})
{
    auto i = platform::create<Item>();
    i->key = key;
    i->kind = kind;
    return i;
}

// Negative when object sorts before element, zero when their keys are equal. The int subtraction
// cannot overflow with the keys used here, -1 to 10.
const Comparison<ItemPtr> byKey = [](const ItemPtr &object, const ItemPtr &element) -> qint64 {
    return object->key - element->key;
};

QList<int> keys(const QList<ItemPtr> &items)
{
    QList<int> result;
    for (const auto &i : items)
        result.append(i->key);
    return result;
}

TEST(SortedArrays, InsertionIndexAgreesWithBinarySearchBounds)
{
    // The fixed seed repeats the same sequence on each run, so a round number printed by a failure
    // can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QList<ItemPtr> array;
        // Yields 0 to 19 elements, so empty arrays can occur as well.
        const int count = int(random() % 20);
        for (int i = 0; i < count; ++i)
            array.append(item(int(random() % 10)));
        std::sort(array.begin(), array.end(),
                  [](const ItemPtr &a, const ItemPtr &b) { return a->key < b->key; });
        // Probes run from -1 to 10 while elements have 0 to 9, which reaches past both ends.
        const ItemPtr probe = item(int(random() % 12) - 1);
        const qint64 index = indexWhereObjectWouldBelong(array, probe, byKey);
        // Any position between the first element not less and the first
        // element greater keeps the array sorted.
        const qint64 low = std::count_if(array.begin(), array.end(),
                                         [&](const ItemPtr &e) { return e->key < probe->key; });
        // For keys 1, 5, 5, 9 and a probe of 5, low is 1 and high is 3, so 1, 2 and 3 would all
        // pass.
        const qint64 high = std::count_if(array.begin(), array.end(),
                                          [&](const ItemPtr &e) { return e->key <= probe->key; });
        ASSERT_GE(index, low) << round;
        ASSERT_LE(index, high) << round;
    }
    EXPECT_EQ(indexWhereObjectWouldBelong(QList<ItemPtr>{}, item(1), byKey), 0);
    const QList<ItemPtr> three = {item(1), item(2), item(3)};
    EXPECT_EQ(indexWhereObjectWouldBelong(three, item(9), byKey), 3);
    // The bounds used above would admit 2 or 3 here; this expects the place before the equal
    // element.
    EXPECT_EQ(indexWhereObjectWouldBelong(three, three[2], byKey), 2);
}

TEST(SortedArrays, IdenticalLookupFindsTheRightOneAmongEquals)
{
    // Four equal keys in a row mean that order alone cannot tell the elements apart; the loop asks
    // for the exact index of each.
    QList<ItemPtr> array = {item(1), item(5), item(5), item(5), item(5), item(9)};
    for (qsizetype i = 0; i < array.size(); ++i)
        EXPECT_EQ(indexOfObjectIdenticalTo(array, array[i], byKey), i);

    // Has the key of four elements but is none of them: the identity lookup must fail, while the
    // lookup by order may answer any index from 1 to 4.
    const ItemPtr lookalike = item(5);
    EXPECT_EQ(indexOfObjectIdenticalTo(array, lookalike, byKey), platform::Range::NotFound);
    const qint64 equalIndex = indexOfObject(array, lookalike, false, byKey);
    EXPECT_TRUE(equalIndex >= 1 && equalIndex <= 4) << equalIndex;
    EXPECT_EQ(indexOfObject(array, item(4), false, byKey), platform::Range::NotFound);
    EXPECT_EQ(indexOfObject(array, item(10), false, byKey), platform::Range::NotFound);

    // This copy keeps the elements alive and in their old places, so before[3] can still be named
    // after its removal.
    const QList<ItemPtr> before = array;
    removeObjectIdenticalTo(array, lookalike, byKey);
    EXPECT_EQ(array, before);
    removeObjectIdenticalTo(array, before[3], byKey);
    EXPECT_EQ(array.size(), 5);
    EXPECT_FALSE(containsObjectIdenticalTo(array, before[3]));
    // A neighbour with the same key must survive, which shows that removal went by identity.
    EXPECT_TRUE(containsObjectIdenticalTo(array, before[2]));

    insertObjectInArraySorted(array, item(7), byKey);
    insertObjectInArraySorted(array, item(0), byKey);
    EXPECT_EQ(keys(array), (QList<int>{0, 1, 5, 5, 5, 7, 9}));
}

TEST(Arrays, FilteringAndIndexes)
{
    const ItemPtr plain = item(1, "a");
    const auto special = platform::create<SpecialItem>();
    special->key = 2;
    special->kind = "b";
    QList<ItemPtr> array = {plain, special, item(3, "a")};

    // The subclass object counts as a kind of Item but not as a member of it, hence 3 against 2.
    EXPECT_EQ(arrayWithObjectsKindOfClass(array, Item::staticClass()).size(), 3);
    EXPECT_EQ(arrayWithObjectsMemberOfClass(array, Item::staticClass()).size(), 2);
    EXPECT_TRUE(containObjectsKindOfClass(array, SpecialItem::staticClass()));

    const QList<ObjectPtr> objects(array.begin(), array.end());
    EXPECT_EQ(arrayFromArrayForKey(objects, "kind", "a").size(), 2);
    // An invalid value matches no element here, since each of them has a kind.
    EXPECT_TRUE(arrayFromArrayForKey(objects, "kind", QVariant()).isEmpty());

    platform::IndexSet indexes;
    for (qint64 i : {1, 5, 99})
        indexes.add(i);
    // Indexes 1 and 5 pick 11 and 15; 99 lies past the end and is skipped without an error.
    const QList<int> six = {10, 11, 12, 13, 14, 15};
    EXPECT_EQ(arrayFromIndexes(six, indexes), (QList<int>{11, 15}));

    removeAllObjectsWhichNotMemberOfClass(array, Item::staticClass());
    EXPECT_EQ(keys(array), (QList<int>{1, 3}));

    QList<int> target = {1, 4};
    insertObjectsFromArray(target, QList<int>{2, 3}, 1);
    EXPECT_EQ(target, (QList<int>{1, 2, 3, 4}));
    // Index 9 is beyond the four elements, so the call must raise.
    EXPECT_THROW(insertObjectsFromArray(target, QList<int>{5}, 9), platform::Exception);
}

TEST(Arrays, BlocksAndTransformations)
{
    const QList<int> numbers = {1, 2, 3, 4};
    QList<int> seen;
    // Each entry encodes value and index: 1 at 0 gives 10, 2 at 1 gives 21. The element that sets
    // stop is still recorded, and 3 is not reached.
    makeObjectsPerformBlock(numbers, [&](const int &n, qsizetype index, bool *stop) {
        seen.append(n * 10 + int(index));
        *stop = n == 2;
    });
    EXPECT_EQ(seen, (QList<int>{10, 21}));

    try {
        makeObjectsPerformBlock(numbers, {});
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "an empty block must raise";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), platform::InvalidArgumentException);
        EXPECT_EQ(e.reason(), "aBlock is nil (in 'makeObjectsPerformBlock:')");
    }
    EXPECT_THROW(makeObjectsPerformBlock(QSet<int>{1}, {}), platform::Exception);

    const QVariantList input = {1, "x", 3};
    const QVariantList nulls =
        transformedArrayUsingTransformator(input, [](const QVariant &) { return QVariant(); });
    ASSERT_EQ(nulls.size(), 3);
    EXPECT_TRUE(std::all_of(nulls.begin(), nulls.end(), isNullPlaceholder));
    // "x" converts to 0, so the block answers an invalid value; a placeholder takes its position
    // and the later results do not move up.
    const QVariantList doubled = transformedArrayUsingTransformator(
        input, [](const QVariant &v) { return v.toInt() ? QVariant(v.toInt() * 2) : QVariant(); });
    EXPECT_EQ(doubled[0], 2);
    EXPECT_TRUE(isNullPlaceholder(doubled[1]));
    EXPECT_TRUE(transformedArrayUsingTransformator(input, {}).isEmpty());

    // In an ordered set, equal results collapse into the first of them.
    const QVariantList parity = transformedOrderedSetUsingTransformator(
        {1, 2, 3, 4, 5}, [](const QVariant &v) { return QVariant(v.toInt() % 2); });
    EXPECT_EQ(parity, QVariantList({1, 0}));
}

TEST(PointerArrays, RemovesTheLastOccurrence)
{
    // The pointer array is filled with bare addresses, so a and b keep the objects alive
    // throughout the test.
    const ObjectPtr a = platform::create<platform::Object>();
    const ObjectPtr b = platform::create<platform::Object>();
    WeakObjectPointerArray pointers = qor_pointerArrayWithWeakObjects();
    EXPECT_EQ(lastPointer(pointers), nullptr);
    pointers = {a.get(), b.get(), a.get(), b.get()};
    EXPECT_TRUE(removePointerIdenticalTo(pointers, a.get()));
    // The occurrence at index 2 went. Removing the first one instead would have left b, a, b.
    EXPECT_EQ(pointers, (WeakObjectPointerArray{a.get(), b.get(), b.get()}));
    EXPECT_TRUE(removePointerIdenticalTo(pointers, a.get()));
    EXPECT_FALSE(removePointerIdenticalTo(pointers, a.get()));
    EXPECT_FALSE(containsPointer(pointers, a.get()));
    EXPECT_EQ(lastPointer(pointers), b.get());
}

TEST(IndexSets, RangesAndText)
{
    platform::IndexSet set;
    for (qint64 i : {1, 2, 7})
        set.add(i);
    EXPECT_EQ(stringValueWithSeparator(set, ", "), "1, 2, 7");
    EXPECT_EQ(stringValueWithSeparator(platform::IndexSet(), ", "), "");
    set.add(platform::Range(10, 10));                                              // 10..19
    // The window cuts on both sides: 1 falls before it, and 16 to 19 of the added run fall after
    // it.
    const platform::IndexSet inside = indexesInRange(set, platform::Range(2, 14)); // 2..15
    EXPECT_EQ(inside.indexes(), (QList<qint64>{2, 7, 10, 11, 12, 13, 14, 15}));
}

TEST(Dictionaries, ConditionalUpdates)
{
    QVariantMap target = {{"a", 1}, {"b", 2}};
    addEntriesFromDictionaryIfAbsent(target, QVariantMap{{"a", 10}, {"c", 30}});
    EXPECT_EQ(target, (QVariantMap{{"a", 1}, {"b", 2}, {"c", 30}}));

    // The last argument limits which keys are copied. "a" is overwritten and "d" added; "b" is
    // listed but has no entry in the source, so it keeps 2.
    addEntriesFromDictionary(target, QVariantMap{{"a", 100}, {"d", 400}}, {"a", "b", "d"});
    EXPECT_EQ(target, (QVariantMap{{"a", 100}, {"b", 2}, {"c", 30}, {"d", 400}}));

    std::unordered_map<ObjectPtr, ObjectPtr> table;
    const ObjectPtr key = platform::create<platform::Object>();
    const ObjectPtr first = platform::create<platform::Object>();
    setObjectIfAbsent(table, first, key);
    // The second value must be ignored because the key is already taken.
    setObjectIfAbsent(table, platform::create<platform::Object>(), key);
    EXPECT_EQ(objectForKey(table, key), first);
    // This object was stored only as a value, so looking it up as a key finds nothing.
    EXPECT_EQ(objectForKey(table, first), nullptr);

    QHash<QString, int> hash;
    setObjectIfAbsent(hash, 1, QString("k"));
    setObjectIfAbsent(hash, 2, QString("k"));
    EXPECT_EQ(objectForKey(hash, QString("k")), 1);
}

} // namespace
