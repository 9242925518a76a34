#pragma once

#include "Foundation/Coding.h"
#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <memory>
#include <optional>

class VRNAffineTransform;
using VRNAffineTransformPtr = std::shared_ptr<VRNAffineTransform>;

// An affine transform with a cached decomposition into rotation, shear,
// scale and flips, and a cached inverse, both computed on first use after a
// change. Angles in degrees; the rotation lies in [0, 360).
//
// Archived under "m11", "m12", "m21", "m22", "tX", "tY".
class VRNAffineTransform : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNAffineTransform, platform::Object)

    VRNAffineTransform() = default;
    explicit VRNAffineTransform(const platform::AffineTransform &transform) : m_t(transform) {}

    static VRNAffineTransformPtr transform();
    static VRNAffineTransformPtr transformWith(const platform::AffineTransform &transform);
    // What an object of the transform answers, for a transform held as a
    // value: the bounding rectangle of the four mapped corners; the inverse
    // it maps back through (none with a zero scaling; the transform itself
    // when the determinant is below 1e-6 in magnitude); what invert() makes
    // of it.
    static platform::Rect mapRect(const platform::AffineTransform &transform,
                                  const platform::Rect &rect);
    static std::optional<platform::AffineTransform>
    inverseOf(const platform::AffineTransform &transform);
    static platform::AffineTransform inverted(const platform::AffineTransform &transform);

    const platform::AffineTransform &transformStruct() const { return m_t; }
    void setTransformStruct(const platform::AffineTransform &transform);

    double rotationAngle() const;
    double shearXAngle() const;
    double shearYAngle() const;
    double scaleXFactor() const;
    double scaleYFactor() const;
    platform::Size scalingFactors() const;
    bool isFlippedHorizontally() const;
    bool isFlippedVertically() const;
    platform::Point translation() const { return {m_t.tX, m_t.tY}; }
    bool isIdentity() const { return m_t.isIdentity(); }

    platform::Point transformPoint(const platform::Point &point) const
    {
        return m_t.transformPoint(point);
    }
    platform::Size transformSize(const platform::Size &size) const
    {
        return m_t.transformSize(size);
    }
    // The bounding rectangle of the four mapped corners.
    platform::Rect transformRect(const platform::Rect &rect) const;
    // Through the cached inverse; the zero value when there is none (a
    // transform with a zero scaling).
    platform::Point inverseTransformPoint(const platform::Point &point) const;
    platform::Size inverseTransformSize(const platform::Size &size) const;
    platform::Rect inverseTransformRect(const platform::Rect &rect) const;

    // Rotation, scale and translation act before the existing transform; the
    // shears act after it. An angle of 360 or more is reduced by 360 once.
    void rotateByDegrees(double degrees);
    void rotateByRadians(double radians);
    // Shears by the factor -tan(angle).
    void shearXByDegrees(double degrees);
    void shearYByDegrees(double degrees);
    // Appends the shear matrix (1, y, x, 1, 0, 0).
    void shearXBy(double x, double y);
    void scaleXBy(double sx, double sy);
    void scaleBy(double s) { scaleXBy(s, s); }
    void translateXBy(double tx, double ty);
    void appendTransform(const platform::AffineTransform &other);
    void prependTransform(const platform::AffineTransform &other);
    // Does nothing when the determinant is below 1e-6 in magnitude.
    void invert();

    void invalidateCaches();

    VRNAffineTransformPtr copy() const;
    bool isEqual(const VRNAffineTransform &other) const { return m_t == other.m_t; }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    QString description() const override;

private:
    void recalcCachedValues() const;
    void ensureCache() const
    {
        if (!m_isCacheValid)
            recalcCachedValues();
    }

    platform::AffineTransform m_t;
    mutable bool m_isCacheValid = false;
    mutable double m_cachedRotationAngle = 0;
    mutable double m_cachedShearFactor = 0;
    mutable double m_cachedYShearFactor = 0;
    mutable double m_cachedXScaling = 1;
    mutable double m_cachedYScaling = 1;
    mutable bool m_cachedXFlip = false;
    mutable bool m_cachedYFlip = false;
    mutable bool m_hasInverse = false;
    mutable platform::AffineTransform m_inverseTransform;
};
