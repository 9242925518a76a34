/*
 * Exercises the vector path, which pairs a stored Bezier path with a point transform. Bounds, hit
 * tests and element descriptors are given in shown coordinates, after the transform, while
 * bezierPath() gives the stored ones, so many tests set one against the other. Small helpers build
 * polygons and squares, measure covered area by sampling, and take paths through an archive.
 * Around them the tests follow edits and their messages to owners, element changes with undo, and
 * area operations. Each test builds its own paths, so none depends on another having run.
 */
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPathElementSelectionDescriptor.h"
#include "DocumentModel/KPLVectorPathUndoables/KPLVectorPathUndoables.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"

#include "DocumentTestSupport.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::PathElement;
using platform::Point;
using platform::Rect;

// An owner that counts the vector path's own messages.
class PathWatcher : public KPLData, public KPLVectorPathObserver
{
    PLATFORM_OBJECT(PathWatcher, KPLData)
public:
    int edited = 0;
    int changed = 0;
    // Collects the flags of successive edits with a bitwise or, so a test must set it to 0 before
    // looking at a single edit.
    quint64 flagsSeen = 0;
    void kplVectorPathEdited(KPLVectorPath *path) override
    {
        ++edited;
        // The flags have to be read during the message: once an edit has been announced, the path
        // reports 0 again.
        flagsSeen |= path->vectorPathEditFlags();
    }
    void kplVectorPathChanged(KPLVectorPath *) override { ++changed; }
};
PLATFORM_DEFINE_CLASS(PathWatcher, [](platform::Class &) {})

KPLVectorPathPtr pathOf(std::initializer_list<Point> polygon, bool close = true)
{
    platform::BezierPath path;
    // The first point becomes the move that opens the subpath; the later ones become lines.
    bool first = true;
    for (const Point &p : polygon) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    // The close is an element of its own but carries no point: three points give four elements,
    // two give three.
    if (close)
        path.closePath();
    auto vectorPath = std::make_shared<KPLVectorPath>();
    vectorPath->initWithBezierPath(path);
    return vectorPath;
}

KPLVectorPathPtr squarePath(double x, double y, double side)
{
    // A rectangle has five elements: a move, three lines and a close. Tests that use element
    // indexes or the archived kinds rely on this.
    return KPLVectorPath::vectorPathWithRect({x, y, side, side});
}

// The covered area measured by sampling cell centres of a fine grid (cells
// of 0.25 pt): exact for outlines whose corners lie on the grid, and blind
// to how the outline is drawn (orientation, subpath order).
double sampledArea(const KPLVectorPath &path, const Rect &within)
{
    // Centres lie 0.125 off the grid lines, so they never fall on a whole-number edge. A square of
    // side 10 holds 40 by 40 centres, and 1600 * 0.0625 = 100. These fractions are exact in
    // binary, which lets callers compare the result without a tolerance. The rectangle passed in
    // must enclose the whole path, since parts outside it are not counted.
    const double cell = 0.25;
    int inside = 0;
    for (double x = within.minX() + cell / 2; x < within.maxX(); x += cell)
        for (double y = within.minY() + cell / 2; y < within.maxY(); y += cell)
            if (path.containsPoint({x, y}))
                ++inside;
    return inside * cell * cell;
}

// Gives the stored points in element order, without the point transform, so a test can see what an
// edit really wrote.
std::vector<Point> untransformedPoints(const KPLVectorPath &path)
{
    const auto points = path.bezierPath().points();
    return {points.begin(), points.end()};
}

QByteArray archivePath(const KPLVectorPathPtr &path)
{
    return platform::KeyedArchiver::archivedData(path);
}

KPLVectorPathPtr unarchivePath(const QByteArray &data, platform::Error *error = nullptr)
{
    // The result is null when the archive is refused and also when its root is not a vector path.
    // Both classes must be allowed, since a path's archive can hold its transform as well.
    return std::dynamic_pointer_cast<KPLVectorPath>(platform::KeyedUnarchiver::unarchivedObject(
        data, {&KPLVectorPath::staticClass(), &VRNAffineTransform::staticClass()}, error));
}

} // namespace

