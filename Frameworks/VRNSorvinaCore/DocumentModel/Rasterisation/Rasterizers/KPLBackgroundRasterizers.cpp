/*
 * Draws shadows and reflections behind or beside a frame from images made off screen. The base
 * class holds the colour link, limits image sizes, and keeps finished images in the representation
 * under a signature of the inputs that shape them. A shadow's renderPath applies the transform
 * prefix, picks a pixel grid, and asks the subclass for bounds and image through
 * shadowBoundsForShape and createShadowImage; the reflection has a renderPath of its own. Both
 * draw the frame into a bitmap or build a shape there, work on its alpha, and put the result into
 * the current context with opacity applied last. Print output bypasses the cache. The screen scale
 * and the list of recent images are shared by the whole process.
 */
#include "KPLBackgroundRasterizers.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/Rasterisation/KPLGaussianBlur.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractStrokeRasterizer.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QCryptographicHash>

#include <cairo.h>

#include <cmath>
#include <list>
#include <mutex>

PLATFORM_DEFINE_CLASS(KPLAbstractBackgroundRasterizer, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("colorStyle"), &KPLAbstractBackgroundRasterizer::colorStyle,
                  &KPLAbstractBackgroundRasterizer::setColorStyle);
})

PLATFORM_DEFINE_CLASS(KPLAbstractShadowRasterizer, [](platform::Class &c) {
    using R = KPLAbstractShadowRasterizer;
    c.setVersion(1);
    c.addProperty(QStringLiteral("blurRadius"), &R::blurRadius, &R::setBlurRadius);
    c.addProperty(QStringLiteral("shadowOffsetX"), &R::shadowOffsetX, &R::setShadowOffsetX);
    c.addProperty(QStringLiteral("shadowOffsetY"), &R::shadowOffsetY, &R::setShadowOffsetY);
    // The offset is announced whole.
    c.addKeyPathsAffecting(QStringLiteral("shadowOffsetX"), {QStringLiteral("shadowOffset")});
    c.addKeyPathsAffecting(QStringLiteral("shadowOffsetY"), {QStringLiteral("shadowOffset")});
    c.addProperty(QStringLiteral("rotationAngle"), &R::rotationAngle, &R::setRotationAngle);
    c.addProperty(QStringLiteral("shearAngle"), &R::shearAngle, &R::setShearAngle);
    c.addProperty(QStringLiteral("flippedHorizontally"), &R::flippedHorizontally,
                  &R::setFlippedHorizontally);
    c.addProperty(QStringLiteral("flippedVertically"), &R::flippedVertically,
                  &R::setFlippedVertically);
    c.addProperty(QStringLiteral("opacity"), &R::opacity, &R::setOpacity);
    platform::PropertyAccessor offset;
    // Only a getter is registered, so the whole offset can be read by key, while writing by key
    // goes through shadowOffsetX and shadowOffsetY.
    offset.get = [](const platform::Object &o) {
        const platform::Size s = static_cast<const R &>(o).shadowOffset();
        return QVariant(QSizeF(s.width, s.height));
    };
    c.addProperty(QStringLiteral("shadowOffset"), std::move(offset));
    platform::PropertyAccessor shadow;
    shadow.get = [](const platform::Object &o) {
        const platform::Shadow s = static_cast<const R &>(o).NSShadowObject();
        return QVariant(QVariantMap{{QStringLiteral("offsetX"), s.offset.width},
                                    {QStringLiteral("offsetY"), s.offset.height},
                                    {QStringLiteral("blurRadius"), s.blurRadius}});
    };
    // Written as it reads: a map of "offsetX", "offsetY" and "blurRadius";
    // a key the map lacks keeps its value.
    shadow.set = [](platform::Object &o, const QVariant &value) {
        auto &rasterizer = static_cast<R &>(o);
        const QVariantMap map = value.toMap();
        platform::Shadow s = rasterizer.NSShadowObject();
        s.offset.width = map.value(QStringLiteral("offsetX"), s.offset.width).toDouble();
        s.offset.height = map.value(QStringLiteral("offsetY"), s.offset.height).toDouble();
        s.blurRadius = map.value(QStringLiteral("blurRadius"), s.blurRadius).toDouble();
        rasterizer.setNSShadowObject(s);
    };
    c.addProperty(QStringLiteral("NSShadowObject"), std::move(shadow));
    platform::PropertyAccessor prefix;
    prefix.get = [](const platform::Object &o) {
        return QVariant::fromValue<platform::ObjectPtr>(
            static_cast<const R &>(o).transformPrefix());
    };
    // A variant that holds no transform prefix arrives as null, which setTransformPrefix turns
    // into a fresh prefix.
    prefix.set = [](platform::Object &o, const QVariant &value) {
        static_cast<R &>(o).setTransformPrefix(
            std::dynamic_pointer_cast<VRNTransformPrefix>(platform::objectFromVariant(value)));
    };
    c.addProperty(QStringLiteral("transformPrefix"), std::move(prefix));
})

PLATFORM_DEFINE_CLASS(KPLShadowRasterizer, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("flipTextLineByLine"), &KPLShadowRasterizer::flipTextLineByLine,
                  &KPLShadowRasterizer::setFlipTextLineByLine);
})

PLATFORM_DEFINE_CLASS(KPLFloatShadowRasterizer, [](platform::Class &c) { c.setVersion(1); })

PLATFORM_DEFINE_CLASS(KPLReflectionRasterizer, [](platform::Class &c) {
    using R = KPLReflectionRasterizer;
    c.addProperty(QStringLiteral("opacity"), &R::opacity, &R::setOpacity);
    c.addProperty(QStringLiteral("height"), &R::height, &R::setHeight);
    c.addProperty(QStringLiteral("offset"), &R::offset, &R::setOffset);
})

