/*
 * Checks the geometry value types and their text forms against results worked out by hand. The
 * rectangle rules are driven by tables: a struct holds the inputs and expected values, and one
 * parameterised test body runs for each row. The string tests go both ways, writing numbers and
 * reading them back bit for bit, then feeding the parser irregular text. The transform tests pin
 * down the order in which steps take effect, which equality of matrices alone would not make
 * plain.
 */
#include "Geometry/AffineTransform.h"
#include "Geometry/GeometryStrings.h"
#include "Geometry/Rect.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::RectEdge;
using platform::Size;

namespace {

struct PointInRectCase
{
    Rect rect;
    Point point;
    bool inside;
};

class PointInRect : public testing::TestWithParam<PointInRectCase>
{
};

TEST_P(PointInRect, MinimumEdgesInsideMaximumEdgesOutside)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.rect.containsPoint(c.point), c.inside)
        << platform::stringFromRect(c.rect).toStdString() << " "
        << platform::stringFromPoint(c.point).toStdString();
}

// The last two rows have no area and so hold no point. With a width of -10 the rectangle is not
// flipped first: (-5, 5) lies between x -10 and 0, yet counts as outside.
INSTANTIATE_TEST_SUITE_P(Cases, PointInRect,
                         testing::Values(PointInRectCase{{0, 0, 10, 10}, {0, 0}, true},
                                         PointInRectCase{{0, 0, 10, 10}, {5, 5}, true},
                                         PointInRectCase{{0, 0, 10, 10}, {10, 5}, false},
                                         PointInRectCase{{0, 0, 10, 10}, {5, 10}, false},
                                         PointInRectCase{{0, 0, 10, 10}, {9.999, 9.999}, true},
                                         PointInRectCase{{0, 0, 10, 10}, {-0.001, 5}, false},
                                         PointInRectCase{{0, 0, 0, 10}, {0, 5}, false},
                                         PointInRectCase{{0, 0, -10, 10}, {-5, 5}, false}));

// One row of expected results for a pair. The intersection is the default rectangle whenever the
// two do not intersect, and containment is stated for a holding b only, not the reverse.
struct PairCase
{
    Rect a;
    Rect b;
    bool intersects;
    Rect intersection;
    Rect union_;
    bool aContainsB;
};

class RectPairs : public testing::TestWithParam<PairCase>
{
};

TEST_P(RectPairs, IntersectionUnionContainment)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    // Intersecting and uniting must give the same answer with the operands swapped, so both orders
    // are checked against one expected value.
    EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    EXPECT_EQ(c.a.intersected(c.b), c.intersection);
    EXPECT_EQ(c.a.united(c.b), c.union_);
    EXPECT_EQ(c.b.united(c.a), c.union_);
    EXPECT_EQ(c.a.containsRect(c.b), c.aContainsB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectPairs,
    testing::Values(
        // overlapping
        PairCase{{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}, {0, 0, 15, 15}, false},
        // touching edges do not intersect
        PairCase{{0, 0, 10, 10}, {10, 0, 5, 10}, false, {}, {0, 0, 15, 10}, false},
        // touching corners
        PairCase{{0, 0, 10, 10}, {10, 10, 1, 1}, false, {}, {0, 0, 11, 11}, false},
        // nested, sharing edges
        PairCase{{0, 0, 10, 10}, {0, 0, 10, 5}, true, {0, 0, 10, 5}, {0, 0, 10, 10}, true},
        // an empty rectangle is ignored by the union and intersects nothing
        PairCase{{0, 0, 10, 10}, {20, 20, 0, 5}, false, {}, {0, 0, 10, 10}, false},
        PairCase{{0, 0, 10, 10}, {2, 2, 0, 0}, false, {}, {0, 0, 10, 10}, false},
        // disjoint
        PairCase{{0, 0, 1, 1}, {5, 5, 1, 1}, false, {}, {0, 0, 6, 6}, false}));

TEST(Rect, TwoEmptyRectanglesUniteToZero)
{
    // The first has zero width and the second a negative height, so both count as empty. The
    // result is the zero rectangle, not a box around the two origins.
    EXPECT_EQ(Rect(3, 3, 0, 4).united(Rect(9, 9, 5, -1)), platform::ZeroRect);
}

TEST(Rect, InsetOffsetIntegralStandardized)
{
    // An inset moves both opposite edges, so each dimension shrinks by twice the amount: 10 - 2 *
    // 2 = 6 and 10 - 2 * 3 = 4. Negative amounts grow the rectangle in the same way.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -1), Rect(-1, -1, 12, 12));
    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(-1, 1), Rect(0, 3, 3, 4));
    // The edges move outwards to whole numbers: x 0.5..1.7 becomes 0..2 and y -0.5..0.5 becomes
    // -1..1, which gives 2 by 2.
    EXPECT_EQ(Rect(0.5, -0.5, 1.2, 1.0).integral(), Rect(0, -1, 2, 2));
    // Having no width makes it empty, so it collapses to zero instead of growing to a whole unit.
    EXPECT_EQ(Rect(0.5, 0.5, 0, 3).integral(), platform::ZeroRect);
    // A negative size is turned round and the origin moves to the lower corner: 10 - 4 = 6 and 10
    // - 6 = 4.
    EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
}

