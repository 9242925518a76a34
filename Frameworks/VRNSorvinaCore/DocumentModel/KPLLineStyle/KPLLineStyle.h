#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

namespace platform {
class BezierPath;
}
class KPLRenderingContext;
class KPLRepresentation;

extern const QString KPLLineStyleLinkLineStrokeStyle; // "LineStrokeStyle"
extern const QString KPLLineStyleLinkLineColor;       // "LineColor" (older files)
extern const QString KPLLineStyleLinkGradationColorDrawingStyle;
extern const QString KPLLineStyleLinkLineStartStyle;
extern const QString KPLLineStyleLinkLineEndStyle;

// What a frame or shape links to stroke its outline. It holds one line
// stroke style (class "KPLLineStrokeStyle", made by the stroke-style code)
// and reaches its values through key-value coding, so it depends on nothing
// but the stroke style's property names ("lineWidth", "strokeColorStyle").
class KPLLineStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLLineStyle, KPLGenericStyle)

    KPLLineStyle() = default;

    // A new line stroke style for the document, when that class is loaded.
    void initForDocument(const KPLObjectPtr &document) override;

    KPLGenericStylePtr lineStrokeStyle() const;
    void setLineStrokeStyle(const KPLGenericStylePtr &style);
    KPLColorPtr strokeColorStyle() const;
    void setStrokeColorStyle(const KPLColorPtr &color);
    double lineWidth() const;
    void setLineWidth(double width);

    // Drawing goes to the stroke style (nothing without one).
    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context);
    // The stroke style's oversize for a representation that shows its
    // outline; otherwise the proposal unchanged.
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit);

    bool matchesObject(const platform::Object *object) const override;
    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }
    // Files of the older format kept the stroke values in the line style:
    // they become a stroke style (when the stroke style class is loaded);
    // a dash of more than eight lengths keeps the first eight.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};
using KPLLineStylePtr = std::shared_ptr<KPLLineStyle>;

class KPLLineStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLLineStyleManager, KPLGenericStyleManager)

    KPLLineStyleManager() = default;

    // No listed style; a free current line style stroked in CMYK black.
    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLLineStyle"); }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

    // A line style for outlining text: transparent, or, when the attributes
    // hold a stroke width (percent of the font size), stroked in the text's
    // stroke (else foreground, else black) colour at that width.
    KPLLineStylePtr lineStyleForTextAttributes(const QVariantMap &attributes);
};