namespace {

// One cached screen image of one rasterizer in a representation.
class KPLCachedRasterizerImage : public platform::Object
{
    PLATFORM_OBJECT(KPLCachedRasterizerImage, platform::Object)
public:
    // The inputs the image was made from; imageFor reuses the image only while they are equal to
    // the ones asked for.
    KPLAbstractBackgroundRasterizer::ImageSignature signature;
    KPLAbstractBackgroundRasterizer::OffscreenImage image;
};

// Pixels per point for images that are not laid on device pixels. It is one value for the process,
// and setScaleFactorForScreen keeps it positive.
double s_screenScale = 2;

// Draws the frame into a transparent bitmap with the transform from page
// coordinates set up by `setUp`, and answers its coverage as an alpha image.
QImage renderFrameCoverage(const QSize &size, KPLRasterizerShape &shape,
                           KPLRenderingContext &context,
                           const std::function<void(platform::GraphicsContext &)> &setUp)
{
    auto bitmap = platform::CairoContext::forBitmap(size.width(), size.height(), 1.0, false);
    {
        // The scope covers only the drawing, so it has ended by the time the finished image is
        // read.
        platform::GraphicsContextScope scope(*bitmap);
        bitmap->saveGState();
        setUp(*bitmap);
        shape.drawForRasterizer(*bitmap, context, context.drawingFlags());
        bitmap->restoreGState();
    }
    return bitmap->image();
}

// The image grid for bounds at a nominal scale (lowered for large frames).
KPLAbstractBackgroundRasterizer::ImageGrid nominalGrid(const platform::Rect &bounds,
                                                       double nominalScale)
{
    KPLAbstractBackgroundRasterizer::ImageGrid grid;
    double k = 1;
    // The size limits may lower the scale, so the grid has to use the returned k and not the
    // nominal one. Bounds at (10, 20) of 100 by 50 at scale 2 give 200 by 100 pixels and a
    // transform that takes (10, 20) to (0, 0) and (110, 70) to (200, 100).
    grid.size = KPLAbstractBackgroundRasterizer::boundedImageSize(bounds, nominalScale, &k);
    grid.pixelsPerPoint = k;
    grid.pageToBitmap =
        platform::AffineTransform(k, 0, 0, k, -k * bounds.minX(), -k * bounds.minY());
    return grid;
}

// Where a screen image lies on the device's own pixels.
struct DevicePlacement
{
    KPLAbstractBackgroundRasterizer::ImageGrid grid;
    double left = 0, top = 0; // device pixels, y down
    // Describes what the pixels depend on. The position on the device is left out on purpose, so
    // that a moved image can be reused.
    double signature[6] = {0, 0, 0, 0, 0, 0};
};

// The pixel grid of the device under bounds when the transform from page to
// device is a uniform scale (flips allowed) and a translation: the image then
// covers whole device pixels and is placed by a plain copy. False for
// rotated, sheared or unevenly scaled transforms (the blur is round in
// pixels), for empty bounds and for images over the size bounds.
bool devicePlacement(const platform::AffineTransform &ctm, const platform::Rect &bounds,
                     DevicePlacement *placement)
{
    const double sx = ctm.m11, sy = ctm.m22;
    // The negated comparisons also turn away NaN. The scales must agree to about one part in a
    // billion, since one blur radius serves both directions.
    if (std::abs(ctm.m12) > 1e-9 || std::abs(ctm.m21) > 1e-9 || !(std::abs(sx) > 1e-9) ||
        !(std::abs(sy) > 1e-9) || std::abs(std::abs(sx) - std::abs(sy)) > 1e-9 * std::abs(sx) ||
        !(bounds.width() > 0) || !(bounds.height() > 0))
        return false;
    // With a negative scale the larger page coordinate lands on the smaller device coordinate, so
    // the corners are swapped to keep x0 below x1 and y0 below y1. With sx = 2, tX = 0.5 and x
    // from 10 to 20, the edges are 20.5 and 40.5. With sy = -2, tY = 100 and y from 10 to 20, they
    // are 60 and 80.
    const double x0 = ctm.tX + sx * (sx > 0 ? bounds.minX() : bounds.maxX());
    const double x1 = ctm.tX + sx * (sx > 0 ? bounds.maxX() : bounds.minX());
    const double y0 = ctm.tY + sy * (sy > 0 ? bounds.minY() : bounds.maxY());
    const double y1 = ctm.tY + sy * (sy > 0 ? bounds.maxY() : bounds.minY());
    // A corner within a millionth of a pixel of a pixel edge lies on it.
    constexpr double slack = 1e-6;
    // Rounds outwards to whole pixels: edges of 20.5 and 40.5 give left 20 and width 21. The slack
    // keeps rounding noise from adding a pixel, so 19.9999999 counts as 20 and not as 19.
    const double left = std::floor(x0 + slack), top = std::floor(y0 + slack);
    const double width = std::ceil(x1 - slack) - left, height = std::ceil(y1 - slack) - top;
    // The size is checked while still a double, because converting a huge or infinite value to int
    // would be undefined. On false the caller falls back to the nominal grid.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > KPLAbstractBackgroundRasterizer::maximumImageSide ||
        height > KPLAbstractBackgroundRasterizer::maximumImageSide ||
        width * height > double(KPLAbstractBackgroundRasterizer::maximumImagePixels))
        return false;
    placement->left = left;
    placement->top = top;
    placement->grid.size = QSize(int(width), int(height));
    // Both scales have the same size here, so this is simply that size without its sign. It turns
    // the blur radius from points into pixels.
    placement->grid.pixelsPerPoint = std::sqrt(std::abs(sx * sy));
    // Device (x, y) goes to the bitmap's base space at (x - left, top + height - y).
    placement->grid.pageToBitmap =
        platform::AffineTransform(sx, 0, 0, -sy, ctm.tX - left, top + height - ctm.tY);
    // Scrolling by whole pixels keeps the phase, and the image.
    const auto phase = [](double v) { return std::round(v * 4096) / 4096; };
    // Holds the scale, the fraction of a pixel at the corner, and the size. An edge at 20.5 has
    // phase 0.5, and after scrolling by 7 pixels it is 27.5 with the same phase. Rounding to
    // 1/4096 hides tiny differences from the arithmetic. The first entry is never 0, and imageFor
    // relies on that to recognise a device image.
    const double key[6] = {sx, sy, phase(x0 - left), phase(y0 - top), width, height};
    std::copy(key, key + 6, placement->signature);
    return true;
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLCachedRasterizerImage, [](platform::Class &) {})

