/*
 * Makes a window for display only: init() has it ignore input and appear without activating, and
 * the factory gives it a view and a frame before optionally bringing it to the front.
 */
#include "AppKit/VRNOverlayWindow/VRNOverlayWindow.h"

#include "Interface/View.h"

#include <QWidget>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNOverlayWindow, [](Class &) {})

void VRNOverlayWindow::init()
{
    Window::init();
    setReleasedWhenClosed(false);
    setFloatingPanel(true);
    if (QWidget *widget = this->widget()) {
        // Replaces the whole flag set. Qt hides a visible widget on this call, so it belongs
        // before the first showing.
        widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
}

std::shared_ptr<VRNOverlayWindow> VRNOverlayWindow::overlayWindowWithContentRect(
    const Rect &rect, const std::shared_ptr<View> &contentView, bool display)
{
    auto window = create<VRNOverlayWindow>();
    if (contentView)
        window->setContentView(contentView);
    window->setFrame(rect, display);
    if (display)
        window->orderFront(nullptr);
    return window;
}
