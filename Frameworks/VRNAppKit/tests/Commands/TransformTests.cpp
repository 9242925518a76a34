/*
 * Checks two holders of a 2D affine transform: a matrix object, and a prefix that keeps scale,
 * shears, flips, rotation and translation as separate parts and composes them on demand. A State
 * runs through prefixIn, which calls the prefix's operations, and through composed, which
 * multiplies plain matrices, and the two results are compared. The prefix caches what it composed;
 * changing a part drops that cache, while inverting alters the cache and leaves the parts, so many
 * tests depend on whether the prefix has composed yet. The archive tests write the parts and
 * compare what is read back.
 */
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "TestSupport.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include <cmath>

using platform::AffineTransform;
using platform::Point;

namespace {

// Relative to the size of the expected values (a shear of 89 degrees has
// factors near 57).
void expectNear(const AffineTransform &a, const AffineTransform &b, double tolerance = 1e-6)
{
    // Below 1 the tolerance is absolute, above it relative: with the default of 1e-6, an expected
    // value of 57 may be missed by 5.7e-5.
    const auto near = [tolerance](double x, double y) {
        EXPECT_NEAR(x, y, tolerance * std::max(1.0, std::fabs(y)));
    };
    near(a.m11, b.m11);
    near(a.m12, b.m12);
    near(a.m21, b.m21);
    near(a.m22, b.m22);
    near(a.tX, b.tX);
    near(a.tY, b.tY);
}

// Moves c to the origin, applies the operation and moves back, so c itself stays in place if the
// operation keeps the origin. Doubling about (3, 0) takes that point to 0, leaves it there and
// returns it to 3. The order matters because append applies its argument after what is already
// there.
AffineTransform about(const AffineTransform &operation, const Point &c)
{
    AffineTransform t = AffineTransform::translation(-c.x, -c.y);
    t.append(operation);
    t.append(AffineTransform::translation(c.x, c.y));
    return t;
}

// A prefix in a chosen state, built through its operations.
struct State
{
    // Angles are in degrees. The translation is applied last, so it is not scaled or turned by the
    // other parts.
    double sx, sy, xShear, yShear, rotation, tx, ty;
    bool hFlip, vFlip;
};

// The order of calls matters. A flip also changes the rotation, so the angle is set to its final
// value after the flips, and translateTo comes last because it sets the translation outright. With
// the centre at the origin, the earlier steps have no other point to hold in place.
VRNTransformPrefixPtr prefixIn(const State &s)
{
    auto prefix = VRNTransformPrefix::prefix();
    prefix->scaleXBy(s.sx, s.sy, {0, 0});
    prefix->skewByXAngle(s.xShear, {0, 0});
    prefix->skewByYAngle(s.yShear, {0, 0});
    prefix->flipHorizontal(s.hFlip, s.vFlip, {0, 0});
    prefix->rotateToAngle(s.rotation, {0, 0});
    prefix->translateTo({s.tx, s.ty});
    return prefix;
}

// The matrix of a state, written out independently: scale, x shear, y shear,
// mirror per flag, rotation, translation, each applied after the one before.
AffineTransform composed(const State &s)
{
    const double rad = M_PI / 180;
    AffineTransform t = AffineTransform::scaling(s.sx, s.sy);
    // The minus sign sets the direction of the shear: at 45 degrees, the point (0, 1) moves to
    // (-1, 1).
    t.append(AffineTransform(1, 0, -std::tan(s.xShear * rad), 1, 0, 0));
    t.append(AffineTransform(1, -std::tan(s.yShear * rad), 0, 1, 0, 0));
    // Both flags contribute the same mirror of y, so with both set the two cancel. What
    // distinguishes a horizontal flip is the rotation, which flipHorizontal changes along with the
    // flag.
    if (s.hFlip)
        t.append(AffineTransform::scaling(1, -1));
    if (s.vFlip)
        t.append(AffineTransform::scaling(1, -1));
    // Turns about the origin before the translation is appended, so tx and ty stay as given.
    t.append(AffineTransform(std::cos(s.rotation * rad), std::sin(s.rotation * rad),
                             -std::sin(s.rotation * rad), std::cos(s.rotation * rad), 0, 0));
    t.append(AffineTransform::translation(s.tx, s.ty));
    return t;
}

// Covers unequal scales, shears of 89 degrees both ways, a rotation just below a full turn, and
// flips in each combination. Later tests pick entries 1 and 2 by position and rely on their
// values, so new states belong at the end.
const State states[] = {
    {1, 1, 0, 0, 0, 0, 0, false, false},       {2, 0.5, 0, 0, 30, 10, -4, false, false},
    {1.5, 3, 20, 0, 135, -7, 2, false, false}, {0.75, 1.25, -60, 0, 359.5, 100, 200, false, false},
    {1, 2, 45, 10, 200, 3, 4, false, false},   {2, 2, 0, -30, 90, 0, 0, false, true},
    {1, 0.5, 15, 0, 270, 1, 1, true, false},   {3, 1, -89, 0, 10, 0, 5, true, true},
    {1, 1, 89, 0, 0.25, -2, -3, false, false},
};

} // namespace