// ---- Background base

void KPLAbstractBackgroundRasterizer::init()
{
    PLATFORM_ASSERT(false, QStringLiteral("do not invoke -init. Designated initializer is "
                                          "-initForDocument:"));
}

void KPLAbstractBackgroundRasterizer::initForDocument(const KPLObjectPtr &document)
{
    // The qualified call bypasses this class's own init, which asserts. The colour is linked only
    // afterwards; if there is none, the rasterizer is still set up, and only a log entry tells of
    // it.
    KPLRasterizer::init();
    const auto &current = KPLRasterizerStyleProviders::shared().currentColor;
    if (platform::ObjectPtr color = current ? current(document) : platform::ObjectPtr())
        linkObject(color, KPLBackgroundRasterizerLinkColor);
    else
        platform::log(QStringLiteral("Cannot abstract stroke rasterizer. No color found."));
}

void KPLAbstractBackgroundRasterizer::setColorStyle(const platform::ObjectPtr &color)
{
    PLATFORM_ASSERT(color != nullptr, QStringLiteral("colorStyle != nil"));
    announce(QStringLiteral("colorStyle"),
             [&] { setLink(KPLBackgroundRasterizerLinkColor, color); });
}

bool KPLAbstractBackgroundRasterizer::shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                                                         const platform::ObjectPtr &newStyle) const
{
    // Styles are compared by identity, and a null old style never matches, not even when no colour
    // is linked.
    return oldStyle && oldStyle == colorStyle() &&
           isKindOfClassNamed(newStyle.get(), QStringLiteral("KPLColor"));
}

void KPLAbstractBackgroundRasterizer::replaceStyle(const platform::ObjectPtr &oldStyle,
                                                   const platform::ObjectPtr &newStyle)
{
    // The new style is tested for null here because setColorStyle treats null as an assertion
    // failure.
    if (oldStyle && newStyle && oldStyle == colorStyle())
        setColorStyle(newStyle);
}

QSet<QString> KPLAbstractBackgroundRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths() << QStringLiteral("colorStyle");
}

double KPLAbstractBackgroundRasterizer::screenScaleFactor()
{
    return s_screenScale;
}

void KPLAbstractBackgroundRasterizer::setScaleFactorForScreen(double factor)
{
    // Zero, negative values and NaN are ignored and the old factor stays. The factor is part of
    // the shadow and reflection signatures, so images cached at an earlier factor no longer match.
    if (factor > 0)
        s_screenScale = factor;
}

quint64 KPLAbstractBackgroundRasterizer::nextSerial()
{
    // Counts up from 1 and is atomic, so calls from several threads get different numbers and 0 is
    // never handed out.
    static std::atomic<quint64> serial{0};
    return ++serial;
}

QString KPLAbstractBackgroundRasterizer::cacheKey(bool deviceGrid) const
{
    // Device images and nominal images have separate keys, so drawing the same rasterizer both
    // ways does not make the two push each other out of the cache.
    return deviceGrid ? m_deviceCacheKey : m_cacheKey;
}

bool KPLAbstractBackgroundRasterizer::isPrintOutput(const KPLRenderingContext &context)
{
    return (context.drawingFlags() & KPLDrawingNotToScreen) != 0;
}

double KPLAbstractBackgroundRasterizer::contextAlpha()
{
    // Reads the opacity in force from the current context's state; without a context, or when the
    // value is not a number, it is 1. Callers multiply it into their own opacity before setting
    // the alpha.
    if (auto current = VRNContext::currentContext()) {
        bool ok = false;
        const double alpha = current->stateForKey(QStringLiteral("alpha")).toDouble(&ok);
        if (ok)
            return alpha;
    }
    return 1;
}

KPLAbstractBackgroundRasterizer::OffscreenImage
KPLAbstractBackgroundRasterizer::imageFor(KPLRenderingContext &context,
                                          const ImageSignature &signature,
                                          const std::function<OffscreenImage()> &make)
{
    // Returns a cached image when its signature equals the one asked for, and otherwise makes and
    // stores a new one. Whatever changes the pixels must therefore be in the signature, or an
    // outdated image would be drawn. The frame's own content is not part of it.
    KPLRepresentation *representation = context.representation().get();
    // Print images use other scales that the signature does not record, so they are neither looked
    // up nor stored.
    if (isPrintOutput(context) || !representation) {
        ++s_imagesMade;
        return make();
    }
    const QString key = cacheKey(signature.device[0] != 0);
    auto cached = std::dynamic_pointer_cast<KPLCachedRasterizerImage>(
        representation->cachedObjectForKey(key).value<platform::ObjectPtr>());
    // An empty image counts as a hit as well, so an attempt that gave nothing is not repeated
    // until the signature changes.
    if (cached && cached->signature == signature)
        return cached->image;
    auto entry = std::make_shared<KPLCachedRasterizerImage>();
    entry->signature = signature;
    entry->image = make();
    ++s_imagesMade;
    // Each key holds one entry, so the new image takes the place of the one whose signature no
    // longer matched.
    representation->setCachedObject(QVariant::fromValue<platform::ObjectPtr>(entry), key);
    return entry->image;
}

