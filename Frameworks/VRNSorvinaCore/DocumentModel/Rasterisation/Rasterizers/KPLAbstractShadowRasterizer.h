#pragma once

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractBackgroundRasterizer.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"

#include <QImage>

#include <atomic>
#include <functional>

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
