/*
 * Wraps an affine matrix and derives rotation, scaling, shear, flips and an inverse from it.
 * Methods that change m_t call invalidateCaches(); queries for derived values call ensureCache()
 * first and read the fields that recalcCachedValues() fills together. The derivation takes the
 * rotation out of the matrix and reads the rest from what remains. A new method that changes m_t
 * must invalidate as well, or later queries answer for the old matrix.
 */
#include "VRNAffineTransform.h"

#include "Geometry/GeometryStrings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(VRNAffineTransform, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
// The smallest absolute determinant that inverted() still inverts.
constexpr double InvertibleDeterminant = 1e-6;

double positiveZero(double value)
{
    // Negative zero equals 0, so it comes back as plain 0.0. Without this, an unsheared matrix
    // would give a shear of -0.0, since the factors are negated.
    return value == 0 ? 0.0 : value;
}

} // namespace

VRNAffineTransformPtr VRNAffineTransform::transform()
{
    return platform::create<VRNAffineTransform>();
}

VRNAffineTransformPtr VRNAffineTransform::transformWith(const platform::AffineTransform &transform)
{
    return platform::create<VRNAffineTransform>(transform);
}

void VRNAffineTransform::setTransformStruct(const platform::AffineTransform &transform)
{
    m_t = transform;
    invalidateCaches();
}

namespace {

// The rotation angle of the transform (in radians, measured in single
// precision) and the transform with that rotation taken out.
struct Unrotated
{
    float theta;
    platform::AffineTransform transform;
};

Unrotated unrotated(const platform::AffineTransform &t)
{
    // The angle is that of the mapped x axis. For m11 = 0 and m12 = 1 it is a quarter turn, and
    // appending the opposite rotation lays the axis back on x, with m12 close to 0.
    Unrotated result{std::atan2(float(t.m12), float(t.m11)), t};
    result.transform.append(platform::AffineTransform::rotationByRadians(-double(result.theta)));
    return result;
}

// The inverse of t given the scalings of its unrotated form.
std::optional<platform::AffineTransform> inverseWithScalings(const platform::AffineTransform &t,
                                                             double xScaling, double yScaling)
{
    // A zero scaling means that the matrix flattens the plane, so no inverse exists.
    if (xScaling == 0 || yScaling == 0)
        return std::nullopt;
    return VRNAffineTransform::inverted(t);
}

} // namespace

platform::AffineTransform VRNAffineTransform::inverted(const platform::AffineTransform &transform)
{
    platform::AffineTransform result = transform;
    // Below the limit the matrix is returned unchanged: scaling both axes by 0.0005 gives a
    // determinant of 0.00000025, which is not inverted.
    if (std::fabs(transform.determinant()) >= InvertibleDeterminant)
        result.invert();
    return result;
}

std::optional<platform::AffineTransform>
VRNAffineTransform::inverseOf(const platform::AffineTransform &transform)
{
    // The reference is bound to a member of a temporary, which keeps the whole temporary alive
    // until the end of the function.
    const platform::AffineTransform &u = unrotated(transform).transform;
    return inverseWithScalings(transform, std::fabs(u.m11), std::fabs(u.m22));
}

void VRNAffineTransform::recalcCachedValues() const
{
    const Unrotated parts = unrotated(m_t);
    const float theta = parts.theta;
    double rotation = double(theta) * DegreesPerRadian;
    // atan2 gives a negative angle when m12 is negative; a full turn makes it positive. With m11 =
    // 0 and m12 = -1, -90 becomes 270.
    if (m_t.m12 < 0)
        rotation += 360;
    m_cachedRotationAngle = rotation;

    const platform::AffineTransform &u = parts.transform;
    const double a = u.m11, b = u.m12, c = u.m21, d = u.m22;
    m_cachedXFlip = a < 0;
    m_cachedYFlip = d < 0;
    m_cachedXScaling = std::fabs(a);
    m_cachedYScaling = std::fabs(d);
    // A zero scaling leaves no shear to measure (and no finite factor).
    m_cachedShearFactor = m_cachedYScaling != 0 ? positiveZero(-c / m_cachedYScaling) : 0.0;
    m_cachedYShearFactor = m_cachedXScaling != 0 ? positiveZero(-b / m_cachedXScaling) : 0.0;

    const auto inverse = inverseWithScalings(m_t, m_cachedXScaling, m_cachedYScaling);
    // m_inverseTransform keeps its former value when there is no inverse, so m_hasInverse must be
    // tested before it is used.
    m_hasInverse = inverse.has_value();
    if (inverse)
        m_inverseTransform = *inverse;
    m_isCacheValid = true;
}

void VRNAffineTransform::invalidateCaches()
{
    // Several changes in a row reset the fields once; the values are worked out again for the next
    // query.
    if (!m_isCacheValid)
        return;
    m_isCacheValid = false;
    m_cachedRotationAngle = 0;
    m_cachedShearFactor = 0;
    m_cachedXScaling = 1;
    m_cachedYScaling = 1;
    m_hasInverse = false;
}

double VRNAffineTransform::rotationAngle() const
{
    ensureCache();
    return m_cachedRotationAngle;
}

double VRNAffineTransform::shearXAngle() const
{
    ensureCache();
    // The factor is the tangent of the angle, so the result lies between -90 and 90 degrees.
    return double(std::atan(float(m_cachedShearFactor))) * DegreesPerRadian;
}

