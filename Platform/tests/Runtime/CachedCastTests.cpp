#include "Runtime/CachedCast.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A hierarchy with every shape a cast can take: a repeated non-virtual base
// (two Counted subobjects, so a cast to it is ambiguous from the top but not
// from either side), a virtual base shared by both sides, and an interface
// only one class implements.
struct Counted
{
    virtual ~Counted() = default;
    int count = 0;
};
struct Shared
{
    virtual ~Shared() = default;
    int shared = 0;
};
struct Receiver
{
    virtual ~Receiver() = default;
    int received = 0;
};
struct LeftSide : Counted, virtual Shared
{
    int left = 1;
};
struct RightSide : Counted, virtual Shared
{
    int right = 2;
};
struct Both : LeftSide, RightSide
{
    int both = 3;
};
struct BothReceiving : Both, Receiver
{
    int extra = 4;
};

// Casts one source subobject to every target, cached and plain, twice (the
// second time from the cache).
template <typename U> void expectSameAsDynamicCast(U *source)
{
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(platform::cachedCast<Counted>(source), dynamic_cast<Counted *>(source));
        EXPECT_EQ(platform::cachedCast<Shared>(source), dynamic_cast<Shared *>(source));
        EXPECT_EQ(platform::cachedCast<Receiver>(source), dynamic_cast<Receiver *>(source));
        EXPECT_EQ(platform::cachedCast<LeftSide>(source), dynamic_cast<LeftSide *>(source));
        EXPECT_EQ(platform::cachedCast<RightSide>(source), dynamic_cast<RightSide *>(source));
        EXPECT_EQ(platform::cachedCast<Both>(source), dynamic_cast<Both *>(source));
        EXPECT_EQ(platform::cachedCast<BothReceiving>(source),
                  dynamic_cast<BothReceiving *>(source));
        EXPECT_EQ(platform::cachedCast<const LeftSide>(static_cast<const U *>(source)),
                  dynamic_cast<const LeftSide *>(static_cast<const U *>(source)));
    }
}

} // namespace

TEST(CachedCast, AnswersAsDynamicCastFromEverySubobject)
{
    BothReceiving receiving;
    Both both;
    LeftSide left;
    // The two Counted subobjects of one object lead to different answers:
    // each is cast from its own side.
    expectSameAsDynamicCast<Counted>(static_cast<LeftSide *>(&receiving));
    expectSameAsDynamicCast<Counted>(static_cast<RightSide *>(&receiving));
    expectSameAsDynamicCast<Counted>(static_cast<LeftSide *>(&both));
    expectSameAsDynamicCast<Counted>(static_cast<RightSide *>(&both));
    expectSameAsDynamicCast<Counted>(&left);
    expectSameAsDynamicCast<Shared>(&receiving);
    expectSameAsDynamicCast<Shared>(&both);
    expectSameAsDynamicCast<Shared>(&left);
    expectSameAsDynamicCast<Receiver>(&receiving);
    // Interleaved objects of other types do not disturb remembered answers.
    expectSameAsDynamicCast<Counted>(static_cast<RightSide *>(&receiving));
    EXPECT_EQ(platform::cachedCast<Both>(static_cast<Counted *>(nullptr)), nullptr);
}

TEST(CachedCast, SharedPointersShareOwnership)
{
    const auto made = std::make_shared<BothReceiving>();
    const std::shared_ptr<Shared> object = made;
    const std::shared_ptr<Receiver> receiver = platform::cachedPointerCast<Receiver>(object);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver.get(), static_cast<Receiver *>(made.get()));
    EXPECT_EQ(object.use_count(), 3);
    EXPECT_EQ(platform::cachedPointerCast<Receiver>(
                  std::shared_ptr<Shared>(std::make_shared<LeftSide>())),
              nullptr);
}

namespace {

// Many classes in turn, every other one a Receiver: enough that their slots
// collide, so that answers pushed out and taken back stay right.
template <int N> struct Numbered : Counted
{
};
template <int N> struct NumberedReceiver : Counted, Receiver
{
};

template <int... N>
std::vector<std::unique_ptr<Counted>> numberedObjects(std::integer_sequence<int, N...>)
{
    std::vector<std::unique_ptr<Counted>> objects;
    (objects.push_back(std::make_unique<Numbered<N>>()), ...);
    (objects.push_back(std::make_unique<NumberedReceiver<N>>()), ...);
    return objects;
}

} // namespace

TEST(CachedCast, CollidingClassesKeepTheirAnswers)
{
    const auto objects = numberedObjects(std::make_integer_sequence<int, 40>());
    platform::CastCache<Receiver, Counted> kept;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Each object next to one far from it in the list, over and over.
            for (Counted *object : {objects[i].get(), objects[objects.size() - 1 - i].get()}) {
                Receiver *expected = dynamic_cast<Receiver *>(object);
                ASSERT_EQ(platform::cachedCast<Receiver>(object), expected) << i;
                ASSERT_EQ(kept(object), expected) << i;
            }
        }
    }
}

namespace {

// Casts its object when the thread that made it ends.
struct CastsWhenItsThreadEnds
{
    Counted *object = nullptr;
    Receiver **cast = nullptr;
    ~CastsWhenItsThreadEnds()
    {
        if (object)
            *cast = platform::cachedCast<Receiver>(object);
    }
};

// Made on the thread's first call (function-local, so that each is made
// when it is first reached, not with the rest of the file's).
CastsWhenItsThreadEnds &madeBeforeTheFirstCast()
{
    static thread_local CastsWhenItsThreadEnds made;
    return made;
}
CastsWhenItsThreadEnds &madeAfterTheFirstCast()
{
    static thread_local CastsWhenItsThreadEnds made;
    return made;
}

} // namespace

TEST(CachedCast, ThreadsCastRightFromTheirFirstCastToTheirEnd)
{
    BothReceiving receiving;
    LeftSide left;
    Counted *const objects[] = {static_cast<LeftSide *>(&receiving),
                                static_cast<RightSide *>(&receiving), &left};
    constexpr int Threads = 4;
    Receiver *castsBefore[Threads][3] = {};
    Receiver *castsAfter[Threads][3] = {};
    bool rightWhileRunning[Threads] = {};
    // Each thread's objects that cast on the way out, made before its first
    // cast and after it, are destroyed after its cast tables and before them.
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            Counted *const object = objects[t % 3];
            madeBeforeTheFirstCast().object = object;
            madeBeforeTheFirstCast().cast = &castsBefore[t][t % 3];
            bool right = true;
            for (int pass = 0; pass < 3; ++pass)
                for (Counted *each : objects)
                    right = right &&
                            platform::cachedCast<Receiver>(each) == dynamic_cast<Receiver *>(each);
            madeAfterTheFirstCast().object = object;
            madeAfterTheFirstCast().cast = &castsAfter[t][t % 3];
            rightWhileRunning[t] = right;
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE(t);
        Receiver *const expected = dynamic_cast<Receiver *>(objects[t % 3]);
        EXPECT_TRUE(rightWhileRunning[t]);
        EXPECT_EQ(castsBefore[t][t % 3], expected);
        EXPECT_EQ(castsAfter[t][t % 3], expected);
    }
}
