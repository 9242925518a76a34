#pragma once

#include "Interface/Window.h"

#include <functional>

// The framework's window base class: an overlay container never becomes
// first responder (the document view beneath it does), and the toolbar's
// show/hide item reads "Hide Toolbar" or "Show Toolbar".
class VRNWindow : public platform::Window
{
    PLATFORM_OBJECT(VRNWindow, platform::Window)

    VRNWindow() = default;
    VRNWindow(const platform::Rect &contentRect, unsigned styleMask)
        : platform::Window(contentRect, styleMask)
    {
    }

    bool makeFirstResponder(const std::shared_ptr<platform::Responder> &responder) override;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
};

namespace VRNAppKit {

// Applies the test to the object and, while it answers true, along the
// responder chain: a responder's next responders; for a window after its own
// chain its delegate's chain, then its window controller's chain (unless the
// controller is the delegate); for a responder with supplemental targets (a
// window controller's document) those objects. False as soon as the test
// answers false; true when the whole walk completed.
bool applyToResponderChain(platform::Object *object,
                           const std::function<bool(platform::Object *)> &test);

} // namespace VRNAppKit
