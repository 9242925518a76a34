/*
 * Implements the rectangle operations that go beyond plain accessors: hit tests, intersection,
 * union, rounding outwards, normalising and slicing. Most work on the four edges and turn the
 * result back into an origin and a size. Intersection and union test for emptiness first, so a
 * rectangle with a negative extent has to go through standardized() before it can take part.
 */
#include "Geometry/Rect.h"
#include "Geometry/GeometryStrings.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool equalRects(const Rect &a, const Rect &b, double tolerance)
{
    // The tolerance applies to origin and size separately, so the maximum edges may differ by
    // twice as much: with 0.5, by up to 1.
    return equalPoints(a.origin, b.origin, tolerance) && equalSizes(a.size, b.size, tolerance);
}

QString stringFromRect(const Rect &r)
{
    return detail::geometryRect(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

Rect rectFromString(const QString &string)
{
    double v[4];
    detail::scanGeometryNumbers(string, v, 4);
    return {v[0], v[1], v[2], v[3]};
}

bool Rect::containsPoint(const Point &p) const
{
    // Half-open ranges let rectangles that share an edge claim a point on it once, and need no
    // test for emptiness: with a width of 0 no x passes.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::containsRect(const Rect &r) const
{
    return !r.isEmpty() && !isEmpty() && r.minX() >= minX() && r.minY() >= minY() &&
           r.maxX() <= maxX() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect &r) const
{
    return !isEmpty() && !r.isEmpty() && minX() < r.maxX() && r.minX() < maxX() &&
           minY() < r.maxY() && r.minY() < maxY();
}

Rect Rect::intersected(const Rect &r) const
{
    if (!intersects(r))
        return ZeroRect;
    const double x0 = std::max(minX(), r.minX());
    const double y0 = std::max(minY(), r.minY());
    const double x1 = std::min(maxX(), r.maxX());
    const double y1 = std::min(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::united(const Rect &r) const
{
    if (isEmpty())
        return r.isEmpty() ? ZeroRect : r;
    if (r.isEmpty())
        return *this;
    const double x0 = std::min(minX(), r.minX());
    const double y0 = std::min(minY(), r.minY());
    const double x1 = std::max(maxX(), r.maxX());
    const double y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::integral() const
{
    if (isEmpty())
        return ZeroRect;
    // The edges are rounded, not the size: x 0.5 and width 1 give edges 0 and 2, so width 2.
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    const double x1 = std::ceil(maxX());
    const double y1 = std::ceil(maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::standardized() const
{
    Rect r = *this;
    // x 10 and width -4 become x 6 and width 4.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

void Rect::divide(Rect *slice, Rect *remainder, double amount, RectEdge edge) const
{
    Rect s = *this;
    Rect rest = *this;
    const bool horizontal = edge == RectEdge::MinX || edge == RectEdge::MaxX;
    const double extent = horizontal ? size.width : size.height;
    // The inner max keeps the range valid for a negative extent. Of a width of 100, an amount of
    // 130 is cut to 100, which leaves a remainder 0 wide.
    amount = std::clamp(amount, 0.0, std::max(extent, 0.0));
    switch (edge) {
    case RectEdge::MinX:
        s.size.width = amount;
        rest.origin.x += amount;
        rest.size.width -= amount;
        break;
    case RectEdge::MaxX:
        s.origin.x = maxX() - amount;
        s.size.width = amount;
        rest.size.width -= amount;
        break;
    case RectEdge::MinY:
        s.size.height = amount;
        rest.origin.y += amount;
        rest.size.height -= amount;
        break;
    case RectEdge::MaxY:
        s.origin.y = maxY() - amount;
        s.size.height = amount;
        rest.size.height -= amount;
        break;
    }
    if (slice)
        *slice = s;
    if (remainder)
        *remainder = rest;
}

} // namespace platform
