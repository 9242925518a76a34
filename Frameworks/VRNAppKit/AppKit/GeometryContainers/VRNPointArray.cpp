/*
 * Keeps points in a vector and checks the index before each indexed read or write. An iterator
 * gets the array itself, not a copy, so a point changed during the iteration is handed out with
 * its new value.
 */
#include "VRNPointArray.h"

#include "VRNPointArrayIterator.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNPointArray, [](platform::Class &c) { c.setVersion(1); })

namespace {
void checkIndex(qsizetype index, qsizetype count)
{
    // Must run before the casts to size_t, which would turn -1 into a huge index. In an empty
    // array every index raises.
    if (index < 0 || index >= count)
        platform::raise(platform::RangeException, QStringLiteral("Point index out of range."));
}
} // namespace

std::shared_ptr<VRNPointArray> VRNPointArray::pointArray()
{
    return platform::create<VRNPointArray>();
}

std::shared_ptr<VRNPointArray> VRNPointArray::pointArrayWithPointArray(const VRNPointArray &other)
{
    auto array = platform::create<VRNPointArray>();
    array->m_points = other.m_points;
    return array;
}

platform::Point VRNPointArray::pointAtIndex(qsizetype index) const
{
    checkIndex(index, count());
    return m_points[size_t(index)];
}

void VRNPointArray::setPointAtIndex(qsizetype index, const platform::Point &point)
{
    checkIndex(index, count());
    m_points[size_t(index)] = point;
}

std::shared_ptr<VRNPointArrayIterator> VRNPointArray::pointIterator()
{
    return VRNPointArrayIterator::iteratorWithPointArray(
        std::static_pointer_cast<VRNPointArray>(self()));
}
