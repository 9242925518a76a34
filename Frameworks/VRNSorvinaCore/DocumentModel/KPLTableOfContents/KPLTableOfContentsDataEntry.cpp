/*
 * Creates, archives and copies a single entry of a table of contents. Each step lets KPLData do
 * its part first and then handles the text, page number and level; the keys used for writing and
 * reading must stay the same, or archived entries lose their values.
 */
#include "KPLTableOfContentsDataEntry.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(KPLTableOfContentsDataEntry, [](platform::Class &c) { c.setVersion(1); })

KPLTableOfContentsDataEntryPtr KPLTableOfContentsDataEntry::entryWithContent(const QString &content,
                                                                             quint64 pageNumber,
                                                                             quint64 contentLevel)
{
    auto entry = platform::create<KPLTableOfContentsDataEntry>();
    entry->m_content = content;
    entry->m_pageNumber = pageNumber;
    entry->m_contentLevel = contentLevel;
    return entry;
}

void KPLTableOfContentsDataEntry::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLData::encodeWithCoder(coder);
    coder.encodeString(m_content, QStringLiteral("content"));
    // The coder takes signed numbers; the casts here and in initWithCoder cancel out, so even 2^64
    // - 1, written as -1, comes back unchanged.
    coder.encodeInt64(qint64(m_pageNumber), QStringLiteral("pageNumber"));
    coder.encodeInt64(qint64(m_contentLevel), QStringLiteral("contentLevel"));
}

bool KPLTableOfContentsDataEntry::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLData::initWithCoder(coder))
        return false;
    m_content = coder.decodeString(QStringLiteral("content"));
    m_pageNumber = quint64(coder.decodeInt64(QStringLiteral("pageNumber")));
    m_contentLevel = quint64(coder.decodeInt64(QStringLiteral("contentLevel")));
    // The fields are already overwritten when this returns false.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLTableOfContentsDataEntry::copyWithZone(void *zone,
                                                              QORReferenceTable &refTable,
                                                              QORCopySpec copySpec,
                                                              QORCopySpec subCopySpec)
{
    auto copy = std::static_pointer_cast<KPLTableOfContentsDataEntry>(
        KPLData::copyWithZone(zone, refTable, copySpec, subCopySpec));
    // With specs 1 and 4, or when the base class returns this very object, its result is passed on
    // untouched. copySpec() turns 3 and 5 into 4, so they end here too.
    if (copy && copy.get() != this && copySpec != 1 && copySpec != 4) {
        copy->m_content = m_content;
        copy->m_pageNumber = m_pageNumber;
        copy->m_contentLevel = m_contentLevel;
    }
    return copy;
}
