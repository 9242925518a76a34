#pragma once

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Geometry/BezierPath.h"

extern const QString KPLFillStyleLinkFillColor; // "FillColor"
extern const QString KPLFillStyleLinkGradationColorDrawingStyle;
// "KPLFillStyleLinkGradationColorDrawingStyle"

// How the interior of a shape is painted: a document colour or gradation,
// laid over the shape by a gradation drawing style.
class KPLFillStyle : public KPLGenericStyle, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLFillStyle, KPLGenericStyle)

    KPLFillStyle() = default;

    // The current colour of the document's (or the application's) colour
    // manager and a new drawing style.
    void initForDocument(const KPLObjectPtr &document) override;

    KPLColorPtr color() const;
    void setColor(const KPLColorPtr &color);
    KPLGradationColorDrawingStylePtr gradationColorDrawingStyle() const;
    void setGradationColorDrawingStyle(const KPLGradationColorDrawingStylePtr &style);

    // Makes the colour (or the override colour when valid) the current
    // colour of the graphics context.
    void set() const;
    void setWithOverrideColor(const platform::Color &overrideColor) const;
    // Fills the path: a gradation through its drawing style inside the
    // path's clip, any other colour as a plain fill.
    void fillPath(const platform::BezierPath &path) const;

    bool matchesObject(const platform::Object *object) const override;
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override
    {
        return allowSilentReplacement();
    }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;
    QSet<QString> observableKeyPaths() const override;
    QString presentablePropertyNameForKey(const QString &key) const override { return key; }
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }
};
using KPLFillStylePtr = std::shared_ptr<KPLFillStyle>;

class KPLFillStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLFillStyleManager, KPLGenericStyleManager)

    KPLFillStyleManager() = default;

    // No listed style; a free current fill style in transparent.
    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLFillStyle"); }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

    // A fill style for drawing text as a shape, in the document colour of the
    // text's foreground colour (CMYK black when there is none).
    KPLFillStylePtr fillStyleForTextAttributes(const QVariantMap &attributes);
};

// The colour manager of a document model (through its "colorManager"
// property), else the application's.
std::shared_ptr<class KPLColorManager> KPLColorManagerForDocument(const KPLObjectPtr &document);
// The document's manager of a kind (through the model's property of that
// name), else null.
KPLGenericStyleManagerPtr KPLStyleManagerOfDocument(const KPLObjectPtr &document,
                                                    const QString &property);