TEST(VectorPath, NewPathsAndBoundsOfEmptyPaths)
{
    const auto path = KPLVectorPath::vectorPath();
    EXPECT_TRUE(path->pointTransform()->isIdentity());
    EXPECT_EQ(path->bounds(), platform::ZeroRect);
    EXPECT_EQ(path->pointBounds(), platform::ZeroRect);
    EXPECT_FALSE(path->isValid());

    // A copy of another path leaves the other's point transform behind.
    const auto scaled = squarePath(0, 0, 10);
    scaled->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    const auto copied = KPLVectorPath::vectorPathWithVectorPath(*scaled);
    EXPECT_TRUE(copied->pointTransform()->isIdentity());
    // The side is 10 and not 20: the source's scale is dropped, not applied to the copied points.
    EXPECT_EQ(copied->bounds(), (Rect{0, 0, 10, 10}));
    const auto moved = KPLVectorPath::vectorPathWithVectorPath(
        *scaled, platform::AffineTransform::translation(5, 0));
    // A transform passed to the factory goes into the stored points, moving x from 0 to 5.
    // Building a path this way is not an edit, so the flags below stay 0.
    EXPECT_EQ(moved->bezierPath().bounds(), (Rect{5, 0, 10, 10}));
    EXPECT_EQ(moved->vectorPathEditFlags(), 0u);
}

TEST(VectorPath, AnIdentityTransformHeldAsNoneReadsAndArchivesAsOne)
{
    // Made, read and archived without anyone asking for the transform
    // object: the archive is the same as with the object made.
    const auto quiet = squarePath(0, 0, 10);
    const auto asked = squarePath(0, 0, 10);
    EXPECT_TRUE(asked->pointTransform()->isIdentity());
    // The addresses are compared: under an identity transform the transformed path is the stored
    // object itself, not an equal copy.
    EXPECT_EQ(&quiet->transformedBezierPath(), &quiet->bezierPath());
    EXPECT_EQ(archivePath(quiet), archivePath(asked));
    platform::Error error;
    const KPLVectorPathPtr decoded = unarchivePath(archivePath(quiet), &error);
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_TRUE(decoded->pointTransform()->isIdentity());

    // A transform set and taken back: the transformed path follows each
    // step, and the stamp that caches compare moves with it.
    const quint64 before = quiet->pathStamp();
    quiet->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    EXPECT_EQ(quiet->transformedBezierPath().bounds(), (Rect{0, 0, 20, 20}));
    // Stamps are compared for difference alone. A fresh one is taken before each step, so every
    // change is measured against the state just before it.
    EXPECT_NE(quiet->pathStamp(), before);
    const quint64 scaled = quiet->pathStamp();
    quiet->setPointTransform(VRNAffineTransform::transform());
    EXPECT_EQ(quiet->transformedBezierPath().bounds(), (Rect{0, 0, 10, 10}));
    EXPECT_NE(quiet->pathStamp(), scaled);
    // An attribute changed in place is a change of the path as well.
    const quint64 identity = quiet->pathStamp();
    quiet->setLineWidth(4);
    EXPECT_NE(quiet->pathStamp(), identity);
    EXPECT_EQ(quiet->transformedBezierPath().lineWidth(), 4);
}

TEST(VectorPath, SetBoundsMakesThePointTransformAPureScale)
{
    const auto path = KPLVectorPath::vectorPathWithRect({7, 3, 100, 50});
    // Shear and translation are set here so that the test can show setBounds discarding both.
    path->setPointTransform(VRNAffineTransform::transformWith({1, 0.5, 0, 1, 40, 40}));
    const VRNAffineTransformPtr held = path->pointTransform();
    path->setBounds({10, 10, 200, 200});
    // The held object itself is rewritten.
    EXPECT_EQ(held.get(), path->pointTransform().get());
    // The factors come from the stored bounds of 100 by 50: 200 / 100 = 2 and 200 / 50 = 4. The
    // requested origin 10, 10 does not enter, so the stored corner 7, 3 is now shown at 14, 12.
    EXPECT_EQ(held->transformStruct(), (platform::AffineTransform{2, 0, 0, 4, 0, 0}));

    const auto flat = pathOf({{0, 0}, {100, 0}}, false);
    // The line has no height, so 30 / 0 would give no usable factor; y keeps a factor of 1 while x
    // gets 50 / 100 = 0.5.
    flat->setBounds({0, 0, 50, 30});
    EXPECT_EQ(flat->pointTransform()->transformStruct(),
              (platform::AffineTransform{0.5, 0, 0, 1, 0, 0}));
}

TEST(VectorPath, ClosingAnEmptyPathIsSkippedWithItsFlagKept)
{
    const auto path = KPLVectorPath::vectorPath();
    // No element is added, yet the path flag remains set, so a set flag does not prove that the
    // elements changed.
    path->closePath();
    EXPECT_EQ(path->elementCount(), 0);
    EXPECT_EQ(path->vectorPathEditFlags(), quint64(KPLVectorPathEditPath));
}

