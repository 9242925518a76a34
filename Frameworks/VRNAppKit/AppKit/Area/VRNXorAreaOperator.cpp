/*
 * Keeps what lies inside exactly one of the two areas.
 */
#include "AppKit/Area/VRNXorAreaOperator.h"

bool VRNXorAreaOperator::newClassificationInLeft(bool inLeft, bool inRight) const
{
    return inLeft != inRight;
}
