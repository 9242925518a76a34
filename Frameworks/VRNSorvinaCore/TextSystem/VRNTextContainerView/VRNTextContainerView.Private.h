#pragma once

#include "Runtime/Range.h"

#include <QString>
#include <QVariant>

#include <memory>

class VRNTextStorage;
namespace platform {
class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
} // namespace platform

namespace vrntextview {

// Adds the attribute to the range as one undoable text edit of the document
// that holds the text (plainly, without undo, outside a document).
void addAttributeUndoably(VRNTextStorage &storage, const QString &name, const QVariant &value,
                          const platform::Range &range);

// A menu item like the given one, for another menu.
platform::MenuItemPtr copyOfItem(const platform::MenuItem &item);

} // namespace vrntextview
