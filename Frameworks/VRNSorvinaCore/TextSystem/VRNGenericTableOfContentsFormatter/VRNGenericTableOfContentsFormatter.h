#pragma once

#include "DocumentModel/KPLTableOfContents/KPLTableOfContentsDataEntry.h"
#include "TextSystem/VRNGenericNumberFormatter/VRNGenericNumberFormatter.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

// Writes the text of a table of contents from its entries; the base of table of contents
// formatters. It owns its number formatter, archived under "formatter"; a copy holds a copy of it.
class VRNGenericTableOfContentsFormatter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNGenericTableOfContentsFormatter, platform::Object)

    VRNGenericTableOfContentsFormatter();

    const VRNGenericNumberFormatterPtr &numberFormatter() const { return m_numberFormatter; }
    void setNumberFormatter(const VRNGenericNumberFormatterPtr &formatter)
    {
        m_numberFormatter = formatter;
    }

    // A new text storage with the text; null from this class.
    virtual VRNTextStoragePtr
    textStorageForTableOfContentsEntrys(const QList<KPLTableOfContentsDataEntryPtr> &entries) const;

    // A new formatter of the same class with a copy of the number formatter.
    std::shared_ptr<VRNGenericTableOfContentsFormatter> copyFormatter() const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    VRNGenericNumberFormatterPtr m_numberFormatter;
};
