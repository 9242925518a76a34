/*
 * Tests grouping and ungrouping of shapes inside a content, first through direct calls on the
 * content and then through the undoable operations of a document. The direct tests check stacking
 * order, geometry, area outlines and refusals with round numbers that can be followed by hand. The
 * undo tests archive the board's content representation after each state and compare the bytes, so
 * a difference in order, placement or style that reaches the archive fails them. The last test
 * checks that a content refuses a shape that would end up containing itself.
 */
#include "ContentFixtures.h"
#include "DocumentTestSupport.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace coretests;
namespace Undoables = KPLContentRepresentationControllerUndoables;

namespace {

using Shapes = QList<KPLShapeRepresentationPtr>;

// The bounds are centred on the origin before the move, so x and y give the centre of the square
// and not its corner. The name records this starting position, and the order checks rely on it: a
// shape keeps its name when it is later moved or grouped.
KPLShapeRepresentationPtr squareAt(double x, double y, double side)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds({-side / 2, -side / 2, side, side}, nullptr, nullptr);
    shape->translateTo({x, y}, KPLTransformMode::Carry);
    shape->setName(QStringLiteral("%1,%2").arg(x).arg(y));
    return shape;
}

// A content (a spread, say) with four shapes side by side, shown by a
// content representation.
struct Board
{
    // Members are initialised in the order they are declared, so the content has to stand before
    // the representation that is built from it.
    KPLContentPtr content = KPLContent::contentWithBounds({0, 0, 400, 100});
    KPLContentRepresentationPtr representation =
        KPLContentRepresentation::contentRepresentationOfContent(content);
    // With sides of 20 the squares never touch: they span 10 to 30, 90 to 110, 170 to 190 and 250
    // to 270 in x. The fourth also sits 40 lower or higher than the rest in y, which gives a group
    // that includes it a height of its own.
    Shapes shapes{squareAt(20, 20, 20), squareAt(100, 20, 20), squareAt(180, 20, 20),
                  squareAt(260, 60, 20)};
    Board()
    {
        for (const auto &shape : shapes)
            content->addSubRepresentation(shape);
    }
    QStringList order() const
    {
        QStringList names;
        // Only a shape made by squareAt has a name here, so a sub-representation without one is
        // reported as the group. A test that compares orders must therefore leave its groups
        // unnamed.
        for (const auto &sub : content->subRepresentations())
            names << (sub->name().isEmpty() ? QStringLiteral("group") : sub->name());
        return names;
    }
};

std::shared_ptr<KPLContentType> groupType()
{
    // Makes a type straight from the handler's class, so the direct tests need no document. The
    // undo tests look the type up in the registry of their document's model instead.
    return std::static_pointer_cast<KPLContentType>(
        KPLObjectTypeHandler::createType(KPLGroupFrameTypeHandler::staticClass()));
}

QByteArray archived(const KPLObjectPtr &object)
{
    return platform::KeyedArchiver::archivedData(object);
}

} // namespace

TEST(Grouping, TheGroupTakesThePlaceOfItsFrontmostShape)
{
    Board board;
    // The second and the fourth, in that order.
    auto group =
        board.content->groupShapeRepresentations({board.shapes[1], board.shapes[3]}, groupType(),
                                                 KPLShapeRepresentation::staticClass(), 0, nullptr);
    ASSERT_TRUE(group);
    // The frontmost of the two shapes was last of four. With both taken out, two shapes are left
    // and the group comes after them, at index 2.
    EXPECT_EQ(board.order(), (QStringList{QStringLiteral("20,20"), QStringLiteral("180,20"),
                                          QStringLiteral("group")}));
    // Centred on the centre of the shapes' bounds, outlined by them.
    EXPECT_EQ(group->currentPosition(), platform::Point(180, 40));
    // The squares cover 90 to 110 by 10 to 30 and 250 to 270 by 50 to 70, together 180 by 60 from
    // (90, 10). The centre is (180, 40), and the path is given relative to it, hence the origin
    // (-90, -30).
    EXPECT_EQ(group->pathBounds(), platform::Rect(-90, -30, 180, 60));
    EXPECT_FALSE(group->outlineVisiblyState());
    EXPECT_FALSE(group->interiorVisiblyState());
    EXPECT_FALSE(group->outlineIsClippingPathState());
    // The shapes keep their place on the page.
    const auto inner = group->contentRepresentation()->content()->subRepresentations();
    ASSERT_EQ(inner.size(), 2);
    // The shapes inside are placed in the group's coordinates: the first lies at (-80, -20) there,
    // and the group's move to (180, 40) brings it back to (100, 20).
    EXPECT_EQ(group->transform().transformPoint(inner[0]->currentPosition()),
              platform::Point(100, 20));
    EXPECT_EQ(group->transformedBounds(), platform::Rect(90, 10, 180, 60));

    // Refusals change nothing.
    EXPECT_FALSE(board.content->groupShapeRepresentations(
        {board.shapes[0]}, groupType(), KPLShapeRepresentation::staticClass(), 0, nullptr));
    EXPECT_FALSE(board.content->groupShapeRepresentations(
        {board.shapes[0], board.shapes[1]}, groupType(), KPLShapeRepresentation::staticClass(), 0,
        nullptr)); // the second is no longer here
    // Two loose shapes and the group, as before both refused calls.
    EXPECT_EQ(board.content->subRepresentationCount(), 3);
}

