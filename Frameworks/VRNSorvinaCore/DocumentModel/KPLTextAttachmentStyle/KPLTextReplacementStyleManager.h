#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

// The text field styles of a document; it has no current style.
class KPLTextReplacementStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLTextReplacementStyleManager, KPLGenericStyleManager)

    KPLTextReplacementStyleManager() = default;

    QString managedStyleClassName() const override
    {
        return QStringLiteral("KPLTextReplacementStyle");
    }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
    qint64 indexOfCurrentStyle() const override { return KPLStyleNotFound; }
    void setIndexOfCurrentStyle(qint64) override {}
    KPLGenericStylePtr currentStyle() const override { return nullptr; }

    // Null for a class that is no generator.
    static KPLGenericStylePtr createStyleOfGenerator(const QString &generatorClassName,
                                                     const KPLObjectPtr &documentModel);
    QList<KPLGenericStylePtr> arrayOfStylesWithGeneratorClassName(const QString &name) const;
};
