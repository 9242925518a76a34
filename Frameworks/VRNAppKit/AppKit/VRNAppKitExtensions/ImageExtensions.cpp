/*
 * Cuts, draws, tints and creates images on top of the platform's Image, GraphicsContext and
 * PDFImageRep. Both drawing functions take their pixels through imagePart, then change the context
 * between saveGState and restoreGState, so the caller's transformation and alpha come back. The
 * functions that make a bitmap of a given size check it first and answer a null image when it is
 * below one pixel or too large. Nothing is kept between calls.
 */
#include "AppKit/VRNAppKitExtensions/ImageExtensions.h"

#include "Categories/ArrayExtensions.h"
#include "Graphics/CairoContext.h"
#include "Graphics/ColorSpace.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PDFImageRep.h"
#include "Runtime/Exception.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace vrnappkit {

// For an image 100 rows high, a source with y 10 and height 20 has maxY 30, so the cut takes rows
// 70 to 89. A source with just one zero side is not the whole image: its cut is empty and the
// answer null.
Image imagePart(const Image &image, const Rect &source)
{
    if (image.isNull() || (source.size.width == 0 && source.size.height == 0))
        return image;
    // Image rows run top to bottom; source rectangles count y upwards.
    const QRect rows(int(std::floor(source.minX())),
                     int(std::floor(image.height() - source.maxY())),
                     int(std::ceil(source.size.width)), int(std::ceil(source.size.height)));
    // Clipped first, since QImage::copy pads whatever lies outside the image with blank pixels.
    const QRect clipped = rows.intersected(QRect(0, 0, image.width(), image.height()));
    if (clipped.isEmpty())
        return {};
    if (clipped == QRect(0, 0, image.width(), image.height()))
        return image;
    return Image::fromQImage(image.toQImage().copy(clipped));
}

void drawFlippedInRect(GraphicsContext &context, const Image &image, const Rect &destination,
                       const Rect &source, double fraction)
{
    const Image part = imagePart(image, source);
    if (part.isNull())
        return;
    // In the flipped coordinates y becomes minY + height - y: with minY 10 and height 30, 0 lands
    // on 40 and 30 on 10. The image thus covers the same destination, and its rectangle starts at
    // y 0 instead of minY.
    context.saveGState();
    context.translateCTM(0, destination.minY() + destination.size.height);
    context.scaleCTM(1, -1);
    context.setAlpha(std::clamp(fraction, 0.0, 1.0));
    context.drawImage(Rect(destination.minX(), 0, destination.size.width, destination.size.height),
                      part);
    context.restoreGState();
}

void drawAsGrabpointAtPoint(GraphicsContext &context, const Image &image, const Point &point,
                            const Size &size, const Rect &source, double fraction)
{
    const Image part = imagePart(image, source);
    if (part.isNull())
        return;
    // Read before it is cancelled below, as both its inverse and the point's device position come
    // from it.
    const AffineTransform m = context.ctm();
    context.saveGState();
    // Device space, with the origin on the point's device position.
    context.concatCTM(m.inverted());
    const Point device = m.transformPoint(point);
    context.translateCTM(device.x, device.y);
    // Only two zero sides ask for the own size, which is that of the cut part, not of the whole
    // image.
    const bool ownSize = size.width == 0 && size.height == 0;
    const double w = ownSize ? part.width() : size.width;
    const double h = ownSize ? part.height() : size.height;
    // Device space of screens and bitmaps counts pixel rows downwards; that
    // of a PDF page grows upwards like user space. Images stay upright.
    if (!context.isPDFContext())
        context.scaleCTM(1, -1);
    context.setAlpha(std::clamp(fraction, 0.0, 1.0));
    context.drawImage(Rect(-w / 2, -h / 2, w, h), part);
    context.restoreGState();
}

Image tintedImageWithColor(const Image &image, const Color &color)
{
    if (image.isNull() || !color.isValid())
        return image;
    QImage pixels = image.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const RGBA rgba = color.toRGBA();
    QPainter painter(&pixels);
    // SourceAtop weighs the colour by the alpha already there and keeps that alpha: opaque red
    // over a pixel of alpha 0.5 gives red at alpha 0.5.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(pixels.rect(), QColor::fromRgbF(float(rgba.red), float(rgba.green),
                                                     float(rgba.blue), float(rgba.alpha)));
    painter.end();
    Image tinted = Image::fromQImage(pixels.convertToFormat(QImage::Format_ARGB32));
    tinted.setResolution(image.horizontalResolution(), image.verticalResolution());
    return tinted;
}

Image bitmapImageForPDFRepresentation(const PDFImageRep *rep, const Size &imageSize)
{
    // Checked as doubles before the conversion to int. The negated test also turns away NaN, and
    // 16384 by 16384 is exactly the limit of 2^28 pixels and still passes.
    const double w = std::trunc(imageSize.width), h = std::trunc(imageSize.height);
    if (!rep || !(w >= 1 && h >= 1) || w * h > double(1 << 28))
        return {};
    const auto context = CairoContext::forBitmap(int(w), int(h));
    if (!rep->drawInRect(*context, Rect(0, 0, w, h)))
        return {};
    return Image::fromQImage(context->image());
}

Image bitmapImageForPDFRepresentation(const PDFImageRep *rep, double scaleFactor)
{
    if (!rep || !(scaleFactor > 0))
        return {};
    // Rounding leaves the other overload nothing to truncate: 100.3 points at 2 become 201 pixels.
    // A side that rounds to 0 gives a null image.
    const Size bounds = rep->bounds().size;
    // Whole pixels: a page of 100.2 points at 2 is 200 pixels, not 201.
    return bitmapImageForPDFRepresentation(
        rep, Size(std::round(bounds.width * scaleFactor), std::round(bounds.height * scaleFactor)));
}

RepresentedImagePtr imageByReferencingURL(const Class &cls, const QUrl &url)
{
    // The static cast below checks nothing itself, so the class has to be proved first.
    PLATFORM_PARAMETER_ASSERT(cls.isSubclassOf(RepresentedImage::staticClass()));
    auto image = std::static_pointer_cast<RepresentedImage>(cls.createInstance());
    PLATFORM_ASSERT(image, QStringLiteral("The image class %1 makes no instances").arg(cls.name()));
    image->initByReferencingURL(url);
    return image;
}

void setSizeToAllRepresentations(const RepresentedImage &image, const Size &size)
{
    for (const ImageRepPtr &rep : image.representations())
        rep->setSize(size);
}

QList<ImageRepPtr> representationsKindOfClass(const RepresentedImage &image, const Class &cls)
{
    return QORFoundation::arrayWithObjectsKindOfClass(image.representations(), cls);
}

Image rgbaBitmapImageWithPixelSize(const Size &size)
{
    const double w = std::trunc(size.width), h = std::trunc(size.height);
    if (!(w >= 1 && h >= 1) || w * h > 1 << 28)
        return {};
    const int width = int(w), height = int(h);
    // Colour and alpha are separate buffers without row padding: 2 by 2 pixels take 12 colour
    // bytes and 4 alpha bytes. The zero alpha makes the bitmap transparent.
    return Image(width, height, 8, ColorSpace::deviceRGB(),
                 QByteArray(qsizetype(width) * height * 3, '\0'),
                 QByteArray(qsizetype(width) * height, '\0'));
}

} // namespace vrnappkit
