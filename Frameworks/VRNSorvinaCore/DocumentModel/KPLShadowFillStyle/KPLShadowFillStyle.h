#pragma once

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"

class KPLShadowFillStyle;
using KPLShadowFillStylePtr = std::shared_ptr<KPLShadowFillStyle>;

// A shadow's drawing: a style whose content is a rasterizer group (one drop
// shadow for a new style). Its convenience values address the group's last
// drop shadow; setters do nothing for a protected style or without one.
//
// Archived under "creatorClassName" and "styleIdentifier" after the style's
// keys; the group travels as the named link "RasterizerGroup".
class KPLShadowFillStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLShadowFillStyle, KPLGenericStyle)

    KPLShadowFillStyle() = default;
    // Stops observing its group.
    ~KPLShadowFillStyle() override;

    void initForDocument(const KPLObjectPtr &document) override;
    static QString defaultStyleName();

    KPLRasterizerGroupPtr rasterizerGroup() const;
    void setRasterizerGroup(const KPLRasterizerGroupPtr &group);
    QString creatorClassName() const;
    void setCreatorClassName(const QString &name);
    quint64 styleIdentifier() const { return m_creator.styleIdentifier; }
    void setStyleIdentifier(quint64 identifier) { m_creator.styleIdentifier = identifier; }
    bool isManagedByCreator() const { return m_creator.isManagedByCreator(); }

    // Draws the group along the transformed path of the context's shape;
    // nothing without a valid shape or group.
    void renderShadowInRenderingContext(KPLRenderingContext &context);
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit);

    // The group's last drop shadow (null without).
    std::shared_ptr<KPLShadowRasterizer> shadow() const;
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
    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    QString stringTableForClass(const platform::Class &cls) const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

private:
    void changeShadow(const std::function<void(KPLShadowRasterizer &)> &change);

    KPLStyleCreatorInfo m_creator;
};
