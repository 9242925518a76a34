/*
 * Checks how KPLPlacementBatch gathers moves of representations and holds back the processing of
 * their edits until the outermost batch is destroyed. The tests built on shapes open a batch in a
 * scope of its own, move or place the shapes through it, and read the shape's record of processed
 * positions after the scope has closed. Two tests work on bare VRNTransformPrefix objects instead:
 * one asks which of them count as plain translations, the other compares the rectangle mapping
 * with the inverse transform. Floating-point results are compared exactly throughout, so rounding
 * differences fail a test.
 */
#include "TestModel.h"

#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace modeltests;

namespace {

// A shape that writes down where it stood each time its edit was processed.
class ProcessedShape : public TestShape
{
    PLATFORM_OBJECT(ProcessedShape, TestShape)
    QList<platform::Point> processedAt;
    void performLiveUpdate() override
    {
        // Recorded before the base class runs, so the entry is the position the update found. The
        // list's length doubles as the count of processed edits.
        processedAt.append(currentPosition());
        Super::performLiveUpdate();
    }
};
PLATFORM_DEFINE_CLASS(ProcessedShape, [](platform::Class &) {})

std::shared_ptr<ProcessedShape> processedShape()
{
    auto made = platform::create<ProcessedShape>();
    // The origin at {0, 0} lets the first and last tests expect plain sums of the moves. Those
    // tests never clear processedAt, so they rely on this call leaving it empty.
    made->setBounds({0, 0, 20, 10}, KPLTransformMode::Keep);
    return made;
}

} // namespace

TEST(PlacementBatch, EachRepresentationIsProcessedOnceWhereItFinallyStands)
{
    // Whatever the batch does to a representation, its edit is processed
    // once, after the last move of the batch, and nested batches wait for
    // the outermost.
    struct Case
    {
        const char *name;
        std::function<void(KPLPlacementBatch &, KPLRepresentation &)> moves;
        platform::Point expected;
    };
    // Turning about {0, 0} leaves the origin where it is, so the later translation alone decides
    // the position: {3, 4} for any angle.
    const auto rotatedBy = [](double angle) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->rotateByAngle(angle, {0, 0});
        prefix->translateRelativeBy({3, 4});
        return prefix;
    };
    const QList<Case> cases{
        {"moved once",
         [](auto &batch, auto &r) {
             batch.translate(r, {5, 0});
         },
         {5, 0}},
        {"moved twice",
         [](auto &batch, auto &r) {
             batch.translate(r, {5, 0});
             batch.translate(r, {0, 7});
         },
         {5, 7}},
        {"moved by an inner batch",
         [](auto &, auto &r) {
             // Destroyed when the lambda returns, while the caller's batch is still open. The
             // isEmpty checks that follow fail if this inner closing processes the edit.
             KPLPlacementBatch inner;
             inner.translate(r, {-2, 1});
         },
         {-2, 1}},
        {"moved by a page move that joins the running batch",
         [](auto &, auto &r) {
             // No batch is passed in, so the static call has to find the open one by itself.
             KPLPlacementBatch::translateInCurrent(r, {1, 1});
         },
         {1, 1}},
        {"placed turned", [&](auto &batch, auto &r) { batch.place(r, *rotatedBy(30)); }, {3, 4}},
    };
    for (const Case &c : cases) {
        const auto a = processedShape();
        const auto b = processedShape();
        {
            // The closing brace below ends the batch and sets off the processing, which is why the
            // same records are checked on both sides of it.
            KPLPlacementBatch batch;
            c.moves(batch, *a);
            // A second shape in the same batch shows that each one gets its own single edit, and
            // that turning to another shape does not process the first.
            batch.translate(*b, {1, 0});
            EXPECT_TRUE(a->processedAt.isEmpty()) << c.name;
            EXPECT_TRUE(b->processedAt.isEmpty()) << c.name;
        }
        // Comparing the whole list checks count and place together: "moved twice" must give {5, 7}
        // alone, not {5, 0} followed by {5, 7}.
        EXPECT_EQ(a->processedAt, QList<platform::Point>{c.expected}) << c.name;
        EXPECT_EQ(b->processedAt, QList<platform::Point>{platform::Point(1, 0)}) << c.name;
        EXPECT_EQ(a->editCounter(), 0u) << c.name;
        // A batch left current here would make the next case's batch a nested one, and its edits
        // would not be processed at its closing brace.
        EXPECT_EQ(KPLPlacementBatch::current(), nullptr) << c.name;
    }
}

