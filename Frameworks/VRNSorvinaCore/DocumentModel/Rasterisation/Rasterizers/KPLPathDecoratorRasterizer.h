#pragma once

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "Text/Font.h"
#include "Text/TextStorage.h"

#include <QVariantMap>

// A motif (a representation) repeated at a fixed interval along the path,
// optionally turned with the path, pushed sideways (alternating sides), and
// growing in at the start and shrinking out at the end.
//
// Archived under "m_scale", "m_interval", "m_leader", "m_leadInLength",
// "m_leadOutLength", "m_liloProportion", "mLateralOffset", "mWobblyness",
// "mScaleRandomness", "mAlternateLateralOffsets", "m_normalToPath" and
// "mPlacementCount"; the motif is a named link.
class KPLPathDecoratorRasterizer : public KPLRasterizer, public VRNAppKit::PathPlacementFactory
{
    PLATFORM_OBJECT(KPLPathDecoratorRasterizer, KPLRasterizer)

    KPLPathDecoratorRasterizer() = default;

    void init() override;

    double scale() const { return m_scale; }
    // 0 or less is an assertion failure.
    void setScale(double scale);
    double interval() const { return m_interval; }
    void setInterval(double interval);
    double leaderDistance() const { return m_leader; }
    void setLeaderDistance(double distance);
    double leadInLength() const { return m_leadIn; }
    void setLeadInLength(double length);
    double leadOutLength() const { return m_leadOut; }
    void setLeadOutLength(double length);
    double leadInAndOutLengthProportion() const { return m_proportion; }
    // 0 or less also sets both lead lengths to 0.
    void setLeadInAndOutLengthProportion(double proportion);
    double lateralOffset() const { return m_lateralOffset; }
    void setLateralOffset(double offset);
    double wobblyness() const { return m_wobblyness; }
    void setWobblyness(double value);
    double scaleRandomness() const { return m_scaleRandomness; }
    void setScaleRandomness(double value);
    bool lateralOffsetAlternates() const { return m_alternates; }
    void setLateralOffsetAlternates(bool alternates);
    bool normalToPath() const { return m_normalToPath; }
    void setNormalToPath(bool normal);
    quint64 placementCount() const { return m_placementCount; }
    platform::ObjectPtr decorationObject() const
    {
        return linkedObjectForKey(KPLPathDecoratorRasterizerLinkDecorationObject);
    }
    void setDecorationObject(const platform::ObjectPtr &motif);

    // 0.5 (1 - cos(pi f)), f = x modulo 1, in single precision.
    static float rampFunction(float x);

    QVariant placeObjectAtPoint(const platform::Point &point, const platform::BezierPath &path,
                                double position, double slope, const QVariant &userInfo) override;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    double m_scale = 1;
    double m_interval = 50;
    double m_leader = 0;
    double m_leadIn = 0;
    double m_leadOut = 0;
    double m_proportion = 0;
    double m_lateralOffset = 0;
    double m_wobblyness = 0;
    double m_scaleRandomness = 0;
    bool m_alternates = false;
    bool m_normalToPath = true;
    quint64 m_placementCount = 0;
};
