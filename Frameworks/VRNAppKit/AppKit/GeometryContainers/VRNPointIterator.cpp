/*
 * Supplies the empty base iterator, which leaves the caller's buffer untouched.
 */
#include "VRNPointIterator.h"

PLATFORM_DEFINE_CLASS(VRNPointIterator, [](platform::Class &c) { c.setVersion(1); })

bool VRNPointIterator::nextPoint(platform::Point *)
{
    return false;
}
