#pragma once

#include "Geometry/Rect.h"
#include "Graphics/Image.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

class GraphicsContext;

// One way of drawing an image: a bitmap, or a page of a PDF. A
// RepresentedImage holds several of them and draws the one that suits the
// destination best.
//
// Every representation has a size in points, the size it is drawn at when
// nothing else is asked for; setting it changes that size, not the pixels or
// the page.
class ImageRep : public Object
{
    PLATFORM_OBJECT(ImageRep, Object)

    Size size() const { return m_size; }
    void setSize(const Size &size) { m_size = size; }

    // The pixel dimensions of a bitmap; 0 for a representation that draws at
    // any resolution.
    virtual int pixelsWide() const { return 0; }
    virtual int pixelsHigh() const { return 0; }

    // Draws the whole representation stretched over the rectangle (user
    // space of the context). False when it could draw nothing.
    virtual bool drawInRect(GraphicsContext &context, const Rect &rect) const = 0;

protected:
    Size m_size;
};

using ImageRepPtr = std::shared_ptr<ImageRep>;

} // namespace platform
