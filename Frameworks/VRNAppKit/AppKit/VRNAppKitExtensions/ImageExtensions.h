#pragma once

// Drawing and making images: upside down, as grab points at a fixed device
// size, tinted, PDF pages as bitmaps, fresh RGBA bitmaps; images by
// reference and their representations.

#include "Geometry/Rect.h"
#include "Graphics/Color.h"
#include "Graphics/Image.h"
#include "Graphics/PDFImageRep.h"
#include "Graphics/RepresentedImage.h"

#include <QList>
#include <QString>
#include <QUrl>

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

// A bitmap of the given size (truncated to whole pixels) with the PDF
// representation drawn over all of it, or at the representation's bounds
// times the factor. Null for a null representation or an empty size.
platform::Image bitmapImageForPDFRepresentation(const platform::PDFImageRep *rep,
                                                const platform::Size &imageSize);
platform::Image bitmapImageForPDFRepresentation(const platform::PDFImageRep *rep,
                                                double scaleFactor);

// --- images of representations

// A new image of the class (RepresentedImage or a subclass of it; another
// class is a caller's error) referring to the URL's file, read when the
// image is first drawn or asked for its representations.
platform::RepresentedImagePtr imageByReferencingURL(const platform::Class &cls, const QUrl &url);
template <typename T = platform::RepresentedImage>
std::shared_ptr<T> imageByReferencingURL(const QUrl &url)
{
    return std::static_pointer_cast<T>(imageByReferencingURL(T::staticClass(), url));
}

// Sets the size on every representation of the image.
void setSizeToAllRepresentations(const platform::RepresentedImage &image,
                                 const platform::Size &size);

// The image's representations that are kinds of the class, in order.
QList<platform::ImageRepPtr> representationsKindOfClass(const platform::RepresentedImage &image,
                                                        const platform::Class &cls);

// A new transparent bitmap of 8-bit RGBA samples (device RGB with alpha), its
// pixel size the given size truncated toward zero.
platform::Image rgbaBitmapImageWithPixelSize(const platform::Size &size);

} // namespace vrnappkit
