#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLTableOfContents/KPLTableOfContentsDataEntry.h"

class VRNGenericTableOfContentsFormatter;
class VRNTextStorage;

// Holds the entries of a table of contents (listed sub-objects of exactly
// the data entry class) and writes them, in ascending order of page number,
// through its formatter (archived under "formatter"; a new generator has a
// simple formatter, a copy shares it). Collecting entries from a text is not
// done yet: building from a text leaves the table empty.
class KPLTableOfContentsGenerator : public KPLObject
{
    PLATFORM_OBJECT(KPLTableOfContentsGenerator, KPLObject)

    KPLTableOfContentsGenerator();
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // Null throws KPLOBJInvalArgException, the entries unchanged.
    void buildTableOfContentsFromStorage(const std::shared_ptr<VRNTextStorage> &storage);
    void appendTableOfContentsFromStorage(const std::shared_ptr<VRNTextStorage> &storage);
    void emptyTableOfContents();
    QList<KPLTableOfContentsDataEntryPtr> entries() const;

    std::shared_ptr<VRNTextStorage> tableOfContentsTextStorage() const;
    const std::shared_ptr<VRNGenericTableOfContentsFormatter> &tableOfContentsFormatter() const
    {
        return m_formatter;
    }
    void setTableOfContentsFormatter(const std::shared_ptr<VRNGenericTableOfContentsFormatter> &f)
    {
        m_formatter = f;
    }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    std::shared_ptr<VRNGenericTableOfContentsFormatter> m_formatter;
};