struct DivideCase
{
    // Distance cut off, measured inwards from the named edge. It may be larger than the rectangle
    // or negative.
    double amount;
    RectEdge edge;
    Rect slice;
    Rect remainder;
};

class RectDivide : public testing::TestWithParam<DivideCase>
{
};

TEST_P(RectDivide, SliceAndRemainderCoverTheRectangle)
{
    const auto &c = GetParam();
    Rect slice, rest;
    Rect(0, 0, 10, 20).divide(&slice, &rest, c.amount, c.edge);
    EXPECT_EQ(slice, c.slice);
    EXPECT_EQ(rest, c.remainder);
}

// For MaxX the slice of 3 starts at 10 - 3 = 7. The amount is held within the rectangle: 50 takes
// the full width of 10 and leaves a remainder of zero width at x 10, while -2 gives a slice of
// zero height and leaves the whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectDivide,
    testing::Values(DivideCase{3, RectEdge::MinX, {0, 0, 3, 20}, {3, 0, 7, 20}},
                    DivideCase{3, RectEdge::MaxX, {7, 0, 3, 20}, {0, 0, 7, 20}},
                    DivideCase{5, RectEdge::MinY, {0, 0, 10, 5}, {0, 5, 10, 15}},
                    DivideCase{5, RectEdge::MaxY, {0, 15, 10, 5}, {0, 0, 10, 15}},
                    DivideCase{50, RectEdge::MinX, {0, 0, 10, 20}, {10, 0, 0, 20}},
                    DivideCase{-2, RectEdge::MinY, {0, 0, 10, 0}, {0, 0, 10, 20}}));

TEST(GeometryStrings, WrittenForms)
{
    EXPECT_EQ(platform::stringFromPoint({1.5, -2}), "{1.5, -2}");
    EXPECT_EQ(platform::stringFromSize({3, 0}), "{3, 0}");
    EXPECT_EQ(platform::stringFromRect({1, 2, 3, 4.25}), "{{1, 2}, {3, 4.25}}");
    // Negative zero loses its sign when written, so it cannot take part in the bitwise round trips
    // below.
    EXPECT_EQ(platform::stringFromPoint({-0.0, 1e-7}), "{0, 1e-07}");
    // Read back bit for bit, whatever the number.
    for (const platform::Point p :
         {platform::Point(0.1 + 0.2, 1.0 / 3), platform::Point(1e300, -4e-10),
          platform::Point(123456.789012345678, 2.0 / 7)}) {
        const platform::Point back = platform::pointFromString(platform::stringFromPoint(p));
        // Comparing bytes is stricter than comparing doubles, since == calls 0 and -0 equal.
        EXPECT_EQ(std::memcmp(&back.x, &p.x, sizeof p.x), 0) << p.x;
        EXPECT_EQ(std::memcmp(&back.y, &p.y, sizeof p.y), 0) << p.y;
    }
}

// Archives written before hold numbers in Qt's shortest 'g' form; the
// writer must give those very bytes for every double, and read them back.
TEST(GeometryStrings, NumbersAreQtsShortestForm)
{
    // Hand-picked magnitudes, reaching from the smallest positive double, 5e-324, to the largest
    // finite one.
    std::vector<double> values{1,        -1,       0.1,
                               1e-4,     9.99e-5,  1.5e-4,
                               1e-5,     12345,    1e5,
                               123456,   1.2e6,    1e15,
                               1e16,     1.25e17,  1e21,
                               1e22,     1e-7,     5e-324,
                               1e308,    -1e-300,  1e100,
                               0.5,      100,      1000,
                               10000,    99999,    100001,
                               1234.5,   1e-3,     0.3 - 0.1,
                               595.2756, 841.8898, std::numeric_limits<double>::max(),
                               -612,     -99999,   -100000};
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(20261213);
    // Each pass adds one or two values. Raw random bits reach all sorts of exponents, and bits
    // that form an infinity or NaN are dropped. The second value lies in -10000..10000 with two
    // decimals, then is scaled by a power of ten from -15 to 15.
    for (int i = 0; i < 20000; ++i) {
        quint64 bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
        // Page-like numbers: a few decimals at every magnitude.
        values.push_back(double(qint64(random() % 2000001) - 1000000) / 100 *
                         std::pow(10.0, int(random() % 31) - 15));
    }
    for (const double v : values) {
        // Zero is expected as a plain 0 without asking Qt, in line with the written form that
        // drops the sign.
        const QString qt =
            v == 0 ? QStringLiteral("0") : QString::number(v, 'g', QLocale::FloatingPointShortest);
        // An assertion that stops at the first mismatch keeps one broken rule from printing
        // thousands of failures.
        ASSERT_EQ(platform::detail::geometryNumber(v), qt) << v;
        double back = 0;
        platform::detail::scanGeometryNumbers(qt, &back, 1);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << qt.toStdString();
    }
}

