#pragma once

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/UndoManager.h"

class VRNDocument;

// The undoable changes a document offers for vector shapes: each registers
// the same operation with the old and new values exchanged on the
// document's undo manager (target: the document, compared by identity only),
// so the undo manager keeps the step's action name across undo and redo,
// and then performs the change. The registered actions hold the shape; the
// undo manager is held weakly.
namespace KPLVectorShapeUndoables {

// Sets the creator class name and the shape identifier (turning a shape
// into an editable path and back).
void setCreatorClassName(platform::UndoManager &undoManager, const void *document,
                         const KPLVectorShapePtr &shape, const QString &creatorClassName,
                         qint64 shapeIdentifier);

// Sets the creator attributes (which lets the creator rebuild the shape)
// and has the creator rebuild the shape at the new size.
void updateShape(platform::UndoManager &undoManager, const void *document,
                 const KPLVectorShapePtr &shape, const QVariantMap &oldAttributes,
                 const QVariantMap &newAttributes, const platform::Size &oldSize,
                 const platform::Size &newSize);

// The same on a document: its undo manager, the document as target.
void setCreatorClassName(VRNDocument &document, const KPLVectorShapePtr &shape,
                         const QString &creatorClassName, qint64 shapeIdentifier);
void updateShape(VRNDocument &document, const KPLVectorShapePtr &shape,
                 const QVariantMap &oldAttributes, const QVariantMap &newAttributes,
                 const platform::Size &oldSize, const platform::Size &newSize);

} // namespace KPLVectorShapeUndoables
