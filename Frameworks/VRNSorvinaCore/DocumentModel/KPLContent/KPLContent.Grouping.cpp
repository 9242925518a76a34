/*
 * Gathers shapes of a content into one group frame and takes such groups apart again. Grouping
 * moves the shapes into a new content whose coordinates are centred on the origin, and a new shape
 * representation shows that content at the old centre. Ungrouping folds the group's transforms
 * into each member and puts the members in the group's place, while regrouping applies the inverse
 * transforms and returns them to an existing group. Members thus change owner and coordinates
 * together, which keeps them where they were.
 */
#include "KPLContent.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

namespace {

using Shapes = QList<std::shared_ptr<KPLShapeRepresentation>>;
using Representations = QList<std::shared_ptr<KPLRepresentation>>;

// The representation's transform followed by another, set alone (carrying
// the sub-representations).
void appendToTransform(KPLRepresentation &representation, const platform::AffineTransform &after)
{
    platform::AffineTransform transform = representation.transform();
    transform.append(after);
    representation.setTransform(transform, KPLTransformMode::Carry);
}

} // namespace

// The checks that answer null all come before the first removal, so a refused call leaves the list
// as it was.
std::shared_ptr<KPLShapeRepresentation> KPLContent::groupShapeRepresentations(
    const Shapes &shapes, const std::shared_ptr<KPLContentType> &groupType,
    const platform::Class &shapeClass, int areaOperation, const KPLObjectPtr &documentModel)
{
    if (shapes.size() < 2 || !shapeClass.isSubclassOf(KPLShapeRepresentation::staticClass()))
        return nullptr;
    for (const auto &shape : shapes) {
        if (!shape || indexOfObjectIdenticalTo(shape.get()) == platform::Range::NotFound)
            return nullptr;
    }
    Shapes outlines = shapes;
    if (areaOperation >= KPLAreaOperationCombine) {
        outlines.clear();
        for (const auto &shape : shapes) {
            // A shape that shows content becomes a member of the group but lends it no outline.
            // Two plain shapes and one filled frame give three members and two outlines.
            if (!shape->contentTypeHandler() || shape->isEmpty())
                outlines.append(shape);
        }
        if (outlines.isEmpty())
            return nullptr;
    }
    Representations members(shapes.begin(), shapes.end());
    const platform::Rect bounds = unionOfBoundsOf(members);
    const platform::Point center(bounds.midX(), bounds.midY());

    qint64 insertionIndex = 0;
    for (const auto &shape : shapes) {
        // Each index is read after the earlier shapes have gone. Shapes at 1, 3 and 4, passed in
        // that order, read as 1, 2 and 2, so the group goes to 2, behind the two other objects
        // that preceded the last shape.
        insertionIndex = std::max(insertionIndex, indexOfObjectIdenticalTo(shape.get()));
        removeObjectIdenticalTo(shape.get());
    }
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(center);
    // This cancels the prefix. For bounds from x 100 to 300 the centre is 200: a shape at 100
    // moves to -100, and the prefix brings it back to 100.
    for (const auto &shape : shapes)
        shape->translateRelativeBy({-center.x, -center.y}, KPLTransformMode::Carry);

    QVariantList data;
    for (const auto &shape : shapes)
        data.append(platform::toVariant(std::static_pointer_cast<platform::Object>(shape)));
    auto groupContent = KPLContent::contentOfContentType(groupType, data, QString(), QUrl());
    auto contentRepresentation =
        KPLContentRepresentation::contentRepresentationOfContent(groupContent);

    std::shared_ptr<KPLVectorShape> outline;
    if (areaOperation == 0) {
        outline = KPLVectorShape::shape();
        // The rectangle is centred on the origin like the moved members: bounds 200 wide and 100
        // high give (-100, -50, 200, 100).
        outline->appendPathWithRect(
            {-0.5 * bounds.width(), -0.5 * bounds.height(), bounds.width(), bounds.height()});
    } else {
        outline =
            KPLShapeRepresentation::resultingShapeForShapeRepresentations(outlines, areaOperation);
        // The combined shape is treated as lying in the first outline's own coordinates, and that
        // outline's transform brings it into those of the group.
        if (outline)
            outline->transformUsingAffineTransform(outlines.first()->transform());
    }

    auto group = platform::cachedPointerCast<KPLShapeRepresentation>(shapeClass.allocInstance());
    group->initWithShape(outline, prefix, documentModel);
    for (quint64 flag :
         {quint64(KPLRepresentationOutlineVisible), quint64(KPLRepresentationInteriorVisible),
          quint64(KPLRepresentationOutlineIsClippingPath)})
        group->changeRepresentationFlag(flag, false);
    group->setContentRepresentation(contentRepresentation);
    insertObject(group, convertRelIndexToAbsIndexWithClass(insertionIndex, shapeClass));
    return group;
}

Representations
KPLContent::ungroupShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &group)
{
    const qint64 groupIndex = indexOfObjectIdenticalTo(group.get());
    const auto contentRepresentation = group ? group->contentRepresentation() : nullptr;
    const auto groupContent = contentRepresentation ? contentRepresentation->content() : nullptr;
    if (!groupContent || groupIndex == platform::Range::NotFound)
        return {};
    // This copy keeps the members alive and in order after the group content has let them go.
    const Representations taken = groupContent->subRepresentations();
    platform::AffineTransform toHere = group->transform();
    // A member's point passes through the content representation's transform first and the group's
    // second, hence prepend.
    toHere.prepend(contentRepresentation->transform());
    groupContent->removeSubRepresentationsOfArray(taken);
    // With the group gone its index is free: a group at 4 with three members leaves them at 4, 5
    // and 6.
    removeObjectIdenticalTo(group.get());
    for (qint64 i = 0; i < taken.size(); ++i) {
        appendToTransform(*taken[i], toHere);
        insertSubRepresentation(taken[i], groupIndex + i);
    }
    return taken;
}

void KPLContent::regroupShapeRepresentation(const Representations &representations,
                                            const std::shared_ptr<KPLShapeRepresentation> &group,
                                            qint64 groupInsertionIndex)
{
    const auto contentRepresentation = group ? group->contentRepresentation() : nullptr;
    const auto groupContent = contentRepresentation ? contentRepresentation->content() : nullptr;
    if (!groupContent)
        return;
    removeSubRepresentationsOfArray(representations);
    platform::AffineTransform intoGroup = group->inverseTransform();
    // The exact reverse of ungrouping: the group's inverse first, then the content
    // representation's. With offsets of 100 and 5, a member at 115 returns to 115 - 100 - 5 = 10.
    intoGroup.append(contentRepresentation->inverseTransform());
    for (const auto &representation : representations) {
        appendToTransform(*representation, intoGroup);
        groupContent->addSubRepresentation(representation);
    }
    // The index counts positions in the list after the members have been removed from it.
    insertSubRepresentation(group, groupInsertionIndex);
}
