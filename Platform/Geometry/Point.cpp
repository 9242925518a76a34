/*
 * Compares points within a tolerance and converts them to and from text, leaving the number format
 * and the lenient scanning to the shared geometry string helpers.
 */
#include "Geometry/Point.h"
#include "Geometry/GeometryStrings.h"

#include <cmath>

namespace platform {

bool equalPoints(const Point &a, const Point &b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

QString stringFromPoint(const Point &p)
{
    return detail::geometryPair(p.x, p.y);
}

Point pointFromString(const QString &string)
{
    double v[2];
    detail::scanGeometryNumbers(string, v, 2);
    return {v[0], v[1]};
}

} // namespace platform
