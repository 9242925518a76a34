#pragma once

#include "DocumentModel/KPLRasterizerGroupStyle/KPLRasterizerGroupStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

class KPLLineStrokeStyle;
using KPLLineStrokeStylePtr = std::shared_ptr<KPLLineStrokeStyle>;

// A line's stroke: a style whose content is a rasterizer group (a plain stroke
// for a new style). Its convenience values address the group's last plain
// stroke; setters do nothing for a protected style or without a stroke.
class KPLLineStrokeStyle : public KPLRasterizerGroupStyle
{
    PLATFORM_OBJECT(KPLLineStrokeStyle, KPLGenericStyle)

    KPLLineStrokeStyle() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    static QString defaultStyleName();

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context);

    // The group's last plain stroke (null without).
    KPLStrokeRasterizerPtr stroke() const { return lastRasterizer<KPLStrokeRasterizer>(); }
    platform::ObjectPtr strokeColorStyle() const;
    // Also enables the stroke.
    void setStrokeColorStyle(const platform::ObjectPtr &color);
    platform::ObjectPtr strokeGradationColorDrawingStyle() const;
    void setStrokeGradationColorDrawingStyle(const platform::ObjectPtr &style);
    platform::ObjectPtr lineStartStyle() const;
    void setLineStartStyle(const platform::ObjectPtr &style);
    platform::ObjectPtr lineEndStyle() const;
    void setLineEndStyle(const platform::ObjectPtr &style);
    double lineWidth() const;
    void setLineWidth(double width);
    VRNStrokeDashPtr dash() const;
    void setDash(const VRNStrokeDashPtr &dash);
    unsigned lineCapStyle() const;
    void setLineCapStyle(unsigned cap);
    unsigned lineJoinStyle() const;
    void setLineJoinStyle(unsigned join);
    double miterLimit() const;
    void setMiterLimit(double limit);
    double flatness() const;
    void setFlatness(double flatness);
    double lineStartSizeFactor() const;
    void setLineStartSizeFactor(double factor);
    double lineEndSizeFactor() const;
    void setLineEndSizeFactor(double factor);

    // Equal creators and identifiers (two styles without creator count as
    // equal), the same rasterizers with the same settings, then the style
    // values.
    bool matchesObject(const platform::Object *object) const override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

    // Shared with the shadow fill style.
    static bool sameRasterizers(const KPLRasterizerGroup *a, const KPLRasterizerGroup *b);

private:
    // Runs the change on the stroke unless the style is protected or has none.
    void changeStroke(const std::function<void(KPLStrokeRasterizer &)> &change)
    {
        changeLastRasterizer<KPLStrokeRasterizer>(change);
    }
};
