#pragma once

#include "DocumentModel/KPLData/KPLData.h"

// One line of a table of contents: its text, the page number written behind
// it and its level in the outline. Archived under "content", "pageNumber"
// and "contentLevel".
class KPLTableOfContentsDataEntry : public KPLData
{
    PLATFORM_OBJECT(KPLTableOfContentsDataEntry, KPLData)

    KPLTableOfContentsDataEntry() = default;
    static std::shared_ptr<KPLTableOfContentsDataEntry>
    entryWithContent(const QString &content, quint64 pageNumber, quint64 contentLevel = 1);

    const QString &content() const { return m_content; }
    void setContent(const QString &content) { m_content = content; }
    quint64 pageNumber() const { return m_pageNumber; }
    void setPageNumber(quint64 pageNumber) { m_pageNumber = pageNumber; }
    quint64 contentLevel() const { return m_contentLevel; }
    void setContentLevel(quint64 level) { m_contentLevel = level; }
    // The order by page number (unsigned): -1, 0 or 1.
    int pageNumberCompareWith(const KPLTableOfContentsDataEntry &other) const
    {
        return m_pageNumber == other.m_pageNumber ? 0
                                                  : (m_pageNumber > other.m_pageNumber ? 1 : -1);
    }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    QString m_content = QStringLiteral("");
    quint64 m_pageNumber = 0;
    quint64 m_contentLevel = 1;
};
using KPLTableOfContentsDataEntryPtr = std::shared_ptr<KPLTableOfContentsDataEntry>;
