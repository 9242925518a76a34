#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class Event;

// The one key-binding table of the system: which actions a key press means
// to text and list views (arrows -> "moveUp:", Escape -> "cancelOperation:",
// Return -> "insertNewline:", Backspace -> "deleteBackward:", Ctrl+A ->
// "selectAll:" ...). Shift adds the selection-extending forms
// ("moveUpAndModifySelection:"). An empty list means the key has no binding.
QStringList actionsForKeyEvent(const Event &event);

} // namespace platform
