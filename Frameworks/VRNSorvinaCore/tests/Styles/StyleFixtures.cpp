/*
 * Defines the class objects of the sample styles, managers and user, and builds named sample
 * styles that belong to no document.
 */
#include "StyleFixtures.h"

namespace styletests {

PLATFORM_DEFINE_CLASS(SampleStyle, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(DerivedSampleStyle, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(SampleStyleManager, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(BrokenStyleManager, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(SampleUser, [](platform::Class &) {})

std::shared_ptr<SampleStyle> sampleStyle(const QString &name, const QVariantMap &attributes)
{
    auto style = KPLObject::createForDocument<SampleStyle>(nullptr);
    style->setName(name);
    // With an empty map the style simply keeps the attributes it was created with.
    if (!attributes.isEmpty())
        style->addStyleAttributesFromDictionary(attributes);
    return style;
}

} // namespace styletests
