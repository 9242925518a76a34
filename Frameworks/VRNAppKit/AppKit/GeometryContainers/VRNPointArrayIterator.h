#pragma once

#include "VRNPointArray.h"
#include "VRNPointIterator.h"

// Iterates over the points a point array held when the iterator was made;
// points added later are not visited.
class VRNPointArrayIterator : public VRNPointIterator
{
    PLATFORM_OBJECT(VRNPointArrayIterator, VRNPointIterator)

    VRNPointArrayIterator() = default;
    static std::shared_ptr<VRNPointArrayIterator>
    iteratorWithPointArray(const std::shared_ptr<VRNPointArray> &array);

    // False once the recorded count is reached. A null pointer answers true
    // without advancing.
    bool nextPoint(platform::Point *point) override;

private:
    std::shared_ptr<VRNPointArray> m_pointArray;
    qsizetype m_currentIndex = 0;
    qsizetype m_nPoints = 0;
};
