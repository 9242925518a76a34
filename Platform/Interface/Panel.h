#pragma once

#include "Interface/Window.h"

namespace platform {

// A window for palettes and inspectors: never main; floating panels stay
// above the document windows (Qt::Tool). With UtilityWindowMask (and
// TitledWindowMask) it is undecorated by the window manager and draws a small
// title bar of its own (frameView()): the title centred, dragging it moves
// the panel. Such a panel has no close button of the window manager: its
// owner puts one in the title bar.
class Panel : public Window
{
    PLATFORM_OBJECT(Panel, Window)

    Panel();
    Panel(const Rect &contentRect, unsigned styleMask);
    bool canBecomeMainWindow() const override { return false; }
    bool canBecomeKeyWindow() const override;
};

} // namespace platform