TEST(PlacementBatch, PlacingGivesTheVeryPlacementKept)
{
    // A placement reached by a move ends on the kept one to the last bit,
    // however the sum of the move rounds; one that is already there is no
    // edit at all.
    const auto a = processedShape();
    a->translateRelativeBy({0.1, 0.7}, KPLTransformMode::Carry);
    a->processedAt.clear();
    // A copy, so that moving the target does not move the shape itself.
    auto kept = a->transformPrefix()->copy();
    kept->translateTo({1e6 + 0.3, -0.2});
    {
        KPLPlacementBatch batch;
        batch.place(*a, *kept);
    }
    EXPECT_TRUE(a->transformPrefix()->isEqual(*kept));
    EXPECT_EQ(a->processedAt.size(), 1);
    {
        KPLPlacementBatch batch;
        batch.place(*a, *kept);
    }
    EXPECT_EQ(a->processedAt.size(), 1);
}

TEST(PlacementBatch, PlacingAtAPlainTranslationEndsOnAFreshPrefixMovedThere)
{
    // Whatever the shape's placement was (moved, turned, scaled, sheared,
    // flipped, or so far away that moving back rounds), it ends on a fresh
    // prefix moved to the place, to the last bit, in one processed edit.
    struct Case
    {
        const char *name;
        std::function<void(VRNTransformPrefix &)> before;
    };
    const QList<Case> cases{
        {"moved",
         [](auto &p) {
             p.translateRelativeBy({0.1, 0.7});
         }},
        {"far away",
         [](auto &p) {
             // Doubles near 3e16 lie 4 apart. The way back to 1000000.3 rounds to
             // -29999999999000000, and adding that to 3e16 gives 1000000, so a placement reached
             // by adding a difference loses the 0.3.
             p.translateRelativeBy({3e16, -0.1});
         }},
        {"turned",
         [](auto &p) {
             p.rotateByAngle(30, {5, 5});
         }},
        {"scaled",
         [](auto &p) {
             p.scaleXBy(2, 1, {0, 0});
         }},
        {"sheared",
         [](auto &p) {
             p.skewByXAngle(10, {0, 0});
         }},
        {"flipped",
         [](auto &p) {
             p.flipHorizontal(true, false, {0, 0});
         }},
    };
    const platform::Point target{1e6 + 0.3, -0.2};
    auto expected = VRNTransformPrefix::prefix();
    expected->translateTo(target);
    for (const Case &c : cases) {
        const auto a = processedShape();
        auto start = a->transformPrefix()->copy();
        c.before(*start);
        a->setTransformPrefix(start, KPLTransformMode::Carry);
        // Setting the starting placement may itself be recorded, so counting begins after it.
        a->processedAt.clear();
        // The batch lives inside the loop body, so each pass closes its own. One batch around both
        // passes would merge them and hide an edit made by the second.
        for (int pass = 0; pass < 2; ++pass) {
            KPLPlacementBatch batch;
            batch.placeAt(*a, target);
        }
        EXPECT_TRUE(a->transformPrefix()->isEqual(*expected))
            << c.name << ": " << qPrintable(a->transformPrefix()->description());
        EXPECT_TRUE(KPLPlacementBatch::isPlainTranslation(*a->transformPrefix())) << c.name;
        // The second pass found it in place: no edit.
        EXPECT_EQ(a->processedAt.size(), 1) << c.name;
    }
}

TEST(PlacementBatch, OnlyAPrefixWithoutScaleShearFlipOrTurnIsAPlainTranslation)
{
    struct Case
    {
        const char *name;
        std::function<void(VRNTransformPrefix &)> change;
        bool plain;
    };
    const QList<Case> cases{
        {"fresh", [](auto &) {}, true},
        {"moved",
         [](auto &p) {
             p.translateRelativeBy({-3, 8.5});
         },
         true},
        {"turned and turned back",
         [](auto &p) {
             // The angles sum to exactly 0, so the answer depends on the resulting state and not
             // on whether a turn ever took place.
             p.rotateByAngle(30, {0, 0});
             p.rotateByAngle(-30, {0, 0});
         },
         true},
        {"turned",
         [](auto &p) {
             p.rotateByAngle(0.5, {0, 0});
         },
         false},
        {"scaled",
         [](auto &p) {
             p.scaleXBy(1, 0.5, {0, 0});
         },
         false},
        {"sheared in y",
         [](auto &p) {
             p.skewByYAngle(-5, {0, 0});
         },
         false},
        {"flipped vertically",
         [](auto &p) {
             p.flipHorizontal(false, true, {0, 0});
         },
         false},
        {"moved and composed",
         [](auto &p) {
             p.translateRelativeBy({7, -2});
             // The returned point is dropped; the call is there to make the prefix compose its
             // transform, which must not change the answer.
             p.transformPoint({1, 1});
         },
         true},
        // Its transform maps back: it no longer places by its translation.
        {"moved and its transform inverted",
         [](auto &p) {
             p.translateRelativeBy({7, -2});
             p.invert();
         },
         false},
    };
    for (const Case &c : cases) {
        auto prefix = VRNTransformPrefix::prefix();
        c.change(*prefix);
        EXPECT_EQ(KPLPlacementBatch::isPlainTranslation(*prefix), c.plain) << c.name;
    }
}

