#pragma once

#include "VRNValueTransformers.h"

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Foundation/ValueTransformer.h"

// An image resolution (QSizeF) as text: one value when both are equal,
// "<h> x <v>" otherwise.
class VRNSizeValueToDPIString : public platform::ValueTransformer
{
public:
    QMetaType transformedValueType() const override { return QMetaType::fromType<QString>(); }
    QVariant transformedValue(const QVariant &value) const override;

private:
    std::shared_ptr<VRNNumberFormatter> m_formatter =
        VRNValueTransformerSupport::newResolutionFormatter();
};
