/*
 * Compares sizes by width and height within a tolerance and turns them into text and back through
 * the same string helpers that points use.
 */
#include "Geometry/Size.h"
#include "Geometry/GeometryStrings.h"

#include <cmath>

namespace platform {

bool equalSizes(const Size &a, const Size &b, double tolerance)
{
    return std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance;
}

QString stringFromSize(const Size &s)
{
    return detail::geometryPair(s.width, s.height);
}

Size sizeFromString(const QString &string)
{
    double v[2];
    detail::scanGeometryNumbers(string, v, 2);
    return {v[0], v[1]};
}

} // namespace platform