TEST(Grouping, AreaOperationsOutlineTheGroupByItsEmptyShapes)
{
    Board board;
    // With an area operation the outline is made from the shapes' own paths instead of the
    // rectangle around them.
    auto group = board.content->groupShapeRepresentations(
        {board.shapes[0], board.shapes[1]}, groupType(), KPLShapeRepresentation::staticClass(),
        KPLAreaOperationAdd, nullptr);
    ASSERT_TRUE(group);
    // Two separate squares appended, in the group's coordinates.
    EXPECT_EQ(group->pathBounds(), platform::Rect(-50, -10, 100, 20));
    // The squares are centred at 20 and 100 in x, so the group's centre is at 60. The point (-40,
    // 0) is the middle of the first square, while (0, 0) falls in the gap between the two. A plain
    // bounding rectangle would contain both points.
    EXPECT_TRUE(group->shape()->containsPoint({-40, 0}));
    EXPECT_FALSE(group->shape()->containsPoint({0, 0}));

    // Shapes that all show a content leave nothing to outline.
    Board full;
    for (const auto &shape : full.shapes)
        shape->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            stringContent(QStringLiteral("text"))));
    EXPECT_FALSE(full.content->groupShapeRepresentations(
        {full.shapes[0], full.shapes[1]}, groupType(), KPLShapeRepresentation::staticClass(),
        KPLAreaOperationAdd, nullptr));
    EXPECT_EQ(full.content->subRepresentationCount(), 4);
}

TEST(Grouping, UngroupAndRegroupRestoreOrderAndTransforms)
{
    Board board;
    auto group =
        board.content->groupShapeRepresentations({board.shapes[1], board.shapes[3]}, groupType(),
                                                 KPLShapeRepresentation::staticClass(), 0, nullptr);
    ASSERT_TRUE(group);
    // The rotation makes the group's transform more than a move, so ungrouping has to carry the
    // whole transform over to the shapes, not just an offset.
    group->rotateByAngle(30, {0, 0}, KPLTransformMode::Keep);
    const QStringList grouped = board.order();
    const auto inner = group->contentRepresentation()->content()->subRepresentations();
    const platform::AffineTransform innerTransform = inner[0]->transform();
    // From the inside out: the content representation's transform first, then the group's. This
    // must be worked out before ungrouping, which gives the shape a new position.
    const platform::Point onPage = group->transform().transformPoint(
        group->contentRepresentation()->transform().transformPoint(inner[0]->currentPosition()));
    // Taken while the group is still in the content, because regrouping needs the index where it
    // stood.
    const qint64 index = board.content->indexOfObjectIdenticalTo(group.get());

    const auto taken = board.content->ungroupShapeRepresentation(group);
    ASSERT_EQ(taken.size(), 2);
    // The shapes come out at the group's place, in the order they had inside it. The order from
    // before the grouping does not return: 100,20 now stands in front of 180,20.
    EXPECT_EQ(board.order(), (QStringList{QStringLiteral("20,20"), QStringLiteral("180,20"),
                                          QStringLiteral("100,20"), QStringLiteral("260,60")}));
    // Where the rotated group showed it.
    EXPECT_NEAR(taken[0]->currentPosition().x, onPage.x, 1e-9);
    EXPECT_NEAR(taken[0]->currentPosition().y, onPage.y, 1e-9);

    board.content->regroupShapeRepresentation(taken, group, index);
    EXPECT_EQ(board.order(), grouped);
    // The list taken earlier still holds the same shape objects, so this reads the placement after
    // regrouping. It went out through a rotation and back, hence the tolerance instead of an exact
    // comparison.
    const platform::AffineTransform back = inner[0]->transform();
    for (double value : {back.m11 - innerTransform.m11, back.m12 - innerTransform.m12,
                         back.tX - innerTransform.tX, back.tY - innerTransform.tY})
        EXPECT_NEAR(value, 0, 1e-9);
    // A group without content gives nothing back.
    auto plain = squareAt(0, 0, 10);
    board.content->addSubRepresentation(plain);
    EXPECT_TRUE(board.content->ungroupShapeRepresentation(plain).isEmpty());
}

