#pragma once

// Rectangle helpers of the view tree (internal to KPLView).

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <algorithm>

namespace kplview {

// The union where either side may be empty.
inline platform::Rect unite(const platform::Rect &a, const platform::Rect &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const double x1 = std::min(a.minX(), b.minX());
    const double y1 = std::min(a.minY(), b.minY());
    const double x2 = std::max(a.maxX(), b.maxX());
    const double y2 = std::max(a.maxY(), b.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

// The bounding box of the mapped corners.
inline platform::Rect mapRect(const platform::AffineTransform &t, const platform::Rect &r)
{
    const platform::Point corners[] = {
        t.transformPoint({r.minX(), r.minY()}), t.transformPoint({r.maxX(), r.minY()}),
        t.transformPoint({r.maxX(), r.maxY()}), t.transformPoint({r.minX(), r.maxY()})};
    double x1 = corners[0].x, x2 = x1, y1 = corners[0].y, y2 = y1;
    for (const platform::Point &p : corners) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

inline bool overlaps(const platform::Rect &a, const platform::Rect &b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Edges count as inside.
inline bool insideRect(const platform::Rect &r, const platform::Point &p)
{
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

// A rectangle of the given size centred on a point.
inline platform::Rect centredRect(const platform::Point &centre, double width, double height)
{
    return {centre.x - width / 2, centre.y - height / 2, width, height};
}

} // namespace kplview