TEST(VectorPath, ValidityAndDrawingElementCounts)
{
    const auto move = KPLVectorPath::vectorPath();
    move->moveToPoint({1, 1});
    EXPECT_TRUE(move->isValid());

    // A move, two lines and a close make four elements, and the next path has three. The expected
    // answers fit a count that leaves two out: 2 is above 1, while 1 is above 0 but not above 1.
    const auto fourElements = pathOf({{0, 0}, {1, 0}, {1, 1}});
    const auto threeElements = pathOf({{0, 0}, {1, 0}});
    EXPECT_TRUE(fourElements->numberOfDrawingElementsIsGreaterAs(1));
    EXPECT_FALSE(threeElements->numberOfDrawingElementsIsGreaterAs(1));
    EXPECT_TRUE(threeElements->numberOfDrawingElementsIsGreaterAs(0));
}

TEST(VectorPath, ShownCoordinatesGoThroughThePointTransform)
{
    const auto path = squarePath(0, 0, 10);
    // Maps x to 2x + 5 and y to 3y, so the square from 0 to 10 is shown from 5 to 25 across and
    // from 0 to 30 up.
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 3, 5, 0}));
    EXPECT_EQ(path->bounds(), (Rect{5, 0, 20, 30}));
    EXPECT_EQ(path->pointBounds(), (Rect{5, 0, 20, 30}));
    // This point is outside the stored square but inside the shown one. The next is the reverse:
    // inside the stored square, yet left of the shown edge at 5.
    EXPECT_TRUE(path->containsPoint({24, 29}));
    EXPECT_FALSE(path->containsPoint({4, 1}));
    // Room for three points is needed because a curve returns two control points and an end point;
    // a line fills just the first.
    Point points[3];
    EXPECT_EQ(path->elementAtIndexAssociatedPoints(2, points), PathElement::LineTo);
    // Element 2 is the line to the stored corner 10, 10, shown at 2 * 10 + 5 = 25 and 3 * 10 = 30.
    EXPECT_EQ(points[0], (Point{25, 30}));
    // Near the outline but outside the area.
    EXPECT_TRUE(path->strokeContainsPoint({26, 15}, 2));
    // The right edge is shown at x = 25. A point 1 away counts as on the stroke of width 2, one 5
    // away does not.
    EXPECT_FALSE(path->strokeContainsPoint({30, 15}, 2));
    EXPECT_THROW(path->elementAtIndex(99), platform::Exception);
}

TEST(VectorPath, EditsAreAnnouncedOnceAndAbortRestoresWhatWasSaved)
{
    const auto owner = platform::create<PathWatcher>();
    const auto path = squarePath(0, 0, 10);
    // The watcher has to own the path before the first edit, as the path sends its messages to its
    // owners.
    owner->addObject(path);

    // Outside beginEditing a single change is a complete edit and is announced at once.
    path->lineToPoint({3, 3});
    EXPECT_EQ(owner->edited, 1);
    EXPECT_EQ(owner->flagsSeen, quint64(KPLVectorPathEditPath));

    // An equal transform records nothing and sends nothing.
    path->setPointTransform(VRNAffineTransform::transform());
    EXPECT_EQ(owner->edited, 1);
    EXPECT_EQ(path->vectorPathEditFlags(), 0u);

    const platform::BezierPath before = path->bezierPath();
    const Rect boundsBefore = path->bounds();
    // From here changes are gathered: the four below leave the count at 1, and the old path,
    // bounds and transform stay readable as they were at this call.
    path->beginEditing();
    path->moveToPoint({50, 50});
    path->setLineWidth(4);
    path->lineToPoint({60, 60});
    path->setBounds({0, 0, 120, 120});
    EXPECT_EQ(owner->edited, 1);
    EXPECT_EQ(path->oldVectorPath()->bezierPath(), before);
    EXPECT_EQ(path->oldBounds(), boundsBefore);
    EXPECT_TRUE(path->oldPointTransform()->isIdentity());
    // Restores the path, the line width held in it and the transform together, without needing the
    // undo manager.
    path->abortEditing();
    EXPECT_EQ(path->bezierPath(), before);
    EXPECT_TRUE(path->pointTransform()->isIdentity());
    EXPECT_EQ(path->bounds(), boundsBefore);
    // With no edit open there is no saved copy, and the path answers with itself as its old path.
    EXPECT_EQ(path->oldVectorPath().get(), path.get());

    path->informOwnersAboutChange();
    EXPECT_EQ(owner->changed, 1);

    // Commands that moved points announce them: the edit is processed.
    const int editsBefore = owner->edited;
    owner->flagsSeen = 0;
    path->change(nullptr, {QStringLiteral("bezierPath.elements")});
    EXPECT_EQ(owner->edited, editsBefore + 1);
    EXPECT_EQ(owner->flagsSeen, quint64(KPLVectorPathEditPoints));
    owner->flagsSeen = 0;
    // When the whole path and its elements are both named, the path flag replaces the points flag
    // instead of joining it.
    path->change(nullptr, {QStringLiteral("bezierPath"), QStringLiteral("bezierPath.elements")});
    EXPECT_EQ(owner->flagsSeen, quint64(KPLVectorPathEditPath));
    path->change(nullptr, {QStringLiteral("name")});
    // The count is still that of the two calls before: a key path that does not concern the
    // geometry announces nothing.
    EXPECT_EQ(owner->edited, editsBefore + 2);
}