TEST(Grouping, DoUndoAndRedoGiveByteIdenticalArchives)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    const auto model = document->model();
    const auto type =
        model->contentTypeRegistry()->contentTypeForTypeIdentifier(KPLGroupContentType);
    ASSERT_TRUE(type);
    ASSERT_TRUE(type->contentTypeHandler()); // the group handler is loaded
    Board board;
    auto undoManager = document->undoManager();

    // Each later state is compared with an archive taken the first time that state was reached.
    const QByteArray before = archived(board.representation);
    KPLShapeRepresentationPtr group;
    TestDomainScope::step(document, [&](platform::Error *) {
        group = Undoables::groupSubRepresentations(
            *undoManager, document.get(), board.representation, {board.shapes[1], board.shapes[3]},
            type, KPLShapeRepresentation::staticClass(), 0, model);
        return bool(group);
    });
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->fillStyle());
    EXPECT_TRUE(group->lineStyle());
    const QByteArray grouped = archived(board.representation);
    EXPECT_NE(grouped, before);

    ASSERT_TRUE(undoManager->canUndo());
    undoManager->undo();
    // When the bytes differ, both archives are written out so they can be compared; the
    // expectation below would only report that they are unequal.
    if (archived(board.representation) != before) {
        testsupport::writeFile(QStringLiteral("/tmp/mc-before.plist"), before);
        testsupport::writeFile(QStringLiteral("/tmp/mc-after.plist"),
                               archived(board.representation));
    }
    EXPECT_EQ(archived(board.representation), before);
    EXPECT_EQ(board.content->subRepresentationCount(), 4);
    ASSERT_TRUE(undoManager->canRedo());
    undoManager->redo();
    EXPECT_EQ(archived(board.representation), grouped);
    // A second round trip shows that a redo leaves behind a working undo, and ends in the grouped
    // state that the next step starts from.
    undoManager->undo();
    EXPECT_EQ(archived(board.representation), before);
    undoManager->redo();
    EXPECT_EQ(archived(board.representation), grouped);

    // Ungrouping is undone by regrouping, byte for byte.
    TestDomainScope::step(document, [&](platform::Error *) {
        Undoables::ungroupRepresentation(*undoManager, document.get(), board.representation, group);
        return true;
    });
    const QByteArray ungrouped = archived(board.representation);
    undoManager->undo();
    EXPECT_EQ(archived(board.representation), grouped);
    undoManager->redo();
    EXPECT_EQ(archived(board.representation), ungrouped);
}

