/*
 * Scales by 100, so 0.25 becomes 25 and back; a value that cannot convert counts as 0.
 */
#include "VRN0_1to0_100ValueTransformer.h"

QVariant VRN0_1to0_100ValueTransformer::transformedValue(const QVariant &value) const
{
    return value.toDouble() * 100.0;
}

QVariant VRN0_1to0_100ValueTransformer::reverseTransformedValue(const QVariant &value) const
{
    return value.toDouble() / 100.0;
}
