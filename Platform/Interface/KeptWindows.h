#pragma once

namespace platform {

// Whether the user keeps windows at quit (the boolean user default
// "NSQuitAlwaysKeepsWindows", off unless set): only then are the windows of
// a run stored at its end (Application::saveRestorableState) and brought
// back at the next launch (Application::restoreWindows). Without it a launch
// brings nothing back and the store of an earlier run is dropped.
bool quitKeepsWindows();

} // namespace platform
