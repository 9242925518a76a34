#pragma once

#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractStrokeRasterizer.h"

#include <QHash>

#include <list>
#include <optional>

// A stroke whose outline wobbles like a hand-drawn line. Roughening is
// costly and random, so outlines are cached (at the origin, so a moved frame
// hits the cache) under a key of the path's measures and the stroke's
// attributes; redrawing the same path shows the same wobble. The cache holds
// at most 99 outlines between drawings: the 100th insertion evicts the least
// recently used. It is neither archived nor copied.
//
// Archived under "KPLRoughStrokeRasterizer.roughness".
class KPLRoughStrokeRasterizer : public KPLAbstractStrokeRasterizer
{
    PLATFORM_OBJECT(KPLRoughStrokeRasterizer, KPLAbstractStrokeRasterizer)

    static constexpr int cacheLimit = 100;

    KPLRoughStrokeRasterizer() = default;

    void initWithLineWidth(double lineWidth, const KPLObjectPtr &document) override;

    double roughness() const { return m_roughness; }
    // A different value (NaN counts as different) empties the cache.
    void setRoughness(double roughness);
    // Empties the cache as well; the dash is never drawn.
    void setDash(const VRNStrokeDashPtr &dash) override;
    void invalidateCache();
    int cachedPathCount() const;

    // The key of the path's outline: its size, length and the points of its
    // elements (so two different shapes of equal measures differ), with the
    // stroke's width, join and cap.
    QString pathKeyForPath(const platform::BezierPath &path) const;
    // The roughened outline at the path's own position.
    std::optional<platform::BezierPath> roughPathFromPath(const platform::BezierPath &path);

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    struct Entry
    {
        QString key;
        platform::BezierPath outline; // at the origin
    };
    double m_roughness = 0.25;
    // Most recently used first; the hash points into the list.
    std::list<Entry> m_order;
    QHash<QString, std::list<Entry>::iterator> m_cache;
};

// A stroke drawn as a zig-zag (spread 0) or a smooth wave (spread > 0)
// along the path; an amplitude of 0 or less draws the plain path.
//
// Archived under "wavelength", "amplitude" and "spread".
class KPLZigZagStrokeRasterizer : public KPLAbstractStrokeRasterizer
{
    PLATFORM_OBJECT(KPLZigZagStrokeRasterizer, KPLAbstractStrokeRasterizer)

    KPLZigZagStrokeRasterizer() = default;

    void initWithLineWidth(double lineWidth, const KPLObjectPtr &document) override;

    double wavelength() const { return m_wavelength; }
    void setWavelength(double wavelength);
    double amplitude() const { return m_amplitude; }
    void setAmplitude(double amplitude);
    double spread() const { return m_spread; }
    void setSpread(double spread);

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    double m_wavelength = 10;
    double m_amplitude = 5;
    double m_spread = 0;
};