TEST(TransformPrefix, ComposesInTheDocumentedOrder)
{
    // The prefix's result and the reference share no code beyond the matrix type, so a change to
    // the order of the parts in either one shows here.
    for (const State &s : states) {
        SCOPED_TRACE(testing::Message() << "rotation " << s.rotation << " shear " << s.xShear);
        auto prefix = prefixIn(s);
        expectNear(prefix->transform()->transformStruct(), composed(s));
    }
    EXPECT_TRUE(VRNTransformPrefix::prefix()->transform()->isIdentity());
    EXPECT_TRUE(VRNTransformPrefix::prefix()->isEqual(*VRNTransformPrefix::prefix()));
}

// A copy maps as its original did, whether the original had composed its
// transform, had not, or had inverted it in place (the copy maps forwards);
// inverting either afterwards leaves the other as it was.
TEST(TransformPrefix, CopiesMapAsTheirOriginalAndInvertAlone)
{
    // What the original has cached when it is copied: nothing, its forward transform, or that
    // transform inverted.
    enum class Original { Invalid, Composed, Inverted };
    const Point p{3, -7};
    for (const State &s : states) {
        for (const Original original :
             {Original::Invalid, Original::Composed, Original::Inverted}) {
            SCOPED_TRACE(testing::Message() << "rotation " << s.rotation << " shear " << s.xShear
                                            << " original " << int(original));
            auto prefix = prefixIn(s);
            // Taken from a second prefix, because mapping a point composes the transform and would
            // spoil the case where the original has not composed.
            const Point forward = prefixIn(s)->transformPoint(p);
            if (original == Original::Composed)
                prefix->transformPoint(p);
            if (original == Original::Inverted)
                prefix->invert();
            auto copied = prefix->copy();
            // Holds for an inverted original too, so equality compares the parts and not the
            // direction in which a prefix maps at the moment.
            EXPECT_TRUE(copied->isEqual(*prefix));
            EXPECT_EQ(copied->transformPoint(p), forward);
            expectNear(copied->transform()->transformStruct(), composed(s));

            // Each inverts its own transform.
            const Point before = prefix->transformPoint(p);
            copied->invert();
            EXPECT_EQ(prefix->transformPoint(p), before);
            // The inverted copy has to bring the image back to p. The tolerance grows with the
            // image's coordinates, since a large translation such as 100 and 200 costs digits in
            // the subtraction.
            const Point back = copied->transformPoint(forward);
            EXPECT_NEAR(back.x, p.x, 1e-6 * std::max(1.0, std::fabs(forward.x)));
            EXPECT_NEAR(back.y, p.y, 1e-6 * std::max(1.0, std::fabs(forward.y)));
            // Copying an inverted prefix drops the inversion, so this second copy maps forwards
            // again.
            auto again = copied->copy();
            EXPECT_EQ(again->transformPoint(p), forward);
        }
    }
}

// A prefix holds its composed transform as a value: it maps both ways exactly
// as an object of that transform does, before and after inverting it,
// including a flat transform that has no inverse.
TEST(TransformPrefix, MapsExactlyAsAnObjectOfItsTransform)
{
    QList<VRNTransformPrefixPtr> prefixes;
    for (const State &s : states)
        prefixes.append(prefixIn(s));
    // The y scale is zero, so different points share one image and no inverse exists. The inverse
    // results of the prefix and the object still have to agree.
    prefixes.append(VRNTransformPrefix::prefixWithTransform(
        VRNAffineTransform(AffineTransform(2, 0, 0, 0, 1, 1))));
    const platform::Rect rect{{-3, 4}, {17, 9}};
    const Point point{3, -7};
    const platform::Size size{5, -2};
    for (const VRNTransformPrefixPtr &prefix : prefixes) {
        SCOPED_TRACE(prefix->description().toStdString());
        // The first round compares the forward transform, the second the same prefix inverted in
        // place.
        for (int inverted = 0; inverted < 2; ++inverted) {
            if (inverted)
                prefix->invert();
            const VRNAffineTransformPtr object = prefix->transform();
            EXPECT_EQ(prefix->composedTransform(), object->transformStruct());
            EXPECT_EQ(prefix->transformRect(rect), object->transformRect(rect));
            EXPECT_EQ(prefix->transformPoint(point), object->transformPoint(point));
            EXPECT_EQ(prefix->inverseTransformRect(rect), object->inverseTransformRect(rect));
            EXPECT_EQ(prefix->inverseTransformPoint(point), object->inverseTransformPoint(point));
            EXPECT_EQ(prefix->inverseTransformSize(size), object->inverseTransformSize(size));
            // Inverts a separate object made from the same matrix, so both sides run the same
            // arithmetic and can be compared exactly.
            VRNAffineTransform inverse(object->transformStruct());
            inverse.invert();
            EXPECT_EQ(prefix->inverseTransform()->transformStruct(), inverse.transformStruct());
        }
    }
}

