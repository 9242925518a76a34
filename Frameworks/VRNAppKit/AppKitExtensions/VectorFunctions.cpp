/*
 * Plain double arithmetic on 2-D vectors: lengths, sums, blends, bisectors and angles. Nearly
 * everything that needs a length goes through V2Length, which is the root of V2SquaredLength, and
 * the division by it is skipped when it is zero. Nothing is kept between calls. Functions with an
 * out argument compute both components before they assign, so out may be the same object as an
 * input.
 */
#include "AppKitExtensions/VectorFunctions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::Point;

namespace VRNAppKit {

double V2SquaredLength(const Vector2 &v)
{
    return v.x * v.x + v.y * v.y;
}

double V2Length(const Vector2 &v)
{
    return std::sqrt(V2SquaredLength(v));
}

Vector2 &V2Negate(Vector2 &v)
{
    v.x = -v.x;
    v.y = -v.y;
    return v;
}

Vector2 &V2Normalize(Vector2 &v)
{
    const double length = V2Length(v);
    if (length != 0) {
        v.x /= length;
        v.y /= length;
    }
    return v;
}

Vector2 &V2Scale(Vector2 &v, double newLength)
{
    // (3, 4) scaled to 10 has length 5, so both components are doubled to (6, 8). A negative
    // newLength turns the vector round.
    const double length = V2Length(v);
    if (length != 0) {
        v.x *= newLength / length;
        v.y *= newLength / length;
    }
    return v;
}

Vector2 &V2Add(const Vector2 &a, const Vector2 &b, Vector2 &out)
{
    out = {a.x + b.x, a.y + b.y};
    return out;
}

Vector2 V2Sub(const Vector2 &a, const Vector2 &b)
{
    return {a.x - b.x, a.y - b.y};
}

double V2Dot(const Vector2 &a, const Vector2 &b)
{
    return a.x * b.x + a.y * b.y;
}

Vector2 &V2Lerp(const Vector2 &a, const Vector2 &b, Vector2 &out, double t)
{
    // t is not clamped: values outside 0..1 give points on the line beyond a or b.
    out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    return out;
}

Vector2 &V2Combine(const Vector2 &a, const Vector2 &b, Vector2 &out, double ca, double cb)
{
    out = {ca * a.x + cb * b.x, ca * a.y + cb * b.y};
    return out;
}

Vector2 &V2Mul(const Vector2 &a, const Vector2 &b, Vector2 &out)
{
    out = {a.x * b.x, a.y * b.y};
    return out;
}

double V2DistanceBetween2Points(const Point &a, const Point &b)
{
    return V2Length(V2Sub(a, b));
}

Vector2 &V2MakePerpendicular(const Vector2 &a, Vector2 &out)
{
    out = {-a.y, a.x};
    return out;
}

Vector2 V2VectorForLine(const Point &p0, const Point &p1)
{
    return V2Sub(p1, p0);
}

Vector2 V2VectorForFloatLine(const Point &p0, const Point &p1)
{
    return V2Sub(p1, p0);
}

Vector2 V2AngleBisectorForLines(const Point &p1, const Point &vertex, const Point &p2)
{
    return V2AngleBisector(V2Sub(p1, vertex), V2Sub(p2, vertex));
}

Vector2 V2AngleBisector(const Vector2 &u, const Vector2 &v)
{
    // Unit vectors give both sides equal weight: (2, 0) and (0, 5) yield (1, 1). Opposite
    // directions cancel to about zero, so no bisector direction is left.
    const double lu = V2Length(u), lv = V2Length(v);
    const Vector2 a = lu != 0 ? u / lu : u;
    const Vector2 b = lv != 0 ? v / lv : v;
    return a + b;
}

double V2VectorCrossProduct(const Vector2 &u, const Vector2 &v)
{
    return u.x * v.y - u.y * v.x;
}

double V2Angle(const Vector2 &u, const Vector2 &v)
{
    // This test comes before the length test, so two zero vectors give pi as well.
    if (u.x + v.x == 0 && u.y + v.y == 0)
        return std::numbers::pi;
    const double lengths = V2Length(u) * V2Length(v);
    if (!(lengths > 0))
        return 0;
    // Rounding can carry the cosine just past ±1.
    return std::acos(std::clamp(V2Dot(u, v) / lengths, -1.0, 1.0));
}

double myhypot(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

} // namespace VRNAppKit
