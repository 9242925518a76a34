#pragma once

namespace platform {

class Window;

// Gives the keyboard to the first control of the window's key-view loop,
// where Tab from nothing would go: an editable text field starts editing,
// its text all selected, so typing replaces it. The window need not be
// active yet (Qt then hands the focus on without the Tab by which a field
// starts editing). False when the loop is empty.
bool giveKeyboardToFirstKeyView(Window &window);

} // namespace platform
