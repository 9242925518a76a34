#pragma once

#include "Geometry/Point.h"
#include "Geometry/Size.h"

#include <QTransform>

namespace platform {

// A 2-D affine transformation mapping (x, y) to
//   (m11 x + m21 y + tX, m12 x + m22 y + tY).
// The building methods (translate, rotate, scale) put the new step before the
// existing ones: after t.translate(10, 0), t maps a point by moving it 10 to the
// right and then applying what t did before — the way drawing code nests them.
struct AffineTransform
{
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, tX = 0, tY = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a, double b, double c, double d, double tx, double ty)
        : m11(a), m12(b), m21(c), m22(d), tX(tx), tY(ty)
    {
    }

    friend constexpr bool operator==(const AffineTransform &, const AffineTransform &) = default;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double tx, double ty)
    {
        return {1, 0, 0, 1, tx, ty};
    }
    static constexpr AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotationByDegrees(double degrees);
    static AffineTransform rotationByRadians(double radians);

    bool isIdentity() const { return *this == AffineTransform(); }

    void translate(double tx, double ty);
    void rotateByDegrees(double degrees);
    void rotateByRadians(double radians);
    void scale(double s) { scale(s, s); }
    void scale(double sx, double sy);
    // This transformation followed by `other`.
    void append(const AffineTransform &other);
    // `other` followed by this transformation.
    void prepend(const AffineTransform &other);
    // The inverse; a singular transformation is left unchanged and false is returned.
    bool invert();
    AffineTransform inverted() const;
    double determinant() const { return m11 * m22 - m12 * m21; }

    constexpr Point transformPoint(const Point &p) const
    {
        return {m11 * p.x + m21 * p.y + tX, m12 * p.x + m22 * p.y + tY};
    }
    // A vector: the translation is not applied.
    constexpr Size transformSize(const Size &s) const
    {
        return {m11 * s.width + m21 * s.height, m12 * s.width + m22 * s.height};
    }
    constexpr Point transformVector(const Point &v) const
    {
        return {m11 * v.x + m21 * v.y, m12 * v.x + m22 * v.y};
    }

    QTransform toQTransform() const { return QTransform(m11, m12, m21, m22, tX, tY); }
    static AffineTransform fromQTransform(const QTransform &t)
    {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
};

} // namespace platform
