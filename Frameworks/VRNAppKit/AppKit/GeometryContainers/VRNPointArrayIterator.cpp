/*
 * Walks a point array by index, sharing ownership so that the array outlives the walk.
 */
#include "VRNPointArrayIterator.h"

PLATFORM_DEFINE_CLASS(VRNPointArrayIterator, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNPointArrayIterator>
VRNPointArrayIterator::iteratorWithPointArray(const std::shared_ptr<VRNPointArray> &array)
{
    auto iterator = platform::create<VRNPointArrayIterator>();
    iterator->m_pointArray = array;
    iterator->m_currentIndex = 0;
    // A null array counts as 0 points, so nextPoint stops before it uses the pointer.
    iterator->m_nPoints = array ? array->count() : 0;
    return iterator;
}

bool VRNPointArrayIterator::nextPoint(platform::Point *point)
{
    if (m_currentIndex >= m_nPoints)
        return false;
    // The index stays, so the next call with a buffer gets this point.
    if (!point)
        return true;
    *point = m_pointArray->pointAtIndex(m_currentIndex++);
    return true;
}