TEST(GeometryStrings, LenientParsers)
{
    struct Case
    {
        const char *text;
        Rect rect;
    };
    // The parser takes up to four numbers in order and steps over whatever lies between them.
    // Missing numbers stay 0, extra ones are ignored, and a minus with no digits after it is no
    // number. In 1.5.5 the second point starts a new number, so the row yields 1.5, 0.5, 2, 3 and
    // the 4 is left over.
    const Case cases[] = {
        {"{{1, 2}, {3, 4}}", {1, 2, 3, 4}},
        {"{{-1.5,2e2},{.5,+4}}", {-1.5, 200, 0.5, 4}},
        {"1 2 3", {1, 2, 3, 0}},
        {"", {0, 0, 0, 0}},
        {"garbage", {0, 0, 0, 0}},
        {"{{1, 2}, {3, 4}} trailing 9", {1, 2, 3, 4}},
        {"x-y 7", {7, 0, 0, 0}},
        // Whole numbers up to the longest read without a conversion call and past it.
        {"{{-0, 123456789012345}, {1234567890123456, +7}}",
         {0, 123456789012345, 1234567890123456, 7}},
        // Far more digits than a 64-bit sum holds: read in full, no overflow.
        {"{{1, 2}, {123456789012345678901234567890, 4}}",
         {1, 2, 123456789012345678901234567890.0, 4}},
        // Forms the one-pass reader leaves to the general one, some after it
        // has read numbers before them.
        {"{{3.5, 2}, {1e1, 4}}", {3.5, 2, 10, 4}},
        {"{{3.5, 2}, {5, 4.}}", {3.5, 2, 5, 4}},
        {"{{3.5,\t2}, {-.5, 4}}", {3.5, 2, -0.5, 4}},
        {"{{1.5.5, 2}, {3, 4}}", {1.5, 0.5, 2, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::rectFromString(QString::fromUtf8(c.text)), c.rect) << c.text;
    EXPECT_EQ(platform::pointFromString("{3.25, -4}"), Point(3.25, -4));
    EXPECT_EQ(platform::sizeFromString("{7,8}"), Size(7, 8));
    // Round trip through the written form.
    const Rect r{0.1, -123.456, 1e-3, 99999.5};
    EXPECT_EQ(platform::rectFromString(platform::stringFromRect(r)), r);
}

TEST(AffineTransform, NewStepsApplyBeforeExistingOnes)
{
    AffineTransform t;
    // The translation is added last but acts first: (1, 1) moves to (11, 1) and is then doubled to
    // (22, 2). In the other order the result would be (12, 2).
    t.scale(2);
    t.translate(10, 0);
    // Translate first, then scale.
    EXPECT_EQ(t.transformPoint({1, 1}), Point(22, 2));

    AffineTransform r;
    r.rotateByDegrees(90);
    EXPECT_EQ(r.transformPoint({1, 0}), Point(0, 1));

    AffineTransform a = AffineTransform::translation(5, 0);
    // Appending acts after the existing step: (1, 1) becomes (6, 1), then (12, 3). Prepending acts
    // before it: (2, 3), then (7, 3).
    a.append(AffineTransform::scaling(2, 3));
    EXPECT_EQ(a.transformPoint({1, 1}), Point(12, 3));
    AffineTransform p = AffineTransform::translation(5, 0);
    p.prepend(AffineTransform::scaling(2, 3));
    EXPECT_EQ(p.transformPoint({1, 1}), Point(7, 3));
}

TEST(AffineTransform, InverseUndoesAndSingularIsRefused)
{
    AffineTransform t;
    t.translate(3, -7);
    t.rotateByDegrees(33);
    t.scale(2, 0.5);
    const Point p{4.5, -1.25};
    // The sine and cosine of 33 degrees are rounded, so the way back is compared with a small
    // tolerance.
    const Point back = t.inverted().transformPoint(t.transformPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);

    // A zero x factor flattens the plane onto a line, which no matrix can undo. The refusal is
    // reported by the return value and the matrix must keep its old contents.
    AffineTransform singular = AffineTransform::scaling(0, 1);
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, AffineTransform::scaling(0, 1));
    // A size has no position, so the translation part does not touch it.
    EXPECT_EQ(AffineTransform::translation(1, 2).transformSize({3, 4}), Size(3, 4));
}

} // namespace