TEST(VectorPath, ArchivesReadBackAndANaNTransformDecodesAsIdentity)
{
    const auto path = KPLVectorPath::vectorPath();
    path->moveToPoint({1.5, -2});
    path->curveToPoint({10, 10}, {3, 0}, {8, 4});
    path->lineToPoint({0, 10});
    path->closePath();
    path->setLineDash({4, 2}, 1);
    path->setWindingRule(platform::WindingRule::EvenOdd);
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 7, 9}));

    platform::Error error;
    const KPLVectorPathPtr decoded = unarchivePath(archivePath(path), &error);
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->bezierPath(), path->bezierPath());
    EXPECT_EQ(decoded->pointTransform()->transformStruct(),
              path->pointTransform()->transformStruct());

    // Writes into the transform object the path holds, so the NaN is in place when the path is
    // archived next.
    path->pointTransform()->setTransformStruct(
        {2, 0, 0, 2, std::numeric_limits<double>::quiet_NaN(), 0});
    const QByteArray withNaN = archivePath(path);
    const KPLVectorPathPtr repaired = unarchivePath(withNaN, &error);
    ASSERT_TRUE(repaired);
    // One NaN in the translation discards the whole transform, the scale of 2 included, while the
    // stored points come back unchanged.
    EXPECT_TRUE(repaired->pointTransform()->isIdentity());
    EXPECT_EQ(repaired->bezierPath(), path->bezierPath());

    // An independent reader sees the path as an entry of its own.
    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is needed to read the archive independently";
    // A skip above leaves the test at once, so checks that do not need Python have to stand before
    // this point.
    const QString file = testsupport::saveTemporary(withNaN, QStringLiteral("path.archive"));
    // Follows the archive's object references from the root to its path entry, where the points
    // are little-endian doubles of 8 bytes. The file name arrives as the script's first argument.
    const char *script = R"(
import plistlib, struct, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
o = a['$objects']
root = o[a['$top']['root'].data]
p = o[root['Path'].data]
kinds = list(p['kinds'])
pts = struct.unpack('<%dd' % (len(p['points']) // 8), p['points'])
print(o[p['$class'].data]['$classname'], kinds, pts[:2], p['windingRule'])
)";
    QString out, err;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("python3"),
                                      {QStringLiteral("-c"), QString::fromLatin1(script), file},
                                      &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("PlatformBezierPath [0, 2, 1, 3] (1.5, -2.0) 1"));
}

TEST(VectorPath, DamagedPathEntriesFailTheArchive)
{
    const auto path = squarePath(0, 0, 10);
    QByteArray data = archivePath(path);
    // A line kind where the first element must be a move.
    const QByteArray kinds("\x00\x01\x01\x01\x03", 5);
    // The sequence is located by value in the archive's bytes. Its length of 5 is given explicitly
    // because it begins with a zero byte, which would otherwise end the string. The check below
    // keeps a failed search, -1, from being used as an index.
    const qsizetype at = data.indexOf(kinds);
    ASSERT_GE(at, 0);
    data[at] = '\x01';
    platform::Error error;
    EXPECT_EQ(unarchivePath(data, &error), nullptr);
    EXPECT_FALSE(error.isNull());
    // The same byte now holds 7, a kind outside the 0 to 3 in use, which has to be refused just
    // like a misplaced line.
    data[at] = '\x07';
    EXPECT_EQ(unarchivePath(data, &error), nullptr);
}

