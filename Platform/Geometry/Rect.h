#pragma once

#include "Geometry/Point.h"
#include "Geometry/Size.h"

#include <QRectF>
#include <QString>

namespace platform {

// Edges of a rectangle, numbered as archives and callers store them.
enum class RectEdge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

// A rectangle given by its origin (the corner of least x and y in unflipped
// space) and its size. A rectangle whose width or height is 0 or less is empty:
// it contains no point, intersects nothing and is ignored by united().
struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(const Point &o, const Size &s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    friend constexpr bool operator==(const Rect &a, const Rect &b) = default;

    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width * 0.5; }
    constexpr double midY() const { return origin.y + size.height * 0.5; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr Point center() const { return {midX(), midY()}; }

    constexpr bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    // A point on the minimum edges is inside, one on the maximum edges is not.
    bool containsPoint(const Point &p) const;
    // True when r is not empty and lies wholly inside (edges may touch).
    bool containsRect(const Rect &r) const;
    // Strict: rectangles that only touch do not intersect; empty ones never do.
    bool intersects(const Rect &r) const;
    // The common part; ZeroRect when the rectangles do not intersect.
    Rect intersected(const Rect &r) const;
    // The smallest rectangle holding both; an empty rectangle is ignored, two
    // empty ones give ZeroRect.
    Rect united(const Rect &r) const;

    // Moves each edge inwards by dx and dy (outwards for negative values).
    constexpr Rect insetBy(double dx, double dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    constexpr Rect offsetBy(double dx, double dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // The smallest rectangle with integral edges that holds this one; an empty
    // rectangle gives ZeroRect.
    Rect integral() const;
    // Negative extents made positive, the origin moved accordingly.
    Rect standardized() const;
    // Cuts a slice of the given thickness (clamped to 0..extent) off one edge;
    // the rest goes into remainder.
    void divide(Rect *slice, Rect *remainder, double amount, RectEdge edge) const;

    // Component-wise, without any change of orientation.
    QRectF toQRectF() const { return {origin.x, origin.y, size.width, size.height}; }
    static Rect fromQRectF(const QRectF &r) { return {r.x(), r.y(), r.width(), r.height()}; }
};

constexpr Rect ZeroRect{0, 0, 0, 0};

bool equalRects(const Rect &a, const Rect &b, double tolerance);

// "{{x, y}, {w, h}}".
QString stringFromRect(const Rect &r);

// Lenient like pointFromString: the first four numbers are x, y, width, height.
Rect rectFromString(const QString &string);

} // namespace platform
