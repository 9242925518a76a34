/*
 * Draws a small black cross and wraps it in a button that takes no keyboard focus.
 * toolPanelCloseButton sizes a new button to a window's title bar, init gives it the cross-drawing
 * cell, and drawing then goes from drawWithFrame through drawInteriorWithFrame to drawCross. The
 * image size constant ties these together: it is both the button's width and the square that the
 * cross is centred in.
 */
#include "AppKit/VRNAppKitExtensions/ToolPanelCloseButton.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

#include <QWidget>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNToolPanelCloseButtonCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNToolPanelCloseButton, [](Class &) {})

void VRNToolPanelCloseButtonCell::drawCross(GraphicsContext &context, const Point &origin)
{
    // Both diagonals are symmetric about 6.5, the middle of the 13 point image: (3.5 + 9.5) / 2.
    const std::pair<Point, Point> strokes[] = {
        {{3.5, 9.5}, {9.5, 3.5}},
        {{3.5, 3.5}, {9.5, 9.5}},
    };
    for (const auto &[from, to] : strokes) {
        // Each stroke has its own saved state and its own shadow, so the second stroke's shadow
        // also falls on the first where they cross.
        context.saveGState();
        context.setShadow(Size(0.1, 0.1), 2, Color::calibratedRGB(1, 1, 1, 0.65));
        context.setStrokeColor(Color::black());
        context.setLineWidth(1);
        context.beginPath();
        context.moveTo(origin.x + from.x, origin.y + from.y);
        context.lineTo(origin.x + to.x, origin.y + to.y);
        context.strokePath();
        context.restoreGState();
    }
}

void VRNToolPanelCloseButtonCell::drawWithFrame(const Rect &frame, View &view,
                                                GraphicsContext &context)
{
    drawInteriorWithFrame(frame, view, context);
}

void VRNToolPanelCloseButtonCell::drawInteriorWithFrame(const Rect &frame, View &,
                                                        GraphicsContext &context)
{
    // The image sits in the middle of the frame's height.
    const double y = frame.minY() + std::max(0.0, (frame.size.height - ImageSize) / 2);
    // Only the height is centred: a 22 point frame gives an offset of 4.5. In a frame lower than
    // 13 points the offset stays 0, so the image starts at minY and sticks out at the other end.
    drawCross(context, Point(frame.minX(), y));
}

void VRNToolPanelCloseButton::init()
{
    Button::init();
    setCell(create<VRNToolPanelCloseButtonCell>());
    setEnabled(true);
    // The inner control widget may be absent. Where it exists it needs the same policy as the
    // outer widget, or it could still take focus by itself.
    if (QWidget *control = controlWidget())
        control->setFocusPolicy(Qt::NoFocus);
    widget()->setFocusPolicy(Qt::NoFocus);
}

namespace vrnappkit {

std::shared_ptr<VRNToolPanelCloseButton> toolPanelCloseButton(const Window &window)
{
    return create<VRNToolPanelCloseButton>(
        Rect(0, 0, VRNToolPanelCloseButtonCell::ImageSize, heightOfTitleBar(window)));
}

} // namespace vrnappkit
