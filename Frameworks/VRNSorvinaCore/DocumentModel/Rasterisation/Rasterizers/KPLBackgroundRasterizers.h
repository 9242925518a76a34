#pragma once

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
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

// What the drop shadow and the floating shadow share: a platform shadow
// object (blur radius, offset, colour), an opacity and a transform prefix
// that places the shadow image (its translation is the shadow offset). The
// blur is a Gaussian whose standard deviation is half the blur radius.
//
// Archived under "shadowObject" (offset and blur radius as "offsetX",
// "offsetY", "blurRadius" inside), "_opacity" and "_transformPrefix".
class KPLAbstractShadowRasterizer : public KPLAbstractBackgroundRasterizer
{
    PLATFORM_OBJECT(KPLAbstractShadowRasterizer, KPLAbstractBackgroundRasterizer)

    KPLAbstractShadowRasterizer() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    double blurRadius() const { return m_shadow.blurRadius; }
    void setBlurRadius(double radius);
    platform::Size shadowOffset() const { return m_shadow.offset; }
    // Also moves the transform prefix's translation to the offset.
    void setShadowOffset(const platform::Size &offset);
    double shadowOffsetX() const { return m_shadow.offset.width; }
    void setShadowOffsetX(double x) { setShadowOffset({x, m_shadow.offset.height}); }
    double shadowOffsetY() const { return m_shadow.offset.height; }
    void setShadowOffsetY(double y) { setShadowOffset({m_shadow.offset.width, y}); }
    double rotationAngle() const { return m_prefix->rotationAngle(); }
    void setRotationAngle(double angle);
    double shearAngle() const { return m_prefix->xShearAngle(); }
    void setShearAngle(double angle);
    bool flippedHorizontally() const { return m_prefix->isFlippedHorizontally(); }
    void setFlippedHorizontally(bool flipped);
    bool flippedVertically() const { return m_prefix->isFlippedVertically(); }
    void setFlippedVertically(bool flipped);
    VRNTransformPrefixPtr transformPrefix() const { return m_prefix; }
    // A copy is stored; null stores the identity.
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    platform::Shadow NSShadowObject() const { return m_shadow; }
    void setNSShadowObject(const platform::Shadow &shadow);
    void setColorStyle(const platform::ObjectPtr &color) override;
    double opacity() const { return m_opacity; }
    // Clamped to 0...1.
    void setOpacity(double opacity);

    // The area the shadow image covers for a frame.
    virtual platform::Rect shadowBoundsForShape(KPLRasterizerShape *shape) const = 0;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    // The shadow image of the frame over bounds, on the pixels of grid.
    virtual OffscreenImage createShadowImage(KPLRenderingContext &context,
                                             KPLRasterizerShape &shape,
                                             const platform::Rect &bounds,
                                             const ImageGrid &grid) = 0;
    virtual ImageSignature signature(const platform::Rect &bounds) const;
    void changePrefix(const QString &key, const std::function<void(VRNTransformPrefix &)> &change);

    platform::Shadow m_shadow;
    double m_opacity = 1;
    VRNTransformPrefixPtr m_prefix = VRNTransformPrefix::prefix();
};

// A soft drop shadow of the whole frame (outline, fill and content).
//
// Archived under "_flipTextLineByLine" after the shadow keys.
class KPLShadowRasterizer : public KPLAbstractShadowRasterizer
{
    PLATFORM_OBJECT(KPLShadowRasterizer, KPLAbstractShadowRasterizer)

    KPLShadowRasterizer() = default;

    static std::shared_ptr<KPLShadowRasterizer> shadowForDocument(const KPLObjectPtr &document);
    static std::shared_ptr<KPLShadowRasterizer>
    defaultShadowForDocument(const KPLObjectPtr &document);

    void initForDocument(const KPLObjectPtr &document) override;

    bool flipTextLineByLine() const { return m_flipTextLineByLine; }
    void setFlipTextLineByLine(bool flip);

    // The frame's drawn area grown by the blur radius.
    platform::Rect shadowBoundsForShape(KPLRasterizerShape *shape) const override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    OffscreenImage createShadowImage(KPLRenderingContext &context, KPLRasterizerShape &shape,
                                     const platform::Rect &bounds, const ImageGrid &grid) override;
    ImageSignature signature(const platform::Rect &bounds) const override;

private:
    bool m_flipTextLineByLine = false;
};

// A floating-paper shadow: a curled sheet shape in a gradient, blurred.
class KPLFloatShadowRasterizer : public KPLAbstractShadowRasterizer
{
    PLATFORM_OBJECT(KPLFloatShadowRasterizer, KPLAbstractShadowRasterizer)

    KPLFloatShadowRasterizer() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    // 0 for no width, else the smaller of half the height and w / 120 x 3.2.
    static double floatInsetForShadowBounds(const platform::Rect &bounds);

    platform::Rect shadowBoundsForShape(KPLRasterizerShape *shape) const override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

protected:
    OffscreenImage createShadowImage(KPLRenderingContext &context, KPLRasterizerShape &shape,
                                     const platform::Rect &bounds, const ImageGrid &grid) override;
};

// A mirror image of the frame beyond its edge of larger y, fading from
// opaque next to the frame to transparent.
//
// Archived under "_opacity", "_reflectionHeight" and "_offset".
class KPLReflectionRasterizer : public KPLAbstractBackgroundRasterizer
{
    PLATFORM_OBJECT(KPLReflectionRasterizer, KPLAbstractBackgroundRasterizer)

    KPLReflectionRasterizer() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // A fraction of the frame's height, clamped to 0...1.
    double height() const { return m_height; }
    void setHeight(double height);
    double offset() const { return m_offset; }
    void setOffset(double offset);

    // Where the reflection of a frame whose drawn area is `bounds` goes.
    platform::Rect reflectionRectForBounds(const platform::Rect &bounds) const;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    double m_opacity = 0.5;
    double m_height = double(0.4f);
    double m_offset = 0;
};
