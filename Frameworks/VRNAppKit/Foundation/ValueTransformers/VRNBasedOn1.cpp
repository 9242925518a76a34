/*
 * Shifts whole numbers by one, 0 to 1 and back, after asserting that the value is a number or an
 * invalid variant.
 */
#include "VRNBasedOn1.h"

#include "VRNValueTransformers.h"

#include "Runtime/Exception.h"

QVariant VRNBasedOn1::transformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(VRNValueTransformerSupport::isNumber(value) || !value.isValid());
    return value.toLongLong() + 1;
}

QVariant VRNBasedOn1::reverseTransformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(VRNValueTransformerSupport::isNumber(value) || !value.isValid());
    // An invalid variant reads as 0 and so gives -1.
    return value.toLongLong() - 1;
}
