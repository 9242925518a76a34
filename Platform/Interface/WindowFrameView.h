#pragma once

#include "Interface/View.h"

namespace platform {

// The frame view of a window that draws its own title bar (Window::
// frameView()): a strip of Window::SmallTitleBarHeight along the top that
// shows the window's title, centred in a small font, and the window's content
// view below it, which it keeps filling the rest. Views put into the title
// bar are its subviews in front of the content view; they follow its size by
// their autoresizing masks.
//
// Dragging the strip moves the window: the window manager does it when it
// offers a system move, else the view moves the window by the mouse's
// movement itself.
class WindowFrameView : public View
{
    PLATFORM_OBJECT(WindowFrameView, View)

    WindowFrameView() = default;
    explicit WindowFrameView(const Rect &frame) : View(frame) {}

    // The title-bar strip and the content area below it (view coordinates,
    // y up).
    Rect titleBarRect() const;
    Rect contentRect() const;

    // The narrowest frame whose title bar shows the title whole, between
    // the margins kept for the bar's buttons.
    static double widthShowingTitle(const QString &title);

    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    void resizeSubviewsWithOldSize(const Size &oldSize) override;
    bool acceptsFirstMouse(const Event *event) override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;

private:
    // A press in the title bar that the window manager did not take over:
    // where it was, in window coordinates.
    bool m_moving = false;
    Point m_pressLocation;
};

} // namespace platform
