#pragma once

#include "Interface/View.h"

// The dark rounded plate behind the size overlay of frame creation: the
// bounds inset by 5 as a rounded rectangle of radius 5, filled and stroked
// (5 wide) in black at alpha 0.6, then outlined in white 2 wide.
class VRNFrameCreationOverlayBackgroundView : public platform::View
{
    PLATFORM_OBJECT(VRNFrameCreationOverlayBackgroundView, platform::View)

    VRNFrameCreationOverlayBackgroundView() = default;
    explicit VRNFrameCreationOverlayBackgroundView(const platform::Rect &frame)
        : platform::View(frame)
    {
    }
    bool isOpaque() const override { return false; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
};