QSize KPLAbstractBackgroundRasterizer::boundedImageSize(const platform::Rect &bounds,
                                                        double nominalScale, double *scale)
{
    // Gives the pixel size for the bounds and reports the scale really used, which callers need
    // for their transforms. Empty, infinite or NaN bounds give an empty size and leave the scale
    // as asked.
    double k = nominalScale;
    const double w = std::max(0.0, bounds.width());
    const double h = std::max(0.0, bounds.height());
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
        *scale = k;
        return {};
    }
    // The longer side is limited first, then the total number of pixels. Both steps lower the
    // scale for width and height alike, so the proportions stay.
    k = std::min(k, maximumImageSide / std::max(w, h));
    // Pixels grow with the square of the scale, hence the root: an area of four times the maximum
    // gives a scale of 0.5.
    if (w * h * k * k > double(maximumImagePixels))
        k = std::sqrt(double(maximumImagePixels) / (w * h));
    *scale = k;
    // At least one pixel each way, so a very thin frame still gets an image: a height of 0.1 at
    // scale 2 rounds to 0 and is raised to 1.
    return {std::max(1, int(std::rint(w * k))), std::max(1, int(std::rint(h * k)))};
}

platform::Image KPLAbstractBackgroundRasterizer::colouredImage(const QImage &alphaMask,
                                                               const platform::Color &color)
{
    if (alphaMask.isNull())
        return {};
    // An invalid colour, such as the one from a missing link, is drawn as opaque black.
    const platform::RGBA c = color.isValid() ? color.toRGBA() : platform::RGBA{0, 0, 0, 1};
    // This format keeps colour and alpha separate, so all pixels share the same red, green and
    // blue and only their alpha differs.
    QImage image(alphaMask.size(), QImage::Format_ARGB32);
    const QRgb base = qRgb(int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
                           int(std::lround(c.blue * 255)));
    for (int y = 0; y < image.height(); ++y) {
        // The mask is read as one byte per pixel, so it has to arrive in an 8-bit format. A mask
        // value of 128 with a colour alpha of 0.5 gives a pixel alpha of 64.
        const uchar *mask = alphaMask.constScanLine(y);
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (base & 0x00ffffff) | (QRgb(std::lround(mask[x] * c.alpha)) << 24);
    }
    return sharedImage(image);
}

platform::Image KPLAbstractBackgroundRasterizer::sharedImage(const QImage &pixels)
{
    // Equal pixels get one shared image object, found by digest in a list of recently used images.
    // The pixels must be in a 32-bit format, because four bytes per pixel are read.
    struct Entry
    {
        QByteArray digest;
        platform::Image image;
    };
    static std::mutex mutex;
    static std::list<Entry> recent; // most recent first
    constexpr size_t limit = 256;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QSize size = pixels.size();
    // The size goes into the digest because images of different shape, such as 2 by 8 and 4 by 4,
    // can hold the same run of bytes.
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    // Hashes row by row and only the used bytes, as the padding at the end of a row could differ
    // between equal images.
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)),
                                    qsizetype(pixels.width()) * 4));
    const QByteArray digest = hash.result();
    // The costly hashing is done before the lock is taken. The lock then covers both search and
    // insertion, so two threads cannot add the same picture twice.
    std::lock_guard lock(mutex);
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (it->digest == digest) {
            // Moves the entry to the front without copying it, and the iterator stays valid for
            // the return. The entry at the back is thus the one unused for longest.
            recent.splice(recent.begin(), recent, it);
            return it->image;
        }
    platform::Image image = platform::Image::fromQImage(pixels);
    image.setInterpolates(false);
    recent.push_front({digest, image});
    if (recent.size() > limit)
        recent.pop_back();
    return image;
}

// ---- Shadows

void KPLAbstractShadowRasterizer::initForDocument(const KPLObjectPtr &document)
{
    // Must come first, since it links the colour that is read two lines further down.
    Super::initForDocument(document);
    m_shadow = platform::Shadow();
    m_shadow.color = KPLRasterizing::colorOf(colorStyle());
    m_prefix = VRNTransformPrefix::prefix();
    m_opacity = 1;
}

void KPLAbstractShadowRasterizer::setBlurRadius(double radius)
{
    announce(QStringLiteral("blurRadius"), [&] { m_shadow.blurRadius = radius; });
}

void KPLAbstractShadowRasterizer::changePrefix(
    const QString &key, const std::function<void(VRNTransformPrefix &)> &change)
{
    announce(key, [&] {
        // The change is made on a copy that then replaces the old prefix, so code still holding
        // the old object does not see it change.
        VRNTransformPrefixPtr prefix = m_prefix->copy();
        change(*prefix);
        m_prefix = prefix;
    });
}

void KPLAbstractShadowRasterizer::setShadowOffset(const platform::Size &offset)
{
    // The offset is kept twice, in the shadow and as the prefix's translation, and the two are
    // announced separately. Drawing moves the shadow through the prefix alone, so setting only the
    // first would leave it where it was.
    announce(QStringLiteral("shadowOffset"), [&] { m_shadow.offset = offset; });
    changePrefix(QStringLiteral("transformPrefix"), [&](VRNTransformPrefix &prefix) {
        prefix.translateTo({offset.width, offset.height});
    });
}

void KPLAbstractShadowRasterizer::setRotationAngle(double angle)
{
    changePrefix(QStringLiteral("rotationAngle"),
                 [&](VRNTransformPrefix &prefix) { prefix.rotateToAngle(angle, {}); });
}

void KPLAbstractShadowRasterizer::setShearAngle(double angle)
{
    changePrefix(QStringLiteral("shearAngle"),
                 [&](VRNTransformPrefix &prefix) { prefix.skewToXAngle(angle, {}); });
}

void KPLAbstractShadowRasterizer::setFlippedHorizontally(bool flipped)
{
    // The call below does the same for true and false, as it only toggles the flip. Without this
    // test, setting the current value again would undo it.
    if (flipped == flippedHorizontally())
        return;
    changePrefix(QStringLiteral("flippedHorizontally"),
                 [&](VRNTransformPrefix &prefix) { prefix.flipHorizontal(true, false, {}); });
}

void KPLAbstractShadowRasterizer::setFlippedVertically(bool flipped)
{
    // The same guard as for the horizontal flip, and needed for the same reason.
    if (flipped == flippedVertically())
        return;
    changePrefix(QStringLiteral("flippedVertically"),
                 [&](VRNTransformPrefix &prefix) { prefix.flipHorizontal(false, true, {}); });
}

