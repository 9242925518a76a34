/*
 * Checks how a VRNStrokeDash stores the pattern it is given, limits its phase, passes both on to a
 * BezierPath, paints them as a swatch image, copies itself and is found by name. Several tests run
 * a table of cases through a dash taken from defaultDash() and compare doubles exactly, so a
 * change in rounding or scaling shows up here. Painting follows from the path rules: lengths are
 * multiplied by the line width when the dash scales, and the phase reaches the path negated. The
 * registry belongs to the process, and its test replaces one preset and adds an entry without
 * undoing either.
 */
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"
#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using platform::BezierPath;
using platform::Size;

namespace {

std::vector<double> pattern(const VRNStrokeDash &dash)
{
    return dash.dashPattern();
}

TEST(StrokeDash, PatternRules)
{
    // The count stands beside the input because the setter takes a pointer and a length. The two
    // may disagree: the "negative count" case offers two values with a count of -3 and ends with
    // an empty pattern.
    struct Case
    {
        const char *name;
        std::vector<double> input;
        int count;
        std::vector<double> stored;
    } cases[] = {
        {"negative", {-3, 2}, 2, {3, 2}},
        {"all zero", {0, 0}, 2, {1, 0}},
        {"too many", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"negative count", {4, 4}, -3, {}},
        {"none", {}, 0, {}},
        {"not finite", {NAN, -INFINITY, 2}, 3, {0, 0, 2}},
        {"nothing finite", {NAN, INFINITY}, 2, {1, 0}},
    };
    for (const Case &c : cases) {
        // The dash starts as 5, 5, which is not among the expected results, so a setter that
        // ignored its input would fail each case.
        auto dash = VRNStrokeDash::defaultDash();
        dash->setDashPattern(c.input.data(), c.count);
        EXPECT_EQ(pattern(*dash), c.stored) << c.name;
        EXPECT_EQ(dash->count(), int(c.stored.size())) << c.name;
        // Eight slots are enough because the setter cuts longer input to eight, as the case with
        // twelve values shows. The length comes back through the second pointer.
        double all[8] = {};
        int count = -1;
        dash->getDashPattern(all, &count);
        EXPECT_EQ(std::vector<double>(all, all + count), c.stored) << c.name;
    }
    auto dash = VRNStrokeDash::dashWithPattern({4, 1, 1, 1});
    // The length is the sum of marks and gaps: 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(dash->length(), 7);
    EXPECT_EQ(dash->lengthAtIndex(2), 1);
    // The last valid index is 3. An index past either end yields 0 instead of failing.
    EXPECT_EQ(dash->lengthAtIndex(4), 0);
    EXPECT_EQ(dash->lengthAtIndex(-1), 0);
    // A null pointer with a count of 3 acts like three zeros. The rule for all-zero input then
    // turns the first into 1, which gives 1, 0, 0.
    dash->setDashPattern(nullptr, 3);
    EXPECT_EQ(pattern(*dash), (std::vector<double>{1, 0, 0}));

    // Made with a pattern: phase 0, scaled, dash factor 0; with the default:
    // 5, 5 and factor 1.
    EXPECT_EQ(dash->phase(), 0);
    EXPECT_TRUE(dash->scalesToLineWidth());
    EXPECT_EQ(dash->dashFactor(), 0);
    auto standard = VRNStrokeDash::defaultDash();
    EXPECT_EQ(pattern(*standard), (std::vector<double>{5, 5}));
    EXPECT_EQ(standard->dashFactor(), 1.0);
    const double nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The factory is stricter than the setter: nine values throw here, while setDashPattern
    // shortens its input without complaint.
    EXPECT_THROW(VRNStrokeDash::dashWithPattern(nine, 9), platform::AssertionFailure);
}

// Keeps the key paths and the new values in two lists that grow together, so entry i of one
// belongs to entry i of the other. The values depend on registering with the option that supplies
// the new value.
class PhaseObserver : public platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        notices << keyPath;
        values << change.newValue.toDouble();
    }
    QStringList notices;
    QList<double> values;
};

