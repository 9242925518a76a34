#pragma once

#include <memory>

class KPLObject;

namespace platform {
class UndoManager;
}

namespace VRNPageCountFields {

// The page-number and page-count fields of every text of the document model
// are laid out anew, so that they show the numbers and the count after
// pages were added, removed or rearranged. Not undoable; main thread.
void updatePageFieldsOfDocumentModel(const KPLObject &model);

// Adds to the undo step being recorded (a group must be open) that undoing
// or redoing it lays the page fields out anew once the whole step is done,
// and so again each time. Without an open group nothing is registered: no
// step of its own is made. Main thread.
void updatePageFieldsAfterUndoAndRedo(const std::shared_ptr<KPLObject> &model,
                                      const std::shared_ptr<platform::UndoManager> &undoManager);

} // namespace VRNPageCountFields
