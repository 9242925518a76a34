/*
 * A point belongs to the result only when it is inside both operands.
 */
#include "AppKit/Area/VRNIntAreaOperator.h"

bool VRNIntAreaOperator::newClassificationInLeft(bool inLeft, bool inRight) const
{
    return inLeft && inRight;
}
