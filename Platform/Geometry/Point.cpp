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
    return QStringLiteral("{%1, %2}").arg(detail::geometryNumber(p.x), detail::geometryNumber(p.y));
}

Point pointFromString(const QString &string)
{
    const auto v = detail::scanGeometryNumbers(string, 2);
    return {v[0], v[1]};
}

} // namespace platform
