/*
 * Writes a spot colour to a keyed archive and reads it back. Only the space, tint, alpha and
 * optional display pattern are stored; the display colour, drawing pattern and PDF colour are
 * caches that setDecodedFields rebuilds. Decoding collects the values in locals, so the colour's
 * own fields change only once the checks have passed.
 */
#include "VRNSpotColor.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <cmath>

void VRNSpotColor::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    coder.encodeObject(m_colorSpace, QStringLiteral("colorSpace"));
    coder.encodeDouble(m_tint, QStringLiteral("tint"));
    coder.encodeDouble(m_alpha, QStringLiteral("alpha"));
    if (m_displayPattern)
        coder.encodeObject(m_displayPattern, QStringLiteral("pattern"));
}

bool VRNSpotColor::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    auto space = coder.decodeObjectOfClass<VRNSpotColorSpace>(QStringLiteral("colorSpace"));
    const double tint = coder.decodeDouble(QStringLiteral("tint"));
    const double alpha = coder.decodeDouble(QStringLiteral("alpha"));
    std::shared_ptr<VRNPatternColor> pattern;
    if (coder.containsValueForKey(QStringLiteral("pattern")))
        pattern = coder.decodeObjectOfClass<VRNPatternColor>(QStringLiteral("pattern"));
    // The display pattern is owned, and its attributes may hold colours.
    if (coder.hasFailed() || !coder.claimOwnership(space) || !coder.claimOwnership(pattern))
        return false;
    // Only infinities and NaN are refused: a tint of 1.2 passes and is kept.
    if (!space || !std::isfinite(tint) || !std::isfinite(alpha)) {
        coder.failWithReason(QStringLiteral("A spot colour of the archive is malformed."));
        return false;
    }
    setDecodedFields(space, tint, alpha, pattern);
    return true;
}
