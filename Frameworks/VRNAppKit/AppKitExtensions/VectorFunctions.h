#pragma once

// Small 2-D vector functions of the curve fitter and the angle snapping.
// Functions that take an `out` argument write their result there and return
// it; the in-place ones overwrite their first argument and return it.

#include "Geometry/Point.h"

namespace VRNAppKit {

// A vector is a pair of doubles, written like a point.
using Vector2 = platform::Point;

double V2SquaredLength(const Vector2 &v);
double V2Length(const Vector2 &v);
Vector2 &V2Negate(Vector2 &v);
// Scales v to length 1; a zero vector stays unchanged.
Vector2 &V2Normalize(Vector2 &v);
// Scales v to the given length; a zero vector stays unchanged.
Vector2 &V2Scale(Vector2 &v, double length);
Vector2 &V2Add(const Vector2 &a, const Vector2 &b, Vector2 &out);
Vector2 V2Sub(const Vector2 &a, const Vector2 &b);
double V2Dot(const Vector2 &a, const Vector2 &b);
// a + t (b - a).
Vector2 &V2Lerp(const Vector2 &a, const Vector2 &b, Vector2 &out, double t);
// ca a + cb b.
Vector2 &V2Combine(const Vector2 &a, const Vector2 &b, Vector2 &out, double ca, double cb);
// Component-wise product.
Vector2 &V2Mul(const Vector2 &a, const Vector2 &b, Vector2 &out);
double V2DistanceBetween2Points(const platform::Point &a, const platform::Point &b);
// (-a.y, a.x): a turned by a right angle counter-clockwise.
Vector2 &V2MakePerpendicular(const Vector2 &a, Vector2 &out);
// p1 - p0.
Vector2 V2VectorForLine(const platform::Point &p0, const platform::Point &p1);
Vector2 V2VectorForFloatLine(const platform::Point &p0, const platform::Point &p1);
// The bisector of the angle p1-vertex-p2 (not normalised).
Vector2 V2AngleBisectorForLines(const platform::Point &p1, const platform::Point &vertex,
                                const platform::Point &p2);
// u / |u| + v / |v|; a zero vector enters undivided.
Vector2 V2AngleBisector(const Vector2 &u, const Vector2 &v);
// u.x v.y - u.y v.x: positive when v lies counter-clockwise of u.
double V2VectorCrossProduct(const Vector2 &u, const Vector2 &v);
// The unsigned angle between u and v in radians, 0..pi; pi when u + v is the
// zero vector, 0 when only one of them is.
double V2Angle(const Vector2 &u, const Vector2 &v);
double myhypot(double x, double y);

} // namespace VRNAppKit
