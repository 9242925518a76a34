/*
 * Archives a spot colour space by its defining fields and restores it. The PDF code and the
 * separation colour space are not stored, since setDecodedFields rebuilds both. An alternate
 * colour that the PDF code cannot express raises an exception there, which decoding turns into a
 * failure of the coder.
 */
#include "VRNSpotColorSpace.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

void VRNSpotColorSpace::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    coder.encodeValue(QVariant::fromValue(m_alternativeColor), QStringLiteral("altColor"));
    coder.encodeBool(m_allPlanes, QStringLiteral("allPlanes"));
    coder.encodeString(m_name, QStringLiteral("name"));
    coder.encodeInt64(qint64(m_numberOfComponents), QStringLiteral("nComponents"));
    // A null plane name leaves the key out, and decoding then restores null.
    if (!m_planeName.isNull())
        coder.encodeString(m_planeName, QStringLiteral("planeName"));
    coder.encodeBool(m_isOpaque, QStringLiteral("isOpaque"));
}

bool VRNSpotColorSpace::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    const QVariant alternate = coder.decodeValue(QStringLiteral("altColor"));
    const bool allPlanes = coder.decodeBool(QStringLiteral("allPlanes"));
    const QString name = coder.decodeString(QStringLiteral("name"));
    const qint64 components = coder.decodeInt64(QStringLiteral("nComponents"));
    const QString planeName = coder.containsValueForKey(QStringLiteral("planeName"))
                                  ? coder.decodeString(QStringLiteral("planeName"))
                                  : QString();
    const bool opaque = coder.decodeBool(QStringLiteral("isOpaque"));
    if (coder.hasFailed())
        return false;
    // The count is tested while still signed, so a negative one cannot become a huge unsigned
    // number. Four is the most that VRNSpotColor can hold beside its alpha.
    if (alternate.userType() != qMetaTypeId<platform::Color>() || components < 1 ||
        components > 4) {
        coder.failWithReason(QStringLiteral("A spot colour space of the archive is malformed."));
        return false;
    }
    try {
        // The fields are assigned before the exception can arise, so a space whose decoding
        // answered false must be discarded.
        setDecodedFields(name, planeName, alternate.value<platform::Color>(), allPlanes,
                         quint64(components), opaque);
    } catch (const platform::Exception &e) {
        coder.failWithReason(e.reason());
        return false;
    }
    return true;
}
