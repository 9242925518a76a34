#include "KPLContentRepresentationControllerUndoables.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLUndoRegistration/KPLUndoRegistration.h"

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

void redoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<std::shared_ptr<KPLRepresentation>> &shapes,
                  const QList<qint64> &originalIndexes, qint64 groupIndex);

// Undoing a grouping ungroups and puts every shape back at the index it had
// before (ungrouping alone would leave them together where the group was).
void undoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<qint64> &originalIndexes)
{
    const auto content = representation->content();
    const qint64 groupIndex =
        content ? content->indexOfObjectIdenticalTo(group.get()) : platform::Range::NotFound;
    if (groupIndex == platform::Range::NotFound)
        return;
    const auto shapes = content->ungroupShapeRepresentation(group);
    // Ascending original indexes: each move leaves the earlier ones in place.
    QList<qsizetype> order(shapes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return originalIndexes[a] < originalIndexes[b]; });
    for (qsizetype i : order) {
        if (i < originalIndexes.size())
            content->moveObjectFromIndex(content->indexOfObjectIdenticalTo(shapes[i].get()),
                                         originalIndexes[i]);
    }
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        redoGrouping(manager, document, representation, group, shapes, originalIndexes, groupIndex);
    });
}

void redoGrouping(platform::UndoManager &undoManager, const void *document,
                  const KPLContentRepresentationPtr &representation,
                  const std::shared_ptr<KPLShapeRepresentation> &group,
                  const QList<std::shared_ptr<KPLRepresentation>> &shapes,
                  const QList<qint64> &originalIndexes, qint64 groupIndex)
{
    const auto content = representation->content();
    if (!content)
        return;
    content->regroupShapeRepresentation(shapes, group, groupIndex);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        undoGrouping(manager, document, representation, group, originalIndexes);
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
    QList<qint64> originalIndexes;
    for (const auto &shape : shapes)
        originalIndexes.append(content->indexOfObjectIdenticalTo(shape.get()));
    auto group = content->groupShapeRepresentations(shapes, groupType, shapeClass, areaOperation,
                                                    documentModel);
    if (!group)
        return nullptr;
    if (auto root = platform::cachedPointerCast<KPLDoc>(documentModel)) {
        if (const auto fills = root->fillStyleManager())
            group->setFillStyle(
                platform::cachedPointerCast<KPLFillStyle>(fills->currentStyleForLinkOperation()));
        if (const auto lines = root->lineStyleManager())
            group->setLineStyle(
                platform::cachedPointerCast<KPLLineStyle>(lines->currentStyleForLinkOperation()));
    }
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        undoGrouping(manager, document, representation, group, originalIndexes);
    });
    return group;
}

void ungroupRepresentation(platform::UndoManager &undoManager, const void *document,
                           const KPLContentRepresentationPtr &representation,
                           const std::shared_ptr<KPLShapeRepresentation> &group)
{
    const auto content = representation ? representation->content() : nullptr;
    const qint64 index =
        content ? content->indexOfObjectIdenticalTo(group.get()) : platform::Range::NotFound;
    if (index == platform::Range::NotFound)
        return;
    const auto taken = content->ungroupShapeRepresentation(group);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        regroupRepresentations(manager, document, representation, taken, group, index);
    });
}

void regroupRepresentations(platform::UndoManager &undoManager, const void *document,
                            const KPLContentRepresentationPtr &representation,
                            const QList<std::shared_ptr<KPLRepresentation>> &representations,
                            const std::shared_ptr<KPLShapeRepresentation> &group,
                            qint64 groupInsertionIndex)
{
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return;
    content->regroupShapeRepresentation(representations, group, groupInsertionIndex);
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        ungroupRepresentation(manager, document, representation, group);
    });
}

} // namespace KPLContentRepresentationControllerUndoables
