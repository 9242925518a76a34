/*
 * Adds live-link data and an item key to a text attachment, and archives the data but not the key.
 * One mutex guards both fields; the coding methods reach the data through the locking accessors
 * instead of taking the mutex themselves.
 */
#include "VRNLinkBackTextAttachment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "LiveLink/LiveLink.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNLinkBackTextAttachment, [](platform::Class &c) { c.setVersion(1); })

namespace {
// Part of the archive format: with another key, data in existing archives would no longer be
// found.
const QString linkBackDataKey = QStringLiteral("linkBackData");
}

VRNLinkBackTextAttachment::VRNLinkBackTextAttachment(platform::FileWrapperPtr fileWrapper)
    : platform::TextAttachment(std::move(fileWrapper))
{
}

QVariant VRNLinkBackTextAttachment::linkBackData() const
{
    std::lock_guard lock(m_mutex);
    return m_linkBackData;
}

void VRNLinkBackTextAttachment::setLinkBackData(const QVariant &data)
{
    std::lock_guard lock(m_mutex);
    m_linkBackData = data;
}

QString VRNLinkBackTextAttachment::linkBackItemKey()
{
    {
        // The lock ends with this block because setLinkBackItemKey() takes the same mutex, and a
        // std::mutex locked twice by one thread would deadlock.
        std::lock_guard lock(m_mutex);
        if (!m_linkBackItemKey.isEmpty())
            return m_linkBackItemKey;
    }
    setLinkBackItemKey(makeUniqueItemKey());
    std::lock_guard lock(m_mutex);
    return m_linkBackItemKey;
}

void VRNLinkBackTextAttachment::setLinkBackItemKey(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_linkBackItemKey = key;
}

QString VRNLinkBackTextAttachment::makeUniqueItemKey()
{
    return platform::LiveLink::uniqueItemKey();
}

void VRNLinkBackTextAttachment::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    platform::TextAttachment::encodeWithCoder(coder);
    const QVariant data = linkBackData();
    if (data.isValid())
        coder.encodeValue(data, linkBackDataKey);
}

bool VRNLinkBackTextAttachment::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    // The base class reads its part first; if it fails, the live-link data is not touched.
    if (!platform::TextAttachment::initWithCoder(coder))
        return false;
    // Archives without the entry are valid and leave the data unset on a new attachment.
    if (coder.containsValueForKey(linkBackDataKey)) {
        // Kept: an object a damaged archive puts in it is claimed, so that
        // it cannot own this attachment again.
        const QVariant data = coder.decodeValue(linkBackDataKey);
        if (!coder.claimOwnershipOfValue(data))
            return false;
        setLinkBackData(data);
    }
    return !coder.hasFailed();
}
