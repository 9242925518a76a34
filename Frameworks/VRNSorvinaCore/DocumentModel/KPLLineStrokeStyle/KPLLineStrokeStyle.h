#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

class KPLLineStrokeStyle;
using KPLLineStrokeStylePtr = std::shared_ptr<KPLLineStrokeStyle>;

// The link of a stroke or shadow-fill style's rasterizer group.
extern const QString KPLLineStrokeStyleRasterizerGroup; // "RasterizerGroup"

// What prepared styles share: the class that created the style (and can edit
// or re-create it) and the style's identifier within that creator. A style
// without a creator name (or with an empty one) is not managed by a creator.
struct KPLStyleCreatorInfo
{
    QString creatorClassName;
    quint64 styleIdentifier = quint64(std::numeric_limits<qint64>::max());
    bool isManagedByCreator() const { return !creatorClassName.isEmpty(); }
};

// A line's stroke: a style whose content is a rasterizer group (a plain stroke
// for a new style). Its convenience values address the group's last plain
// stroke; setters do nothing for a protected style or without a stroke.
//
// Archived under "creatorClassName" and "styleIdentifier" after the style's
// keys; the group travels as the named link "RasterizerGroup".
class KPLLineStrokeStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLLineStrokeStyle, KPLGenericStyle)

    KPLLineStrokeStyle() = default;
    // Stops observing its group.
    ~KPLLineStrokeStyle() override;

    void initForDocument(const KPLObjectPtr &document) override;
    static QString defaultStyleName();

    KPLRasterizerGroupPtr rasterizerGroup() const;
    void setRasterizerGroup(const KPLRasterizerGroupPtr &group);
    QString creatorClassName() const;
    void setCreatorClassName(const QString &name);
    quint64 styleIdentifier() const { return m_creator.styleIdentifier; }
    void setStyleIdentifier(quint64 identifier) { m_creator.styleIdentifier = identifier; }
    bool isManagedByCreator() const { return m_creator.isManagedByCreator(); }

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context);
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit);

    // The group's last plain stroke (null without).
    KPLStrokeRasterizerPtr stroke() const;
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
    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    QString stringTableForClass(const platform::Class &cls) const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

    // Shared with the shadow fill style.
    static bool sameRasterizers(const KPLRasterizerGroup *a, const KPLRasterizerGroup *b);
    static void encodeCreator(const KPLStyleCreatorInfo &info, platform::KeyedArchiver &coder);
    static KPLStyleCreatorInfo decodeCreator(platform::KeyedUnarchiver &coder);

private:
    // Runs the change on the stroke unless the style is protected or has none.
    void changeStroke(const std::function<void(KPLStrokeRasterizer &)> &change);

    KPLStyleCreatorInfo m_creator;
};
