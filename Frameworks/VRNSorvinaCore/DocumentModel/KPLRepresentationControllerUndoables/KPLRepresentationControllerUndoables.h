#pragma once

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Foundation/UndoManager.h"

// The undoable changes a document offers the controllers of its
// representations: each applies the new value and registers the same
// operation with the values swapped on the document's undo manager (target:
// the document, compared by identity only), keeping the action name across
// undo and redo. Equal new and old values register nothing and change
// nothing. The registered actions hold the representation; the undo
// manager is held weakly.
namespace KPLRepresentationControllerUndoables {

void setTransformPrefix(platform::UndoManager &undoManager, const void *document,
                        const KPLRepresentationPtr &representation,
                        const VRNTransformPrefixPtr &prefix, const VRNTransformPrefixPtr &oldPrefix,
                        KPLTransformMode transformMode);
void changeRepresentationFlag(platform::UndoManager &undoManager, const void *document,
                              const KPLRepresentationPtr &representation, quint64 flag, bool state,
                              bool oldState);
void setRepresentationFlags(platform::UndoManager &undoManager, const void *document,
                            const KPLRepresentationPtr &representation, quint64 flags,
                            quint64 oldFlags);
void setPathBounds(platform::UndoManager &undoManager, const void *document,
                   const KPLRepresentationPtr &representation, const platform::Rect &bounds,
                   const platform::Rect &oldBounds, KPLTransformMode resizeMode);

} // namespace KPLRepresentationControllerUndoables