// The cached transform, the object behind the "transform" property: none
// while the prefix has not composed, then one object until the next change,
// which an inversion in place changes with it.
TEST(TransformPrefix, CachedTransformIsOneObjectUntilTheNextChange)
{
    // The last step of prefixIn is a translation, which leaves the prefix without a composed
    // transform, as the next check needs.
    auto prefix = prefixIn(states[1]);
    EXPECT_EQ(prefix->cachedTransform(), nullptr);
    // Asking for the composed transform fills the cache that the next line reads.
    const AffineTransform forward = prefix->composedTransform();
    const VRNAffineTransformPtr cached = prefix->cachedTransform();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->transformStruct(), forward);
    EXPECT_EQ(prefix->cachedTransform(), cached);
    // transform() hands out copies.
    EXPECT_NE(prefix->transform(), cached);
    // Works on the cached object itself: the pointer stays the same while its matrix changes, so a
    // holder of that pointer sees the inverted values.
    prefix->invert();
    EXPECT_EQ(prefix->cachedTransform(), cached);
    EXPECT_EQ(cached->transformStruct(), prefix->composedTransform());
    EXPECT_NE(cached->transformStruct(), forward);
    // Changing a part discards the cached object at once; a new one appears only when something
    // composes again.
    prefix->translateXBy(1, 0);
    EXPECT_EQ(prefix->cachedTransform(), nullptr);
    prefix->composedTransform();
    ASSERT_TRUE(prefix->cachedTransform());
    // The old object is still held by cached, so the new one cannot sit at its address, and
    // unequal pointers really mean another object.
    EXPECT_NE(prefix->cachedTransform(), cached);
}

TEST(TransformPrefix, DecompositionRebuildsTheSameMatrix)
{
    for (const State &s : states) {
        SCOPED_TRACE(testing::Message() << "rotation " << s.rotation << " shear " << s.xShear);
        // Built without the prefix's own operations, so an error there cannot cancel out an error
        // in the decomposition.
        const AffineTransform m = composed(s);
        auto decomposed = VRNTransformPrefix::prefixWithTransform(VRNAffineTransform(m));
        EXPECT_GE(decomposed->rotationAngle(), 0);
        EXPECT_LT(decomposed->rotationAngle(), 360);
        // Slightly above the 89 degree limit, to leave room for rounding in the recovered angle.
        EXPECT_LE(std::fabs(decomposed->xShearAngle()), 89.0001);
        expectNear(decomposed->transform()->transformStruct(), m, 1e-5);
        // A matrix has four numbers besides its translation, while the parts hold two scales, two
        // shears, a rotation and two flips. Different parts can therefore give one matrix, and for
        // flipped or y-sheared states only the rebuilt matrix is compared.
        if (!s.hFlip && !s.vFlip && s.yShear == 0) {
            // Single-precision angles: agreement to a few millionths of a degree.
            EXPECT_NEAR(decomposed->rotationAngle(), s.rotation, 2e-5);
            EXPECT_NEAR(decomposed->xShearAngle(), s.xShear, 2e-5);
            EXPECT_NEAR(decomposed->xScale(), s.sx, 1e-6);
            EXPECT_NEAR(decomposed->yScale(), s.sy, 1e-6);
            EXPECT_NEAR(decomposed->yShearAngle(), 0, 1e-5);
        }
    }
}

TEST(AffineTransform, DecompositionOfPlainMatrices)
{
    VRNAffineTransform rotation;
    rotation.rotateByDegrees(90);
    // The tolerance is smaller than the distance of the expected value from 90, so this pins the
    // small offset too: a result of exactly 90 would fail.
    EXPECT_NEAR(rotation.rotationAngle(), 90.0000025, 1e-7);
    EXPECT_NEAR(rotation.scaleXFactor(), 1, 1e-7);
    EXPECT_NEAR(rotation.scaleYFactor(), 1, 1e-7);
    EXPECT_FALSE(rotation.isFlippedHorizontally());
    EXPECT_FALSE(rotation.isFlippedVertically());
    EXPECT_NEAR(rotation.shearXAngle(), 0, 1e-5);

    VRNAffineTransform mirrorY(AffineTransform::scaling(1, -1));
    EXPECT_EQ(mirrorY.rotationAngle(), 0);
    EXPECT_TRUE(mirrorY.isFlippedVertically());
    VRNAffineTransform mirrorX(AffineTransform::scaling(-1, 1));
    // Mirroring x equals mirroring y followed by a half turn: (1, 0) stays and then goes to (-1,
    // 0). The decomposition reports it that way, as a vertical flip with a rotation near 180 and
    // no horizontal flip.
    EXPECT_NEAR(mirrorX.rotationAngle(), 180.000005, 1e-6);
    EXPECT_TRUE(mirrorX.isFlippedVertically());
    EXPECT_FALSE(mirrorX.isFlippedHorizontally());

    // A change clears the cached decomposition.
    // (90 acts before the mirror: the image of the x axis points down.)
    mirrorY.rotateByDegrees(450);
    // The 450 degrees are a full turn plus 90. The point (1, 0) goes to (0, 1) and the mirror
    // takes it to (0, -1), which lies at 270 degrees; the 0 read before the change would be out of
    // date.
    EXPECT_NEAR(mirrorY.rotationAngle(), 270, 1e-5);
}

