#pragma once

#include <memory>

namespace platform {
class View;
class ViewController;
} // namespace platform

// The view of a view controller that should take the keyboard first when
// the controller's view is shown (an editor pane becoming current, a dialog
// opening). The controller keeps it for as long as the controller lives.
namespace qor {

std::shared_ptr<platform::View> initialFirstResponder(const platform::ViewController &controller);
void setInitialFirstResponder(platform::ViewController &controller,
                              const std::shared_ptr<platform::View> &view);

} // namespace qor
