/*
 * Archives a profile as its complete bytes and not as its location, so decoding needs no profile
 * file; setData checks the bytes and takes both header signatures from them.
 */
#include "VRNColorProfile.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

void VRNColorProfile::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeBytes(ref(), QStringLiteral("data"));
}

bool VRNColorProfile::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const QByteArray data = coder.decodeBytes(QStringLiteral("data"));
    if (coder.hasFailed())
        return false;
    if (!setData(data)) {
        coder.failWithReason(QStringLiteral("A colour profile of the archive cannot be read."));
        return false;
    }
    return true;
}
