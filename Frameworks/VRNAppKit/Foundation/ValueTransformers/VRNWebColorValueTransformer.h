#pragma once

#include "Foundation/ValueTransformer.h"

// A colour as six upper-case hexadecimal digits ("FF0000") and back. A null
// colour gives a null string; a pattern or other unconvertible colour too.
// Reverse: an empty or null string gives opaque black.
class VRNWebColorValueTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<QString>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
