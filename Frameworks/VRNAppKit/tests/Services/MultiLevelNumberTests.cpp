/*
 * Exercises the dotted outline number "1.2.3": building it from a list of values, stepping it up
 * and down, listing the numbers that may follow it, comparing, copying and archiving it. Most
 * tests build a number through one helper and judge the result by its description text, so a
 * single string covers both depth and values. Stepping down is driven by a table of start values
 * and expected texts. The last test collects errors in a tracker on the current thread, which it
 * drains before it ends.
 */
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Foundation/VRNMultiLevelNumber/VRNMultiLevelNumber.h"
#include "Interface/Alert.h"
#include "LogCapture.h"
#include "Runtime/Log.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

using Values = QList<std::uint64_t>;

// The minimum defaults to 1 here, whereas a number from multiLevelNumber() reports 0, so the cases
// below count from 1 unless they pass 0.
VRNMultiLevelNumberPtr number(const Values &values, std::uint64_t minValue = 1)
{
    auto result = VRNMultiLevelNumber::withNumberArray(values);
    result->setMinValue(minValue);
    return result;
}

QStringList descriptions(const QList<VRNMultiLevelNumberPtr> &numbers)
{
    QStringList result;
    for (const auto &n : numbers)
        result << n->description();
    return result;
}

TEST(MultiLevelNumberTest, CreationDefaultsAndEmptyNumber)
{
    const auto one = VRNMultiLevelNumber::multiLevelNumber();
    EXPECT_EQ(one->description(), "1");
    EXPECT_EQ(one->level(), 0u);
    EXPECT_EQ(one->minValue(), 0u);
    EXPECT_EQ(one->maxValue(), 3999u);
    EXPECT_EQ(one->maxLevels(), 6u);

    const auto empty = VRNMultiLevelNumber::withNumberArray({});
    // level() is the zero-based index of the deepest level, 0 for "1", so a number without levels
    // has no index to give and returns NotFound.
    EXPECT_EQ(empty->level(), VRNMultiLevelNumber::NotFound);
    EXPECT_EQ(empty->description(), "");
    EXPECT_TRUE(empty->followingMultiLevelNumbers().isEmpty());
    EXPECT_EQ(empty->followingMultiLevelNumberForLevel(0), nullptr);
    empty->increase();
    empty->decrease();
    EXPECT_EQ(empty->countOfLevels(), 0u);
    EXPECT_EQ(empty->predecessor(), nullptr);
}

TEST(MultiLevelNumberTest, FollowingNumbers)
{
    // One candidate per existing level, outermost first, each cut off after the raised value, then
    // one that opens a new level starting at 1.
    EXPECT_EQ(descriptions(number({1, 2, 3})->followingMultiLevelNumbers()),
              (QStringList{"2", "1.3", "1.2.4", "1.2.3.1"}));
    // Level 3 is two deeper than "1.2", so the gap is filled with 1s and nothing is raised; level
    // 1 exists, so its 2 becomes 3.
    EXPECT_EQ(number({1, 2})->followingMultiLevelNumberForLevel(3)->description(), "1.2.1.1");
    EXPECT_EQ(number({1, 2})->followingMultiLevelNumberForLevel(1)->description(), "1.3");
    // The receiver is left alone.
    const auto n = number({1, 2});
    n->followingMultiLevelNumbers();
    EXPECT_EQ(n->description(), "1.2");
}

struct Step
{
    Values start;
    const char *afterDecrease;
};

class DecreaseTest : public ::testing::TestWithParam<Step>
{
};

TEST_P(DecreaseTest, SteppingDownDropsALevelReachingTheMinimum)
{
    const auto n = number(GetParam().start);
    n->decrease();
    EXPECT_EQ(n->description(), GetParam().afterDecrease);
}

// In {1, 2} the last level would step to 1, the minimum, so it is dropped and "1" remains. {1, 3}
// only reaches 2 and keeps its level. A sole level is never dropped: {1} stays "1".
INSTANTIATE_TEST_SUITE_P(MinimumOne, DecreaseTest,
                         ::testing::Values(Step{{3}, "2"}, Step{{1}, "1"}, Step{{1, 2, 1}, "1.2"},
                                           Step{{1, 3}, "1.2"}, Step{{1, 2}, "1"}));

