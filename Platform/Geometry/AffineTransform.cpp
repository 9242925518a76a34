/*
 * Computes 2-D affine transformations: rotations, products, inverses. The building methods and
 * append() and prepend() go through concat(), whose first argument acts on a point first, so the
 * order of its arguments is what tells them apart.
 */
#include "Geometry/AffineTransform.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// a followed by b.
AffineTransform concat(const AffineTransform &a, const AffineTransform &b)
{
    return {a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
            a.tX * b.m11 + a.tY * b.m21 + b.tX, a.tX * b.m12 + a.tY * b.m22 + b.tY};
}

} // namespace

AffineTransform AffineTransform::rotationByRadians(double radians)
{
    double s = std::sin(radians);
    double c = std::cos(radians);
    // Quarter turns come out exact, so rotated rectangles stay axis-aligned.
    if (std::fabs(s) < 1e-15)
        s = 0;
    if (std::fabs(c) < 1e-15)
        c = 0;
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::rotationByDegrees(double degrees)
{
    const double r = std::fmod(degrees, 360.0);
    if (r == 0)
        return {};
    // fmod keeps the sign, so the quarter is brought into 0 to 3 before the lookup: -90 gives -1,
    // then 3, hence sine -1 and cosine sines[0] = 0. The cosine is the sine one quarter further
    // on.
    if (std::fabs(r) == 90 || std::fabs(r) == 270 || std::fabs(r) == 180) {
        const int quarter = ((static_cast<int>(r) / 90) % 4 + 4) % 4;
        static const double sines[4] = {0, 1, 0, -1};
        const double s = sines[quarter];
        const double c = sines[(quarter + 1) % 4];
        return {c, s, -s, c, 0, 0};
    }
    return rotationByRadians(degrees * std::numbers::pi / 180.0);
}

void AffineTransform::translate(double tx, double ty)
{
    *this = concat(translation(tx, ty), *this);
}

void AffineTransform::rotateByDegrees(double degrees)
{
    *this = concat(rotationByDegrees(degrees), *this);
}

void AffineTransform::rotateByRadians(double radians)
{
    *this = concat(rotationByRadians(radians), *this);
}

void AffineTransform::scale(double sx, double sy)
{
    *this = concat(scaling(sx, sy), *this);
}

void AffineTransform::append(const AffineTransform &other)
{
    *this = concat(*this, other);
}

void AffineTransform::prepend(const AffineTransform &other)
{
    *this = concat(other, *this);
}

bool AffineTransform::invert()
{
    const double det = determinant();
    if (det == 0 || !std::isfinite(det))
        return false;
    // The linear part is inverted first; the translation is then the old one sent through that
    // inverse and negated. All values are computed before the assignment, since each needs the old
    // members.
    const double a = m22 / det, b = -m12 / det, c = -m21 / det, d = m11 / det;
    const double tx = -(tX * a + tY * c);
    const double ty = -(tX * b + tY * d);
    *this = {a, b, c, d, tx, ty};
    return true;
}

AffineTransform AffineTransform::inverted() const
{
    // For a singular transformation the copy comes back unchanged; call invert() to tell the cases
    // apart.
    AffineTransform t = *this;
    t.invert();
    return t;
}

} // namespace platform
