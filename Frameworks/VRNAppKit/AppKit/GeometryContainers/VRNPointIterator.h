#pragma once

#include "Geometry/Point.h"
#include "Runtime/Object.h"

// The base of point iterators: nextPoint hands out the next point and answers
// true, or answers false when there is none. The base has none.
class VRNPointIterator : public platform::Object
{
    PLATFORM_OBJECT(VRNPointIterator, platform::Object)

    VRNPointIterator() = default;
    virtual bool nextPoint(platform::Point *point);
};
