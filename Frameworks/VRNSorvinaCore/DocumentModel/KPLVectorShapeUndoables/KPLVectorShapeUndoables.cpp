/*
 * Changes a shape's creator or parameters so that the change can be undone. The inverse is
 * registered before the shape is touched and calls the same function again, which in turn
 * registers the way back. setCreatorClassName() reads the old values from the shape, whereas
 * updateShape() relies on its caller for the old attributes and size.
 */
#include "KPLVectorShapeUndoables.h"

#include "DocumentModel/KPLUndoRegistration/KPLUndoRegistration.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

namespace KPLVectorShapeUndoables {

void setCreatorClassName(platform::UndoManager &undoManager, const void *document,
                         const KPLVectorShapePtr &shape, const QString &creatorClassName,
                         qint64 shapeIdentifier)
{
    if (!shape)
        return;
    // Read before the change and captured by value: going from ("A", 3) to ("B", 5) registers a
    // call with ("A", 3), which on undo registers ("B", 5).
    const QString oldName = shape->creatorClassName();
    const qint64 oldIdentifier = shape->shapeIdentifier();
    KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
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
    KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
        updateShape(manager, document, shape, newAttributes, oldAttributes, newSize, oldSize);
    });
    shape->setShapeCreatorAttributes(newAttributes);
    // The setter above has already rebuilt the shape at its current bounds; this second pass
    // applies the size. Undoing 100 by 50 to 200 by 50 arrives here with 100 by 50. Without a
    // creator only the attributes change.
    if (KPLVectorShapeCreatorProtocol *creator = shape->creator())
        creator->updateShape(*shape, newSize);
}

void setCreatorClassName(VRNDocument &document, const KPLVectorShapePtr &shape,
                         const QString &creatorClassName, qint64 shapeIdentifier)
{
    // A document without an undo manager leaves the shape unchanged.
    if (const platform::UndoManagerPtr undoManager = document.undoManager())
        setCreatorClassName(*undoManager, &document, shape, creatorClassName, shapeIdentifier);
}

void updateShape(VRNDocument &document, const KPLVectorShapePtr &shape,
                 const QVariantMap &oldAttributes, const QVariantMap &newAttributes,
                 const platform::Size &oldSize, const platform::Size &newSize)
{
    if (const platform::UndoManagerPtr undoManager = document.undoManager())
        updateShape(*undoManager, &document, shape, oldAttributes, newAttributes, oldSize, newSize);
}

} // namespace KPLVectorShapeUndoables
