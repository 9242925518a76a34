#pragma once

#include "TextSystem/VRNGenericNumberFormatter/VRNGenericNumberFormatter.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

// Writes the text of an index from its entries; the base of index formatters.
// It owns its number formatter, archived under "formatter"; a copy holds a
// copy of it.
class VRNGenericIndexFormatter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNGenericIndexFormatter, platform::Object)

    VRNGenericIndexFormatter();

    const VRNGenericNumberFormatterPtr &numberFormatter() const { return m_numberFormatter; }
    void setNumberFormatter(const VRNGenericNumberFormatterPtr &formatter)
    {
        m_numberFormatter = formatter;
    }

    // A new text storage with the text; null from this class.
    virtual VRNTextStoragePtr
    textStorageForIndexEntrys(const QList<platform::ObjectPtr> &entries) const;

    // A new formatter of the same class with a copy of the number formatter.
    std::shared_ptr<VRNGenericIndexFormatter> copyFormatter() const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    VRNGenericNumberFormatterPtr m_numberFormatter;
};
