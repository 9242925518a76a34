#pragma once

#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

class VRNDocument;

// The edits of a document's text storages that do not come from a text
// view's own typing: each registers its inverse on the document's undo
// manager (target: the document), then performs the edit. The inverse is
// one of these operations, so undo and redo take the same road and
// register each other; the undo manager carries the step's name across.
// Registrations fall into the group open at the time, so one style change
// over several runs is one undo step.
//
// Saved texts keep the override hints of their representations, and
// restored attributes keep the hints they had, so undoing an edit never
// turns local formatting back into style-following text.
namespace VRNTextStorageUndoables {

void applyChangeOfStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                        const KPLGenericStylePtr &style, const platform::Range &range,
                        const QStringList &overrideHints, const QStringList &changedAttributeKeys);
// An empty range does nothing.
void setAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                   const platform::AttributeDictionary &attributes, const platform::Range &range);
void addAttribute(VRNDocument &document, const VRNTextStoragePtr &storage, const QString &name,
                  const QVariant &value, const platform::Range &range);
void removeAttribute(VRNDocument &document, const VRNTextStoragePtr &storage, const QString &name,
                     const platform::Range &range);
void removeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                      const QStringList &names, const platform::Range &range);
// A null style throws KPLOBJInvalArgException.
void setTextStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                  const KPLGenericStylePtr &style, const platform::Range &range);
void setParagraphStyle(VRNDocument &document, const VRNTextStoragePtr &storage,
                       const KPLGenericStylePtr &style, const platform::Range &range);
void replaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                       const platform::Range &range, const platform::AttributedString &text);
void replaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                       const platform::Range &range, const QString &text);
void realReplaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                           const platform::Range &range, const platform::AttributedString &text);
void realReplaceCharacters(VRNDocument &document, const VRNTextStoragePtr &storage,
                           const platform::Range &range, const QString &text);
// Report "No Attachment char at specified character index" and do nothing
// without an attachment character at index.
void restyleTextField(VRNDocument &document, const VRNTextStoragePtr &storage, qint64 index,
                      const KPLGenericStylePtr &style, qint64 subType);
void updateTextField(VRNDocument &document, const VRNTextStoragePtr &storage, qint64 index,
                     const QVariantMap &values);
// Nothing when the range holds no representation of the kind.
void convertTextStylesToFreeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                                       const platform::Range &range);
void convertParagraphStylesToFreeAttributes(VRNDocument &document, const VRNTextStoragePtr &storage,
                                            const platform::Range &range);

} // namespace VRNTextStorageUndoables