TEST(AffineTransform, InversionAndDegenerateTransforms)
{
    // The determinant is 1e-7, which is treated as having no inverse, and invert leaves the matrix
    // as it was. A caller cannot take for granted that the transform changed.
    VRNAffineTransform nearlySingular(AffineTransform(1e-7, 0, 0, 1, 5, 5));
    nearlySingular.invert();
    EXPECT_EQ(nearlySingular.transformStruct(), AffineTransform(1e-7, 0, 0, 1, 5, 5));

    // With a determinant of zero, the inverse mapping of a point answers the origin and that of a
    // rectangle an empty one.
    VRNAffineTransform flat(AffineTransform(2, 0, 0, 0, 1, 1));
    EXPECT_EQ(flat.inverseTransformPoint({3, 4}), Point(0, 0));
    EXPECT_TRUE(flat.inverseTransformRect({{0, 0}, {1, 1}}).isEmpty());
    // A zero scaling has no shear to measure: finite angles, not NaN.
    EXPECT_EQ(flat.shearXAngle(), 0);
    EXPECT_TRUE(std::isfinite(flat.shearYAngle()));

    // Going back from (14, 28) gives (14 - 10) / 2 = 2 and (28 - 20) / 4 = 2. The inverted matrix
    // has the scales 0.5 and 0.25 and the offsets -10 / 2 and -20 / 4, both -5.
    VRNAffineTransform plain(AffineTransform(2, 0, 0, 4, 10, 20));
    const Point back = plain.inverseTransformPoint({14, 28});
    EXPECT_DOUBLE_EQ(back.x, 2);
    EXPECT_DOUBLE_EQ(back.y, 2);
    plain.invert();
    EXPECT_EQ(plain.transformStruct(), AffineTransform(0.5, 0, 0, 0.25, -5, -5));
}

TEST(TransformPrefix, OperationsKeepTheCentreAndMatchTheMatrixOperation)
{
    const Point center{3, -2};
    for (const State &s : states) {
        SCOPED_TRACE(testing::Message()
                     << "rotation " << s.rotation << " flips " << s.hFlip << s.vFlip);
        // Compares an operation on the prefix with the same operation appended to its matrix.
        // Appending means that it acts after the whole prefix, in the outer coordinates.
        const auto checkAppended = [&](const char *what, const AffineTransform &operation,
                                       const std::function<void(VRNTransformPrefix &)> &change) {
            SCOPED_TRACE(what);
            auto prefix = prefixIn(s);
            const AffineTransform before = prefix->transform()->transformStruct();
            // The centre is given in the object's own coordinates; e is where the prefix puts it,
            // and so the point the appended operation has to leave in place.
            const Point e = before.transformPoint(center);
            change(*prefix);
            AffineTransform expected = before;
            expected.append(about(operation, e));
            expectNear(prefix->transform()->transformStruct(), expected, 1e-9);
            const Point after = prefix->transformPoint(center);
            EXPECT_NEAR(after.x, e.x, 1e-9);
            EXPECT_NEAR(after.y, e.y, 1e-9);
            EXPECT_GE(prefix->rotationAngle(), 0);
            EXPECT_LT(prefix->rotationAngle(), 360);
        };
        checkAppended("rotate", AffineTransform::rotationByDegrees(47),
                      [&](VRNTransformPrefix &p) { p.rotateByAngle(47, center); });
        // Goes below zero to test the wrap: from a rotation of 30 the sum is -270, which the
        // prefix keeps as 90.
        checkAppended("rotate back", AffineTransform::rotationByDegrees(-300),
                      [&](VRNTransformPrefix &p) { p.rotateByAngle(-300, center); });
        checkAppended("flip h", AffineTransform::scaling(-1, 1),
                      [&](VRNTransformPrefix &p) { p.flipHorizontal(true, false, center); });
        checkAppended("flip v", AffineTransform::scaling(1, -1),
                      [&](VRNTransformPrefix &p) { p.flipHorizontal(false, true, center); });
        // Mirroring both axes amounts to a half turn about the centre.
        checkAppended("flip both", AffineTransform::scaling(-1, -1),
                      [&](VRNTransformPrefix &p) { p.flipHorizontal(true, true, center); });

        // Scaling acts in the object's own coordinates, about the centre itself.
        auto prefix = prefixIn(s);
        const AffineTransform before = prefix->transform()->transformStruct();
        prefix->scaleXBy(2, 0.5, center);
        // The order is the reverse of checkAppended: the scaling comes first and the old transform
        // after it, so the centre is used as given and not as its image.
        AffineTransform expected = about(AffineTransform::scaling(2, 0.5), center);
        expected.append(before);
        expectNear(prefix->transform()->transformStruct(), expected, 1e-9);

        // Shearing keeps the centre's image.
        for (bool yAxis : {false, true}) {
            // Only the centre is compared here. A shear sits between the scale and the rotation,
            // so it is neither appended to the finished matrix nor put in front of it.
            auto skewed = prefixIn(s);
            const Point e = skewed->transformPoint(center);
            yAxis ? skewed->skewByYAngle(25, center) : skewed->skewByXAngle(25, center);
            const Point after = skewed->transformPoint(center);
            EXPECT_NEAR(after.x, e.x, 1e-9);
            EXPECT_NEAR(after.y, e.y, 1e-9);
        }
    }
}

