#pragma once

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"

#include <functional>

// The styles a new stroke or background rasterizer starts with for a
// document; installed by the style model (the colour manager's current
// colour, new line end styles, a new gradation drawing style). Without an
// installed provider, or when it gives null, the link stays empty.
struct KPLRasterizerStyleProviders
{
    std::function<platform::ObjectPtr(const KPLObjectPtr &document)> currentColor;
    std::function<platform::ObjectPtr(const KPLObjectPtr &document)> newLineEndStyle;
    std::function<platform::ObjectPtr(const KPLObjectPtr &document)> newGradationDrawingStyle;

    static KPLRasterizerStyleProviders &shared();
};

// Everything a stroke needs (width, caps, joins, mitre limit, flatness, end
// trimming, lateral offset, dash, colour, gradation drawing style, shadow
// style), and the drawing step every stroke rasterizer shares: it strokes a
// path, or fills an outline a subclass built, in the colour (or gradation).
//
// Archived under "capstyle", "joinstyle", "miterLimit", "linewidth",
// "lateralOffset", "trimlength", "flatness" and "dash"; the styles travel as
// named links.
class KPLAbstractStrokeRasterizer : public KPLRasterizer
{
    PLATFORM_OBJECT(KPLAbstractStrokeRasterizer, KPLRasterizer)

    enum class DrawingMode { Stroke = 0, Fill = 1 };

    KPLAbstractStrokeRasterizer() = default;

    // Plain init is a programming error: strokes are made for a document.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;
    virtual void initWithLineWidth(double lineWidth, const KPLObjectPtr &document);

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    double lateralOffset() const { return m_lateralOffset; }
    void setLateralOffset(double offset);
    unsigned lineCapStyle() const { return m_lineCap; }
    void setLineCapStyle(unsigned cap);
    unsigned lineJoinStyle() const { return m_lineJoin; }
    void setLineJoinStyle(unsigned join);
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit);
    double flatness() const { return m_flatness; }
    void setFlatness(double flatness);
    double trimLength() const;
    // A negative length is an assertion failure.
    void setTrimLength(double length);
    VRNStrokeDashPtr dash() const;
    virtual void setDash(const VRNStrokeDashPtr &dash);

    platform::ObjectPtr colorStyle() const
    {
        return linkedObjectForKey(KPLStrokeRasterizerLinkColor);
    }
    void setColorStyle(const platform::ObjectPtr &color);
    platform::ObjectPtr gradationColorDrawingStyle() const
    {
        return linkedObjectForKey(KPLStrokeRasterizerLinkGradationDrawingStyle);
    }
    void setGradationColorDrawingStyle(const platform::ObjectPtr &style);
    platform::ObjectPtr shadow() const { return linkedObjectForKey(KPLStrokeRasterizerLinkShadow); }
    void setShadow(const platform::ObjectPtr &shadow);

    void scaleWidthBy(double factor) { setLineWidth(m_lineWidth * factor); }
    // A dash of two lengths, each three times the line width.
    void setAutoDash();

    // Width, cap, join, mitre limit and flatness onto the path.
    virtual void applyAttributesToPath(platform::BezierPath &path) const;
    // The larger of the lateral offset and the shadow style's extra space.
    double allowanceIgnoringMiterLimit(bool ignoringMitreLimit) const;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    // The shared drawing step.
    void renderPath(const platform::BezierPath &path, DrawingMode mode,
                    KPLRenderingContext &context);

    bool isValid() const override;
    unsigned type() const override { return KPLRasterizerTypeStroke; }
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    using KPLRasterizer::replaceStyle;
    using KPLRasterizer::shouldReplaceStyle;
    bool shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                            const platform::ObjectPtr &newStyle) const override;
    void replaceStyle(const platform::ObjectPtr &oldStyle,
                      const platform::ObjectPtr &newStyle) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    // The stroked bounds of the path with the stroke's own attributes: the
    // half line width counts (and the mitres and caps).
    platform::Rect strokedBoundsOfPath(const platform::BezierPath &path) const;
    // The path of this thread that strokes are measured in, and the stroked
    // bounds of what it holds (this stroke's attributes applied to it).
    static platform::BezierPath &measuredPath();
    platform::Rect strokedBoundsOfMeasuredPath() const;
    static void applyDash(const VRNStrokeDashPtr &dash, platform::BezierPath &path);

private:
    // The path as drawn: trimmed at both ends, offset sideways and with this
    // stroke's attributes.
    platform::BezierPath workingPath(const platform::BezierPath &original, double trim) const;

private:
    double m_lineWidth = 2;
    double m_lateralOffset = 0;
    unsigned m_lineCap = 0;
    unsigned m_lineJoin = 0;
    double m_miterLimit = 10;
    double m_flatness = 1;
    double m_trimLength = 0;
    VRNStrokeDashPtr m_dash;
};
