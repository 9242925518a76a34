/*
 * Adapts the generic style manager to word books by naming the managed class and adjusting the
 * copy specification.
 */
#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

// The word books of a document.
class KPLWordBookManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLWordBookManager, KPLGenericStyleManager)

    KPLWordBookManager() = default;

    QString managedStyleClassName() const override { return QStringLiteral("KPLWordBook"); }
    QString managedStyleTypeName() const override;
    // Specifications 3 and 5 both become 4; others pass unchanged, so 2 stays 2.
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
};