TEST(VectorPath, PathsThatShareOneArchivedTransformDecodeWithTransformsOfTheirOwn)
{
    // Another writer may name one transform object for two paths; a path
    // changes its transform in place, so each must read one of its own.
    const auto first = squarePath(0, 0, 10);
    const auto second = squarePath(5, 5, 10);
    const auto shared = VRNAffineTransform::transformWith({2, 0, 0, 2, 1, 1});
    first->setPointTransform(shared);
    second->setPointTransform(shared);
    platform::KeyedArchiver archiver;
    archiver.encodeObject(first, platform::KeyedArchiveRootObjectKey);
    archiver.encodeObject(second, QStringLiteral("second"));
    platform::KeyedUnarchiver unarchiver(archiver.encodedData());
    unarchiver.setAllowedClasses(
        {&KPLVectorPath::staticClass(), &VRNAffineTransform::staticClass()});
    const auto a =
        unarchiver.decodeObjectOfClass<KPLVectorPath>(platform::KeyedArchiveRootObjectKey);
    const auto b = unarchiver.decodeObjectOfClass<KPLVectorPath>(QStringLiteral("second"));
    ASSERT_TRUE(a && b) << unarchiver.error().localizedFailureReason().toStdString();
    EXPECT_NE(a->pointTransform().get(), b->pointTransform().get());
    EXPECT_EQ(a->pointTransform()->transformStruct(), b->pointTransform()->transformStruct());
    // Rewrites the transform of a in place, with a factor of 40 / 10 = 4. If the two paths shared
    // an object, b would lose its scale of 2 and its offset.
    a->setBounds({0, 0, 40, 40});
    EXPECT_EQ(b->pointTransform()->transformStruct(), shared->transformStruct());
}

TEST(VectorPath, CopiesAreIndependentExceptForSharingSpecifications)
{
    const auto path = squarePath(0, 0, 10);
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    const auto copied = std::static_pointer_cast<KPLVectorPath>(path->copy());
    ASSERT_NE(copied.get(), path.get());
    EXPECT_EQ(copied->bezierPath(), path->bezierPath());
    EXPECT_NE(copied->pointTransform().get(), path->pointTransform().get());
    // The copy goes to a factor of 4, and the original must still show 20 by 20 from its own
    // factor of 2.
    copied->setBounds({0, 0, 40, 40});
    EXPECT_EQ(path->bounds(), (Rect{0, 0, 20, 20}));

    QORReferenceTable table;
    // Under this specification the path itself is returned and no copy is made, so later changes
    // are seen by both holders.
    EXPECT_EQ(path->copyWithZone(nullptr, table, 1, 1).get(), path.get());
}

TEST(VectorPathElements, PointsWrittenInShownCoordinatesAreStoredUntransformed)
{
    const auto path = pathOf({{0, 0}, {4, 0}, {4, 4}});
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    const Point shown[3] = {{10, 10}, {}, {}};
    // The point goes through the inverse of the transform before it is stored: 10 / 2 = 5. Element
    // 0 is a move, so the two other points are ignored.
    path->setAssociatedPoints(shown, 0);
    Point stored[3];
    path->bezierPath().elementAt(0, stored);
    EXPECT_EQ(stored[0], (Point{5, 5}));
    EXPECT_EQ(path->elementDescriptorAtIndex(0).points[0], (Point{10, 10}));

    // A descriptor of another kind changes nothing.
    KPLPathElementDescriptor line{1, {{99, 99}, {}, {}}};
    // A line descriptor aimed at a move is dropped, so 99, 99 never reaches the path; changing an
    // element's kind is not possible this way.
    path->setElementDescriptor(line, 0);
    path->bezierPath().elementAt(0, stored);
    EXPECT_EQ(stored[0], (Point{5, 5}));
    KPLPathElementDescriptor move{0, {{20, 0}, {}, {}}};
    path->setElementDescriptor(move, 0);
    path->bezierPath().elementAt(0, stored);
    EXPECT_EQ(stored[0], (Point{10, 0}));
}

TEST(VectorPathElements, ADegenerateTransformIsBakedBeforePointsAreMapped)
{
    const auto path = pathOf({{0, 0}, {4, 2}}, false);
    // An x factor of 0 cannot be inverted, so shown points have no stored counterpart until the
    // transform is gone.
    path->setPointTransform(VRNAffineTransform::transformWith({0, 0, 0, 1, 0, 0}));
    const Point shown[3] = {{3, 3}, {}, {}};
    // The transform is first applied to the stored points, turning 4, 2 into 0, 2, and reset to
    // identity. Then 3, 3 can be written as it stands.
    path->setAssociatedPoints(shown, 1);
    EXPECT_TRUE(path->pointTransform()->isIdentity());
    EXPECT_EQ(untransformedPoints(*path), (std::vector<Point>{{0, 0}, {3, 3}}));
    EXPECT_EQ(path->vectorPathEditFlags(), 0u);
}

