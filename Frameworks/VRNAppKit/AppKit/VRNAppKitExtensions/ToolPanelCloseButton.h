#pragma once

#include "Interface/Button.h"
#include "Interface/Control.h"

namespace platform {
class Window;
}

// The close button of tool panels: a 13 x 13 point image of a black cross
// with a soft white shadow, no bezel. It has no target or action of its own:
// the panel makes its window the target of "performClose:".
class VRNToolPanelCloseButtonCell : public platform::Cell
{
    PLATFORM_OBJECT(VRNToolPanelCloseButtonCell, platform::Cell)

    static constexpr double ImageSize = 13;

    bool drawsItself() const override { return true; }
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;
    // The cross in an image rectangle of 13 x 13 points whose origin is given.
    static void drawCross(platform::GraphicsContext &context, const platform::Point &origin);
};

class VRNToolPanelCloseButton : public platform::Button
{
    PLATFORM_OBJECT(VRNToolPanelCloseButton, platform::Button)

    VRNToolPanelCloseButton() = default;
    explicit VRNToolPanelCloseButton(const platform::Rect &frame)
        : platform::Button(frame, QString())
    {
    }
    // Clicked alone, never reached by Tab: the keyboard goes round the
    // panel's own controls, as a window manager's close button stays out of
    // a window's key-view loop.
    void init() override;
};

namespace vrnappkit {

// A new close button for a tool panel: 13 points wide and as high as the
// window's title bar, enabled, showing only its cross.
std::shared_ptr<VRNToolPanelCloseButton> toolPanelCloseButton(const platform::Window &window);

} // namespace vrnappkit
