#include "KPLVectorShapeUndoables.h"

namespace KPLVectorShapeUndoables {

namespace {

// Runs the operation with the manager when it still lives.
template <typename Operation>
void registerInverse(platform::UndoManager &undoManager, const void *document, Operation operation)
{
    undoManager.registerUndo(document, [manager = undoManager.weak_from_this(), operation] {
        if (auto live = std::static_pointer_cast<platform::UndoManager>(manager.lock()))
            operation(*live);
    });
}

} // namespace

void setCreatorClassName(platform::UndoManager &undoManager, const void *document,
                         const KPLVectorShapePtr &shape, const QString &creatorClassName,
                         qint64 shapeIdentifier)
{
    if (!shape)
        return;
    const QString oldName = shape->creatorClassName();
    const qint64 oldIdentifier = shape->shapeIdentifier();
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setCreatorClassName(manager, document, shape, oldName, oldIdentifier);
    });
    shape->setCreatorClassName(creatorClassName);
    shape->setShapeIdentifier(shapeIdentifier);
}

void updateShape(platform::UndoManager &undoManager, const void *document,
                 const KPLVectorShapePtr &shape, const QVariantMap &oldAttributes,
                 const QVariantMap &newAttributes, const platform::Size &oldSize,
                 const platform::Size &newSize)
{
    if (!shape)
        return;
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        updateShape(manager, document, shape, newAttributes, oldAttributes, newSize, oldSize);
    });
    shape->setShapeCreatorAttributes(newAttributes);
    if (KPLVectorShapeCreatorProtocol *creator = shape->creator())
        creator->updateShape(*shape, newSize);
}

} // namespace KPLVectorShapeUndoables
