#pragma once

#include "Foundation/ValueTransformer.h"

// Zero-based counting shown one-based: n gives n + 1, back n - 1 (null
// counts as 0).
class VRNBasedOn1 : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<qlonglong>(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
