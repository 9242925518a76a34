#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

class KPLColorManager;

// The colour that prints on every plate: full tint of the colour manager's
// registration colour space. All registration colours are equal.
class KPLRegistrationColor : public KPLColor
{
    PLATFORM_OBJECT(KPLRegistrationColor, KPLColor)

    KPLRegistrationColor() = default;

    // Null for a null manager.
    static std::shared_ptr<KPLRegistrationColor>
    registrationColorForColorManager(const KPLColorManager *manager);

    QString name() const override;
    void setName(const QString &name) override;
    bool isRegistrationColor() const override { return true; }
    bool isEqual(const platform::Object *object) const;
    QString colorDescription() const override { return name(); }
};
