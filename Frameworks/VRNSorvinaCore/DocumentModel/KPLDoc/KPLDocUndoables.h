#pragma once

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"

#include "Runtime/Error.h"

#include <QSet>

// Merging objects that come from elsewhere (pasted, duplicated, dragged in)
// into a document as undoable steps of its document: their managed styles
// become the document's (a matching style replaces each in its owners, a new
// one is added by an add-style command) and their contents take the
// document's own content types. Placing the objects is up to the caller.
namespace KPLDocUndoables {

// The object and everything below it; stops at the first failure (what was
// merged before stays merged, its commands on the undo stack). An object
// type other than a content type cannot be merged: the merge fails with an
// error naming it.
bool mergeObject(KPLDoc &model, const platform::ObjectPtr &object, platform::Error *error);
bool mergeSingleObject(KPLDoc &model, const platform::ObjectPtr &object,
                       QSet<const platform::Object *> &processed,
                       QList<platform::ObjectPtr> &keptAlive, platform::Error *error);
// The styles a text uses; false for an object that is no text.
bool mergeStylesFromTextObject(KPLDoc &model, const platform::ObjectPtr &text,
                               platform::Error *error);
// The style the document uses from now on, or null (no manager for its
// class, or a failed add-style command).
KPLGenericStylePtr mergeStyle(KPLDoc &model, const KPLGenericStylePtr &style,
                              platform::Error *error);

} // namespace KPLDocUndoables
