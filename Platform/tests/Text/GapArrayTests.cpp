#include "Text/GapArray.h"

#include <QRandomGenerator>

#include <vector>

#include <gtest/gtest.h>

using platform::GapArray;

namespace {

// A gap array of plain values beside a vector edited the same way.
struct Sequence
{
    void assign(std::vector<qint64> values, std::size_t room)
    {
        std::vector<qint64> elements;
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

TEST(GapArray, RoomForLeavesSpaceForTheFirstEditsGap)
{
    for (qint64 count : {0, 10, 1000, 100000, 2000000}) {
        const std::size_t room = GapArray<qint32>::roomFor(count);
        EXPECT_GE(room, std::size_t(count + 1024)) << count;
        EXPECT_GE(room, std::size_t(count + count / 16)) << count;
    }
}
