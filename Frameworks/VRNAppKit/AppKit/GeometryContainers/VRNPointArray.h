#pragma once

#include "Geometry/Point.h"
#include "Runtime/Object.h"

#include <vector>

class VRNPointArrayIterator;

// A packed list of points.
class VRNPointArray : public platform::Object
{
    PLATFORM_OBJECT(VRNPointArray, platform::Object)

    VRNPointArray() = default;
    static std::shared_ptr<VRNPointArray> pointArray();
    // A copy of another array's points.
    static std::shared_ptr<VRNPointArray> pointArrayWithPointArray(const VRNPointArray &other);

    qsizetype count() const { return qsizetype(m_points.size()); }
    void addPoint(const platform::Point &point) { m_points.push_back(point); }
    // An index not below the count raises platform::Exception "RangeException"
    // with the reason "Point index out of range.".
    platform::Point pointAtIndex(qsizetype index) const;
    void setPointAtIndex(qsizetype index, const platform::Point &point);
    // A new iterator over the points the array holds now.
    std::shared_ptr<VRNPointArrayIterator> pointIterator();

private:
    std::vector<platform::Point> m_points;
};
