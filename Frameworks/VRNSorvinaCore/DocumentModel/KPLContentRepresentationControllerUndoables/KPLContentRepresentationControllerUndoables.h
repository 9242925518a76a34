#pragma once

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "Foundation/UndoManager.h"

// The undoable grouping a document offers the controllers of its content
// representations: each changes the content representation's content and
// registers its reverse on the document's undo manager (target: the
// document, compared by identity only). The action name stays across undo
// and redo. The registered actions hold the objects they move; the undo
// manager is held weakly.
namespace KPLContentRepresentationControllerUndoables {

// Groups within the representation's content and gives the group a copy of
// the current fill and line styles of the model root (when it has them).
// Null (nothing registered) when grouping refuses the shapes. Its undo puts
// every shape back at the index it had, so undo and redo restore the content
// exactly.
std::shared_ptr<KPLShapeRepresentation>
groupSubRepresentations(platform::UndoManager &undoManager, const void *document,
                        const KPLContentRepresentationPtr &representation,
                        const QList<std::shared_ptr<KPLShapeRepresentation>> &shapes,
                        const std::shared_ptr<KPLContentType> &groupType,
                        const platform::Class &shapeClass, int areaOperation,
                        const KPLObjectPtr &documentModel);
// Nothing for a group that is not in the content.
void ungroupRepresentation(platform::UndoManager &undoManager, const void *document,
                           const KPLContentRepresentationPtr &representation,
                           const std::shared_ptr<KPLShapeRepresentation> &group);
void regroupRepresentations(platform::UndoManager &undoManager, const void *document,
                            const KPLContentRepresentationPtr &representation,
                            const QList<std::shared_ptr<KPLRepresentation>> &representations,
                            const std::shared_ptr<KPLShapeRepresentation> &group,
                            qint64 groupInsertionIndex);

} // namespace KPLContentRepresentationControllerUndoables
