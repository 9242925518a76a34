#pragma once

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"

#include <QImage>

#include <atomic>
#include <functional>

// The base of the effects drawn behind a frame (shadows, reflections). They
// ignore the path they are given and work on the shape representation of the
// rendering context (KPLRasterizerShape): the frame with its content is drawn
// into an offscreen bitmap that is blurred or faded and composited.
//
// Screen images are cached in the representation, one entry per rasterizer
// (two rasterizers of a group never take each other's image), and rebuilt
// when the frame's drawn area or the rasterizer's settings change. Print
// output (drawing flag 0x10000000) makes a new image every time and never
// reads or writes the cache. Offscreen bitmaps are bounded in size: a frame
// too large for the nominal scale is rendered at a lower one.
class KPLAbstractBackgroundRasterizer : public KPLRasterizer
{
    PLATFORM_OBJECT(KPLAbstractBackgroundRasterizer, KPLRasterizer)

    // The largest side, and the largest pixel count, of an offscreen bitmap.
    static constexpr int maximumImageSide = 4096;
    static constexpr qint64 maximumImagePixels = 4096LL * 2048;

    KPLAbstractBackgroundRasterizer() = default;

    // Plain init is a programming error: background effects are made for a
    // document.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;

    platform::ObjectPtr colorStyle() const
    {
        return linkedObjectForKey(KPLBackgroundRasterizerLinkColor);
    }
    // Null is an assertion failure.
    virtual void setColorStyle(const platform::ObjectPtr &color);

    double allowanceIgnoringMiterLimit(bool) const { return 0; }
    bool isValid() const override { return colorStyle() != nullptr; }
    unsigned type() const override { return KPLRasterizerTypeBackground; }

    using KPLRasterizer::replaceStyle;
    using KPLRasterizer::shouldReplaceStyle;
    bool shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                            const platform::ObjectPtr &newStyle) const override;
    void replaceStyle(const platform::ObjectPtr &oldStyle,
                      const platform::ObjectPtr &newStyle) override;

    QSet<QString> observableKeyPaths() const override;

    // The scale of screen images (pixels per point); 2 unless set.
    static double screenScaleFactor();
    static void setScaleFactorForScreen(double factor);
    // How many offscreen images all background rasterizers have made.
    static quint64 imagesMade() { return s_imagesMade.load(); }

    // The image for the context's representation: for the screen the cached
    // one when its key still matches, else a new one (stored for the screen).
    struct OffscreenImage
    {
        platform::Image image;
        QSize pixelSize;
    };
    // What a cached image was made from: when it differs, the image is
    // made again.
    struct ImageSignature
    {
        platform::Rect bounds;
        double values[4] = {0, 0, 0, 0};
        platform::Color color;
        // For an image made on the device's own pixel grid: the device scale
        // (x, y), the sub-pixel phase of the image's corner and its pixel
        // size; all zero for an image at the nominal scale.
        double device[6] = {0, 0, 0, 0, 0, 0};
        bool operator==(const ImageSignature &other) const
        {
            return bounds == other.bounds && std::equal(values, values + 4, other.values) &&
                   std::equal(device, device + 6, other.device) && color == other.color;
        }
    };
    // The pixels of an offscreen image: its size, the pixels per point, and
    // the transform from page coordinates to the bitmap's base space (origin
    // at the bottom-left, y up, one unit per pixel).
    struct ImageGrid
    {
        QSize size;
        double pixelsPerPoint = 1;
        platform::AffineTransform pageToBitmap;
    };

    // The pixel size for bounds at the nominal scale, with the scale used
    // (lowered to keep the bitmap bounded).
    static QSize boundedImageSize(const platform::Rect &bounds, double nominalScale, double *scale);

protected:
    // The key under which this rasterizer caches in a representation. Images
    // on a device's pixel grid have a key of their own, so that drawing to a
    // bitmap and to PDF in turn does not remake both every time.
    QString cacheKey(bool deviceGrid = false) const;
    // Makes the image through `make` unless a matching screen image is cached.
    OffscreenImage imageFor(KPLRenderingContext &context, const ImageSignature &signature,
                            const std::function<OffscreenImage()> &make);
    // An RGBA image in the colour whose alpha is the mask's.
    static platform::Image colouredImage(const QImage &alphaMask, const platform::Color &color);
    // The image of those pixels (ARGB32), shared with an identical one made
    // recently, so that frames that look alike share one image on screen and
    // one image object in PDF.
    static platform::Image sharedImage(const QImage &pixels);
    // The context's alpha state (1 without one).
    static double contextAlpha();
    static bool isPrintOutput(const KPLRenderingContext &context);
    static inline std::atomic<quint64> s_imagesMade{0};

private:
    static quint64 nextSerial();
    const QString m_cacheKey = QStringLiteral("KPLRasterizerImage.%1").arg(nextSerial());
    const QString m_deviceCacheKey = m_cacheKey + QStringLiteral(".device");
};
