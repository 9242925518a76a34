#pragma once

// Drawing and making images: upside down, as grab points at a fixed device
// size, tinted, and fresh RGBA bitmaps.

#include "Geometry/Rect.h"
#include "Graphics/Color.h"
#include "Graphics/Image.h"

#include <QString>

namespace platform {
class GraphicsContext;
}

namespace vrnappkit {

// The part of the image inside the source rectangle (in image pixels, y
// growing upwards as in drawing); a zero rectangle means the whole image.
platform::Image imagePart(const platform::Image &image, const platform::Rect &source);

// Draws the source part of the image upside down into the destination.
void drawFlippedInRect(platform::GraphicsContext &context, const platform::Image &image,
                       const platform::Rect &destination, const platform::Rect &source,
                       double fraction);

// Draws the source part of the image centred on the point at a fixed size in
// device units, whatever the scale, rotation or flip of the current
// transformation; a zero size draws it at the image's own size.
void drawAsGrabpointAtPoint(platform::GraphicsContext &context, const platform::Image &image,
                            const platform::Point &point, const platform::Size &size,
                            const platform::Rect &source, double fraction);

// A copy whose visible pixels take the colour, keeping their coverage;
// transparent pixels stay transparent.
platform::Image tintedImageWithColor(const platform::Image &image, const platform::Color &color);

// A bitmap of the first page of a PDF file (its crop box) drawn into the
// given size, or at the page's size times the factor. Null when the file
// cannot be read or the size is empty.
platform::Image bitmapImageForPDF(const QString &path, const platform::Size &imageSize);
platform::Image bitmapImageForPDF(const QString &path, double scaleFactor);

// A new transparent bitmap of 8-bit RGBA samples (device RGB with alpha), its
// pixel size the given size truncated toward zero.
platform::Image rgbaBitmapImageWithPixelSize(const platform::Size &size);

} // namespace vrnappkit
