/*
 * Paints the translucent plate behind the size read-outs of a frame being dragged, working it out
 * from the view's bounds at every draw.
 */
#include "VRNFrameCreationOverlayBackgroundView.h"

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(VRNFrameCreationOverlayBackgroundView, [](platform::Class &) {})

void VRNFrameCreationOverlayBackgroundView::drawRect(const platform::Rect &,
                                                     platform::GraphicsContext &context)
{
    const platform::Rect b = bounds();
    const platform::Rect inset(b.minX() + 5, b.minY() + 5, b.width() - 10, b.height() - 10);
    // The insets take 10 off both sides, so a 132 x 58 view leaves 122 x 48.
    if (inset.width() <= 0 || inset.height() <= 0)
        return;
    platform::BezierPath plate = platform::BezierPath::withRoundedRect(inset, 5, 5);
    const platform::Color dark = platform::Color::deviceRGB(0, 0, 0, 0.6);
    context.setFillColor(dark);
    context.fillPath(plate);
    context.setStrokeColor(dark);
    plate.setLineWidth(5);
    context.strokePath(plate);
    context.setStrokeColor(platform::Color::white());
    // Drawn last, this narrower line leaves 1.5 of the dark stroke outside it.
    plate.setLineWidth(2);
    context.strokePath(plate);
}
