#pragma once

#include "Runtime/Range.h"

#include <QString>
#include <QVariant>

class VRNTextStorage;

namespace vrntextview {

// Adds the attribute to the range as one undoable text edit of the document
// that holds the text (plainly, without undo, outside a document).
void addAttributeUndoably(VRNTextStorage &storage, const QString &name, const QVariant &value,
                          const platform::Range &range);

} // namespace vrntextview
