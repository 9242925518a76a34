#pragma once

#include "Geometry/Rect.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

namespace platform {

class GraphicsContext;

// An image of the interface and of placed graphics: an ordered list of
// representations (bitmaps, PDF pages) of one picture, and a size in points.
// Drawing picks the representation that suits the destination (see
// bestRepresentation).
//
// An image made by reference to a file reads the file only when it is first
// drawn or its representations are first asked for: a PDF file gives a PDF
// representation of its first page, any other file a bitmap through the
// image readers. A file that cannot be read leaves the image without
// representations: it draws nothing, and representations() says why.
//
// Used from the interface thread; the lazy reading is guarded, so a drawing
// thread may ask for the representations too.
class RepresentedImage : public Object
{
    PLATFORM_OBJECT(RepresentedImage, Object)

    RepresentedImage();
    ~RepresentedImage() override;

    // Makes the image refer to the URL's file, dropping what it held; nothing
    // is read yet. Only local files can be referred to: any other URL gives
    // an image without representations (and an unsupported-scheme error).
    void initByReferencingURL(const QUrl &url);
    QUrl referencedURL() const;

    // The representations in order, reading the referenced file first when
    // that has not happened yet. The error says why a referenced file gave
    // none (it stays the same on later calls).
    QList<ImageRepPtr> representations(Error *error = nullptr) const;
    void addRepresentation(const ImageRepPtr &rep);
    void removeRepresentation(const ImageRepPtr &rep);
    // Whether the image has anything to draw (reading a referenced file).
    bool isValid(Error *error = nullptr) const;

    // The size set on the image, else that of its first representation, else
    // zero.
    Size size() const;
    void setSize(const Size &size);

    // The representation to draw into the rectangle of the context:
    // - into a PDF context, the first PDF representation (it stays vectors);
    // - else the smallest bitmap with at least the device pixels the
    //   rectangle covers;
    // - else the first PDF representation (rendered at the device's
    //   resolution);
    // - else the largest bitmap. Null without representations.
    ImageRepPtr bestRepresentation(const GraphicsContext &context, const Rect &rect) const;

    // Draws the best representation stretched over the rectangle at the
    // opacity (0..1). False when nothing was drawn.
    bool drawInRect(GraphicsContext &context, const Rect &rect, double fraction = 1.0) const;

private:
    // With the mutex held.
    void loadIfNeeded() const;

    mutable std::mutex m_mutex;
    mutable QList<ImageRepPtr> m_reps;
    mutable bool m_pendingLoad = false;
    mutable Error m_loadError;
    QUrl m_url;
    Size m_size;
    bool m_sizeSet = false;
};

using RepresentedImagePtr = std::shared_ptr<RepresentedImage>;

} // namespace platform
