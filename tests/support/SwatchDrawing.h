#pragma once

// For test views that need to show where they are: a flat colour with a grey
// grid line every 100 units, so scrolling and zooming are visible.
// Header-only: the test programs that use it link the platform library.

#include "Geometry/Rect.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include <cmath>

namespace testsupport {

inline void drawSwatchWithGrid(platform::GraphicsContext &context, const platform::Rect &dirty,
                               const platform::Color &color, double gridGray)
{
    context.setFillColor(color);
    context.beginPath();
    context.moveTo(dirty.minX(), dirty.minY());
    context.lineTo(dirty.maxX(), dirty.minY());
    context.lineTo(dirty.maxX(), dirty.maxY());
    context.lineTo(dirty.minX(), dirty.maxY());
    context.closePath();
    context.fillPath();
    context.setStrokeColor(platform::Color::deviceGray(gridGray));
    context.setLineWidth(1);
    for (double x = std::floor(dirty.minX() / 100) * 100; x <= dirty.maxX(); x += 100) {
        context.beginPath();
        context.moveTo(x, dirty.minY());
        context.lineTo(x, dirty.maxY());
        context.strokePath();
    }
    for (double y = std::floor(dirty.minY() / 100) * 100; y <= dirty.maxY(); y += 100) {
        context.beginPath();
        context.moveTo(dirty.minX(), y);
        context.lineTo(dirty.maxX(), y);
        context.strokePath();
    }
}

} // namespace testsupport
