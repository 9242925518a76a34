/*
 * Archives a table as its bare bytes and reads it back. Neither entry size nor count is stored.
 */
#include "VRNTranslationTable.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

void VRNTranslationTable::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    coder.encodeBytes(m_embeddedData, QStringLiteral("Data"));
}

bool VRNTranslationTable::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    const QByteArray data = coder.decodeBytes(QStringLiteral("Data"));
    // Checked before anything is set, so a failed read leaves the table as it was.
    if (coder.hasFailed())
        return false;
    // 20 bytes give 2 entries, and the last 4 bytes are dropped.
    setEmbeddedData(data, 8, quint64(data.size()) / 8);
    return true;
}
