/*
 * Tests the grid and checkerboard patterns, the registry that maps identifiers to pattern
 * creators, and the pattern colour built on top of them. Grid drawing goes to a RecordingContext,
 * whose strokes are sorted by colour and compared as line segments, so no pixels are involved. The
 * copy test renders through Cairo instead and compares images. The registry is shared state: a
 * creator has to be registered before a colour can obtain its pattern, and the registry test takes
 * its own creator out again.
 */
#include "AppKit/Colors/VRNPatternColor/VRNPatternColor.h"
#include "RecordingContext.h"

#include "Graphics/CairoContext.h"

#include <gtest/gtest.h>

#include <QSizeF>

using platform::Color;
using platform::Point;

namespace {

// The order matters: the grid strokes its main lines in the first colour and the subdivisions in
// the second, and drawGrid() tells them apart by that black.
QVariantList twoColors()
{
    return {QVariant::fromValue(Color::black()), QVariant::fromValue(Color::deviceRGB(1, 0, 0))};
}

struct GridLines
{
    QList<RecordedSegment> main;
    QList<RecordedSegment> subdivisions;
};

// Draws one cell and sorts the recorded strokes by colour. Anything that is not black counts as a
// subdivision, so a line in an unexpected colour appears there and fails the comparison. Segments
// keep their drawing order, which the expected lists must match.
GridLines drawGrid(const QVariantMap &attributes)
{
    RecordingContext context;
    drawGridPattern(attributes, context);
    GridLines lines;
    for (const RecordedPaint &paint : context.paints) {
        EXPECT_EQ(paint.kind, RecordedPaint::Stroke);
        EXPECT_EQ(paint.lineWidth, 0.5);
        if (paint.color == Color::black())
            lines.main += paint.segments;
        else
            lines.subdivisions += paint.segments;
    }
    return lines;
}

QVariantMap grid(QSizeF size, int x, int y)
{
    return {{kVRNPatternAttributeColors, twoColors()},
            {kVRNGridPatternSize, size},
            {kVRNGridPatternXSubdivisions, x},
            {kVRNGridPatternYSubdivisions, y}};
}

// Full height lines from the bottom edge, in the given order. The width plays no part; the cast
// just keeps the compiler from warning about the unused parameter.
QList<RecordedSegment> verticals(double w, double h, std::initializer_list<double> xs)
{
    QList<RecordedSegment> result;
    for (double x : xs)
        result.append({Point(x, 0), Point(x, h)});
    (void)w;
    return result;
}

QList<RecordedSegment> horizontals(double w, std::initializer_list<double> ys)
{
    QList<RecordedSegment> result;
    for (double y : ys)
        result.append({Point(0, y), Point(w, y)});
    return result;
}

} // namespace

TEST(VRNGridPattern, LinesOfTheCell)
{
    struct Case
    {
        const char *what;
        QVariantMap attributes;
        QList<RecordedSegment> main;
        QList<RecordedSegment> subdivisions;
    };
    // In the first case 20 / 4 = 5 puts lines at 5, 10 and 15; 0 belongs to the main lines, and
    // the far edge gets none because the next tile begins there. In the second 20 / 8 = 2.5 is
    // below 4, so 8 is halved to 4 and the lines are the same. In the third the limit changes both
    // directions, although y asked for just 2. In the last 30 / 3 = 10 gives lines at 10 and 20,
    // and even the main vertical line is left out.
    const QList<Case> cases = {
        {"4 x 4 subdivisions",
         grid({20, 20}, 4, 4),
         {{Point(0, 0), Point(0, 20)}, {Point(0, 0), Point(20, 0)}},
         verticals(20, 20, {5, 10, 15}) + horizontals(20, {5, 10, 15})},
        {"step below 4 is halved once",
         grid({20, 20}, 8, 8),
         {{Point(0, 0), Point(0, 20)}, {Point(0, 0), Point(20, 0)}},
         verticals(20, 20, {5, 10, 15}) + horizontals(20, {5, 10, 15})},
        {"more than 100 end points: ten each way",
         grid({100, 100}, 60, 2),
         {{Point(0, 0), Point(0, 100)}, {Point(0, 0), Point(100, 0)}},
         verticals(100, 100, {10, 20, 30, 40, 50, 60, 70, 80, 90}) +
             horizontals(100, {10, 20, 30, 40, 50, 60, 70, 80, 90})},
        {"width 0 is 100 wide with horizontal lines only",
         grid({0, 30}, 3, 3),
         {{Point(0, 0), Point(100, 0)}},
         horizontals(100, {10, 20})},
    };
    for (const Case &c : cases) {
        const GridLines lines = drawGrid(c.attributes);
        EXPECT_EQ(lines.main, c.main) << c.what;
        EXPECT_EQ(lines.subdivisions, c.subdivisions) << c.what;
    }
}

