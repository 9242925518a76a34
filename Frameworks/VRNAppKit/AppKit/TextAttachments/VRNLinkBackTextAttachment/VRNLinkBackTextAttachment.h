#pragma once

#include "Text/TextAttachment.h"

#include <QString>
#include <QVariant>

#include <mutex>

// A text attachment that remembers where its content came from: the
// live-link data with which a partner application can reopen and edit the
// content, and the item key that names the attachment in live-link exchanges.
// Text views make one when they paste content that a partner application put
// on the pasteboard with its live-link data.
//
// Archived: what a text attachment archives, and the live-link data under
// "linkBackData" (nothing when there is none). The item key is not archived:
// a decoded attachment makes a new one when first asked.
class VRNLinkBackTextAttachment : public platform::TextAttachment
{
    PLATFORM_OBJECT(VRNLinkBackTextAttachment, platform::TextAttachment)
    VRNLinkBackTextAttachment() = default;
    explicit VRNLinkBackTextAttachment(platform::FileWrapperPtr fileWrapper);

    // A property-list value; an invalid QVariant for none. Values are kept as
    // copies (property-list values are values: a caller's later change of its
    // own list does not reach the attachment).
    QVariant linkBackData() const;
    void setLinkBackData(const QVariant &data);

    // Made on first request, then the same for the life of the attachment.
    QString linkBackItemKey();
    void setLinkBackItemKey(const QString &key);

    // A new item key, unique in the process and beyond it.
    static QString makeUniqueItemKey();

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    mutable std::mutex m_mutex;
    QVariant m_linkBackData;
    QString m_linkBackItemKey;
};
