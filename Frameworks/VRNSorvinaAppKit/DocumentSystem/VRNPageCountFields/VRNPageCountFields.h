#pragma once

class KPLObject;

namespace VRNPageCountFields {

// The page-number and page-count fields of every text of the document model
// are laid out anew, so that they show the numbers and the count after
// pages were added, removed or rearranged. Not undoable; main thread.
void updatePageFieldsOfDocumentModel(const KPLObject &model);

} // namespace VRNPageCountFields