void KPLAbstractShadowRasterizer::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    // An equal prefix is not announced again. A null one falls through and resets the transform to
    // a fresh prefix.
    if (prefix && prefix->isEqual(*m_prefix))
        return;
    // Keeps a copy, so later changes to the caller's object do not reach this shadow unannounced.
    announce(QStringLiteral("transformPrefix"),
             [&] { m_prefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix(); });
}

void KPLAbstractShadowRasterizer::setNSShadowObject(const platform::Shadow &shadow)
{
    announce(QStringLiteral("NSShadowObject"), [&] {
        m_shadow = shadow;
        // The colour that came with the shadow is dropped: the linked colour style alone decides
        // it.
        m_shadow.color = KPLRasterizing::colorOf(colorStyle());
    });
}

void KPLAbstractShadowRasterizer::setColorStyle(const platform::ObjectPtr &color)
{
    PLATFORM_ASSERT(color != nullptr, QStringLiteral("colorStyle != nil"));
    if (color == colorStyle())
        return;
    // Set before the superclass announces the change, so that the shadow already has the new
    // colour by then.
    m_shadow.color = KPLRasterizing::colorOf(color);
    Super::setColorStyle(color);
}

void KPLAbstractShadowRasterizer::setOpacity(double opacity)
{
    announce(QStringLiteral("opacity"), [&] { m_opacity = std::clamp(opacity, 0.0, 1.0); });
}

KPLAbstractBackgroundRasterizer::ImageSignature
KPLAbstractShadowRasterizer::signature(const platform::Rect &bounds) const
{
    // Opacity is left out because it is applied when the finished image is drawn, so changing it
    // does not cost a new image. Slots 0 and 1 are taken here; subclasses use the ones after them.
    ImageSignature signature;
    signature.bounds = bounds;
    signature.values[0] = m_shadow.blurRadius;
    signature.values[1] = screenScaleFactor();
    signature.color = KPLRasterizing::colorOf(colorStyle());
    return signature;
}

void KPLAbstractShadowRasterizer::renderPath(const platform::BezierPath &,
                                             KPLRenderingContext &context)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // The path argument is ignored: the shadow is made from the representation's shape, and
    // without a valid one nothing is drawn.
    KPLRasterizerShape *shape = validShape(context.representation().get());
    if (!enabled() || !gc || !shape)
        return;
    // Taken in the frame's own coordinates, before the prefix moves, turns or mirrors them.
    const platform::Rect bounds = shadowBoundsForShape(shape);
    gc->saveGState();
    // The composed prefix, without copying it into a transform object.
    m_prefix->concat();
    // On a bitmap the screen image is made on the device's own pixels, so
    // that drawing it is an aligned copy; print output and PDF get an image
    // at their own nominal scale.
    auto *cairo = dynamic_cast<platform::CairoContext *>(gc);
    DevicePlacement placement;
    // The transform is read after the prefix has been applied, so the placement includes the
    // shadow's offset. A rotated or sheared shadow fails devicePlacement and takes the nominal
    // path.
    const bool onDevice =
        cairo && !isPrintOutput(context) && devicePlacement(gc->ctm(), bounds, &placement);
    ImageSignature imageSignature = signature(bounds);
    ImageGrid grid;
    if (onDevice) {
        // Filled only for device images. Its non-zero first entry is what makes imageFor choose
        // the device key.
        std::copy(placement.signature, placement.signature + 6, imageSignature.device);
        grid = placement.grid;
    } else {
        // Print output gets 4.2 pixels per point, everything else the screen factor.
        grid = nominalGrid(bounds, isPrintOutput(context) ? 4.2 : screenScaleFactor());
    }
    const OffscreenImage image = imageFor(
        context, imageSignature, [&] { return createShadowImage(context, *shape, bounds, grid); });
    if (!image.image.isNull()) {
        gc->setAlpha(m_opacity * contextAlpha());
        if (onDevice) {
            // Device space with y up: the image's top row lands on pixel row
            // `top`, one image pixel per device pixel.
            cairo_matrix_t yUp;
            // This replaces the whole transform, prefix included, because the placement is already
            // in device pixels; restoreGState brings the old one back. With top 60 and height 20
            // the rectangle runs from -80 to -60, which the flipped axis maps to pixel rows 60 to
            // 80.
            cairo_matrix_init(&yUp, 1, 0, 0, -1, 0, 0);
            cairo_set_matrix(cairo->cairo(), &yUp);
            const QSize size = grid.size;
            gc->drawImage(platform::Rect(placement.left, -(placement.top + size.height()),
                                         size.width(), size.height()),
                          image.image);
        } else {
            gc->drawImage(bounds, image.image);
        }
    }
    gc->restoreGState();
}

QSet<QString> KPLAbstractShadowRasterizer::observableKeyPaths() const
{
    // Rotation, shear and flips are not listed at this level; KPLShadowRasterizer adds them.
    return Super::observableKeyPaths()
           << QStringLiteral("NSShadowObject") << QStringLiteral("blurRadius")
           << QStringLiteral("shadowOffset") << QStringLiteral("opacity")
           << QStringLiteral("transformPrefix");
}

void KPLAbstractShadowRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    Super::encodeWithCoder(coder);
    // The colour is not stored with the shadow, as it is derived again from the linked colour
    // style when read.
    QVariantMap shadow;
    shadow.insert(QStringLiteral("offsetX"), m_shadow.offset.width);
    shadow.insert(QStringLiteral("offsetY"), m_shadow.offset.height);
    shadow.insert(QStringLiteral("blurRadius"), m_shadow.blurRadius);
    coder.encodeDictionary(shadow, QStringLiteral("shadowObject"));
    coder.encodeDouble(m_opacity, QStringLiteral("_opacity"));
    coder.encodeObject(m_prefix, QStringLiteral("_transformPrefix"));
}