TEST(VectorPathElements, DescriptorsAndBasePoints)
{
    const auto path = KPLVectorPath::vectorPath();
    path->moveToPoint({1, 1});
    // The call takes the end point first and then the two control points, whereas a descriptor
    // lists the controls first and the end last.
    path->curveToPoint({9, 9}, {2, 5}, {6, 8});
    path->lineToPoint({5, 5});
    path->closePath();
    const KPLPathElementDescriptor curve = path->elementDescriptorAtIndex(1);
    EXPECT_EQ(curve.elementType, 2u);
    EXPECT_EQ(curve.points[0], (Point{2, 5}));
    EXPECT_EQ(curve.points[2], (Point{9, 9}));
    EXPECT_EQ(path->elementDescriptorAtIndex(3), (KPLPathElementDescriptor{3, {}}));
    // A curve's base point is its end. A close carries no point and takes that of the line before
    // it, 5, 5, not the subpath's start at 1, 1.
    EXPECT_EQ(path->basePointAtIndex(1), (Point{9, 9}));
    EXPECT_EQ(path->basePointAtIndex(3), (Point{5, 5}));

    const auto closedEarly = KPLVectorPath::vectorPath();
    closedEarly->moveToPoint({4, 4});
    closedEarly->closePath();
    // Here the close follows a move directly, and its base point is 0, 0 instead of the move's 4,
    // 4.
    EXPECT_EQ(closedEarly->basePointAtIndex(1), (Point{0, 0}));
}

TEST(VectorPathElements, InsertionAtTheEndsAndBeyond)
{
    const auto empty = KPLVectorPath::vectorPath();
    ASSERT_TRUE(empty->insertPathElementDesc({0, {{2, 3}, {}, {}}}, 0));
    EXPECT_EQ(untransformedPoints(*empty), (std::vector<Point>{{2, 3}}));

    const auto path = pathOf({{0, 0}, {4, 0}}, false);
    // An index equal to the element count appends.
    ASSERT_TRUE(path->insertPathElementDesc({1, {{4, 4}, {}, {}}}, 2));
    EXPECT_EQ(untransformedPoints(*path), (std::vector<Point>{{0, 0}, {4, 0}, {4, 4}}));
    ASSERT_TRUE(path->insertPathElementDesc({1, {{9, 9}, {}, {}}}, 7));
    // The index 7 lay beyond the end: the call reported success but added nothing, so a true
    // result does not prove an insertion.
    EXPECT_EQ(path->elementCount(), 3);
    ASSERT_TRUE(path->insertPathElementDesc({2, {{1, 1}, {2, 2}, {3, 3}}}, 1));
    EXPECT_EQ(path->elementAtIndex(1), PathElement::CurveTo);
    EXPECT_EQ(path->elementDescriptorAtIndex(1).points[2], (Point{3, 3}));
}

