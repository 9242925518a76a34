/*
 * Declares the shadow kind that adds a single flag, flipTextLineByLine, to what its abstract
 * shadow base already keeps. The overrides do two jobs: one group gives the base the shadow's
 * area, image and signature, the other carries the attributes through observation, archiving and
 * copying.
 */
#pragma once

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractShadowRasterizer.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"

#include <QImage>

#include <atomic>
#include <functional>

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
    // Protected, as signature is: both are overrides reached through the base's drawing, with the
    // bounds handed in rather than worked out by the caller.
    OffscreenImage createShadowImage(KPLRenderingContext &context, KPLRasterizerShape &shape,
                                     const platform::Rect &bounds, const ImageGrid &grid) override;
    ImageSignature signature(const platform::Rect &bounds) const override;

private:
    // False until set or decoded. The base knows nothing of this field, so observing, encoding,
    // decoding and copying it are left to the overrides here; another attribute would need the
    // same four.
    bool m_flipTextLineByLine = false;
};
