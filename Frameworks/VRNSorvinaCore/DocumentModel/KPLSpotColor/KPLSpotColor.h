#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

class VRNSpotColorSpace;
class VRNPatternColor;
class KPLColorManager;

// A document colour that prints on a plate of its own: it wraps a tint of a
// named ink (a spot colour value). Name, plate name, display pattern and the
// ink's opacity live in the value and its colour space, so renaming a spot
// colour renames every value that shares its space.
class KPLSpotColor : public KPLColor
{
    PLATFORM_OBJECT(KPLSpotColor, KPLColor)

    KPLSpotColor() = default;

    // Null for a null space.
    static std::shared_ptr<KPLSpotColor>
    spotColorWithSpotColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space, double tint,
                                double alpha, const KPLObjectPtr &document);

    // Null when the wrapped value is no spot colour.
    QString name() const override;
    // A null name, or a wrapped value that is no spot colour, throws
    // KPLOBJInvalArgException.
    void setName(const QString &name) override;
    QString planeName() const;
    void setPlaneName(const QString &planeName);
    std::shared_ptr<VRNPatternColor> displayPattern() const;
    void setDisplayPattern(const std::shared_ptr<VRNPatternColor> &pattern);
    bool isPhysicallyOpaque() const;
    void setIsPhysicallyOpaque(bool opaque);

    bool isSpotColor() const override { return true; }
    bool isEqual(const platform::Object *object) const;
    QString colorDescription() const override { return name(); }
};
