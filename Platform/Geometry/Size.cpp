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
    return QStringLiteral("{%1, %2}")
        .arg(detail::geometryNumber(s.width), detail::geometryNumber(s.height));
}

Size sizeFromString(const QString &string)
{
    const auto v = detail::scanGeometryNumbers(string, 2);
    return {v[0], v[1]};
}

} // namespace platform
