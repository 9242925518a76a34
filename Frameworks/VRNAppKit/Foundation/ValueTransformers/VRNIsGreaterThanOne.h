#pragma once

#include "Foundation/ValueTransformer.h"

// A number (null counts as 0) as a flag: true above 1.
class VRNIsGreaterThanOne : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<bool>(); }
    QVariant transformedValue(const QVariant &value) const override;
};