// The searches for what stands in a rectangle map it into each item: an item
// placed by a plain translation is spared the composed transform, and the
// rectangle comes out as the inverse transform gives it, to the same numbers.
TEST(PlacementBatch, ARectangleMapsIntoAPlacementAsThroughItsInverseTransform)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QList<std::pair<const char *, std::function<void(VRNTransformPrefix &)>>> placements{
        {"fresh", [](auto &) {}},
        {"moved",
         [](auto &p) {
             p.translateRelativeBy({-3.1, 8.7});
         }},
        {"moved far",
         [](auto &p) {
             p.translateRelativeBy({1e9 + 0.3, -7e-7});
         }},
        {"moved by a negative zero",
         [](auto &p) {
             p.translateTo({-0.0, -0.0});
         }},
        {"moved and inverted",
         [](auto &p) {
             p.translateRelativeBy({5, 6});
             p.invert();
         }},
        {"turned",
         [](auto &p) {
             p.rotateByAngle(30, {2, 3});
         }},
        {"scaled",
         [](auto &p) {
             p.scaleXBy(2, 0.5, {0, 0});
         }},
        {"flipped",
         [](auto &p) {
             p.flipHorizontal(true, false, {1, 0});
         }},
    };
    // The rectangles include an empty one, one with negative size and one of infinite width. At
    // 1e9 doubles lie about 1.2e-7 apart, so a width of 0.1 rebuilt from two corners is no longer
    // exactly 0.1, and both ways must round alike.
    const QList<platform::Rect> rects{
        {{0.1, 0.2}, {100.3, 50.7}}, {{-420.5, -300}, {841, 600}},
        {{1e9, 3}, {0.1, 1e-9}},     {{5, 5}, {0, 0}},
        {{10, 20}, {-4, -8}},        {{0, 0}, {inf, 10}},
    };
    for (const auto &[name, change] : placements) {
        for (const platform::Rect &rect : rects) {
            // Each on a fresh prefix: the mapping is asked before anything
            // composes the transform.
            auto prefix = VRNTransformPrefix::prefix();
            change(*prefix);
            const platform::Rect mapped = KPLRepresentation::rectInPlacement(*prefix, rect);
            const platform::Rect expected = prefix->inverseTransformRect(rect);
            // The infinite width can turn into NaN in the arithmetic, and NaN never equals itself,
            // so two NaNs count as a match. Since == treats -0.0 and 0.0 as equal, a differing
            // sign of zero passes.
            const auto same = [](double a, double b) {
                return a == b || (std::isnan(a) && std::isnan(b));
            };
            EXPECT_TRUE(same(mapped.origin.x, expected.origin.x) &&
                        same(mapped.origin.y, expected.origin.y) &&
                        same(mapped.size.width, expected.size.width) &&
                        same(mapped.size.height, expected.size.height))
                << name << " " << rect.origin.x << "," << rect.origin.y << " " << rect.size.width
                << "x" << rect.size.height;
        }
    }
}

TEST(PlacementBatch, LeavingByAnExceptionStillClosesEveryBracket)
{
    const auto a = processedShape();
    const auto b = processedShape();
    // Unwinding destroys the batch before the exception reaches the macro's handler, so the edits
    // are closed by the destructor and not by any call after the moves.
    EXPECT_THROW(
        {
            KPLPlacementBatch batch;
            batch.translate(*a, {2, 0});
            batch.translate(*b, {0, 2});
            throw std::runtime_error("stopped half-way");
        },
        std::runtime_error);
    EXPECT_EQ(a->editCounter(), 0u);
    EXPECT_EQ(b->editCounter(), 0u);
    // Moves made before the throw are neither undone nor dropped: each shape stays where it was
    // moved and is processed once there.
    EXPECT_EQ(a->processedAt, QList<platform::Point>{platform::Point(2, 0)});
    EXPECT_EQ(b->processedAt, QList<platform::Point>{platform::Point(0, 2)});
    EXPECT_EQ(KPLPlacementBatch::current(), nullptr);
}
