#pragma once

#include "Geometry/Rect.h"
#include "Graphics/Image.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

class GraphicsContext;

// A bitmap representation: a platform::Image drawn through the context's
// image drawing. Its size starts as the pixel size at the image's
// resolution (72 pixels per inch: one pixel per point).
class BitmapImageRep : public ImageRep
{
    PLATFORM_OBJECT(BitmapImageRep, ImageRep)

    // Null for a null image.
    static std::shared_ptr<BitmapImageRep> withImage(const Image &image);

    const Image &image() const { return m_image; }
    int pixelsWide() const override { return m_image.width(); }
    int pixelsHigh() const override { return m_image.height(); }
    bool drawInRect(GraphicsContext &context, const Rect &rect) const override;

private:
    Image m_image;
};

using BitmapImageRepPtr = std::shared_ptr<BitmapImageRep>;

} // namespace platform
