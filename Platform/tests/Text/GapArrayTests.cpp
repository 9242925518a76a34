#include "Text/GapArray.h"
#include "Text/SharedVector.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::GapArray;
using platform::SharedVector;

namespace {

// A gap array of plain values beside a vector edited the same way.
struct Sequence
{
    void assign(std::vector<qint64> values, std::size_t room)
    {
        GapArray<qint64>::Vector elements;
        elements.reserve(room);
        elements.insert(elements.end(), values.begin(), values.end());
        array.assign(std::move(elements));
        model = std::move(values);
    }
    void replace(qint64 position, qint64 count, const std::vector<qint64> &items)
    {
        const auto keep = [](qint64 &) {};
        array.replace(position, count, items.data(), qint64(items.size()), keep, keep);
        model.erase(model.begin() + position, model.begin() + position + count);
        model.insert(model.begin() + position, items.begin(), items.end());
    }
    std::vector<qint64> values() const
    {
        std::vector<qint64> out;
        for (qint64 i = 0; i < array.size(); ++i)
            out.push_back(array[i]);
        return out;
    }

    GapArray<qint64> array;
    std::vector<qint64> model;
};

std::vector<qint64> counting(qint64 from, qint64 count)
{
    std::vector<qint64> v;
    for (qint64 i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

} // namespace

// Edits here and there, with and without room given at assignment, through
// many gap moves and more inserted elements than any gap holds: the
// sequence reads as a plain vector edited the same way.
TEST(GapArray, ReadsAsAPlainSequenceThroughEditsAndGrowth)
{
    for (std::size_t extraRoom : {std::size_t(0), std::size_t(5000)}) {
        Sequence sequence;
        sequence.assign(counting(0, 3000), 3000 + extraRoom);
        ASSERT_EQ(sequence.values(), sequence.model);
        QRandomGenerator random(42);
        for (int step = 0; step < 400; ++step) {
            const qint64 size = qint64(sequence.model.size());
            const qint64 position = random.bounded(size + 1);
            const qint64 count = std::min<qint64>(random.bounded(4), size - position);
            // Now and then a long insertion, more than a gap holds.
            const qint64 inserted = step % 97 == 0 ? 5000 : random.bounded(5);
            sequence.replace(position, count, counting(100000 + step * 10000, inserted));
            ASSERT_EQ(sequence.values(), sequence.model)
                << "room " << extraRoom << " step " << step << " at " << position;
        }
    }
}

// Elements that hold a position, kept relative to an offset after the gap
// as the layout manager keeps its glyphs: every element that crosses the gap
// is converted once, the right way, whether the gap moves a little or across
// more elements than it holds, forwards or back, and whether the gap is far
// narrower than the stretch it moves across (what is moved then lands on
// elements not moved yet) or wider than all of it.
TEST(GapArray, ElementsCrossingTheGapAreConvertedOnce)
{
    constexpr qint64 Offset = 1 << 20;
    const auto toBefore = [](qint64 &v) { v += Offset; };
    const auto toAfter = [](qint64 &v) { v -= Offset; };
    for (const std::size_t room : {std::size_t(5003), std::size_t(6000), std::size_t(20000)}) {
        SCOPED_TRACE(testing::Message() << "room " << room);
        GapArray<qint64> array;
        const std::vector<qint64> values = counting(0, 5000);
        GapArray<qint64>::Vector elements;
        elements.reserve(room);
        elements.insert(elements.end(), values.begin(), values.end());
        array.assign(std::move(elements));
        std::vector<qint64> model = counting(0, 5000);
        const auto read = [&] {
            std::vector<qint64> out;
            for (qint64 i = 0; i < array.size(); ++i)
                out.push_back(array.isAfterGap(i) ? array[i] + Offset : array[i]);
            return out;
        };
        // Far back, a little forward, far forward, far back again, at both
        // ends.
        for (const qint64 position : {10, 40, 4900, 3, 2500, 0, 5000, 1}) {
            const qint64 item = 100000 + position;
            array.replace(position, 0, &item, 1, toBefore, toAfter);
            model.insert(model.begin() + position, item);
            ASSERT_EQ(read(), model) << "after an insertion at " << position;
        }
    }
}

TEST(GapArray, RoomForLeavesSpaceForTheFirstEditsGap)
{
    for (qint64 count : {0, 10, 1000, 100000, 2000000}) {
        const std::size_t room = GapArray<qint32>::roomFor(count);
        EXPECT_GE(room, std::size_t(count + 1024)) << count;
        EXPECT_GE(room, std::size_t(count + count / 16)) << count;
    }
}

// A copy shares the buffer; each way of changing one copy gives it a buffer
// of its own and leaves the other reading the sequence as it was.
TEST(GapArray, CopiesShareTheBufferUntilOneIsChanged)
{
    struct Case
    {
        const char *name;
        std::function<void(Sequence &)> change;
    };
    const std::vector<Case> cases = {
        {"an element replaced in the gap's place",
         [](Sequence &s) { s.replace(s.array.size() / 2, 1, {-1}); }},
        {"more inserted than the gap holds",
         [](Sequence &s) { s.replace(3, 0, counting(-5000, 4000)); }},
        {"elements taken out at the start", [](Sequence &s) { s.replace(0, 10, {}); }},
        {"one element changed in place",
         [](Sequence &s) {
             s.array.mutableAt(7) = -7;
             s.model[7] = -7;
         }},
        {"a range changed in place through one pointer",
         [](Sequence &s) {
             qint64 *range = s.array.mutableRange(1500, 1503);
             ASSERT_TRUE(range);
             range[2] = -1502;
             s.model[1502] = -1502;
         }},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        Sequence original;
        original.assign(counting(0, 2000), 2500);
        // The gap away from the end, so that the copy holds elements after it.
        original.replace(1000, 0, {});
        Sequence copy = original;
        EXPECT_TRUE(copy.array.sharesBufferWith(original.array));
        each.change(copy);
        EXPECT_FALSE(copy.array.sharesBufferWith(original.array));
        EXPECT_EQ(copy.values(), copy.model);
        EXPECT_EQ(original.values(), counting(0, 2000));
        // Changes to a buffer of its own stay in it.
        original.replace(0, 1, {42});
        EXPECT_EQ(copy.values(), copy.model);
    }
}

// A range on one side of the gap, up to it or from it, is written through
// one pointer; one the gap parts answers none.
TEST(GapArray, RangesOnOneSideOfTheGapAreChangedThroughOnePointer)
{
    struct Case
    {
        qint64 from, to;
        bool contiguous;
    };
    // The gap stands after element 99 of 200.
    const Case cases[] = {{0, 10, true},    {90, 100, true}, {100, 110, true}, {190, 200, true},
                          {99, 101, false}, {0, 200, false}, {100, 100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Sequence sequence;
        sequence.assign(counting(0, 200), 400);
        sequence.replace(100, 0, {});
        qint64 *range = sequence.array.mutableRange(c.from, c.to);
        ASSERT_EQ(range != nullptr, c.contiguous);
        if (!range)
            continue;
        for (qint64 i = c.from; i < c.to; ++i) {
            EXPECT_EQ(range[i - c.from], i);
            range[i - c.from] = -i;
            sequence.model[std::size_t(i)] = -i;
        }
        EXPECT_EQ(sequence.values(), sequence.model);
    }
}

// Changing a copy that is no longer shared writes in place; truncating a
// shared one copies only the elements kept; clearing lets go.
TEST(SharedVector, CopiesOnlyWhatIsShared)
{
    SharedVector<int> a(std::vector<int>{1, 2, 3, 4, 5});
    const int *own = a.begin();
    a.edit()[0] = 10;
    EXPECT_EQ(a.begin(), own) << "not shared: no copy";

    SharedVector<int> b = a;
    EXPECT_TRUE(b.sharesElementsWith(a));
    b.truncate(2);
    EXPECT_FALSE(b.sharesElementsWith(a));
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{10, 2}));
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{10, 2, 3, 4, 5}));

    SharedVector<int> c = a;
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(a.isShared()) << "the cleared copy let go";
    EXPECT_EQ(a.size(), 5u);
    c.edit().push_back(7);
    EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{7}));
    EXPECT_EQ(a.size(), 5u);
}

// Copies of one block taken, changed, read and let go on several threads at
// once: each sees its own changes only, and the block others hold stays as
// it was (run under ThreadSanitizer, this also shows no data race).
TEST(SharedVector, CopiesOnSeveralThreadsSeeOnlyTheirOwnChanges)
{
    const std::vector<int> values = [] {
        std::vector<int> v(5000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = int(i);
        return v;
    }();
    const SharedVector<int> shared{std::vector<int>(values)};
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared, &values, &failures, t] {
            for (int round = 0; round < 50; ++round) {
                SharedVector<int> copy = shared;
                SharedVector<int> second = copy;
                copy.edit()[std::size_t(round)] = -t - 1;
                failures[std::size_t(t)] += copy[std::size_t(round)] != -t - 1;
                failures[std::size_t(t)] +=
                    !std::equal(second.begin(), second.end(), values.begin(), values.end());
                second = copy; // the first block let go here, the second shared
                second.edit().push_back(t);
                failures[std::size_t(t)] += copy.size() != values.size();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    EXPECT_TRUE(std::equal(shared.begin(), shared.end(), values.begin(), values.end()));
    EXPECT_FALSE(shared.isShared());
}
