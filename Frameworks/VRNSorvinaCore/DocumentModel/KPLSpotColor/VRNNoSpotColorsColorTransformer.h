#pragma once

#include "Foundation/ValueTransformer.h"

// A display transformer of colour values (platform::Color or a spot colour
// object): every spot colour becomes clear CMYK.
class VRNNoSpotColorsColorTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override;
    QVariant transformedValue(const QVariant &value) const override;
};
