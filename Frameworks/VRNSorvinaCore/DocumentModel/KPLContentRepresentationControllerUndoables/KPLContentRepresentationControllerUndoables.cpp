/*
 * Runs grouping and ungrouping of shapes as steps that can be undone and redone any number of
 * times. The functions form two pairs, undoGrouping with redoGrouping and ungroupPlaced with
 * regroupPlaced; each makes its change and then registers its partner as the inverse. What a step
 * needs travels in the registered closure: the group, its members, indexes, and snapshots of the
 * members' placements outside and inside the group. Snapshots must be taken before the change that
 * overwrites them, and put back after the content has computed its own. A step that cannot run
 * registers nothing.
 */
#include "KPLContentRepresentationControllerUndoables.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLUndoRegistration/KPLUndoRegistration.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

#include <algorithm>
#include <numeric>

namespace KPLContentRepresentationControllerUndoables {

namespace {

// The step keeps its name whichever way it runs (the undo manager carries
// it over).
template <typename Operation>
void registerInverse(platform::UndoManager &undoManager, const void *document, Operation operation)
{
    KPLRegisterUndoInverse(undoManager, document, std::move(operation));
}

// The placements of representations, kept as they stand so that they can
// be put back exactly: grouping and ungrouping compute the placements in
// and out of a group, and computing them back gives rounding noise.
struct Placement
{
    // Held strongly, so a representation stays alive for as long as an undo step may have to place
    // it again.
    std::shared_ptr<KPLRepresentation> representation;
    VRNTransformPrefixPtr prefix;
};
using Placements = QList<Placement>;

// Copies each prefix, so that later changes to the live one do not reach the snapshot. Null
// entries are skipped, so the result can be shorter than the list and must not be matched to it by
// index.
template <typename List> Placements placementsOf(const List &representations)
{
    Placements placements;
    for (const auto &representation : representations)
        if (representation)
            placements.append({representation, representation->transformPrefix()->copy()});
    return placements;
}

// Each entry names its own representation, so neither the order of the list nor the present
// container of the shapes matters. Placements that are already equal are left alone, which avoids
// needless changes. A copy is handed over because the same snapshot serves again at the next undo
// or redo.
void place(const Placements &placements)
{
    for (const Placement &placement : placements) {
        if (!placement.representation->transformPrefix()->isEqual(*placement.prefix))
            placement.representation->setTransformPrefix(placement.prefix->copy(),
                                                         KPLTransformMode::Carry);
    }
}

// Declared ahead because undoing and redoing register each other.
void redoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<std::shared_ptr<KPLRepresentation>> &shapes,
                  const QList<qint64> &originalIndexes, qint64 groupIndex,
                  const Placements &outside, const Placements &inside);

// Undoing a grouping ungroups and puts every shape back at the index it had
// before (ungrouping alone would leave them together where the group was)
// and with the placement it had.
void undoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<qint64> &originalIndexes, const Placements &outside,
                  const Placements &inside)
{
    // The group is searched for by identity at the time of the undo, and the index found is what
    // redo uses to put it back. If it is no longer in the content, nothing changes and no redo is
    // registered.
    const auto content = representation->content();
    const qint64 groupIndex =
        content ? content->indexOfObjectIdenticalTo(group.get()) : platform::Range::NotFound;
    if (groupIndex == platform::Range::NotFound)
        return;
    // Ungrouping computes placements of its own, so the exact ones are put back after it; the
    // other way round they would be overwritten.
    const auto shapes = content->ungroupShapeRepresentation(group);
    place(outside);
    // Ascending original indexes: each move leaves the earlier ones in place.
    QList<qsizetype> order(shapes.size());
    // Sorts positions in the list, not the shapes. Original indexes 5, 2, 3 give the order 1, 2,
    // 0: the second shape moves to 2, the third to 3 and the first to 5. This relies on ungrouping
    // returning the shapes in the order in which their indexes were recorded.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return originalIndexes[a] < originalIndexes[b]; });
    for (qsizetype i : order) {
        // The present index is looked up for every move, since the moves before it have shifted
        // the shapes.
        if (i < originalIndexes.size())
            content->moveObjectFromIndex(content->indexOfObjectIdenticalTo(shapes[i].get()),
                                         originalIndexes[i]);
    }
    // Everything is captured by value, so the group survives in the undo step while it is out of
    // the content.
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        redoGrouping(manager, document, representation, group, shapes, originalIndexes, groupIndex,
                     outside, inside);
    });
}

void redoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<std::shared_ptr<KPLRepresentation>> &shapes,
                  const QList<qint64> &originalIndexes, qint64 groupIndex,
                  const Placements &outside, const Placements &inside)
{
    const auto content = representation->content();
    if (!content)
        return;
    // The same group object goes back in instead of a new one, so its own properties and the
    // pointers held by other steps remain valid.
    content->regroupShapeRepresentation(shapes, group, groupIndex);
    place(inside);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        undoGrouping(manager, document, representation, group, originalIndexes, outside, inside);
    });
}

void ungroupPlaced(platform::UndoManager &undoManager, const void *document,
                   const KPLContentRepresentationPtr &representation,
                   const std::shared_ptr<KPLShapeRepresentation> &group, const Placements *outside);