TEST(StrokeDash, PhaseIsLimitedToThePattern)
{
    auto dash = VRNStrokeDash::defaultDash(); // 5, 5
    struct Case
    {
        // The range runs from 0 to the pattern length, here 5 + 5 = 10. A phase beyond it is
        // clamped, not wrapped: 20 becomes 10, where wrapping would give 0. NaN falls to 0 and
        // infinity to the upper end.
        double set, stored;
    } cases[] = {{20, 10}, {-1, 0}, {3, 3}, {10, 10}, {NAN, 0}, {INFINITY, 10}};
    for (const Case &c : cases) {
        dash->setPhase(c.set);
        EXPECT_EQ(dash->phase(), c.stored) << c.set;
    }

    PhaseObserver observer;
    dash->addObserver(&observer, QStringLiteral("phase"), platform::KeyValueObservingOptionNew);
    dash->setPhase(4);
    // This change must leave no trace in the observer, which is why three changes produce two
    // notices.
    dash->setPhaseWithoutNotifying(2);
    // Setting by key goes through the same limit and notifies: 25 is stored, and reported, as 10.
    dash->setValueForKey(25.0, QStringLiteral("phase"));
    // The observer is declared after the dash and so is destroyed before it; it has to be
    // unregistered while it still exists.
    dash->removeObserver(&observer, QStringLiteral("phase"));
    EXPECT_EQ(observer.notices, (QStringList{"phase", "phase"}));
    EXPECT_EQ(observer.values, (QList<double>{4, 10}));
    EXPECT_EQ(dash->valueForKey(QStringLiteral("length")).toDouble(), 10);
}

TEST(StrokeDash, AppliedToAPath)
{
    struct Case
    {
        const char *name;
        std::vector<double> lengths;
        bool scales;
        double phase;
        double lineWidth;
        std::vector<double> pathLengths;
        // The path receives the negated phase, multiplied by the line width when the dash scales.
        // Phase 1 at width 3 gives -3, while the unscaled phase 3 at width 7 also gives -3.
        double pathPhase;
    } cases[] = {
        {"default on width 2", {5, 5}, true, 0, 2, {10, 10}, 0},
        {"unscaled", {8, 2}, false, 3, 7, {8, 2}, -3},
        {"scaled phase", {8, 2}, true, 1, 3, {24, 6}, -3},
        {"phase limited", {1, 1}, false, 50, 1, {1, 1}, -2},
    };
    for (const Case &c : cases) {
        auto dash = VRNStrokeDash::defaultDash();
        // The order matters for the last case. 50 is first limited to 10 by the 5, 5 pattern; the
        // pattern then shrinks to 1, 1 with length 2, and applying the dash limits the phase
        // again, so the path gets -2.
        dash->setPhase(c.phase); // against the 5, 5 pattern first
        dash->setDashPattern(c.lengths.data(), int(c.lengths.size()));
        dash->setScalesToLineWidth(c.scales);
        BezierPath path;
        path.setLineWidth(c.lineWidth);
        dash->applyToPath(path);
        EXPECT_EQ(path.lineDashPattern(), c.pathLengths) << c.name;
        EXPECT_EQ(path.lineDashPhase(), c.pathPhase) << c.name;
        // Applying stores the limited phase.
        EXPECT_LE(dash->phase(), dash->length()) << c.name;
    }
    // With a phase of its own the stored one is left alone.
    auto dash = VRNStrokeDash::dashWithPattern({2, 2});
    BezierPath path;
    path.setLineWidth(1.5);
    // The given phase is scaled like a stored one: 1 times the width 1.5, negated, is -1.5.
    dash->applyToPath(path, 1);
    EXPECT_EQ(path.lineDashPhase(), -1.5);
    EXPECT_EQ(dash->phase(), 0);
}

