#pragma once

#include "Interface/Window.h"

// A borderless, transparent window that floats above the others and never
// takes the keyboard: feedback drawn over other windows.
class VRNOverlayWindow : public platform::Window
{
    PLATFORM_OBJECT(VRNOverlayWindow, platform::Window)

public:
    VRNOverlayWindow() : platform::Window(platform::Rect(0, 0, 0, 0), 0) {}
    void init() override;

    // A window over the rectangle (screen, y-down pixels) showing the view;
    // shown at once when display is true.
    static std::shared_ptr<VRNOverlayWindow>
    overlayWindowWithContentRect(const platform::Rect &rect,
                                 const std::shared_ptr<platform::View> &contentView, bool display);

    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
    bool hasShadow() const { return false; }
};
