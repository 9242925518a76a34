#pragma once

#include "AppKit/VRNContext/VRNContext.h"

#include "Foundation/ValueTransformer.h"

#include <QByteArray>

// The drawing context of one drawing pass over a view tree: it carries the
// document view model (attribute "DocumentViewModel"), an optional colour
// transformer, and builds the cache keys of per-frame drawing caches.
class VRNKPLViewDrawingContext : public VRNContext
{
    PLATFORM_OBJECT(VRNKPLViewDrawingContext, VRNContext)

    VRNKPLViewDrawingContext() = default;
    explicit VRNKPLViewDrawingContext(Attributes attributes) : VRNContext(std::move(attributes)) {}

    // A context whose attributes hold the model (no entry for an invalid one).
    static std::shared_ptr<VRNKPLViewDrawingContext>
    contextWithDocumentViewModel(const QVariant &model);

    QVariant documentViewModel() const;
    QVariant imagePath() const;

    // Not owned; null means colours are drawn as they are.
    void setColorTransformer(std::shared_ptr<platform::ValueTransformer> transformer)
    {
        m_colorTransformer = std::move(transformer);
    }
    const std::shared_ptr<platform::ValueTransformer> &colorTransformer() const
    {
        return m_colorTransformer;
    }
    QVariant transformColor(const QVariant &color) const override;

    // The key of a drawing cache: for each 8-byte criterion, 3 appends the
    // origin and 2 the size of the path bounds of the state's
    // "FrameRepresentation" (two doubles each); other criteria append
    // nothing. Fewer than 8 bytes, or a criterion that is the not-found
    // index, throw "createCacheKeyForCriteria error".
    QByteArray createCacheKeyForCriteria(const QByteArray &criteria) const;

private:
    std::shared_ptr<platform::ValueTransformer> m_colorTransformer;
};
