/*
 * Base for index formatters that holds a number formatter and produces no text itself. The
 * constructor sets up a natural number formatter with a comma separator, which a caller, a copy or
 * decoding can replace.
 */
#include "VRNGenericIndexFormatter.h"

#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(VRNGenericIndexFormatter, [](platform::Class &c) { c.setVersion(1); })

VRNGenericIndexFormatter::VRNGenericIndexFormatter()
    : m_numberFormatter(VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
          QStringLiteral(", "), QStringLiteral(""), QStringLiteral("")))
{
}

VRNTextStoragePtr
VRNGenericIndexFormatter::textStorageForIndexEntrys(const QList<platform::ObjectPtr> &) const
{
    return nullptr;
}

std::shared_ptr<VRNGenericIndexFormatter> VRNGenericIndexFormatter::copyFormatter() const
{
    auto copy = std::static_pointer_cast<VRNGenericIndexFormatter>(objectClass().createInstance());
    // The number formatter is copied too, so changing the separator on one index formatter leaves
    // the other alone. A null formatter stays null and replaces the default that the new instance
    // was built with.
    copy->m_numberFormatter = m_numberFormatter ? m_numberFormatter->copyFormatter() : nullptr;
    return copy;
}

void VRNGenericIndexFormatter::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_numberFormatter, QStringLiteral("formatter"));
}

bool VRNGenericIndexFormatter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_numberFormatter =
        coder.decodeObjectOfClass<VRNGenericNumberFormatter>(QStringLiteral("formatter"));
    return !coder.hasFailed();
}
