#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Point.h"

#include <QtGlobal>

// One element of a path: its kind (the path element numbers 0 move, 1 line,
// 2 curve, 3 close) and three points in the path's associated-points order.
// Move and line use point 1; a curve has control point 1, control point 2 and
// its end point; a close uses none. Unused points are zero.
struct KPLPathElementDescriptor
{
    quint64 elementType = 0;
    platform::Point points[3];

    platform::PathElement kind() const { return platform::PathElement(elementType); }

    friend bool operator==(const KPLPathElementDescriptor &,
                           const KPLPathElementDescriptor &) = default;
};

// A move to the zero point with three zero points.
inline constexpr KPLPathElementDescriptor KPLEmptyPathElementDescriptor{};
