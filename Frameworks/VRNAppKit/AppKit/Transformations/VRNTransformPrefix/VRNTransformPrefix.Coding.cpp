/*
 * Saves the parts of a prefix under string keys and reads them back. Only the parts go into the
 * archive, with the scale and the offset as text; the composed matrix and an inversion made in
 * place do not. Reading gathers the values in locals, checks them, and only then stores them under
 * the lock, so a failed read leaves the parts as they were.
 */
#include "VRNTransformPrefix.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <cmath>

void VRNTransformPrefix::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    std::lock_guard guard(m_lock);
    coder.encodeString(platform::stringFromSize(m_scaleFactors), QStringLiteral("scale"));
    coder.encodeString(platform::stringFromPoint(m_translation), QStringLiteral("offset"));
    coder.encodeBool(m_isFlippedHorizontally, QStringLiteral("hFlip"));
    coder.encodeBool(m_isFlippedVertically, QStringLiteral("vFlip"));
    coder.encodeDouble(m_rotationAngle, QStringLiteral("angle"));
    coder.encodeDouble(m_xShearAngle, QStringLiteral("shearAngle"));
    coder.encodeDouble(m_yShearAngle, QStringLiteral("shearYAngle"));
}

bool VRNTransformPrefix::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    platform::Size scale = platform::sizeFromString(coder.decodeString(QStringLiteral("scale")));
    const platform::Point offset =
        platform::pointFromString(coder.decodeString(QStringLiteral("offset")));
    const bool hFlip = coder.decodeBool(QStringLiteral("hFlip"));
    const bool vFlip = coder.decodeBool(QStringLiteral("vFlip"));
    const double angle = coder.decodeDouble(QStringLiteral("angle"));
    const double shear = coder.decodeDouble(QStringLiteral("shearAngle"));
    const double shearY = coder.decodeDouble(QStringLiteral("shearYAngle"));
    if (coder.hasFailed())
        return false;
    // One infinity or NaN among the parts would spread through the composed matrix to each point
    // mapped with it, so the whole read fails instead.
    for (double v : {scale.width, scale.height, offset.x, offset.y, angle, shear, shearY}) {
        if (!std::isfinite(v)) {
            coder.failWithReason(QStringLiteral("A transform prefix value is not finite"));
            return false;
        }
    }
    // A scale of 0 would collapse the axis and leave no inverse, so it is read as 1: an archived
    // {0, 2} becomes {1, 2}.
    if (scale.width == 0)
        scale.width = 1;
    if (scale.height == 0)
        scale.height = 1;
    std::lock_guard guard(m_lock);
    m_scaleFactors = scale;
    m_translation = offset;
    m_isFlippedHorizontally = hFlip;
    m_isFlippedVertically = vFlip;
    m_rotationAngle = angle;
    m_xShearAngle = shear;
    m_yShearAngle = shearY;
    m_transform.reset();
    m_composedKnown = false;
    m_invertedInPlace = false;
    return true;
}
