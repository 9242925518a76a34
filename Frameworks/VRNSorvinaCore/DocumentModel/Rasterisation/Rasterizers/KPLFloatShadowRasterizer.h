#pragma once

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractShadowRasterizer.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"

#include <QImage>

#include <atomic>
#include <functional>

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