// Whether the swatch's pixel at column x (rows counted from the top) is inked.
bool inked(const QImage &image, int x, int row)
{
    // A pixel counts as inked when it is more than half opaque, so faint edge pixels do not count.
    return qAlpha(image.pixel(x, row)) > 128;
}

TEST(StrokeDash, Swatch)
{
    // The default dash at stroke width 2: marks of 10, gaps of 10, on a
    // 2-pixel line through the middle of an 80 x 4 image.
    const QImage swatch = VRNStrokeDash::defaultDash()->standardDashSwatchImage();
    ASSERT_EQ(swatch.size(), QSize(80, 4));
    // Marks cover columns 0 to 9, 20 to 29, 40 to 49 and 60 to 69. Rows 1 and 2 hold the line, and
    // rows 0 and 3 must stay clear.
    for (int x : {1, 5, 9, 21, 29, 41, 61, 68}) {
        EXPECT_TRUE(inked(swatch, x, 1)) << x;
        EXPECT_TRUE(inked(swatch, x, 2)) << x;
        EXPECT_FALSE(inked(swatch, x, 0)) << x;
        EXPECT_FALSE(inked(swatch, x, 3)) << x;
    }
    for (int x : {11, 15, 19, 31, 51, 71, 78})
        EXPECT_FALSE(inked(swatch, x, 2)) << x;
    EXPECT_EQ(qGray(swatch.pixel(5, 2)), 0); // black

    // Unscaled 8, 2 with phase 3: the pattern is shifted 3 units along the
    // line, so its last mark unit shows before the gap at 1..3.
    auto shifted = VRNStrokeDash::dashWithPattern({8, 2});
    shifted->setScalesToLineWidth(false);
    shifted->setPhase(3);
    const QImage image = shifted->dashSwatchImageWithSize(Size(40, 6), 2);
    ASSERT_EQ(image.size(), QSize(40, 6));
    // The pattern repeats every 10 units. Shifted by 3, its gap at 8 to 10 lands at 11 to 13, and
    // the one before it at 1 to 3, so columns 1 and 2, 11 and 12, 21 and 22 are empty.
    for (int x : {1, 2, 11, 12, 21, 22})
        EXPECT_FALSE(inked(image, x, 2)) << x;
    for (int x : {0, 3, 6, 10, 13, 20, 23})
        EXPECT_TRUE(inked(image, x, 2)) << x;

    // A size that is empty, not a number or far too large gives a null image.
    EXPECT_TRUE(shifted->dashSwatchImageWithSize(Size(0, 4), 2).isNull());
    EXPECT_TRUE(shifted->dashSwatchImageWithSize(Size(NAN, 4), 2).isNull());
    EXPECT_TRUE(shifted->dashSwatchImageWithSize(Size(1e9, 4), 2).isNull());
}

TEST(StrokeDash, CopyIsIndependent)
{
    auto dash = VRNStrokeDash::dashWithPattern({8, 2, 1, 2});
    dash->setScalesToLineWidth(false);
    dash->setPhase(6);
    dash->setIsBeingEdited(true);
    // The factor and the editing flag are set away from their defaults because the copy must not
    // take them over: it starts with factor 1 and not being edited, while pattern, scaling and
    // phase are carried across.
    dash->setDashFactor(3);
    const VRNStrokeDashPtr copy = dash->copy();
    ASSERT_NE(copy, dash);
    EXPECT_EQ(pattern(*copy), pattern(*dash));
    EXPECT_FALSE(copy->scalesToLineWidth());
    EXPECT_EQ(copy->phase(), 6);
    EXPECT_EQ(copy->dashFactor(), 1.0);
    EXPECT_FALSE(copy->isBeingEdited());
    // Changing the copy must not reach the source, so the two may not share pattern storage.
    copy->setDashPattern(std::vector<double>{1, 1}.data(), 2);
    EXPECT_EQ(pattern(*dash), (std::vector<double>{8, 2, 1, 2}));
}

