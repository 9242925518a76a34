/*
 * Ties the generic style manager to paragraph styles by class name and type name.
 */
#pragma once

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

class KPLTextParagraphStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLTextParagraphStyleManager, KPLGenericStyleManager)

    KPLTextParagraphStyleManager() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override
    {
        /* Must equal the name of the class itself. The compiler can't check the string, so rename
           both together. */
        return QStringLiteral("KPLTextParagraphStyle");
    }
    QString managedStyleTypeName() const override;
    bool allowsDoublettes() const override { return true; }
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
};
