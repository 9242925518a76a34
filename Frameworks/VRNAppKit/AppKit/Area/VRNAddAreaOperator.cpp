/*
 * A point belongs to the union when either operand contains it.
 */
#include "AppKit/Area/VRNAddAreaOperator.h"

bool VRNAddAreaOperator::newClassificationInLeft(bool inLeft, bool inRight) const
{
    return inLeft || inRight;
}
