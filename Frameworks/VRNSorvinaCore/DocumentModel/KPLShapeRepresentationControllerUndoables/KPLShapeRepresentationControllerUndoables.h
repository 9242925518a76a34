#pragma once

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "Foundation/UndoManager.h"

class KPLColor;

// The undoable changes a document offers the controllers of its shape
// representations: each registers its reverse with the current values on
// the document's undo manager (target: the document, compared by identity
// only), keeping the action name across undo and redo, then applies the new
// values. The registered actions hold the shape; the undo manager is held
// weakly.
namespace KPLShapeRepresentationControllerUndoables {

void setLineOverprintColor(platform::UndoManager &undoManager, const void *document,
                           const KPLShapeRepresentationPtr &shape,
                           const std::shared_ptr<KPLColor> &color);
void setFillOverprintColor(platform::UndoManager &undoManager, const void *document,
                           const KPLShapeRepresentationPtr &shape,
                           const std::shared_ptr<KPLColor> &color);
void setContentOverprintColor(platform::UndoManager &undoManager, const void *document,
                              const KPLShapeRepresentationPtr &shape,
                              const std::shared_ptr<KPLColor> &color);
// The frame's and its content's bounds and transforms in one edit of the
// frame; the content ends with exactly the values given. Without a content
// representation only the frame's.
void setGeometry(platform::UndoManager &undoManager, const void *document,
                 const KPLShapeRepresentationPtr &shape, const platform::Rect &shapeBounds,
                 const VRNTransformPrefixPtr &shapePrefix, const platform::Rect &contentBounds,
                 const VRNTransformPrefixPtr &contentPrefix);

} // namespace KPLShapeRepresentationControllerUndoables