TEST(TransformPrefix, AnglesStayInTheirRanges)
{
    // Rotations wrap and shears stop: 20 + 350 gives 10 and 10 - 30 gives 340, while an x shear
    // asked to reach 100 ends at 89. A vertical flip of 0 stays at 0, a horizontal one turns 30
    // into 180 - 30 = 150, and both together turn 0 into 180.
    struct Case
    {
        const char *what;
        double start;
        std::function<void(VRNTransformPrefix &)> change;
        double rotation, xShear;
    } cases[] = {
        {"350 from 20", 20, [](VRNTransformPrefix &p) { p.rotateByAngle(350, {}); }, 10, 0},
        {"-30 from 10", 10, [](VRNTransformPrefix &p) { p.rotateByAngle(-30, {}); }, 340, 0},
        {"to 45", 300, [](VRNTransformPrefix &p) { p.rotateToAngle(45, {}); }, 45, 0},
        {"vertical flip of 0", 0, [](VRNTransformPrefix &p) { p.flipHorizontal(false, true, {}); },
         0, 0},
        {"horizontal flip of 30", 30,
         [](VRNTransformPrefix &p) { p.flipHorizontal(true, false, {}); }, 150, 0},
        {"both flips of 0", 0, [](VRNTransformPrefix &p) { p.flipHorizontal(true, true, {}); }, 180,
         0},
        {"skew 100 from 0", 0, [](VRNTransformPrefix &p) { p.skewByXAngle(100, {}); }, 0, 89},
        {"skew -200 from 10", 0,
         [](VRNTransformPrefix &p) {
             p.skewByXAngle(10, {});
             // The sum is 10 - 200 = -190, which is held at -89.
             p.skewByXAngle(-200, {});
         },
         0, -89},
        {"skew to 30", 0, [](VRNTransformPrefix &p) { p.skewToXAngle(30, {}); }, 0, 30},
    };
    for (const Case &c : cases) {
        auto prefix = VRNTransformPrefix::prefix();
        // Sets the starting angle; in the shear cases it is 0 and changes nothing.
        prefix->rotateByAngle(c.start, {});
        c.change(*prefix);
        EXPECT_DOUBLE_EQ(prefix->rotationAngle(), c.rotation) << c.what;
        EXPECT_DOUBLE_EQ(prefix->xShearAngle(), c.xShear) << c.what;
    }

    auto prefix = VRNTransformPrefix::prefix();
    // The y shear has the same upper limit as the x shear.
    prefix->skewByYAngle(120, {});
    EXPECT_EQ(prefix->yShearAngle(), 89);

    // Flipping twice about one centre gives back flags, rotation and translation.
    auto twice = prefixIn(states[2]);
    // The rotation goes from 135 to 45 and back to 135. The translation shifts with it to hold the
    // image of (5, 5), so both flips have to use the same centre.
    twice->flipHorizontal(true, false, {5, 5});
    EXPECT_TRUE(twice->isFlippedHorizontally());
    twice->flipHorizontal(true, false, {5, 5});
    EXPECT_FALSE(twice->isFlippedHorizontally());
    EXPECT_NEAR(twice->rotationAngle(), states[2].rotation, 1e-12);
    EXPECT_NEAR(twice->translation().x, states[2].tx, 1e-9);
    EXPECT_NEAR(twice->translation().y, states[2].ty, 1e-9);
}

