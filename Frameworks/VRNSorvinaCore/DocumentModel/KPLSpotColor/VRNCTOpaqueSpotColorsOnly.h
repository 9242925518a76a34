#pragma once

#include "Foundation/ValueTransformer.h"

// A display transformer of colour values (platform::Color or a spot colour
// object): spot colours whose ink is not opaque become clear CMYK.
class VRNCTOpaqueSpotColorsOnly : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override;
    QVariant transformedValue(const QVariant &value) const override;
};
