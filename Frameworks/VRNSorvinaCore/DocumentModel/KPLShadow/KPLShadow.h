#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

namespace platform {
struct Size;
}
class KPLRenderingContext;
class KPLRepresentation;
class VRNTransformPrefix;
using VRNTransformPrefixPtr = std::shared_ptr<VRNTransformPrefix>;

extern const QString KPLShadowLinkShadowFillStyle; // "ShadowFillStyle"
extern const QString KPLShadowLinkColor;           // "Color" (older files)

// What frames, shapes and text link to cast a shadow. It holds one shadow
// fill style (class "KPLShadowFillStyle", made by the shadow-style code) and
// reaches its values through key-value coding ("blurRadius",
// "shadowOffsetX", "shadowOffsetY", "color").
class KPLShadow : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLShadow, KPLGenericStyle)

    KPLShadow() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    KPLGenericStylePtr shadowFillStyle() const;
    void setShadowFillStyle(const KPLGenericStylePtr &style);
    double blurRadius() const;
    void setBlurRadius(double radius);
    double shadowOffsetX() const;
    void setShadowOffsetX(double offset);
    double shadowOffsetY() const;
    void setShadowOffsetY(double offset);
    platform::Size shadowOffset() const;
    void setShadowOffset(const platform::Size &offset);
    KPLColorPtr color() const;
    void setColor(const KPLColorPtr &color);
    // Where the shadow image goes relative to what casts it (null without
    // a shadow fill style).
    VRNTransformPrefixPtr transformPrefix() const;
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    // The room the shadow needs around what casts it: the blur radius plus
    // the larger magnitude of the two offsets.
    double extraSpace() const;

    // Drawing goes to the shadow fill style (nothing without one).
    void renderShadowInRenderingContext(KPLRenderingContext &context);
    // The shadow fill style's oversize for a representation that shows its
    // shadow; otherwise the proposal unchanged.
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit);

    bool matchesObject(const platform::Object *object) const override;
    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }
    // Shadows of the older format kept their values themselves: they become
    // a shadow fill style (when that class is loaded).
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    double forwarded(const char *key) const;
    void forward(const char *key, const QVariant &value);
};

class KPLShadowStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLShadowStyleManager, KPLGenericStyleManager)

    KPLShadowStyleManager() = default;

    // No listed style; a free current shadow.
    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLShadow"); }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
};
