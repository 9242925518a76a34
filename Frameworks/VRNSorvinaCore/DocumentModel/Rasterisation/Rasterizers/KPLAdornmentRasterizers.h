#pragma once

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "Text/Font.h"
#include "Text/TextStorage.h"

#include <QVariantMap>

// The base of effects that put things along a path instead of stroking it.
class KPLAbstractAdornmentRasterizer : public KPLRasterizer
{
    PLATFORM_OBJECT(KPLAbstractAdornmentRasterizer, KPLRasterizer)

    KPLAbstractAdornmentRasterizer() = default;

    // Plain init is a programming error: adornments are made for a document.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;

    double allowanceIgnoringMiterLimit(bool) const { return 0; }
};

// Which way a path text runs: from the path's start to its end, or from its
// end back to its start. Stored as its number; a document's unknown number
// reads as along the path.
enum class KPLPathTextLayoutMode : quint8 { AlongPath = 0, Reversed = 1 };

// A text set along the path in a text style, placed on the baseline, centred
// on the x-height or hanging by the cap height, optionally along the reversed
// path.
//
// Archived under "KPLPathTextRasterizer.placeOption", ".alignment",
// ".layoutMode", ".textString" and ".baselineOffset".
class KPLPathTextRasterizer : public KPLAbstractAdornmentRasterizer
{
    PLATFORM_OBJECT(KPLPathTextRasterizer, KPLAbstractAdornmentRasterizer)

    KPLPathTextRasterizer() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    static double defaultMaximumVerticalOffset();
    static void setDefaultMaximumVerticalOffset(double offset);

    QString textString() const { return m_text; }
    void setTextString(const QString &text);
    platform::ObjectPtr textStyle() const
    {
        return linkedObjectForKey(KPLPathTextRasterizerLinkPathTextTextStyle);
    }
    void setTextStyle(const platform::ObjectPtr &style);
    unsigned placeOption() const { return m_placeOption; }
    void setPlaceOption(unsigned option);
    unsigned alignment() const { return m_alignment; }
    void setAlignment(unsigned alignment);
    KPLPathTextLayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(KPLPathTextLayoutMode mode);
    double baselineOffset() const { return m_baselineOffset; }
    void setBaselineOffset(double offset);

    std::shared_ptr<platform::TextStorage> textForPath(const platform::BezierPath &path,
                                                       KPLRenderingContext *context) const;
    double widthOfTextForPath(const platform::BezierPath &path, KPLRenderingContext *context) const;
    double baselineOffsetForFont(const platform::Font &font) const;
    void invalidateCache() { m_layoutCache.clear(); }
    bool allTextWasFitted() const { return m_allTextFitted; }
    int layoutCacheSize() const { return int(m_layoutCache.size()); }

    using KPLRasterizer::replaceStyle;
    using KPLRasterizer::shouldReplaceStyle;
    bool shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                            const platform::ObjectPtr &newStyle) const override;
    void replaceStyle(const platform::ObjectPtr &oldStyle,
                      const platform::ObjectPtr &newStyle) override;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    QString m_text;
    unsigned m_placeOption = 0;
    unsigned m_alignment = 2;
    KPLPathTextLayoutMode m_layoutMode = KPLPathTextLayoutMode::AlongPath;
    double m_baselineOffset = 0;
    bool m_allTextFitted = false;
    QVariantMap m_layoutCache;
};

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
