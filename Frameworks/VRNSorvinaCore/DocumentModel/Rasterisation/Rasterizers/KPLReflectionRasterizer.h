#pragma once

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractBackgroundRasterizer.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"

#include <QImage>

#include <atomic>
#include <functional>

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
