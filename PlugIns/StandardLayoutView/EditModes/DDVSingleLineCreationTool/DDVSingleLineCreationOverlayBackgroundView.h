#pragma once

#include "EditModes/Generic/VRNFrameCreationOverlayBackgroundView.h"

// The plate behind the length and angle overlay of the single-line tool: the
// same dark rounded plate as the frame size overlay.
class DDVSingleLineCreationOverlayBackgroundView : public VRNFrameCreationOverlayBackgroundView
{
    PLATFORM_OBJECT(DDVSingleLineCreationOverlayBackgroundView,
                    VRNFrameCreationOverlayBackgroundView)

    DDVSingleLineCreationOverlayBackgroundView() = default;
    explicit DDVSingleLineCreationOverlayBackgroundView(const platform::Rect &frame)
        : VRNFrameCreationOverlayBackgroundView(frame)
    {
    }
};