TEST(VRNGridPattern, CellSizeAndValidation)
{
    QVariantMap attributes = grid({10, 10}, 1, 1);
    // The scaling multiplies the cell: 10 * 2 = 20 wide and 10 * 3 = 30 high. The steps equal the
    // bounds, so tiles meet without gap or overlap.
    attributes.insert(kVRNGridPatternCooScaling, QSizeF(2, 3));
    const auto pattern = createGridPattern(attributes, platform::AffineTransform());
    EXPECT_EQ(pattern->bounds(), platform::Rect(0, 0, 20, 30));
    EXPECT_EQ(pattern->xStep(), 20);
    EXPECT_EQ(pattern->yStep(), 30);
    // With no attributes at all the cell falls back to 100 x 100.
    EXPECT_EQ(createGridPattern({}, platform::AffineTransform())->bounds(),
              platform::Rect(0, 0, 100, 100));

    EXPECT_TRUE(VRNGridPattern::sharedCreator()->validateAttributes(grid({1, 1}, 1, 1)));
    // The grid needs more than its colours to validate, whereas the checkerboard accepts even an
    // empty colour list. Validation therefore does not promise that anything gets drawn, as the
    // one colour case below shows.
    EXPECT_FALSE(VRNGridPattern::sharedCreator()->validateAttributes(
        {{kVRNPatternAttributeColors, twoColors()}}));
    EXPECT_TRUE(VRNCheckerboardPattern::sharedCreator()->validateAttributes(
        {{kVRNPatternAttributeColors, QVariantList()}}));

    // Fewer than two colours: nothing is drawn by either creator.
    RecordingContext context;
    QVariantMap oneColor = grid({20, 20}, 4, 4);
    oneColor.insert(kVRNPatternAttributeColors, QVariantList{twoColors().first()});
    drawGridPattern(oneColor, context);
    drawCheckerboardPattern(oneColor, context);
    EXPECT_TRUE(context.paints.isEmpty());
}

TEST(VRNPatternColor, RegistryRefusesASecondCreatorOfAnIdentifier)
{
    // A minimal creator whose identifier can be chosen, so that the same class can both clash with
    // a built-in name and register under a fresh one. The tests ask just whether its pattern
    // exists and never paint with it.
    class Stripes : public VRNPatternCreator
    {
    public:
        explicit Stripes(QString id) : m_id(std::move(id)) {}
        QString identifier() const override { return m_id; }
        bool validateAttributes(const QVariantMap &) const override { return true; }
        platform::PatternPtr
        newPatternWithAttributes(const QVariantMap &,
                                 const std::optional<platform::AffineTransform> &) const override
        {
            return std::make_shared<platform::Pattern>(platform::Rect(0, 0, 1, 1),
                                                       platform::AffineTransform(), 1, 1, nullptr);
        }

    private:
        QString m_id;
    };
    EXPECT_FALSE(
        VRNPatternColor::registerPatternCreator(std::make_shared<Stripes>("VRNGridPattern")));
    // The refused registration must leave the built-in creator in place.
    EXPECT_EQ(VRNPatternColor::creatorForIdentifier("VRNGridPattern"),
              VRNGridPattern::sharedCreator());

    auto stripes = std::make_shared<Stripes>("Stripes");
    EXPECT_TRUE(VRNPatternColor::registerPatternCreator(stripes));
    EXPECT_TRUE(VRNPatternColor::colorWithPatternId("Stripes", std::nullopt, {}, 1)->cgPattern());
    // Undoes the registration and at the same time sets up the next step, where the identifier is
    // unknown.
    VRNPatternColor::unregisterPatternCreator(stripes);
    // Without a creator there is no pattern, and setting the colour paints
    // nothing.
    auto orphan = VRNPatternColor::colorWithPatternId("Stripes", std::nullopt, {}, 1);
    EXPECT_FALSE(orphan->cgPattern());
    RecordingContext context;
    orphan->setToContext(context);
    // The fill colour still changes to the pattern colour space, but it carries no pattern. The
    // colour set earlier is thus replaced and does not linger.
    EXPECT_EQ(context.fillColor().colorSpace()->kind(), platform::ColorSpace::Kind::Pattern);
    EXPECT_FALSE(context.fillColor().pattern());
}

TEST(VRNPatternColor, CopyDrawsTheSameWithItsOwnPattern)
{
    QVariantMap attributes{
        {kVRNPatternAttributeColors, QVariantList{QVariant::fromValue(Color::deviceRGB(0, 0.5, 0)),
                                                  QVariant::fromValue(Color::white())}}};
    auto original = VRNPatternColor::colorWithPatternId(
        "VRNCheckerboardPattern", platform::AffineTransform::scaling(4, 4), attributes, 1);
    auto copy = original->copy();
    ASSERT_TRUE(copy->cgPattern());
    // The pointers must differ: equal rendering has to come from a pattern of the copy's own, not
    // from a shared one.
    EXPECT_NE(copy->cgPattern(), original->cgPattern());
    EXPECT_EQ(copy->attributes(), original->attributes());

    // A fresh canvas for each call keeps one rendering from showing through in the next.
    auto render = [](const VRNPatternColor &color) {
        auto canvas = platform::CairoContext::forBitmap(16, 16);
        color.setFillToContext(*canvas);
        canvas->fillRect(platform::Rect(0, 0, 16, 16));
        return canvas->image();
    };
    const QImage a = render(*original);
    EXPECT_EQ(a, render(*copy));
    // Image rows count from the top, so row 14 of 16 lies in the bottom row of squares. The
    // scaling makes a square 4 pixels wide: column 1 falls in the first, column 5 in the second.
    // Green 0.5 * 255 = 127.5 comes out as 128.
    EXPECT_EQ(a.pixelColor(1, 14), QColor(0, 128, 0)); // bottom-left square, first colour
    EXPECT_EQ(a.pixelColor(5, 14), QColor(255, 255, 255));
}
