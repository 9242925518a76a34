/*
 * Base for formatters that turn table of contents entries into text: it supplies a default number
 * formatter, copies it and archives it, and leaves the text itself to subclasses.
 */
#include "VRNGenericTableOfContentsFormatter.h"

#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(VRNGenericTableOfContentsFormatter,
                      [](platform::Class &c) { c.setVersion(1); })

VRNGenericTableOfContentsFormatter::VRNGenericTableOfContentsFormatter()
    : m_numberFormatter(VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
          QStringLiteral("."), QStringLiteral(""), QStringLiteral("")))
{
}

VRNTextStoragePtr VRNGenericTableOfContentsFormatter::textStorageForTableOfContentsEntrys(
    const QList<KPLTableOfContentsDataEntryPtr> &) const
{
    return nullptr;
}

std::shared_ptr<VRNGenericTableOfContentsFormatter>
VRNGenericTableOfContentsFormatter::copyFormatter() const
{
    // The instance comes from the run-time class, so a subclass copies as itself; fields that a
    // subclass adds are not carried over here.
    auto copy = std::static_pointer_cast<VRNGenericTableOfContentsFormatter>(
        objectClass().createInstance());
    // Copied rather than shared, so a new separator set through one formatter does not show in the
    // other.
    copy->m_numberFormatter = m_numberFormatter ? m_numberFormatter->copyFormatter() : nullptr;
    return copy;
}

void VRNGenericTableOfContentsFormatter::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_numberFormatter, QStringLiteral("formatter"));
}

bool VRNGenericTableOfContentsFormatter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // Replaces the default that the constructor made, whatever the decoder returns.
    m_numberFormatter =
        coder.decodeObjectOfClass<VRNGenericNumberFormatter>(QStringLiteral("formatter"));
    return !coder.hasFailed();
}
