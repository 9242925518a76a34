#pragma once

#include "Foundation/ValueTransformer.h"

// An image resolution (QSizeF) as text: one value when both are equal,
// "<h> x <v>" otherwise.
class VRNSizeValueToDPIString : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<QString>(); }
    QVariant transformedValue(const QVariant &value) const override;
};
