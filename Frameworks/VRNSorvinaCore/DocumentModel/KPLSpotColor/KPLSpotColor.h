#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

#include "Foundation/ValueTransformer.h"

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

// Display transformers of colour values (platform::Color or a spot colour
// object): the first hides spot colours whose ink is not opaque, the second
// every spot colour; hidden colours become clear CMYK.
class VRNCTOpaqueSpotColorsOnly : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override;
    QVariant transformedValue(const QVariant &value) const override;
};

class VRNNoSpotColorsColorTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override;
    QVariant transformedValue(const QVariant &value) const override;
};
