/*
 * Specialises the generic style manager for one style class, KPLTextStyle, through overridden
 * name, duplicate and copy hooks.
 */
#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

class KPLTextStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLTextStyleManager, KPLGenericStyleManager)

    KPLTextStyleManager() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLTextStyle"); }
    QString managedStyleTypeName() const override;
    bool allowsDoublettes() const override { return true; }
    /* Specs 3 and 5 both turn into 4; any other value passes through unchanged. */
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
};
