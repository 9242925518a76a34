#pragma once

#include "Interface/Window.h"

#include <memory>

namespace testsupport {

// A window of the given content size, made key and shown, once Qt has placed
// it (the shared application is made first).
std::shared_ptr<platform::Window> shownWindow(double width, double height,
                                              unsigned styleMask = platform::TitledWindowMask |
                                                                   platform::ClosableWindowMask);

// Makes a window made elsewhere key and shows it, once Qt has placed it.
void showWindow(const std::shared_ptr<platform::Window> &window);

} // namespace testsupport