bool KPLAbstractShadowRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    if (!Super::initWithCoder(coder))
        return false;
    // A missing dictionary or key reads as 0.
    const QVariantMap shadow = coder.decodeDictionary(QStringLiteral("shadowObject"));
    m_shadow.offset = {shadow.value(QStringLiteral("offsetX")).toDouble(),
                       shadow.value(QStringLiteral("offsetY")).toDouble()};
    // A negative radius is raised to 0. With the arguments in this order NaN becomes 0 as well.
    m_shadow.blurRadius = std::max(0.0, shadow.value(QStringLiteral("blurRadius")).toDouble());
    m_shadow.color = KPLRasterizing::colorOf(colorStyle());
    m_opacity = std::clamp(coder.decodeDouble(QStringLiteral("_opacity")), 0.0, 1.0);
    auto prefix = coder.decodeObjectOfClass<VRNTransformPrefix>(QStringLiteral("_transformPrefix"));
    // An archive without a usable prefix gets a fresh one, since the other methods use m_prefix
    // without testing it for null.
    m_prefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    return !coder.hasFailed();
}

platform::ObjectPtr KPLAbstractShadowRasterizer::copyWithZone(void *zone,
                                                              QORReferenceTable &refTable,
                                                              QORCopySpec copySpec,
                                                              QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this) {
        auto *copy = static_cast<KPLAbstractShadowRasterizer *>(result.get());
        copy->m_shadow = m_shadow;
        // Taken from the copy's own colour link, which need not be the same object as this one's.
        copy->m_shadow.color = KPLRasterizing::colorOf(copy->colorStyle());
        copy->m_opacity = m_opacity;
        // The copy needs its own prefix, so that neither object is affected by changes to the
        // other's.
        copy->m_prefix = m_prefix->copy();
    }
    return result;
}

// ---- Drop shadow

std::shared_ptr<KPLShadowRasterizer>
KPLShadowRasterizer::shadowForDocument(const KPLObjectPtr &document)
{
    return KPLObject::createForDocument<KPLShadowRasterizer>(document);
}

std::shared_ptr<KPLShadowRasterizer>
KPLShadowRasterizer::defaultShadowForDocument(const KPLObjectPtr &document)
{
    return shadowForDocument(document);
}

void KPLShadowRasterizer::initForDocument(const KPLObjectPtr &document)
{
    Super::initForDocument(document);
    m_flipTextLineByLine = false;
    m_shadow.blurRadius = 1.5;
    // Set directly rather than through setShadowOffset, so the prefix has to be moved by the same
    // amount in the next line. Changing that prefix in place is fine here, because the superclass
    // has just created it.
    m_shadow.offset = {2, -2};
    m_prefix->translateTo({2, -2});
}

void KPLShadowRasterizer::setFlipTextLineByLine(bool flip)
{
    announce(QStringLiteral("flipTextLineByLine"), [&] { m_flipTextLineByLine = flip; });
}

platform::Rect KPLShadowRasterizer::shadowBoundsForShape(KPLRasterizerShape *shape) const
{
    if (!shape || !shape->rasterizerShapeIsValid())
        return {};
    // Leaves a margin of one blur radius all round for the soft edge. A frame at (10, 20) of 100
    // by 50 with radius 1.5 gives (8.5, 18.5) and 103 by 53. An invalid shape gives an empty
    // rectangle above and so no image.
    return KPLRasterizing::grow(shape->rasterizerDrawnBounds(), m_shadow.blurRadius,
                                m_shadow.blurRadius);
}

KPLAbstractBackgroundRasterizer::ImageSignature
KPLShadowRasterizer::signature(const platform::Rect &bounds) const
{
    ImageSignature signature = Super::signature(bounds);
    // The flip changes the pixels themselves, so it has to be part of the signature.
    signature.values[2] = m_flipTextLineByLine ? 1 : 0;
    return signature;
}

KPLAbstractBackgroundRasterizer::OffscreenImage
KPLShadowRasterizer::createShadowImage(KPLRenderingContext &context, KPLRasterizerShape &shape,
                                       const platform::Rect &bounds, const ImageGrid &grid)
{
    const QSize size = grid.size;
    if (size.isEmpty())
        return {};
    QImage coverage = renderFrameCoverage(size, shape, context, [&](platform::GraphicsContext &gc) {
        // Called first, so it is applied last: the frame is mirrored in page coordinates if asked,
        // and then mapped to the bitmap. With bounds from 20 to 70, the mirroring takes y = 20 to
        // 90 - 20 = 70.
        gc.concatCTM(grid.pageToBitmap);
        if (m_flipTextLineByLine) {
            // Mirrored top to bottom within the shadow's bounds.
            gc.translateCTM(0, bounds.minY() + bounds.maxY());
            gc.scaleCTM(1, -1);
        }
    });
    // Half the blur radius is passed on, converted to pixels: at 2 pixels per point a radius of
    // 1.5 gives 1.5. The blur works on coverage alone, and the colour is applied afterwards.
    KPLRasterizing::gaussianBlurAlpha(coverage, grid.pixelsPerPoint * m_shadow.blurRadius / 2);
    return {colouredImage(coverage, KPLRasterizing::colorOf(colorStyle())), size};
}

platform::Rect KPLShadowRasterizer::boundsOversize(KPLRepresentation *,
                                                   const platform::Rect &proposal, bool)
{
    if (!enabled())
        return proposal;
    // Grows first and transforms second, in the order drawing does it. A proposal of 100 by 50 at
    // the origin, with radius 1.5 and a plain offset of (2, -2), gives x from 0.5 to 103.5 and y
    // from -3.5 to 49.5. United with the proposal, that is 0 to 103.5 and -3.5 to 50.
    const platform::Rect grown =
        KPLRasterizing::grow(proposal, m_shadow.blurRadius, m_shadow.blurRadius);
    return KPLRasterizing::unite(proposal, m_prefix->transformRect(grown));
}

