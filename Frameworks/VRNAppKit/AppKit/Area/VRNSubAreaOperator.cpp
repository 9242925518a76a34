/*
 * Keeps what lies inside the left area and outside the right.
 */
#include "AppKit/Area/VRNSubAreaOperator.h"

bool VRNSubAreaOperator::newClassificationInLeft(bool inLeft, bool inRight) const
{
    return inLeft && !inRight;
}