TEST(VectorPathElements, ElementsWithoutAStartPointAreRefused)
{
    const auto path = pathOf({{0, 0}, {4, 0}, {4, 4}});
    const platform::BezierPath before = path->bezierPath();
    platform::Error error;
    // Removing the move that starts the subpath.
    EXPECT_FALSE(path->removePathElementAtIndex(0, &error));
    EXPECT_FALSE(error.isNull());
    // A second subpath's move.
    const auto twoSubpaths = pathOf({{0, 0}, {4, 0}});
    // The first subpath takes indexes 0 to 2, a move, a line and a close, so this move is element
    // 3. Without it the line after it would follow a close and have no start.
    twoSubpaths->moveToPoint({10, 10});
    twoSubpaths->lineToPoint({12, 10});
    EXPECT_FALSE(twoSubpaths->removePathElementAtIndex(3));
    // A line or curve before everything, or into an empty path.
    error = {};
    EXPECT_FALSE(path->insertPathElementDesc({1, {{1, 1}, {}, {}}}, 0, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(KPLVectorPath::vectorPath()->insertPathElementDesc({2, {}}, 0));
    // 9 is not an element kind, so the descriptor is refused even at an index where a line would
    // fit.
    EXPECT_FALSE(path->insertPathElementDesc({9, {}}, 1));
    // Refusals must come before any change: after the failed calls on this path it is still equal
    // to the copy taken at the start.
    EXPECT_EQ(path->bezierPath(), before);

    // A lone move may go, and so may any other element.
    const auto loneMove = pathOf({{0, 0}, {4, 0}}, false);
    loneMove->moveToPoint({7, 7});
    // Element 2 is a move with nothing after it, so no later element loses its start point.
    EXPECT_TRUE(loneMove->removePathElementAtIndex(2));
    EXPECT_TRUE(path->removePathElementAtIndex(1));
    EXPECT_EQ(path->elementCount(), 3);
}

TEST(VectorPathElements, UndoOfInsertAndRemoveRestoresIdenticalPoints)
{
    const auto undo = platform::create<platform::UndoManager>();
    // Grouping by event is switched off so that the begin and end calls below decide what one undo
    // takes back.
    undo->setGroupsByEvent(false);
    const int document = 0;
    const auto path = KPLVectorPath::vectorPath();
    path->moveToPoint({1, 1});
    path->lineToPoint({5, 1});
    path->curveToPoint({5, 7}, {6, 2}, {6, 6});
    path->closePath();
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 10, -4}));
    // The points are compared exactly. Undo therefore has to put back the stored values, as
    // mapping shown points back through the transform could round them.
    const std::vector<Point> original = untransformedPoints(*path);
    const platform::BezierPath originalPath = path->bezierPath();

    undo->beginUndoGrouping();
    ASSERT_TRUE(KPLVectorPathUndoables::removePathElementAtIndex(*undo, &document, path, 2));
    undo->endUndoGrouping();
    EXPECT_EQ(path->elementCount(), 3);
    undo->beginUndoGrouping();
    // The shown 30, 30 is stored as (30 - 10) / 2 = 10 and (30 + 4) / 2 = 17.
    ASSERT_TRUE(KPLVectorPathUndoables::insertPathElementDesc(*undo, &document, path,
                                                              {1, {{30, 30}, {}, {}}}, 1));
    undo->endUndoGrouping();
    EXPECT_EQ(path->elementDescriptorAtIndex(1).points[0], (Point{30, 30}));
    // A refused change registers nothing.
    undo->beginUndoGrouping();
    EXPECT_FALSE(KPLVectorPathUndoables::removePathElementAtIndex(*undo, &document, path, 0));
    undo->endUndoGrouping();

    // Two undos must reach the original, so the group around the refused removal may not count as
    // a step.
    undo->undo();
    undo->undo();
    EXPECT_EQ(untransformedPoints(*path), original);
    EXPECT_EQ(path->bezierPath(), originalPath);
    undo->redo();
    undo->redo();
    EXPECT_EQ(path->elementCount(), 4);
    EXPECT_EQ(path->elementDescriptorAtIndex(1).points[0], (Point{30, 30}));
    undo->undo();
    undo->undo();
    EXPECT_EQ(path->bezierPath(), originalPath);

    // Descriptors and whole paths undo the same way.
    undo->beginUndoGrouping();
    KPLVectorPathUndoables::setElementDescriptor(*undo, &document, path, {0, {{0, 0}, {}, {}}}, 0);
    platform::BezierPath other;
    other.appendRect({0, 0, 1, 1});
    // The new path comes first, followed by the one to return to, which already holds the
    // descriptor change made just before. Both changes are in one group, so a single undo reverts
    // them.
    KPLVectorPathUndoables::setBezierPath(*undo, &document, path, other, path->bezierPath());
    undo->endUndoGrouping();
    EXPECT_EQ(path->bezierPath(), other);
    undo->undo();
    EXPECT_EQ(path->bezierPath(), originalPath);
}

TEST(VectorPathAreas, OverlappingSquaresAgainstTheirAreas)
{
    struct Case
    {
        int operation;
        double area;
    };
    // Squares of 10 offset by 5 in x and y: 100 + 100 - 25 overlapping.
    for (const Case c :
         {Case{KPLAreaOperationAdd, 175}, Case{KPLAreaOperationIntersect, 25},
          Case{KPLAreaOperationExclusiveOr, 150}, Case{KPLAreaOperationSubtract, 75}}) {
        SCOPED_TRACE(c.operation);
        const auto path = squarePath(0, 0, 10);
        // The empty last argument is an identity transform for the other square. Both squares lie
        // within 0 to 15, well inside the sampled rectangle.
        path->areaOperation(c.operation, *squarePath(5, 5, 10), {});
        EXPECT_DOUBLE_EQ(sampledArea(*path, {-1, -1, 17, 17}), c.area);
        EXPECT_TRUE(path->pointTransform()->isIdentity());
    }

    // The operands are the shown paths: the receiver's transform and the
    // transform given for the other.
    const auto scaled = squarePath(0, 0, 5);
    scaled->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    // The receiver is shown as a square of 10 and the other is moved by 5, 5, so the operands
    // match the subtraction case above and leave 75 again.
    scaled->areaOperation(KPLAreaOperationSubtract, *squarePath(0, 0, 10),
                          platform::AffineTransform::translation(5, 5));
    EXPECT_DOUBLE_EQ(sampledArea(*scaled, {-1, -1, 17, 17}), 75);
    EXPECT_TRUE(scaled->pointTransform()->isIdentity());

    // A hole: a ring of 100 - 36.
    const auto ring = squarePath(0, 0, 10);
    // The inner square lies wholly inside, so a lost hole would show up as an area of 100 instead
    // of 64.
    ring->areaOperation(KPLAreaOperationSubtract, *squarePath(2, 2, 6), {});
    EXPECT_DOUBLE_EQ(sampledArea(*ring, {-1, -1, 12, 12}), 64);
}

