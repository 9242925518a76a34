/*
 * Adds up the cross products of the end points of straight edges, keeping each subpath's start so
 * that the edge back to it can be added, and halves the sum.
 */
#include "GeometryTestSupport.h"

namespace geometrytest {

double flattenedArea(const platform::BezierPath &path)
{
    const platform::BezierPath flat = path.bezierPathByFlatteningPath(0.001);
    double area = 0;
    platform::Point start, current;
    bool open = false;
    for (int i = 0; i < flat.elementCount(); ++i) {
        platform::Point p;
        switch (flat.elementAt(i, &p)) {
        case platform::PathElement::MoveTo:
            if (open)
                area += current.x * start.y - start.x * current.y;
            start = current = p;
            open = true;
            break;
        case platform::PathElement::LineTo:
            area += current.x * p.y - p.x * current.y;
            current = p;
            break;
        case platform::PathElement::ClosePath:
            area += current.x * start.y - start.x * current.y;
            current = start;
            open = false;
            break;
        default:
            break;
        }
    }
    if (open)
        area += current.x * start.y - start.x * current.y;
    // The closed unit square (0, 0), (1, 0), (1, 1), (0, 1) sums to 0 + 1 + 1 + 0 = 2, so its area
    // is 1; in reverse order it is -1.
    return area / 2;
}

} // namespace geometrytest