double VRNAffineTransform::shearYAngle() const
{
    ensureCache();
    return double(std::atan(float(m_cachedYShearFactor))) * DegreesPerRadian;
}

double VRNAffineTransform::scaleXFactor() const
{
    ensureCache();
    return m_cachedXScaling;
}

double VRNAffineTransform::scaleYFactor() const
{
    ensureCache();
    return m_cachedYScaling;
}

platform::Size VRNAffineTransform::scalingFactors() const
{
    ensureCache();
    return {m_cachedXScaling, m_cachedYScaling};
}

bool VRNAffineTransform::isFlippedHorizontally() const
{
    ensureCache();
    return m_cachedXFlip;
}

bool VRNAffineTransform::isFlippedVertically() const
{
    ensureCache();
    return m_cachedYFlip;
}

namespace {

platform::Rect boundsOfMappedRect(const platform::AffineTransform &t, const platform::Rect &r)
{
    // All four corners are needed because a rotation or shear can make any of them the outermost.
    // With the matrix 0, 1, -1, 0 a 2 by 1 rectangle at the origin becomes one at (-1, 0), 1 wide
    // and 2 high. A negative width or height comes out positive.
    const platform::Point corners[4] = {
        t.transformPoint({r.origin.x, r.origin.y}),
        t.transformPoint({r.origin.x + r.size.width, r.origin.y}),
        t.transformPoint({r.origin.x, r.origin.y + r.size.height}),
        t.transformPoint({r.origin.x + r.size.width, r.origin.y + r.size.height}),
    };
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const platform::Point &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return platform::Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

} // namespace

platform::Rect VRNAffineTransform::mapRect(const platform::AffineTransform &transform,
                                           const platform::Rect &rect)
{
    return boundsOfMappedRect(transform, rect);
}

platform::Rect VRNAffineTransform::transformRect(const platform::Rect &rect) const
{
    return boundsOfMappedRect(m_t, rect);
}

platform::Point VRNAffineTransform::inverseTransformPoint(const platform::Point &point) const
{
    ensureCache();
    // Without an inverse the answer is a zero point, as it is a zero size or rectangle in the two
    // methods below; callers cannot tell it from a real zero.
    return m_hasInverse ? m_inverseTransform.transformPoint(point) : platform::Point{};
}

platform::Size VRNAffineTransform::inverseTransformSize(const platform::Size &size) const
{
    ensureCache();
    return m_hasInverse ? m_inverseTransform.transformSize(size) : platform::Size{};
}

platform::Rect VRNAffineTransform::inverseTransformRect(const platform::Rect &rect) const
{
    ensureCache();
    return m_hasInverse ? boundsOfMappedRect(m_inverseTransform, rect) : platform::Rect{};
}

void VRNAffineTransform::rotateByDegrees(double degrees)
{
    // Takes off one turn, so 370 becomes 10; negative angles are passed on as they are.
    if (degrees >= 360)
        degrees -= 360;
    m_t.rotateByDegrees(degrees);
    invalidateCaches();
}

void VRNAffineTransform::rotateByRadians(double radians)
{
    m_t.rotateByRadians(radians);
    invalidateCaches();
}

void VRNAffineTransform::shearXBy(double x, double y)
{
    // x lands in m21 and y in m12. On the identity, x = 0.5 moves the point (0, 2) to (1, 2).
    m_t.append(platform::AffineTransform(1, y, x, 1, 0, 0));
    invalidateCaches();
}

void VRNAffineTransform::shearXByDegrees(double degrees)
{
    // Negated to match the sign of the cached factor: on the identity, 45 degrees puts -1 in m21,
    // the factor is then 1, and shearXAngle() gives 45 again.
    shearXBy(-std::tan(degrees * M_PI / 180), 0);
}

void VRNAffineTransform::shearYByDegrees(double degrees)
{
    shearXBy(0, -std::tan(degrees * M_PI / 180));
}

void VRNAffineTransform::scaleXBy(double sx, double sy)
{
    m_t.scale(sx, sy);
    invalidateCaches();
}

void VRNAffineTransform::translateXBy(double tx, double ty)
{
    m_t.translate(tx, ty);
    invalidateCaches();
}

void VRNAffineTransform::appendTransform(const platform::AffineTransform &other)
{
    m_t.append(other);
    invalidateCaches();
}

void VRNAffineTransform::prependTransform(const platform::AffineTransform &other)
{
    m_t.prepend(other);
    invalidateCaches();
}

void VRNAffineTransform::invert()
{
    // A matrix under the determinant limit stays as it was, with no sign to the caller.
    m_t = inverted(m_t);
    invalidateCaches();
}

VRNAffineTransformPtr VRNAffineTransform::copy() const
{
    // The copy gets the matrix alone and derives its own cached values.
    return platform::create<VRNAffineTransform>(m_t);
}

QString VRNAffineTransform::description() const
{
    using platform::detail::geometryNumber;
    return QStringLiteral("<%1: [%2 %3 %4 %5 %6 %7]>")
        .arg(className(), geometryNumber(m_t.m11), geometryNumber(m_t.m12), geometryNumber(m_t.m21),
             geometryNumber(m_t.m22), geometryNumber(m_t.tX), geometryNumber(m_t.tY));
}