TEST(VectorPathAreas, ApartOperandsCombineAndTheBoundingRectangleSpansBoth)
{
    const auto path = squarePath(0, 0, 10);
    path->setPointTransform(VRNAffineTransform::transformWith({1, 0, 0, 1, 1, 0}));
    path->areaOperation(KPLAreaOperationIntersect, *squarePath(20, 20, 10), {});
    EXPECT_TRUE(path->pointTransform()->isIdentity());
    // The operands do not meet, and intersecting them keeps both instead of leaving nothing: the
    // bounds run from 1, 0 to 30, 30 and the area is 100 + 100. The receiver's shift by 1 is now
    // part of its points.
    EXPECT_EQ(path->bounds(), (Rect{1, 0, 29, 30}));
    EXPECT_DOUBLE_EQ(sampledArea(*path, {0, 0, 31, 31}), 200);

    const auto box = squarePath(0, 0, 10);
    box->areaOperation(KPLAreaOperationBoundingRect, *squarePath(20, 20, 10), {});
    EXPECT_EQ(box->bounds(), (Rect{0, 0, 30, 30}));
    EXPECT_TRUE(box->isRectangular());
    // 7 is not an accepted operation, and the call throws instead of leaving the path silently
    // unchanged.
    EXPECT_THROW(box->areaOperation(7, *squarePath(0, 0, 1), {}), platform::Exception);
}

TEST(VectorPathElements, SelectionDescriptorsListEachPathOnce)
{
    KPLVectorPathElementSelectionDescriptor selection;
    const auto path = squarePath(0, 0, 10);
    const auto other = squarePath(0, 0, 10);
    const auto representation = platform::create<PathWatcher>();
    selection.addElementIndex(3, path, representation);
    selection.addElementIndex(1, path, nullptr);
    selection.addElementIndex(0, other, nullptr);
    // Paths are told apart by identity, not by shape: both squares are equal, yet each is listed,
    // in the order first added.
    EXPECT_EQ(selection.vectorPaths(), (QList<KPLVectorPathPtr>{path, other}));
    EXPECT_EQ(selection.shapeRepresentations().first(), representation);
    const platform::IndexSet indexes = selection.elementIndexesOfVectorPath(path.get());
    EXPECT_EQ(indexes.count(), 2);
    EXPECT_TRUE(indexes.contains(1) && indexes.contains(3));
    // A path that was never added gives an empty set, not an error.
    EXPECT_EQ(selection.elementIndexesOfVectorPath(squarePath(0, 0, 1).get()).count(), 0);
}

TEST(VectorPathElements, ADocumentsUndoTakesElementEditsBack)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    const auto path = pathOf({{0, 0}, {8, 0}, {8, 8}});
    path->setPointTransform(VRNAffineTransform::transformWith({2, 0, 0, 2, 0, 0}));
    document->model()->addObject(path);
    const platform::BezierPath original = path->bezierPath();

    // Both edits run as one step of the document, so one undo takes back the pair. If the removal
    // fails, the insertion is not tried.
    ASSERT_TRUE(coretests::TestDomainScope::step(document, [&](platform::Error *error) {
        return KPLVectorPathUndoables::removePathElementAtIndex(*document, path, 1, error) &&
               KPLVectorPathUndoables::insertPathElementDesc(*document, path, {1, {{4, 4}, {}, {}}},
                                                             2, error);
    }));
    // Removing index 1 drops 8, 0. The line then goes in at index 2, before the close, and its
    // shown 4, 4 is stored as 2, 2.
    EXPECT_EQ(untransformedPoints(*path), (std::vector<Point>{{0, 0}, {8, 8}, {2, 2}}));
    // A refused removal fails the step and registers nothing.
    platform::Error error;
    EXPECT_FALSE(KPLVectorPathUndoables::removePathElementAtIndex(*document, path, 0, &error));
    EXPECT_FALSE(error.isNull());
    // This one undo has to revert the removal and the insertion together; had the refused removal
    // registered a step, the path would not be back to its original.
    document->undoManager()->undo();
    EXPECT_EQ(path->bezierPath(), original);
    document->undoManager()->redo();
    EXPECT_EQ(path->elementCount(), 4);
}
