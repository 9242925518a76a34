// Group frames: an outline made by an area operation of the empty member
// frames, following them as they move, and the handler's content data.

#include "MediaFrameFixtures.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include <gtest/gtest.h>

using namespace mediaframetests;

namespace {

// The square is built around the origin and then moved, so x and y give its centre:
// emptyFrameAt(50, 50, 40) covers 30 to 70 in both directions.
KPLFrameRepresentationPtr emptyFrameAt(double x, double y, double side)
{
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(
            platform::BezierPath::withRect({-side / 2, -side / 2, side, side})),
        nullptr, nullptr);
    frame->translateTo({x, y}, KPLTransformMode::Carry);
    return frame;
}

struct GroupScene
{
    // Declared before the contents and frames, so it is destroyed after them.
    MediaScene scene;
    QList<KPLFrameRepresentationPtr> members{emptyFrameAt(50, 50, 40), emptyFrameAt(70, 50, 40)};
    KPLContentPtr content;
    KPLShapeRepresentationPtr group;
    KPLContentRepresentationPtr representation;
    GroupScene()
    {
        const auto type = scene.document->model()->contentTypeForKey(KPLGroupContentType);
        // The members are passed as the group's content data, each wrapped as a general object
        // pointer; the frames in the list are the same objects the tests move later.
        QVariantList list;
        for (const auto &member : members)
            list << QVariant::fromValue(platform::ObjectPtr(member));
        content = KPLContent::contentOfContentType(type, list, {}, {});
        // The group gets a 200 by 200 shape of its own, unlike the area its members cover, so an
        // outline taken from the members can be told from the original one.
        group = scene.place(content, 0, 0, 200, 200);
        representation = group->contentRepresentation();
    }
    // Measured with the shape's transform applied, so that it can be compared with the positions
    // of the members.
    platform::Rect outline() const { return group->shape()->transformedBezierPath().bounds(); }
};

KPLGroupFrameTypeHandler &groupHandler()
{
    return *KPLObjectTypeHandler::sharedTypeHandler<KPLGroupFrameTypeHandler>();
}

// Compared as a pair: equal to the mask means both flags are set, equal to 0 means neither is.
constexpr quint64 OutlineAndClip =
    KPLRepresentationOutlineVisible | KPLRepresentationOutlineIsClippingPath;

} // namespace

TEST(GroupFrames, AnAreaOperationOutlinesTheGroupByItsEmptyMembers)
{
    GroupScene g;
    KPLGroupFrameTypeHandler &handler = groupHandler();
    ASSERT_TRUE(g.content->isValid());
    // The members span 30 to 70 and 50 to 90 across and 30 to 70 down, which together gives 60 by
    // 40 starting at (30, 30).
    EXPECT_EQ(g.representation->bounds(), platform::Rect(30, 30, 60, 40));
    const platform::Rect before = g.outline();

    handler.setGroupOutlineAreaOperation(KPLAreaOperationAdd, g.representation.get());
    EXPECT_EQ(handler.groupOutlineAreaOperationOfContentRepresentation(g.representation.get()),
              quint64(KPLAreaOperationAdd));
    EXPECT_EQ(g.outline(), platform::Rect(30, 30, 60, 40));
    EXPECT_EQ(g.group->representationFlags() & OutlineAndClip, OutlineAndClip);
    // While the group draws the common outline, the members hide their own.
    for (const auto &member : g.members)
        EXPECT_FALSE(member->outlineVisiblyState());
    EXPECT_FALSE(handler.allowShapeEditingOfShapeRepresentationView(nullptr));

    // Moving a member moves the outline with it.
    g.members[1]->translateRelativeBy({40, 0}, KPLTransformMode::Carry);
    // The second member now spans 90 to 130, so the width grows from 60 to 100. The members no
    // longer touch, but the bounds still reach across the gap.
    EXPECT_EQ(g.outline(), platform::Rect(30, 30, 100, 40));
    // The group's bounds follow its members too.
    EXPECT_EQ(g.representation->bounds(), platform::Rect(30, 30, 100, 40));

    // No operation: the flags go back, the last outline stays.
    handler.setGroupOutlineAreaOperation(0, g.representation.get());
    EXPECT_EQ(g.group->representationFlags() & OutlineAndClip, 0u);
    for (const auto &member : g.members)
        EXPECT_TRUE(member->outlineVisiblyState());
    EXPECT_EQ(g.outline(), platform::Rect(30, 30, 100, 40));
    g.members[1]->translateRelativeBy({40, 0}, KPLTransformMode::Carry);
    // Were the outline still following, its right edge would now be at 170 and its width 140.
    EXPECT_EQ(g.outline(), platform::Rect(30, 30, 100, 40));
    EXPECT_NE(before, g.outline());
}

TEST(GroupFrames, MembersShowingContentTakeNoPartAndBadDataIsRefused)
{
    GroupScene g;
    const QString png =
        writeTemporary(QStringLiteral("member.png"), encoded(quadrants(40, 40), "PNG"));
    // Every member gets a picture, so no empty frame is left for the operation to work on.
    for (const auto &member : g.members)
        member->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            g.scene.contentFromFile(KPLImageContentType, png), member.get()));
    const platform::Rect before = g.outline();
    groupHandler().setGroupOutlineAreaOperation(KPLAreaOperationAdd, g.representation.get());
    // With no member taking part, the group keeps its outline instead of ending up with an empty
    // one.
    EXPECT_EQ(g.outline(), before);

    const auto type = g.scene.document->model()->contentTypeForKey(KPLGroupContentType);
    // Made from the type alone, without data, so whatever it holds later came through
    // setContentData.
    const auto empty = KPLContent::contentOfContentType(type);
    platform::Error error;
    EXPECT_FALSE(groupHandler().setContentData(QStringLiteral("no data"), QStringLiteral("x"), {},
                                               empty.get(), &error));
    EXPECT_EQ(error.localizedDescription(),
              QStringLiteral("Content data has to be a kind of NSData"));
    EXPECT_FALSE(groupHandler().setContentData({}, {}, {}, empty.get(), &error));
    // A list without shapes fills nothing: the group is not valid.
    EXPECT_TRUE(groupHandler().setContentData(QVariantList{QStringLiteral("text")}, {}, {},
                                              empty.get(), &error));
    EXPECT_FALSE(empty->isValid());
    // Asked of the content that has just been found invalid, so these answers do not need a filled
    // group.
    EXPECT_EQ(groupHandler().contentCopySpec(1, empty.get()), 3);
    EXPECT_EQ(groupHandler().contentCopySpec(2, empty.get()), 2);
}