QSet<QString> KPLShadowRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths()
           << QStringLiteral("rotationAngle") << QStringLiteral("shearAngle")
           << QStringLiteral("flippedHorizontally") << QStringLiteral("flippedVertically")
           << QStringLiteral("flipTextLineByLine");
}

void KPLShadowRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeBool(m_flipTextLineByLine, QStringLiteral("_flipTextLineByLine"));
}

bool KPLShadowRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    m_flipTextLineByLine = coder.decodeBool(QStringLiteral("_flipTextLineByLine"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLShadowRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                      QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this)
        static_cast<KPLShadowRasterizer *>(result.get())->m_flipTextLineByLine =
            m_flipTextLineByLine;
    return result;
}

// ---- Floating shadow

void KPLFloatShadowRasterizer::initForDocument(const KPLObjectPtr &document)
{
    Super::initForDocument(document);
    m_shadow.blurRadius = 1;
    m_shadow.offset = {0, 0};
}

double KPLFloatShadowRasterizer::floatInsetForShadowBounds(const platform::Rect &bounds)
{
    // The inset is a fixed share of the width, at most half the height. 300 by 100 gives 300 / 120
    // * 0.8 * 4 = 8, while 300 by 10 is limited to 5.
    if (bounds.width() == 0)
        return 0;
    return std::min(bounds.height() / 2, bounds.width() / 120 * 0.8 * 4);
}

platform::Rect KPLFloatShadowRasterizer::shadowBoundsForShape(KPLRasterizerShape *shape) const
{
    if (!shape || !shape->rasterizerShapeIsValid())
        return {};
    const platform::Rect grown = KPLRasterizing::grow(shape->rasterizerDrawnBounds(),
                                                      m_shadow.blurRadius, m_shadow.blurRadius);
    // Measured on the bounds already grown by the blur. A shape of 298 by 98 with radius 1 becomes
    // 300 by 100, so the inset is 8 and the result 316 by 116.
    const double inset = floatInsetForShadowBounds(grown);
    return KPLRasterizing::grow(grown, inset, inset);
}

KPLAbstractBackgroundRasterizer::OffscreenImage
KPLFloatShadowRasterizer::createShadowImage(KPLRenderingContext &, KPLRasterizerShape &shape,
                                            const platform::Rect &bounds, const ImageGrid &grid)
{
    const QSize size = grid.size;
    if (size.isEmpty())
        return {};
    // The sheet follows the shape's own bounds, not the drawn bounds that the image size is based
    // on. The inset comes from the full shadow bounds passed in.
    const platform::Rect r = shape.rasterizerShapeBounds();
    const double i = floatInsetForShadowBounds(bounds);
    const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    platform::BezierPath sheet;
    // A four-sided sheet whose left side is shifted by the inset and whose two long sides are
    // curved. Both control points of a curve coincide at mid width, which pulls that side towards
    // them: with an inset of 8, the side at the larger y has its ends at y + h + 8 but its middle
    // at y + h - 1.
    sheet.moveTo({x + i, y + i});
    sheet.lineTo({x + i, y + h + i});
    sheet.curveTo({x + w + i / 2, y + h + i}, {x + w / 2, y + h - i / 2},
                  {x + w / 2, y + h - i / 2});
    sheet.lineTo({x + w, y});
    sheet.curveTo({x + i, y + i}, {x + w / 2, y + i}, {x + w / 2, y + i});
    sheet.closePath();

    auto bitmap = platform::CairoContext::forBitmap(size.width(), size.height(), 1.0, false);
    // The edge may be hard here, since the blur further down softens it.
    bitmap->setShouldAntialias(false);
    bitmap->concatCTM(grid.pageToBitmap);
    bitmap->setFillColor(platform::Color::black());
    bitmap->fillPath(sheet);
    // One byte per pixel, as the loop below reads and writes the coverage directly.
    QImage coverage = bitmap->image().convertToFormat(QImage::Format_Alpha8);
    // The sheet's shade across its width: the colour in the middle, 40 % of
    // it at both edges.
    const platform::Rect sheetBounds = sheet.bounds();
    for (int py = 0; py < coverage.height(); ++py) {
        uchar *row = coverage.scanLine(py);
        for (int px = 0; px < coverage.width(); ++px) {
            // Takes the centre of the pixel back to page coordinates. The scale and shift in x are
            // enough, because neither kind of grid rotates or shears.
            const double pageX = (px + 0.5 - grid.pageToBitmap.tX) / grid.pageToBitmap.m11;
            const double t =
                sheetBounds.width() > 0
                    ? std::clamp((pageX - sheetBounds.minX()) / sheetBounds.width(), 0.0, 1.0)
                    : 0.5;
            // With t running from 0 at the left edge to 1 at the right, t = 0 gives 0.4, t = 0.25
            // gives 0.7 and t = 0.5 gives 1.
            const double shade = 0.4 + 0.6 * (1 - std::abs(2 * t - 1));
            row[px] = uchar(std::lround(row[px] * shade));
        }
    }
    KPLRasterizing::gaussianBlurAlpha(coverage, grid.pixelsPerPoint * m_shadow.blurRadius / 2);
    return {colouredImage(coverage, KPLRasterizing::colorOf(colorStyle())), size};
}

platform::Rect KPLFloatShadowRasterizer::boundsOversize(KPLRepresentation *,
                                                        const platform::Rect &proposal, bool)
{
    if (!enabled())
        return proposal;
    // No shape is at hand here, so the inset is worked out from the proposal. The blur margin and
    // the inset are added together before the prefix is applied.
    const double inset = floatInsetForShadowBounds(proposal);
    const platform::Rect grown =
        KPLRasterizing::grow(proposal, m_shadow.blurRadius + inset, m_shadow.blurRadius + inset);
    return KPLRasterizing::unite(proposal, m_prefix->transformRect(grown));
}

// ---- Reflection

