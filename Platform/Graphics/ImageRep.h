#pragma once

#include "Geometry/Rect.h"
#include "Graphics/Image.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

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

// A page of a PDF document, drawn through the context's placed-page drawing:
// as vectors into a PDF context, rendered by poppler elsewhere. The page is
// shown as a viewer shows it: its crop box, turned by the page's rotation.
// bounds() is that box in points, origin (0, 0), and the size starts as its
// size.
//
// A representation made from PDF data keeps the data in a temporary file of
// its own for as long as it lives.
class PDFImageRep : public ImageRep
{
    PLATFORM_OBJECT(PDFImageRep, ImageRep)

    PDFImageRep();
    ~PDFImageRep() override;

    // Null with the error filled in when the file or data is not a PDF
    // document, or has no such page.
    static std::shared_ptr<PDFImageRep> fromFile(const QString &path, int pageIndex = 0,
                                                 Error *error = nullptr);
    static std::shared_ptr<PDFImageRep> fromData(const QByteArray &data, int pageIndex = 0,
                                                 Error *error = nullptr);

    // The file the page is drawn from (the temporary copy for data).
    const QString &filePath() const { return m_filePath; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageCount; }
    Rect bounds() const { return Rect(Point(), m_displaySize); }

    bool drawInRect(GraphicsContext &context, const Rect &rect) const override;

private:
    bool load(const QString &path, int pageIndex, Error *error);

    QString m_filePath;
    std::unique_ptr<QTemporaryFile> m_dataFile;
    int m_pageIndex = 0;
    int m_pageCount = 0;
    Rect m_cropBox;     // in the page's default user space
    int m_rotation = 0; // 0, 90, 180 or 270
    Size m_displaySize; // the crop box turned by the rotation
};

using PDFImageRepPtr = std::shared_ptr<PDFImageRep>;

} // namespace platform