TEST(MultiLevelNumberTest, LevelsAndSteps)
{
    auto n = number({1, 2});
    // Levels count from 0, so going to level 3 appends two values of 7. Going back to level 0
    // truncates, and the 7 passed there is not used.
    n->setLevel(3, 7);
    EXPECT_EQ(n->description(), "1.2.7.7");
    n->setLevel(0, 7);
    EXPECT_EQ(n->description(), "1");

    // The values are unsigned, so 0 must stay put instead of wrapping round.
    n = number({0}, 0);
    n->decreaseLevel(0);
    EXPECT_EQ(n->description(), "0");

    // The default maximum of 3999 does not stop increase().
    n = number({3999});
    n->increase();
    EXPECT_EQ(n->description(), "4000");

    // Unlike decrease(), which leaves "1" as it is, predecessor() answers null when there is
    // nothing lower.
    EXPECT_EQ(number({1, 3})->predecessor()->description(), "1.2");
    EXPECT_EQ(number({1})->predecessor(), nullptr);
}

TEST(MultiLevelNumberTest, EqualityCopyAndArchive)
{
    // Equality looks at the values and not at the minimum; an extra trailing level makes a
    // difference even when it is 0.
    EXPECT_TRUE(number({1, 2}, 1)->isEqual(number({1, 2}, 0).get()));
    EXPECT_FALSE(number({1, 2})->isEqual(number({1, 2, 0}).get()));
    EXPECT_FALSE(number({1})->isEqual(nullptr));

    const auto original = number({1, 2});
    const auto copy = original->copy();
    copy->increase();
    EXPECT_EQ(original->description(), "1.2");
    EXPECT_EQ(copy->description(), "1.3");

    const auto source = number({1, 2, 3});
    const QByteArray data = platform::KeyedArchiver::archivedData(source);
    const auto decoded = std::dynamic_pointer_cast<VRNMultiLevelNumber>(
        platform::KeyedUnarchiver::unarchivedObject(data, {&VRNMultiLevelNumber::staticClass()}));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(source.get()));
    EXPECT_EQ(decoded->minValue(), 1u);
    EXPECT_EQ(decoded->maxValue(), 3999u);
    EXPECT_EQ(decoded->maxLevels(), 6u);

    // Limits beyond 32 bits survive the archive.
    source->setMaxValue(std::uint64_t(1) << 33);
    const auto wide =
        std::dynamic_pointer_cast<VRNMultiLevelNumber>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(source), {&VRNMultiLevelNumber::staticClass()}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->maxValue(), std::uint64_t(1) << 33);
}

TEST(MultiLevelNumberTest, InvalidLevelsAreReportedAndChangeNothing)
{
    const auto tracker = VRNErrorTracker::addTrackerToThread(QThread::currentThread());
    const auto n = number({1, 2}, 1);
    // {1, 2} has levels 0 and 1, so 2 is the first invalid index. Each of these four calls adds
    // one error, in call order, and the read still returns 1.
    EXPECT_EQ(n->valueOfLevel(5), 1u);
    n->setValueOfLevel(2, 9);
    n->increaseLevel(2);
    n->decreaseLevel(7);
    EXPECT_EQ(n->description(), "1.2");
    ASSERT_EQ(tracker->errors().size(), 4);
    EXPECT_EQ(tracker->errors()[0]->errorDescription(), "invalid level");
    EXPECT_EQ(tracker->errors()[3]->errorDescription(), "invalid increase level");
    // Empty the batch quietly so no report is left for later tests.
    const testsupport::LogCapture quiet;
    // The beep handler is shared by the whole process, so the previous one is put back once the
    // report is done.
    const auto previousBeep = platform::setBeepHandler([] {});
    tracker->reportErrors(nullptr);
    platform::setBeepHandler(previousBeep);
}

} // namespace
