#include "VRNAffineTransform.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <cmath>

void VRNAffineTransform::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    coder.encodeDouble(m_t.m11, QStringLiteral("m11"));
    coder.encodeDouble(m_t.m12, QStringLiteral("m12"));
    coder.encodeDouble(m_t.m21, QStringLiteral("m21"));
    coder.encodeDouble(m_t.m22, QStringLiteral("m22"));
    coder.encodeDouble(m_t.tX, QStringLiteral("tX"));
    coder.encodeDouble(m_t.tY, QStringLiteral("tY"));
}

bool VRNAffineTransform::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    // An archive without the values is the identity.
    const auto read = [&coder](const QString &key, double fallback) {
        return coder.decodeDouble(key, fallback);
    };
    const platform::AffineTransform t(
        read(QStringLiteral("m11"), 1), read(QStringLiteral("m12"), 0),
        read(QStringLiteral("m21"), 0), read(QStringLiteral("m22"), 1),
        read(QStringLiteral("tX"), 0), read(QStringLiteral("tY"), 0));
    if (coder.hasFailed())
        return false;
    // A value that is not finite (a damaged file) would spread through every
    // point mapped: the transform reads as the identity instead, and the rest
    // of the archive is kept.
    for (double v : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}) {
        if (!std::isfinite(v)) {
            platform::log(QStringLiteral("An affine transform value is not finite; the "
                                         "transform is read as the identity."));
            m_t = platform::AffineTransform();
            m_isCacheValid = false;
            return true;
        }
    }
    m_t = t;
    m_isCacheValid = false;
    return true;
}