TEST(StrokeDash, Registry)
{
    const std::vector<std::vector<double>> presets = {
        {1, 1}, {4, 1}, {8, 2}, {4, 1, 1, 1}, {8, 2, 1, 2}, {8, 2, 8, 2, 1, 2}, {3, 3}};
    const auto dashes = VRNStrokeDash::registeredDashes();
    // This count holds only while nothing else has been registered in the same process.
    ASSERT_EQ(dashes.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(pattern(*dashes[i]), presets[i]) << i;
        EXPECT_EQ(dashes[i]->phase(), 0);
        EXPECT_TRUE(dashes[i]->scalesToLineWidth());
        // The registered objects themselves.
        EXPECT_EQ(VRNStrokeDash::dashWithName(QStringLiteral("default_%1").arg(i + 1)), dashes[i]);
    }
    EXPECT_EQ(VRNStrokeDash::dashWithName(QStringLiteral("nothing")), nullptr);

    auto mine = VRNStrokeDash::dashWithPattern({2, 3});
    // Registering under a name in use replaces the entry, and a null dash leaves the existing
    // entry in place. The total therefore grows from seven to eight, through "a_first" alone.
    VRNStrokeDash::registerDash(mine, QStringLiteral("default_3"));
    VRNStrokeDash::registerDash(nullptr, QStringLiteral("default_4"));
    VRNStrokeDash::registerDash(mine, QStringLiteral("a_first"));
    const auto after = VRNStrokeDash::registeredDashes();
    ASSERT_EQ(after.size(), 8u);
    // The positions fit an order by name: "a_first" comes before "default_1", which moves
    // "default_3" from index 2 to index 3.
    EXPECT_EQ(after[0], mine);
    EXPECT_EQ(after[3], mine); // default_3 replaced
    EXPECT_NE(VRNStrokeDash::dashWithName(QStringLiteral("default_4")), nullptr);
}

TEST(StrokeDash, EquallySpacedDash)
{
    // The capture has to exist before the first dash is made, since the log lines of the calls
    // below are counted.
    testsupport::LogCapture logCapture;
    struct Case
    {
        Size size;
        // Both marks and gaps get the highest common factor of the sides, taken as whole numbers
        // without sign. 12.7 by 18 becomes 12 and 18, which gives 6; 17 and 5 share only 1. NaN
        // counts as 0, so the other side, 4, decides. Two zero sides end in the 1, 0 that replaces
        // an all-zero pattern.
        std::vector<double> expected;
    } cases[] = {
        {Size(12.7, 18), {6, 6}}, {Size(-12.7, 0), {12, 12}}, {Size(17, 5), {1, 1}},
        {Size(0, 0), {1, 0}},     {Size(NAN, 4), {4, 4}},
    };
    for (const Case &c : cases) {
        auto dash = VRNStrokeDash::equallySpacedDashToFitSize(c.size, 9);
        EXPECT_EQ(pattern(*dash), c.expected) << c.size.width;
        EXPECT_FALSE(dash->scalesToLineWidth());
    }
    // Sizes beyond the integer range give some equal spacing, without fault.
    const auto huge = VRNStrokeDash::equallySpacedDashToFitSize(Size(1e30, -1e300), 2);
    EXPECT_EQ(huge->lengthAtIndex(0), huge->lengthAtIndex(1));
    EXPECT_GT(huge->lengthAtIndex(0), 0);
    const QStringList lines = logCapture.lines();
    // One line for each of the five cases and one for the huge size. In the first line, halfLen is
    // half of the 9 passed to the call.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(
        lines[0].contains(QStringLiteral("hcf = 6.000000, rem = 4.500000, halfLen = 4.500000")))
        << lines[0].toStdString();
}

} // namespace
