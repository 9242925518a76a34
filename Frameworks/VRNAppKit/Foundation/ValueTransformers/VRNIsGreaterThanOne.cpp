/*
 * Turns a count into a flag: 2 gives true, while 1, 0 and an invalid variant give false.
 */
#include "VRNIsGreaterThanOne.h"

#include "VRNValueTransformers.h"

#include "Runtime/Exception.h"

QVariant VRNIsGreaterThanOne::transformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(VRNValueTransformerSupport::isNumber(value) || !value.isValid());
    return value.toLongLong() > 1;
}
