#pragma once

#include "AppKit/Views/VRNCenteringClipView/VRNCenteringClipView.h"

// The clip view of the document editor's scroll view: centres the document
// view and fills the area around it with the scroll view's background
// colour. The cursor over the document comes from the document view's cursor
// rectangle (the scroll view's document cursor), so the clip view adds no
// cursor rectangles of its own.
class VRNDocCenteringClipView : public VRNCenteringClipView
{
    PLATFORM_OBJECT(VRNDocCenteringClipView, VRNCenteringClipView)

    VRNDocCenteringClipView() = default;
    explicit VRNDocCenteringClipView(const platform::Rect &frame) : VRNCenteringClipView(frame) {}

    void resetCursorRects() override {}
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
};
