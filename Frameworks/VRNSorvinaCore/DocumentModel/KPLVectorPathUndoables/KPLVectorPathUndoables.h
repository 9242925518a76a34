#pragma once

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "Foundation/UndoManager.h"

class VRNDocument;

// The undoable element changes a document offers for vector paths: each
// performs the change and registers the reverse call on the document's undo
// manager (target: the document, compared by identity only), so undo and
// redo run through the same functions and the undo manager keeps the step's
// action name across them. A change that is refused (see KPLVectorPath's
// insertion and removal) registers nothing. The registered actions hold the
// path; the undo manager is held weakly.
namespace KPLVectorPathUndoables {

// Nothing at all happens when the new path equals the old one.
void setBezierPath(platform::UndoManager &undoManager, const void *document,
                   const KPLVectorPathPtr &vectorPath, const platform::BezierPath &path,
                   const platform::BezierPath &oldPath);
// Reverse: removal at the same index.
bool insertPathElementDesc(platform::UndoManager &undoManager, const void *document,
                           const KPLVectorPathPtr &vectorPath,
                           const KPLPathElementDescriptor &descriptor, int index,
                           platform::Error *error = nullptr);
// Reverse: insertion of the element read before the removal (shown points).
bool removePathElementAtIndex(platform::UndoManager &undoManager, const void *document,
                              const KPLVectorPathPtr &vectorPath, int index,
                              platform::Error *error = nullptr);
// Reverse: the descriptor read before the change.
void setElementDescriptor(platform::UndoManager &undoManager, const void *document,
                          const KPLVectorPathPtr &vectorPath,
                          const KPLPathElementDescriptor &descriptor, int index);

// The same on a document: its undo manager, the document as target.
void setBezierPath(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                   const platform::BezierPath &path, const platform::BezierPath &oldPath);
bool insertPathElementDesc(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                           const KPLPathElementDescriptor &descriptor, int index,
                           platform::Error *error = nullptr);
bool removePathElementAtIndex(VRNDocument &document, const KPLVectorPathPtr &vectorPath, int index,
                              platform::Error *error = nullptr);
void setElementDescriptor(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                          const KPLPathElementDescriptor &descriptor, int index);

} // namespace KPLVectorPathUndoables
