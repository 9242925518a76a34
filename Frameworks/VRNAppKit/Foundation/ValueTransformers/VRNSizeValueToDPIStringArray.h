#pragma once

#include "VRNValueTransformers.h"

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Foundation/ValueTransformer.h"

// A list of image resolutions as a list of texts (see VRNSizeValueToDPIString);
// an element that is not a resolution gives its own text.
class VRNSizeValueToDPIStringArray : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<QStringList>(); }
    QVariant transformedValue(const QVariant &value) const override;

private:
    std::shared_ptr<VRNNumberFormatter> m_formatter =
        VRNValueTransformerSupport::newResolutionFormatter();
};