void KPLReflectionRasterizer::initForDocument(const KPLObjectPtr &document)
{
    Super::initForDocument(document);
    m_opacity = 0.5;
    // Holds the single-precision value, which is slightly more than 0.4, so comparing it with a
    // double 0.4 finds them unequal.
    m_height = double(0.4f);
    m_offset = 0;
}

void KPLReflectionRasterizer::setOpacity(double opacity)
{
    announce(QStringLiteral("opacity"), [&] { m_opacity = std::clamp(opacity, 0.0, 1.0); });
}

void KPLReflectionRasterizer::setHeight(double height)
{
    // A share of the frame's height and not a length, hence the limits of 0 and 1.
    announce(QStringLiteral("height"), [&] { m_height = std::clamp(height, 0.0, 1.0); });
}

void KPLReflectionRasterizer::setOffset(double offset)
{
    announce(QStringLiteral("offset"), [&] { m_offset = offset; });
}

platform::Rect KPLReflectionRasterizer::reflectionRectForBounds(const platform::Rect &b) const
{
    // Lies beyond the frame's edge at the larger y. A frame at the origin of 100 by 50 with height
    // 0.4 and offset 3 gives a rectangle at (0, 53) of 100 by 20.
    return {b.minX(), b.maxY() + m_offset, b.width(), m_height * b.height()};
}

void KPLReflectionRasterizer::renderPath(const platform::BezierPath &, KPLRenderingContext &context)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    KPLRasterizerShape *shape = validShape(context.representation().get());
    if (!enabled() || !gc || !shape || m_height <= 0)
        return;
    const platform::Rect b = shape->rasterizerDrawnBounds();
    const platform::Rect r = reflectionRectForBounds(b);
    // Opacity is left out since it is applied only when the image is drawn. The device entries are
    // not filled in, so imageFor uses the nominal key.
    ImageSignature signature;
    signature.bounds = b;
    signature.values[0] = m_height;
    signature.values[1] = m_offset;
    signature.values[2] = screenScaleFactor();
    const OffscreenImage image = imageFor(context, signature, [&]() -> OffscreenImage {
        double k = 1;
        // Print output gets the finer image. The two scales need no place in the signature,
        // because print images never enter the cache.
        const QSize size = boundedImageSize(r, isPrintOutput(context) ? 8.3 : 4.0, &k);
        if (size.isEmpty())
            return {};
        // The frame mirrored about the reflection's edge next to it.
        QImage pixels =
            renderFrameCoverage(size, *shape, context, [&](platform::GraphicsContext &g) {
                g.setShouldAntialias(false);
                // Applied in reverse order of the calls: the frame is mirrored, then shifted so
                // that the reflection starts at the bitmap's origin, then scaled to pixels.
                g.scaleCTM(k, k);
                g.translateCTM(-r.minX(), -r.minY());
                // Maps y to 2 * maxY + offset - y. With maxY = 50 and an offset of 3, the frame's
                // edge at 50 goes to 53, where the reflection begins, and y = 30 goes to 73, where
                // it ends at height 0.4. The rest of the frame falls outside the bitmap.
                g.concatCTM(platform::AffineTransform(1, 0, 0, -1, 0, 2 * b.maxY() + m_offset));
            });
        // Fade: opaque next to the frame (the bitmap's bottom rows, the
        // smaller y), transparent at the far edge.
        pixels = pixels.convertToFormat(QImage::Format_ARGB32);
        for (int py = 0; py < pixels.height(); ++py) {
            // Taken at the middle of each row: with 80 rows it runs from 0.00625 in the first to
            // 0.99375 in the last.
            const double fade = (py + 0.5) / pixels.height();
            auto *row = reinterpret_cast<QRgb *>(pixels.scanLine(py));
            for (int px = 0; px < pixels.width(); ++px)
                row[px] =
                    (row[px] & 0x00ffffff) | (QRgb(std::lround(qAlpha(row[px]) * fade)) << 24);
        }
        return {sharedImage(pixels), size};
    });
    if (image.image.isNull())
        return;
    gc->saveGState();
    gc->setAlpha(m_opacity * contextAlpha());
    gc->drawImage(r, image.image);
    gc->restoreGState();
}

platform::Rect KPLReflectionRasterizer::boundsOversize(KPLRepresentation *,
                                                       const platform::Rect &proposal, bool)
{
    if (!enabled())
        return proposal;
    // Extends the proposal to the reflection's far edge: 50 * 1.4 + 3 = 73 for the frame above,
    // the same as 53 + 20. Uniting keeps the whole proposal even when a negative offset makes this
    // rectangle shorter.
    return KPLRasterizing::unite(proposal,
                                 platform::Rect(proposal.minX(), proposal.minY(), proposal.width(),
                                                proposal.height() * (1 + m_height) + m_offset));
}

QSet<QString> KPLReflectionRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths()
           << QStringLiteral("opacity") << QStringLiteral("height") << QStringLiteral("offset");
}

void KPLReflectionRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    Super::encodeWithCoder(coder);
    // The stored keys differ from the property names, and initWithCoder reads exactly these.
    coder.encodeDouble(m_opacity, QStringLiteral("_opacity"));
    coder.encodeDouble(m_height, QStringLiteral("_reflectionHeight"));
    coder.encodeDouble(m_offset, QStringLiteral("_offset"));
}

bool KPLReflectionRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    if (!Super::initWithCoder(coder))
        return false;
    m_opacity = coder.decodeDouble(QStringLiteral("_opacity"));
    m_height = coder.decodeDouble(QStringLiteral("_reflectionHeight"));
    m_offset = coder.decodeDouble(QStringLiteral("_offset"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLReflectionRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                          QORCopySpec copySpec,
                                                          QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // Only a new object is filled in; when the superclass answers this same object, its values are
    // already right.
    if (result.get() != this) {
        auto *copy = static_cast<KPLReflectionRasterizer *>(result.get());
        copy->m_opacity = m_opacity;
        copy->m_height = m_height;
        copy->m_offset = m_offset;
    }
    return result;
}