// Regroups and, when known, gives the members the placements they had in
// the group; its inverse ungroups to the placements they had out of it.
void regroupPlaced(platform::UndoManager &undoManager, const void *document,
                   const KPLContentRepresentationPtr &representation,
                   const QList<std::shared_ptr<KPLRepresentation>> &representations,
                   const std::shared_ptr<KPLShapeRepresentation> &group, qint64 groupInsertionIndex,
                   const Placements *inside)
{
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return;
    // Taken before regrouping changes the placements; these are the ones the inverse must restore.
    const Placements outside = placementsOf(representations);
    content->regroupShapeRepresentation(representations, group, groupInsertionIndex);
    if (inside)
        place(*inside);
    // The address passed is that of the closure's own copy of the snapshot, which lives throughout
    // the call, and not that of the local variable.
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        ungroupPlaced(manager, document, representation, group, &outside);
    });
}

void ungroupPlaced(platform::UndoManager &undoManager, const void *document,
                   const KPLContentRepresentationPtr &representation,
                   const std::shared_ptr<KPLShapeRepresentation> &group, const Placements *outside)
{
    const auto content = representation ? representation->content() : nullptr;
    // Remembered before ungrouping removes the group, so that the inverse can insert it at the
    // same place.
    const qint64 index =
        content ? content->indexOfObjectIdenticalTo(group.get()) : platform::Range::NotFound;
    if (index == platform::Range::NotFound)
        return;
    const auto groupContent =
        group->contentRepresentation() ? group->contentRepresentation()->content() : nullptr;
    // Must be read while the members are still in the group. A group without content gives an
    // empty snapshot, and placing that changes nothing.
    const Placements inside =
        placementsOf(groupContent ? groupContent->subRepresentations()
                                  : QList<std::shared_ptr<KPLRepresentation>>());
    const auto taken = content->ungroupShapeRepresentation(group);
    // Null on a first ungrouping, whose computed placements then stand. Undoing it records them,
    // so a redo arrives here with the exact values instead of computing them again.
    if (outside)
        place(*outside);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        regroupPlaced(manager, document, representation, taken, group, index, &inside);
    });
}

} // namespace

std::shared_ptr<KPLShapeRepresentation>
groupSubRepresentations(platform::UndoManager &undoManager, const void *document,
                        const KPLContentRepresentationPtr &representation,
                        const QList<std::shared_ptr<KPLShapeRepresentation>> &shapes,
                        const std::shared_ptr<KPLContentType> &groupType,
                        const platform::Class &shapeClass, int areaOperation,
                        const KPLObjectPtr &documentModel)
{
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return nullptr;
    // Recorded before grouping takes the shapes out of the content, in the order of the list;
    // afterwards their indexes would be lost.
    QList<qint64> originalIndexes;
    for (const auto &shape : shapes)
        originalIndexes.append(content->indexOfObjectIdenticalTo(shape.get()));
    const Placements outside = placementsOf(shapes);
    auto group = content->groupShapeRepresentations(shapes, groupType, shapeClass, areaOperation,
                                                    documentModel);
    // Without a group there is nothing to undo, so no step is registered.
    if (!group)
        return nullptr;
    // Only a KPLDoc as document model supplies the current fill and line styles; with another one
    // the group keeps what it was created with. The styles need no undo step of their own, because
    // undo removes the whole group and redo brings the same object back.
    if (auto root = platform::cachedPointerCast<KPLDoc>(documentModel)) {
        if (const auto fills = root->fillStyleManager())
            group->setFillStyle(
                platform::cachedPointerCast<KPLFillStyle>(fills->currentStyleForLinkOperation()));
        if (const auto lines = root->lineStyleManager())
            group->setLineStyle(
                platform::cachedPointerCast<KPLLineStyle>(lines->currentStyleForLinkOperation()));
    }
    // The same shapes as in the first snapshot, now with the placements grouping gave them. Redo
    // restores these.
    const Placements inside = placementsOf(shapes);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        undoGrouping(manager, document, representation, group, originalIndexes, outside, inside);
    });
    return group;
}

void ungroupRepresentation(platform::UndoManager &undoManager, const void *document,
                           const KPLContentRepresentationPtr &representation,
                           const std::shared_ptr<KPLShapeRepresentation> &group)
{
    // No snapshot exists yet for a first ungrouping, so the members stay where the content puts
    // them.
    ungroupPlaced(undoManager, document, representation, group, nullptr);
}

void regroupRepresentations(platform::UndoManager &undoManager, const void *document,
                            const KPLContentRepresentationPtr &representation,
                            const QList<std::shared_ptr<KPLRepresentation>> &representations,
                            const std::shared_ptr<KPLShapeRepresentation> &group,
                            qint64 groupInsertionIndex)
{
    // Likewise without a snapshot: the placements computed by regrouping stand, and later undo and
    // redo steps record the exact ones.
    regroupPlaced(undoManager, document, representation, representations, group,
                  groupInsertionIndex, nullptr);
}

} // namespace KPLContentRepresentationControllerUndoables
