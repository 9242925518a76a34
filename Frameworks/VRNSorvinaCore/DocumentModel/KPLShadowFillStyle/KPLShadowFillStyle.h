#pragma once

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"

#include <optional>

class KPLShadowFillStyle;
using KPLShadowFillStylePtr = std::shared_ptr<KPLShadowFillStyle>;

// A shadow's drawing: a style whose content is a rasterizer group (one drop
// shadow for a new style). Its convenience values address the group's last
// drop shadow; setters do nothing for a protected style or without one.
class KPLShadowFillStyle : public KPLRasterizerGroupStyle
{
    PLATFORM_OBJECT(KPLShadowFillStyle, KPLGenericStyle)

    KPLShadowFillStyle() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    static QString defaultStyleName();

    // Draws the group along the transformed path of the context's shape;
    // nothing without a valid shape or group.
    void renderShadowInRenderingContext(KPLRenderingContext &context);

    // The group's last drop shadow (null without).
    std::shared_ptr<KPLShadowRasterizer> shadow() const
    {
        return lastRasterizer<KPLShadowRasterizer>();
    }
    platform::ObjectPtr fillColorStyle() const;
    // Also enables the shadow.
    void setFillColorStyle(const platform::ObjectPtr &color);
    double rotationAngle() const;
    void setRotationAngle(double angle);
    double shearAngle() const;
    void setShearAngle(double angle);
    bool flippedHorizontally() const;
    void setFlippedHorizontally(bool flipped);
    bool flippedVertically() const;
    void setFlippedVertically(bool flipped);
    // The drop shadow's platform shadow (none without a drop shadow).
    std::optional<platform::Shadow> NSShadowObject() const;
    void setNSShadowObject(const platform::Shadow &shadow);
    VRNTransformPrefixPtr transformPrefix() const;
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    double blurRadius() const;
    void setBlurRadius(double radius);
    platform::Size shadowOffset() const;
    void setShadowOffset(const platform::Size &offset);
    double shadowOffsetX() const { return shadowOffset().width; }
    void setShadowOffsetX(double x) { setShadowOffset({x, shadowOffset().height}); }
    double shadowOffsetY() const { return shadowOffset().height; }
    void setShadowOffsetY(double y) { setShadowOffset({shadowOffset().width, y}); }
    double opacity() const;
    void setOpacity(double opacity);
    bool flipTextLineByLine() const;
    void setFlipTextLineByLine(bool flip);

    // Both or neither with a creator (and then equal creators and
    // identifiers), the same rasterizers with the same settings, then the
    // style values.
    bool matchesObject(const platform::Object *object) const override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

private:
    void changeShadow(const std::function<void(KPLShadowRasterizer &)> &change)
    {
        changeLastRasterizer<KPLShadowRasterizer>(change);
    }
};