TEST(TransformPrefix, ScalingToATargetSize)
{
    auto prefix = prefixIn(states[1]);
    // Reaches the target from whatever scale is present: from 2 and 0.5, the factors are 1.5 and
    // 8.
    prefix->scaleXTo(3, 4, {1, 1});
    EXPECT_DOUBLE_EQ(prefix->xScale(), 3);
    EXPECT_DOUBLE_EQ(prefix->yScale(), 4);

    // A collapsed axis stays collapsed instead of becoming infinite.
    prefix->scaleXBy(0, 1, {0, 0});
    // No factor can bring a scale of 0 to 2, so x keeps its 0 while y goes from 4 to 8.
    prefix->scaleXTo(2, 8, {1, 1});
    EXPECT_EQ(prefix->xScale(), 0);
    EXPECT_DOUBLE_EQ(prefix->yScale(), 8);
    const AffineTransform t = prefix->transform()->transformStruct();
    // A division by the zero scale would have left infinity or NaN in some of these numbers.
    for (double v : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(TransformPrefix, ComposesLazilyAndAnnouncesTheNewTransform)
{
    struct Counter : platform::KeyValueObserver
    {
        int notices = 0;
        void observeValueForKeyPath(const QString &, platform::Object *,
                                    const platform::KeyValueChange &, void *) override
        {
            ++notices;
        }
    } counter;
    auto prefix = VRNTransformPrefix::prefix();
    prefix->addObserver(&counter, QStringLiteral("transform"));
    // A new prefix has not composed yet, so the first point mapped makes it compose and announces
    // the result; the second point uses the cache and announces nothing.
    EXPECT_TRUE(prefix->isTransformInvalid());
    prefix->transformPoint({1, 1});
    EXPECT_EQ(counter.notices, 1);
    prefix->transformPoint({2, 2});
    EXPECT_EQ(counter.notices, 1);
    // Invalidating announces nothing; rotating about a centre composes first.
    prefix->translateXBy(1, 1);
    EXPECT_TRUE(prefix->isTransformInvalid());
    EXPECT_EQ(counter.notices, 1);
    // Needs the image of the centre, so it first composes the transform the translation had
    // dropped: that is the second notice. The rotation then drops it again, and the next line
    // composes for the third.
    prefix->rotateByAngle(10, {});
    EXPECT_EQ(counter.notices, 2);
    prefix->transform();
    EXPECT_EQ(counter.notices, 3);

    // Inverting changes only the cached transform.
    const Point p = prefix->transformPoint({4, 5});
    prefix->invert();
    const Point back = prefix->transformPoint(p);
    EXPECT_NEAR(back.x, 4, 1e-12);
    EXPECT_NEAR(back.y, 5, 1e-12);
    // Even a move by nothing drops the cached transform and the inversion with it, so the next
    // mapping runs forwards from the unchanged parts.
    prefix->translateXBy(0, 0);
    EXPECT_NEAR(prefix->transformPoint({4, 5}).x, p.x, 1e-12);
    prefix->removeObserver(&counter, QStringLiteral("transform"));

    // The original has just mapped a point and so has composed; the copy takes over its parts but
    // starts without a composed transform.
    auto copied = prefix->copy();
    EXPECT_TRUE(copied->isEqual(*prefix));
    EXPECT_TRUE(copied->isTransformInvalid());
}

// A plain prefix reads as its translation whatever it has composed, and as
// none while it stands inverted in place; a change after inverting makes it
// plain again, and so does a copy. When it reads as a translation, it maps
// by that translation alone.
TEST(TransformPrefix, PlainTranslationFollowsInvertingAndChanges)
{
    struct Case
    {
        const char *name;
        std::function<VRNTransformPrefixPtr()> make;
        // Empty where the prefix must not be read as a plain translation.
        std::optional<Point> plain;
    };
    // Makes a prefix in which translation is the only part that was set.
    const auto at = [](Point t) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(t);
        return prefix;
    };
    const Case cases[] = {
        {"not composed",
         [&] {
             return at({3, -7});
         },
         Point{3, -7}},
        {"composed",
         [&] {
             auto prefix = at({3, -7});
             prefix->transformPoint({1, 1});
             return prefix;
         },
         Point{3, -7}},
        {"inverted",
         [&] {
             auto prefix = at({3, -7});
             // Now maps by (-3, 7) while its parts still say (3, -7). Giving either out as the
             // plain translation would contradict the other, so it gives none.
             prefix->invert();
             return prefix;
         },
         std::nullopt},
        {"inverted, then moved by nothing",
         [&] {
             auto prefix = at({3, -7});
             prefix->invert();
             // Drops the inversion without altering the parts, so the original (3, -7) can be read
             // again.
             prefix->translateXBy(0, 0);
             return prefix;
         },
         Point{3, -7}},
        {"inverted, then moved",
         [&] {
             auto prefix = at({3, -7});
             prefix->invert();
             prefix->translateTo({5, 6});
             return prefix;
         },
         Point{5, 6}},
        {"copy of an inverted one",
         [&] {
             auto prefix = at({3, -7});
             prefix->invert();
             return prefix->copy();
         },
         Point{3, -7}},
        {"inverted, then set from a transform",
         [&] {
             auto prefix = at({3, -7});
             prefix->invert();
             // Replaces the parts as well as the inversion: nothing of (3, -7) may remain in the
             // result.
             prefix->initWithTransform(
                 *VRNAffineTransform::transformWith(AffineTransform::translation(2, 4)));
             return prefix;
         },
         Point{2, 4}},
        {"rotated",
         [&] {
             auto prefix = at({3, -7});
             prefix->rotateByAngle(90, {});
             return prefix;
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VRNTransformPrefixPtr prefix = c.make();
        EXPECT_EQ(prefix->plainTranslation(), c.plain);
        if (const auto plain = prefix->plainTranslation()) {
            // With a translation of (3, -7), the point (1, 2) has to land exactly on (4, -5), so a
            // caller may add the translation instead of mapping.
            EXPECT_EQ(prefix->transformPoint({1, 2}), (Point{1 + plain->x, 2 + plain->y}));
        }
    }
}

namespace {

// Every part composed in turn, through the transform object's own steps.
AffineTransform fullComposition(const VRNTransformPrefix &prefix)
{
    // Works from the parts the prefix reports, so the result does not depend on how the prefix
    // composes its own transform.
    VRNAffineTransform t;
    const platform::Size scale = prefix.scaleFactors();
    t.appendTransform(AffineTransform::scaling(scale.width, scale.height));
    t.shearXByDegrees(prefix.xShearAngle());
    t.shearYByDegrees(prefix.yShearAngle());
    if (prefix.isFlippedHorizontally())
        t.appendTransform(AffineTransform::scaling(1, -1));
    if (prefix.isFlippedVertically())
        t.appendTransform(AffineTransform::scaling(1, -1));
    const double angle = prefix.rotationAngle();
    // Takes off one turn at most, which is enough for angles below 720.
    t.appendTransform(AffineTransform::rotationByDegrees(angle >= 360 ? angle - 360 : angle));
    const Point translation = prefix.translation();
    t.appendTransform(AffineTransform::translation(translation.x, translation.y));
    return t.transformStruct();
}

} // namespace

// A prefix that only translates composes its transform by a shorter way:
// the bits must be those of composing every part, signed zeros included (a
// translation of -0 composes to +0), and the other prefixes compose as
// before. Each is composed by mapping a rectangle, as bounds are taken.
TEST(TransformPrefix, PlainTranslationsComposeToTheBitsOfTheFullComposition)
{
    // Equal to 0.0 under ==, so a difference in sign shows only when the bits are compared.
    const double negativeZero = -0.0;
    struct Case
    {
        const char *name;
        std::function<VRNTransformPrefixPtr()> make;
    };
    const auto at = [](Point t) {
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(t);
        return prefix;
    };
    const Case cases[] = {
        {"zero", [&] { return VRNTransformPrefix::prefix(); }},
        {"negative zero",
         [&] {
             return at({negativeZero, negativeZero});
         }},
        {"negative zero in x",
         [&] {
             return at({negativeZero, 12.5});
         }},
        {"moved back to zero",
         [&] {
             // Each coordinate is added to its exact opposite, which gives +0, so the translation
             // is zero again after a real move.
             auto prefix = at({0.1, -0.3});
             prefix->translateRelativeBy({-0.1, 0.3});
             return prefix;
         }},
        {"fractions",
         [&] {
             return at({1e-300, -123456.789});
         }},
        {"rotated",
         [&] {
             return prefixIn({1, 1, 0, 0, 30, negativeZero, 4, false, false});
         }},
        {"rotated a quarter",
         [&] {
             return prefixIn({1, 1, 0, 0, 90, 3, -2, false, false});
         }},
        {"rotated back to zero",
         [&] {
             auto prefix = at({negativeZero, 5});
             prefix->rotateByAngle(30, {2, 2});
             // The rotation is 0 again, but the translation has gone through two turns about (2,
             // 2) and may differ from the starting one in its last bits. Whatever it is, both ways
             // of composing have to agree on it.
             prefix->rotateByAngle(-30, {2, 2});
             return prefix;
         }},
        {"flipped",
         [&] {
             return prefixIn({1, 1, 0, 0, 0, negativeZero, 2, true, false});
         }},
        {"flipped twice",
         [&] {
             // The two mirrors cancel in value, so the transform acts like a plain translation
             // although both flags are set.
             return prefixIn({1, 1, 0, 0, 0, 1, 2, true, true});
         }},
        {"scaled",
         [&] {
             return prefixIn({2, 1, 0, 0, 0, negativeZero, 0, false, false});
         }},
        {"sheared",
         [&] {
             return prefixIn({1, 1, 15, 0, 0, 1, 1, false, false});
         }},
        {"from a transform",
         [&] {
             auto prefix = VRNTransformPrefix::prefix();
             prefix->initWithTransform(
                 *VRNAffineTransform::transformWith(AffineTransform::translation(negativeZero, 7)));
             return prefix;
         }},
    };
    // Compares the stored bytes, because == takes -0.0 and 0.0 for equal and would miss a wrong
    // sign.
    const auto sameBits = [](const auto &a, const auto &b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    // Includes corners at zero and at negative zero, where the sign of a zero in the transform can
    // carry over into the mapped corner.
    const platform::Rect rects[] = {
        {0, 0, 10, 20}, {negativeZero, negativeZero, 1, 1}, {-5, 3, 0.1, 0.2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VRNTransformPrefixPtr prefix = c.make();
        // Worked out from the parts before the test asks the prefix to map anything.
        const AffineTransform full = fullComposition(*prefix);
        for (const platform::Rect &rect : rects) {
            // The first rectangle makes a prefix that has not composed do so; the following ones
            // use the transform it kept.
            const platform::Rect mapped = prefix->transformRect(rect);
            const platform::Rect expected = VRNAffineTransform::mapRect(full, rect);
            EXPECT_TRUE(sameBits(mapped, expected))
                << mapped.origin.x << " " << mapped.origin.y << " " << expected.origin.x << " "
                << expected.origin.y;
        }
        EXPECT_TRUE(sameBits(prefix->composedTransform(), full));
        // What the shortcut composed is kept, as a full composition is.
        EXPECT_FALSE(prefix->isTransformInvalid());
    }
}

namespace {

// A prefix archive stores plain values under its keys, so this one class is enough to read it.
const QList<const platform::Class *> prefixClasses = {&VRNTransformPrefix::staticClass()};

// An archive as an older writer made it: no y shear, a zero width.
class OlderPrefix : public VRNTransformPrefix
{
    PLATFORM_OBJECT(OlderPrefix, VRNTransformPrefix)
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // A width of zero is read back as 1, so the test finds a scale of 1 by 2 and not a
        // collapsed prefix.
        coder.encodeString(QStringLiteral("{0, 2}"), QStringLiteral("scale"));
        coder.encodeString(QStringLiteral("{4, 5}"), QStringLiteral("offset"));
        coder.encodeBool(true, QStringLiteral("vFlip"));
        // The horizontal flip and both shear angles are left out here, so reading them has to work
        // without their keys.
        coder.encodeDouble(30, QStringLiteral("angle"));
    }
};
PLATFORM_DEFINE_CLASS(OlderPrefix, [](platform::Class &) {})

} // namespace

TEST(TransformPrefixArchive, RoundTripsAndOlderArchives)
{
    for (const State &s : states) {
        auto prefix = prefixIn(s);
        // Moves the whole-number translations to fractions that are exact in binary.
        prefix->translateTo({s.tx + 0.125, s.ty - 0.5});
        platform::Error error;
        auto back = std::dynamic_pointer_cast<VRNTransformPrefix>(
            platform::KeyedUnarchiver::unarchivedObject(
                platform::KeyedArchiver::archivedData(prefix), prefixClasses, &error));
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        // The archive holds the parts and no composed matrix, so a decoded prefix composes when it
        // is first used.
        EXPECT_TRUE(back->isTransformInvalid());
        EXPECT_TRUE(back->isEqual(*prefix)) << back->description().toStdString() << "\n"
                                            << prefix->description().toStdString();
    }

    // Any translation and scale come back bit for bit, so a saved and opened
    // prefix is equal to the one saved.
    auto exact = VRNTransformPrefix::prefix();
    // Thirds and sevenths have no finite binary or decimal form. Scale and offset are archived as
    // text, so rounding to too few digits would change these values.
    exact->scaleXTo(1.0 / 3, 2.0 / 7, {0, 0});
    exact->translateTo({100.0 / 3 + 4e-10, -(0.1 + 0.2)});
    platform::Error exactError;
    auto exactBack =
        std::dynamic_pointer_cast<VRNTransformPrefix>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(exact), prefixClasses, &exactError));
    ASSERT_TRUE(exactBack) << exactError.localizedDescription().toStdString();
    // Collects the four numbers in arrays so that their bytes can be compared in one step; a
    // difference in the last bit already counts.
    const double written[] = {exact->translation().x, exact->translation().y,
                              exact->scaleFactors().width, exact->scaleFactors().height};
    const double read[] = {exactBack->translation().x, exactBack->translation().y,
                           exactBack->scaleFactors().width, exactBack->scaleFactors().height};
    EXPECT_EQ(std::memcmp(written, read, sizeof written), 0);
    EXPECT_TRUE(exactBack->isEqual(*exact));

    platform::KeyedArchiver archiver;
    // Stores the subclass under the name VRNTransformPrefix, so the unarchiver builds an ordinary
    // prefix from the reduced set of keys.
    archiver.setClassName(QStringLiteral("VRNTransformPrefix"), OlderPrefix::staticClass());
    archiver.encodeObject(platform::create<OlderPrefix>(), platform::KeyedArchiveRootObjectKey);
    platform::Error error;
    auto older = std::dynamic_pointer_cast<VRNTransformPrefix>(
        platform::KeyedUnarchiver::unarchivedObject(archiver.encodedData(), prefixClasses, &error));
    ASSERT_TRUE(older) << error.localizedDescription().toStdString();
    // The stored scale was {0, 2}: the zero became 1 and the 2 was kept.
    EXPECT_EQ(older->scaleFactors(), platform::Size(1, 2));
    EXPECT_EQ(older->yShearAngle(), 0);
    EXPECT_EQ(older->translation(), Point(4, 5));
    EXPECT_TRUE(older->isFlippedVertically());
    EXPECT_EQ(older->rotationAngle(), 30);
}

TEST(TransformPrefixArchive, HoldsExactlyItsSevenKeys)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // Leaves the y shear at 0 and the horizontal flip off, to show that such values are written
    // too and not skipped.
    auto prefix = prefixIn({2, 0.5, 20, 0, 30, 10, -4, false, true});
    const QString path = testsupport::saveTemporary(platform::KeyedArchiver::archivedData(prefix),
                                                    QStringLiteral("prefix.archive"));
    QString err;
    EXPECT_EQ(testsupport::plistlibEval(
                  path,
                  QStringLiteral("(classname(root), sorted(k for k in root if k != '$class'))"),
                  &err),
              QStringLiteral("VRNTransformPrefix ['angle', 'hFlip', 'offset', 'scale', "
                             "'shearAngle', 'shearYAngle', 'vFlip']"))
        << err.toStdString();
    // Scale and offset are text in braces, the flags are booleans and the angles numbers in
    // degrees. Other readers of the archive depend on these forms as well as on the key names.
    EXPECT_EQ(
        testsupport::plistlibEval(
            path, QStringLiteral("(root['scale'], root['offset'], root['hFlip'], root['vFlip'], "
                                 "root['angle'], root['shearAngle'], root['shearYAngle'])")),
        QStringLiteral("{2, 0.5} {10, -4} False True 30.0 20.0 0.0"));
}
