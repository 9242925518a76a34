/*
 * Exercises the geometry, editing brackets, searches and archiving of representations through
 * small shapes with round numbers. Geometry tests note where points lie outside the shape, apply a
 * drag, rotation or move, and then compare those places again, because path bounds and transform
 * can both change in one operation. The mode passed along decides whether members stay where they
 * are on the page (Keep) or move with their owner (Carry). Editing tests open a bracket, change a
 * shape and abort, while coding tests write an archive, sometimes alter it, and read it back.
 */
#include "TestModel.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Categories/GeometryExtensions.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modeltests;

namespace {

// The tolerance is absolute and applies to each coordinate by itself. It absorbs the rounding left
// by rotations; the text tells which comparison failed.
void expectNear(const platform::Point &a, const platform::Point &b, const char *what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

QList<platform::Point> pageCorners(KPLRepresentation &representation)
{
    // Maps the four corners of the path bounds through the shape's owners to the page. They go
    // round in a fixed order, starting at the minimum x and y, so two lists can be compared index
    // by index. Corners are used instead of a bounding rectangle, which would hide a rotation.
    const platform::AffineTransform toPage = representation.toPageContainerTransform();
    const platform::Rect b = representation.pathBounds();
    return {
        toPage.transformPoint({b.minX(), b.minY()}), toPage.transformPoint({b.maxX(), b.minY()}),
        toPage.transformPoint({b.maxX(), b.maxY()}), toPage.transformPoint({b.minX(), b.maxY()})};
}

} // namespace

TEST(Representation, StartsWithItsDefaultsAndKeepsFlagEditsOnce)
{
    auto made = shape({0, 0, 10, 10});
    EXPECT_EQ(made->representationFlags(), 1024u);
    EXPECT_EQ(made->blendMode(), std::nullopt);
    EXPECT_EQ(made->alpha(), 1.0);
    EXPECT_TRUE(made->transformPrefix()->transform()->isIdentity());

    // The check passes when one of the asked bits is set: the flags are 1024, bit 4 is not among
    // them, and 1024 | 4 still answers true.
    EXPECT_TRUE(made->checkRepresentationFlag(1024 | 4));
    made->beginEditing();
    made->setOutlineIsClippingPathState(true); // already set: nothing recorded
    EXPECT_EQ(made->editFlagsForClass(KPLRepresentation::staticClass()), 0u);
    made->translateRelativeBy({1, 2}, KPLTransformMode::Keep);
    made->setTransformPrefix(VRNTransformPrefix::prefix(), KPLTransformMode::Keep);
    // Edit flags are combined, not counted. The translation and the new prefix both report 1, so
    // the result stays 1 after two edits.
    EXPECT_EQ(made->editFlagsForClass(KPLRepresentation::staticClass()), 1u);
    // The old prefix dates from before the first change in the bracket, hence a translation of
    // zero although the shape has since moved by (1, 2).
    EXPECT_EQ(made->oldTransformPrefix()->translation(), platform::Point(0, 0));
    made->endEditing();

    // Outside a document a shadow flag has no style to draw with.
    made->setShadowVisiblyState(true);
    EXPECT_FALSE(made->shadowVisiblyState());
}

TEST(RepresentationGeometry, DraggingAnEdgeOfARotatedShapeKeepsTheOppositeEdgeInPlace)
{
    auto made = shape({0, 0, 100, 50});
    made->rotateByAngle(30, {50, 25}, KPLTransformMode::Keep);
    made->translateRelativeBy({40, 70}, KPLTransformMode::Keep);
    const platform::Rect before = made->pathBounds();
    // Point 2 is the middle of the maximum-y edge, opposite point 0. Its place is noted outside
    // the shape before the drag, since afterwards the same index refers to different bounds under
    // a different transform.
    const platform::Point opposite = made->transformPoint(QORGetPointOfRect(2, before));
    // Point 0 (middle of the minimum-y edge) dragged outward by 10.
    const platform::Point dragged =
        made->transformPoint(QORGetPointOfRect(0, before) - platform::Point(0, 10));
    // The target was computed through the shape's own transform, so the 10 units run along its
    // rotated y axis. The height grows from 50 to 60 and the width stays at 100.
    made->setPathBoundsPoint(0, dragged, KPLTransformMode::Keep, 0);
    EXPECT_NEAR(made->pathBounds().height(), 60, 1e-9);
    EXPECT_NEAR(made->pathBounds().width(), 100, 1e-9);
    expectNear(made->transformPoint(QORGetPointOfRect(2, made->pathBounds())), opposite, "point 2");
    expectNear(made->transformPoint(QORGetPointOfRect(0, made->pathBounds())), dragged, "point 0");

    // With the proportional flag the width grows by the same amount, and the
    // size change keeps the proportions that the width gives.
    auto proportional = shape({0, 0, 100, 50});
    // The drag raises the height from 50 to 60, a change of 10. The width takes the same 10 and
    // becomes 110, and the height then follows from the ratio 2: 110 / 2 = 55, not 60.
    proportional->setPathBoundsPoint(0, {50, -10}, KPLTransformMode::Keep, KPLResizeProportional);
    EXPECT_NEAR(proportional->pathBounds().width(), 110, 1e-9);
    EXPECT_NEAR(proportional->pathBounds().height(), 55, 1e-9);
}

TEST(RepresentationGeometry, AProportionalCornerDragKeepsTheRatio)
{
    auto made = shape({0, 0, 100, 50});
    made->rotateByAngle(-20, {0, 0}, KPLTransformMode::Keep);
    const platform::Point anchor = made->transformPoint({0, 0}); // opposite of corner 6
    // In the shape's own coordinates the corner goes to (150, 60), a factor of 1.5 in width and
    // 1.2 in height. The larger one wins, so the bounds become 150 by 75 and the ratio stays 2.
    made->setPathBoundsPoint(6, made->transformPoint({150, 60}), KPLTransformMode::Keep,
                             KPLResizeProportional);
    const platform::Rect b = made->pathBounds();
    EXPECT_NEAR(b.width() / b.height(), 2.0, 1e-9);
    EXPECT_NEAR(b.width(), 150, 1e-9);
    // Corner 4 is the minimum corner, diagonally opposite corner 6, and must not move while corner
    // 6 is dragged, even though the shape is rotated.
    expectNear(made->transformPoint(QORGetPointOfRect(4, b)), anchor, "corner 4");
}

// Width over height, and 1 for flat bounds rather than a division by zero.
TEST(RepresentationGeometry, ProportionFactorOfFlatBoundsIsOne)
{
    EXPECT_EQ(shape({0, 0, 100, 50})->pathProportionFactor(), 2);
    EXPECT_EQ(shape({0, 0, 100, 0})->pathProportionFactor(), 1);
    EXPECT_EQ(shape({0, 0, 0, 0})->pathProportionFactor(), 1);
}

TEST(RepresentationGeometry, DraggingPastTheOppositeEdgeMirrors)
{
    auto made = shape({0, 0, 100, 50});
    const platform::Point pivot = made->transformPoint({50, 0});
    // The edge at y = 50 is pulled past the fixed edge at y = 0 to y = -30. Bounds cannot have a
    // negative height, so the size becomes 30 and the reversal goes into the transform as a flip.
    made->setPathBoundsPoint(2, {50, -30}, KPLTransformMode::Keep, 0);
    // Either flip is accepted, because a flip about one axis equals a flip about the other
    // combined with a half turn.
    EXPECT_TRUE(made->transformPrefix()->isFlippedHorizontally() ||
                made->transformPrefix()->isFlippedVertically());
    EXPECT_NEAR(made->pathBounds().height(), 30, 1e-9);
    // The shape now spans from the old minimum-y edge down to the target.
    const platform::Rect onPage = made->transformRect(made->pathBounds());
    // Measured after the transform, since mirroring exchanges the edges: the fixed edge at y = 0
    // is now the maximum and the dragged one the minimum.
    EXPECT_NEAR(onPage.minY(), -30, 1e-9);
    EXPECT_NEAR(onPage.maxY(), pivot.y, 1e-9);
}

TEST(RepresentationGeometry, SizeChangesAboutTheMiddleAndTheCentrePointMoves)
{
    auto made = shape({0, 0, 10, 10});
    // Doubling the size about (5, 5) doubles the distance from that point to each edge: the
    // minimum goes from 0 to 5 - 2 * 5 = -5. The numbers are exact, so the rectangles are compared
    // without tolerance.
    made->changePathBoundsSizeTo({20, 20}, {5, 5}, KPLTransformMode::Keep, 0);
    EXPECT_EQ(made->pathBounds(), platform::Rect(-5, -5, 20, 20));

    // Point 8 is the centre of the bounds, so placing it moves the shape to the target position.
    made->setPathBoundsPoint(8, {300, 400}, KPLTransformMode::Keep, 0);
    EXPECT_EQ(made->currentPosition(), platform::Point(300, 400));
}

TEST(RepresentationGeometry, AModeZeroGroupRotationLeavesItsMembersOnThePage)
{
    auto page = platform::create<TestPage>();
    auto group = shape({0, 0, 200, 100});
    page->addObject(group);
    group->translateRelativeBy({30, 40}, KPLTransformMode::Carry);
    QList<std::shared_ptr<TestShape>> members{shape({10, 10, 50, 20}), shape({100, 30, 40, 60})};
    members[1]->rotateByAngle(12, {120, 60}, KPLTransformMode::Keep);
    QList<QList<platform::Point>> before;
    for (const auto &member : members) {
        // The corners are recorded after the member has joined the group, because from then on the
        // group's transform is part of its way to the page.
        group->addObject(member);
        before.append(pageCorners(*member));
    }
    // The group turns, yet its members must stay put, so their own transforms have to make up for
    // the rotation. One member is already rotated by 12 degrees, which shows that the correction
    // also works on a transform that is not plain.
    group->rotateByAngle(37, {100, 50}, KPLTransformMode::Keep);
    for (int i = 0; i < members.size(); ++i) {
        const QList<platform::Point> after = pageCorners(*members[i]);
        for (int c = 0; c < 4; ++c)
            expectNear(after[c], before[i][c], "member corner");
    }
    // Carried along (mode 1), they turn with the group.
    group->rotateByAngle(10, {100, 50}, KPLTransformMode::Carry);
    // The Keep rotation left the corner at its recorded place, so a shift from there can only come
    // from the Carry rotation. The limit is far above rounding error.
    EXPECT_GT(std::abs(pageCorners(*members[0])[0].x - before[0][0].x), 1e-3);
}

TEST(RepresentationGeometry, AKeptPageTransformFollowsEveryOwnerThatMovesOrChangesAboveIt)
{
    auto page = platform::create<TestPage>();
    auto outer = shape({0, 0, 400, 400});
    auto inner = shape({0, 0, 200, 200});
    auto leaf = shape({10, 10, 10, 10});
    page->addObject(outer);
    outer->addObject(inner);
    inner->addObject(leaf);
    // Reads the leaf's page transform anew on each call. The read itself matters to the test: a
    // transform kept from an earlier look is what could be out of date once an owner moves.
    const auto onPage = [&leaf] { return leaf->toPageContainerTransform().transformPoint({0, 0}); };
    platform::Point expected = onPage();

    // Moves with a look at the leaf between them, and moves one after the
    // other with none: each one above the leaf is seen.
    const struct
    {
        std::shared_ptr<TestShape> moved;
        platform::Point delta;
        // False leaves a move unread, so the next look has to account for more than one move at
        // once.
        bool look;
    } moves[] = {{outer, {5, 0}, true},  {inner, {0, 7}, true},   {outer, {3, 3}, false},
                 {outer, {2, 1}, true},  {inner, {-4, 2}, false}, {outer, {1, 1}, false},
                 {inner, {6, -6}, true}, {leaf, {1, 2}, true}};
    for (const auto &move : moves) {
        move.moved->translateRelativeBy(move.delta, KPLTransformMode::Carry);
        // No shape here is rotated or scaled, so the deltas simply add up on the page, whichever
        // level moved. After the second move the sum is (5, 7); the third is not looked at, and
        // the fourth look must find (10, 11).
        expected = {expected.x + move.delta.x, expected.y + move.delta.y};
        if (move.look)
            expectNear(onPage(), expected, "after a move");
    }
    expectNear(onPage(), expected, "after the last move");

    // Taken to another owner, it follows that one from then on.
    auto other = shape({0, 0, 300, 300});
    page->addObject(other);
    other->translateRelativeBy({100, 50}, KPLTransformMode::Carry);
    other->addObject(inner);
    // The removal from the old owner comes after the new one has taken the shape in, so it must
    // not cut the link to the new owner.
    outer->removeObjectIdenticalTo(inner.get());
    // Works out the expected place without the page transform under test, by applying the
    // transforms from the inside out: leaf, inner, then the new owner.
    const auto throughOwners = [&] {
        const platform::Point inInner = leaf->transform().transformPoint({0, 0});
        return other->transform().transformPoint(inner->transform().transformPoint(inInner));
    };
    expectNear(onPage(), throughOwners(), "under its new owner");
    other->translateRelativeBy({-20, 30}, KPLTransformMode::Carry);
    expectNear(onPage(), throughOwners(), "after its new owner moved");
    // The old owner is not part of that chain any more, so moving it must leave the leaf where it
    // is.
    outer->translateRelativeBy({40, 40}, KPLTransformMode::Carry);
    expectNear(onPage(), throughOwners(), "after its old owner moved");
}

TEST(RepresentationEditing, AbortRestoresWhatTheEditChanged)
{
    auto made = shape({0, 0, 100, 50});
    auto member = shape({10, 10, 10, 10});
    made->addObject(member);
    const platform::Point memberOnPage =
        member->toPageContainerTransform().transformPoint({10, 10});
    made->abortEditing(); // no open edit: nothing happens
    EXPECT_EQ(made->editCounter(), 0u);

    made->beginEditing();
    // Turning with Keep also adjusts the member's own transform, as does any edit that holds
    // members in place. Aborting must therefore restore the member too, or it would be left with a
    // correction for a rotation that no longer exists.
    made->rotateByAngle(20, {50, 25}, KPLTransformMode::Keep);
    made->setPathBounds({0, 0, 120, 60}, KPLTransformMode::Keep);
    // A plain flag is changed along with the geometry, to show that aborting covers more than the
    // transform.
    made->setSelectable(true);
    made->abortEditing();
    EXPECT_EQ(made->editCounter(), 0u);
    EXPECT_EQ(made->pathBounds(), platform::Rect(0, 0, 100, 50));
    EXPECT_NEAR(made->rotationAngle(), 0, 1e-9);
    EXPECT_FALSE(made->isSelectable());
    expectNear(member->toPageContainerTransform().transformPoint({10, 10}), memberOnPage,
               "member after abort");
}

TEST(RepresentationEditing, ABracketThatTranslatesFirstKeepsThePrefixFromBeforeIt)
{
    // Translations first, then (or not) an edit of the rest of the prefix:
    // the prefix from before the bracket is reported while it is open and
    // comes back when it is aborted.
    struct Case
    {
        const char *name;
        bool rotateAfter;
        bool replaceAfter;
    };
    for (const Case &c : {Case{"translated only", false, false}, Case{"then rotated", true, false},
                          Case{"then given another prefix", false, true}}) {
        auto made = shape({0, 0, 100, 50});
        // Scale, rotation and translation together give a prefix in which a restore that handles
        // just one of these parts would be noticed.
        made->scaleBy(2, 1, {0, 0}, KPLTransformMode::Carry);
        made->rotateByAngle(15, {50, 25}, KPLTransformMode::Carry);
        made->translateRelativeBy({7, -3}, KPLTransformMode::Carry);
        // A copy, because the shape's prefix may be changed in place by the edits that follow, and
        // the comparison would then be made against itself.
        const VRNTransformPrefixPtr before = made->transformPrefix()->copy();

        made->beginEditing();
        // Two translations, one relative and one absolute, come before any other change. The later
        // rotation or replacement must not make the shape take the already moved prefix for the
        // old one.
        made->translateRelativeBy({40, 10}, KPLTransformMode::Carry);
        made->translateTo({-5, 12}, KPLTransformMode::Carry);
        if (c.rotateAfter)
            made->rotateByAngle(30, {50, 25}, KPLTransformMode::Carry);
        if (c.replaceAfter) {
            auto other = VRNTransformPrefix::prefix();
            other->skewByXAngle(10, {0, 0});
            made->setTransformPrefix(other, KPLTransformMode::Carry);
        }
        // Makes sure the prefix really differs while the bracket is open; otherwise the checks for
        // the old prefix would prove nothing.
        EXPECT_FALSE(made->transformPrefix()->isEqual(*before)) << c.name;
        EXPECT_TRUE(made->oldTransformPrefix()->isEqual(*before)) << c.name;
        made->abortEditing();
        EXPECT_TRUE(made->transformPrefix()->isEqual(*before)) << c.name;
        EXPECT_EQ(made->editCounter(), 0u) << c.name;
    }
}

TEST(RepresentationEditing, SearchesBySubRepresentationClassInARectangle)
{
    auto page = shape({0, 0, 600, 800});
    auto group = shape({0, 0, 100, 100});
    auto inside = shape({10, 10, 10, 10});
    auto outside = shape({80, 80, 10, 10});
    page->addObject(group);
    group->addObject(inside);
    group->addObject(outside);
    // Carry takes the members along, so on the page the first lies at 210 to 220 and the second at
    // 280 to 290 on both axes.
    group->translateTo({200, 200}, KPLTransformMode::Carry);
    // With a null class there is no filter by class, and by default the search covers direct
    // members, which gives just the group.
    EXPECT_EQ(page->subRepresentationsOfClass(nullptr).size(), 1);
    // The 1 makes the search descend: the group and its two members are found, while the page
    // shape that was asked is not counted. The empty rectangle sets no limit on the area.
    const auto deep = page->subRepresentationsOfClass(nullptr, {}, 1);
    EXPECT_EQ(deep.size(), 3);
    // The rectangle covers 205 to 225 on both axes. It overlaps the group and the first member but
    // not the second, and the owner is listed before its member.
    const auto hit = page->subRepresentationsOfClass(nullptr, {205, 205, 20, 20}, 1, 0);
    ASSERT_EQ(hit.size(), 2);
    EXPECT_EQ(hit[0], group);
    EXPECT_EQ(hit[1], inside);
    // Asking for this class raises an exception instead of giving an empty list.
    EXPECT_THROW(page->subRepresentationsOfClass(&TestPage::staticClass()), platform::Exception);
}

TEST(RepresentationCoding, RoundTripAndDefaultsForMissingKeys)
{
    auto made = shape({0, 0, 30, 20});
    made->setName(QStringLiteral("Frame 1"));
    made->rotateByAngle(15, {0, 0}, KPLTransformMode::Keep);
    made->setAlpha(0.4);
    made->setBlendMode(platform::BlendMode::Overlay);
    made->setNonprinting(true);
    platform::Error error;
    // The shape's own class is not in the list of accepted classes; it is admitted through its
    // base class. A failed decode gives null, so the result is asserted before it is used.
    const auto decoded =
        std::dynamic_pointer_cast<KPLRepresentation>(platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(made),
            {&KPLObject::staticClass(), &VRNTransformPrefix::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->name(), QStringLiteral("Frame 1"));
    EXPECT_EQ(decoded->alpha(), 0.4);
    EXPECT_EQ(decoded->blendMode(), platform::BlendMode::Overlay);
    EXPECT_TRUE(decoded->nonprinting());
    EXPECT_NEAR(decoded->rotationAngle(), 15, 1e-9);

    // A named representation read as a geometric one: the keys it lacks
    // read as no blend mode, full opacity and no transform.
    auto simple = platform::create<KPLSimpleRepresentation>();
    platform::KeyedArchiver archiver;
    // The simple representation is written under the name TestShape, so the reader creates a
    // TestShape from an archive without the geometric keys and has to fall back on defaults.
    archiver.setClassName(QStringLiteral("TestShape"), KPLSimpleRepresentation::staticClass());
    archiver.encodeObject(simple, platform::KeyedArchiveRootObjectKey);
    const auto widened =
        std::dynamic_pointer_cast<KPLRepresentation>(platform::KeyedUnarchiver::unarchivedObject(
            archiver.encodedData(), {&KPLObject::staticClass(), &VRNTransformPrefix::staticClass()},
            &error));
    ASSERT_TRUE(widened) << error.localizedDescription().toStdString();
    EXPECT_EQ(widened->blendMode(), std::nullopt);
    EXPECT_EQ(widened->alpha(), 1.0);
    EXPECT_TRUE(widened->transformPrefix()->transform()->isIdentity());
}

// The blend mode is stored as its number (-1 for none). A stored number no
// version wrote blends normally, as it always drew; by key the mode is its
// number as well.
TEST(RepresentationCoding, StoredBlendModeNumbersReadAsModes)
{
    struct Case
    {
        qint64 stored;
        std::optional<platform::BlendMode> read;
    };
    // Negative numbers read as no mode, 0 to 15 as the mode with that number, and larger ones as
    // Normal. The pairs -1 and 0, and 15 and 16, sit on either side of the two limits.
    const Case cases[] = {
        {-1, std::nullopt},
        {-9, std::nullopt},
        {0, platform::BlendMode::Normal},
        {15, platform::BlendMode::Luminosity},
        {16, platform::BlendMode::Normal},
        {1ll << 40, platform::BlendMode::Normal},
    };
    const QString key = QStringLiteral("_blendMode");
    for (const Case &c : cases) {
        auto made = shape({0, 0, 30, 20});
        // Multiply is not expected in any of the cases, so a stored number that was not replaced
        // could not pass unnoticed.
        made->setBlendMode(platform::BlendMode::Multiply);
        QVariantMap archive =
            platform::PropertyList::read(platform::KeyedArchiver::archivedData(made)).toMap();
        QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
        int replaced = 0;
        for (QVariant &object : objects) {
            // An entry that is not a dictionary converts to an empty map and is skipped for lack
            // of the key. The map is a copy, so it has to be put back into the list, and the list
            // into the archive, for the change to count.
            QVariantMap entry = object.toMap();
            if (!entry.contains(key))
                continue;
            entry.insert(key, c.stored);
            object = entry;
            ++replaced;
        }
        // Exactly one entry must have held the key. If it were stored under another name, the loop
        // would change nothing and the test would read back the original archive.
        ASSERT_EQ(replaced, 1);
        archive.insert(QStringLiteral("$objects"), objects);
        platform::Error error;
        const auto decoded = std::dynamic_pointer_cast<KPLRepresentation>(
            platform::KeyedUnarchiver::unarchivedObject(
                platform::PropertyList::write(archive, platform::PropertyListFormat::Binary),
                {&KPLObject::staticClass(), &VRNTransformPrefix::staticClass()}, &error));
        ASSERT_TRUE(decoded) << c.stored << ": " << error.localizedDescription().toStdString();
        EXPECT_EQ(decoded->blendMode(), c.read) << c.stored;
        // Reading by key gives the cleaned-up number, not the stored one: -9 comes back as -1, and
        // 16 as 0.
        EXPECT_EQ(decoded->valueForKey(QStringLiteral("blendMode")).toLongLong(),
                  c.read ? qint64(*c.read) : -1)
            << c.stored;
    }

    auto made = shape({0, 0, 30, 20});
    // Writing by key follows the same mapping as reading an archive: 2 is a valid mode, -1 removes
    // the mode, and 77 lies beyond the last one and becomes Normal.
    made->setValueForKey(2, QStringLiteral("blendMode"));
    EXPECT_EQ(made->blendMode(), platform::BlendMode::Screen);
    made->setValueForKey(-1, QStringLiteral("blendMode"));
    EXPECT_EQ(made->blendMode(), std::nullopt);
    made->setValueForKey(77, QStringLiteral("blendMode"));
    EXPECT_EQ(made->blendMode(), platform::BlendMode::Normal);
}
