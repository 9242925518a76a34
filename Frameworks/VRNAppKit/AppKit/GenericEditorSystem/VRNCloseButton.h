#pragma once

#include "Interface/Button.h"
#include "Interface/Control.h"

// The look of an editor pane's close button: a small round mark drawn for
// the main state of its window (active or inactive) and for the mouse
// (normal, over it, pressed). Nothing of the platform's bezel is drawn.
class VRNCloseButtonCell : public platform::Cell
{
    PLATFORM_OBJECT(VRNCloseButtonCell, platform::Cell)

    enum class Look { Normal, Rollover, Pressed };
    // The size of the mark (points).
    static constexpr double ImageSize = 12;

    bool drawsItself() const override { return true; }
    bool rolloverState() const { return m_rollover; }
    void mouseEntered() { m_rollover = true; }
    void mouseExited() { m_rollover = false; }
    // A rectangle of the mark's size centred in the bounds, made integral.
    static platform::Rect imageRectForBounds(const platform::Rect &bounds);
    // What is drawn now: pressed while the button is down, rollover while the
    // mouse is over it.
    Look currentLook() const;
    bool isInMainWindow() const;
    void drawWithFrame(const platform::Rect &cellFrame, platform::View &controlView,
                       platform::GraphicsContext &context) override;
    void drawInteriorWithFrame(const platform::Rect &cellFrame, platform::View &controlView,
                               platform::GraphicsContext &context) override;
    static void drawMark(platform::GraphicsContext &context, const platform::Rect &rect,
                         bool active, Look look);

private:
    bool m_rollover = false;
};

// The close button of an editor pane.
class VRNCloseButton : public platform::Button
{
    PLATFORM_OBJECT(VRNCloseButton, platform::Button)

    VRNCloseButton() = default;
    explicit VRNCloseButton(const platform::Rect &frame) : platform::Button(frame, QString()) {}
    void init() override;
    std::shared_ptr<VRNCloseButtonCell> closeCell() const
    {
        return std::dynamic_pointer_cast<VRNCloseButtonCell>(cell());
    }
};