// Shapes turned, scaled and placed off the grid come back with the very
// placements they had: undo puts back what it recorded instead of
// computing it back through the group's placement.
TEST(Grouping, UndoAndRedoPutBackExactPlacementsOfTurnedAndScaledShapes)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    const auto model = document->model();
    const auto type =
        model->contentTypeRegistry()->contentTypeForTypeIdentifier(KPLGroupContentType);
    ASSERT_TRUE(type);
    Board board;
    const QList<double> angles{17, 0, -41.3, 0};
    for (qsizetype i = 0; i < board.shapes.size(); ++i) {
        // The thirds and sevenths have no exact binary form, and shapes 0 and 2 are turned and
        // then scaled unevenly by 0.3 and 1.7. Placements computed back through an inverse
        // transform would probably differ in the last bits, which a comparison of bytes notices.
        // Turning and scaling about the current position leaves that position where it is.
        const auto &shape = board.shapes[i];
        shape->translateRelativeBy({1.0 / 3 + i * 0.7, 2.0 / 7}, KPLTransformMode::Carry);
        shape->rotateByAngle(angles[i], shape->currentPosition(), KPLTransformMode::Carry);
        shape->scaleBy(i % 2 ? 4.0 : 0.3, i % 2 ? 4.0 : 1.7, shape->currentPosition(),
                       KPLTransformMode::Carry);
    }
    auto undoManager = document->undoManager();
    const QByteArray before = archived(board.representation);
    KPLShapeRepresentationPtr group;
    TestDomainScope::step(document, [&](platform::Error *) {
        group = Undoables::groupSubRepresentations(
            *undoManager, document.get(), board.representation,
            {board.shapes[0], board.shapes[1], board.shapes[2]}, type,
            KPLShapeRepresentation::staticClass(), 0, model);
        return bool(group);
    });
    ASSERT_TRUE(group);
    const QByteArray grouped = archived(board.representation);
    // Two rounds, so that an error that builds up with each undo and redo would show as well.
    for (int round = 0; round < 2; ++round) {
        undoManager->undo();
        EXPECT_EQ(archived(board.representation), before) << round;
        undoManager->redo();
        EXPECT_EQ(archived(board.representation), grouped) << round;
    }

    TestDomainScope::step(document, [&](platform::Error *) {
        Undoables::ungroupRepresentation(*undoManager, document.get(), board.representation, group);
        return true;
    });
    const QByteArray ungrouped = archived(board.representation);
    for (int round = 0; round < 2; ++round) {
        undoManager->undo();
        EXPECT_EQ(archived(board.representation), grouped) << round;
        undoManager->redo();
        EXPECT_EQ(archived(board.representation), ungrouped) << round;
    }
}

TEST(Grouping, ACyclicGroupIsRefused)
{
    Board board;
    auto group =
        board.content->groupShapeRepresentations({board.shapes[0], board.shapes[1]}, groupType(),
                                                 KPLShapeRepresentation::staticClass(), 0, nullptr);
    ASSERT_TRUE(group);
    // The group inside its own content would own itself.
    const auto groupContent = group->contentRepresentation()->content();
    // Caught by hand because the name and the reason are checked too; EXPECT_THROW looks only at
    // the type.
    try {
        groupContent->addSubRepresentation(group);
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), KPLOBJInvalArgException);
        EXPECT_TRUE(e.reason().contains(QStringLiteral("KPLShapeRepresentation")));
    }
    EXPECT_EQ(groupContent->subRepresentationCount(), 2);
    // Nor the frame of a content into that content.
    EXPECT_THROW(groupContent->addSubRepresentation(group->contentRepresentation()),
                 platform::Exception);

    // A group that holds the group further down, by every way in.
    auto outer = board.content->groupShapeRepresentations(
        {group, board.shapes[2]}, groupType(), KPLShapeRepresentation::staticClass(), 0, nullptr);
    ASSERT_TRUE(outer);
    // The outer group holds the group whose content is the target, so each way would close a loop
    // two levels deep.
    const QList<std::pair<const char *, std::function<void()>>> ways{
        {"added", [&] { groupContent->addSubRepresentation(outer); }},
        {"inserted", [&] { groupContent->insertSubRepresentation(outer, 0); }},
        {"inserted with others",
         [&] {
             // The valid square comes before the offending group, so the unchanged count of 2
             // below also shows that a refused array leaves none of its shapes behind.
             groupContent->insertSubRepresentationsFromArray(
                 {squareAt(300, 20, 10), outer}, 0, &KPLShapeRepresentation::staticClass());
         }},
        {"replacing", [&] { groupContent->replaceSubRepresentationAtIndex(0, outer); }},
    };
    for (const auto &[way, insert] : ways) {
        SCOPED_TRACE(way);
        EXPECT_THROW(insert(), platform::Exception);
        EXPECT_EQ(groupContent->subRepresentationCount(), 2);
    }
    // A shape that stood beside the groups is no cycle.
    const auto beside = board.shapes[3];
    // Taken out of the board first, so the shape is in one content at a time. The group's content
    // then grows from 2 to 3, which shows that the refusals above did not block ordinary
    // additions.
    board.content->removeSubRepresentationIdenticalTo(beside.get());
    groupContent->addSubRepresentation(beside);
    EXPECT_EQ(groupContent->subRepresentationCount(), 3);
}
