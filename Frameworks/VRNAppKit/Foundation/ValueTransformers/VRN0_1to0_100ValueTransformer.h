#pragma once

#include "Foundation/ValueTransformer.h"

// A fraction shown as a percentage: x gives x * 100, back x / 100 (null
// counts as 0).
class VRN0_1to0_100ValueTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<double>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
