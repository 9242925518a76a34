/*
 * Publishes the framework's value transformers by name and holds the number helpers they share.
 * Registration creates one object per name and hands it to the global registry, from which code
 * such as the threshold setters of VRNSizeValueToDPIText fetches it again. The support functions
 * decide what counts as a number and how resolutions are written.
 */
#include "VRNValueTransformers.h"
#include "Runtime/VariantTypes.h"

#include "VRN0_1to0_100ValueTransformer.h"
#include "VRNBasedOn1.h"
#include "VRNIsGreaterThanOne.h"
#include "VRNSizeValueToDPIString.h"
#include "VRNSizeValueToDPIStringArray.h"
#include "VRNSizeValueToDPIText.h"
#include "VRNWebColorValueTransformer.h"

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"

#include <mutex>

// Ordinary globals filled during static initialisation, so another file's static initialisers
// cannot count on them being set; register from code that runs after start-up.
const QString VRNWebColorValueTransformerName = QStringLiteral("VRNWebColorValueTransformer");
const QString VRNIsGreaterThanOneTransformerName =
    QStringLiteral("VRNIsGreaterThanOneValueTransformer");
const QString VRNBasedOn1TransformerName = QStringLiteral("VRNBasedOn1ValueTransformer");
const QString VRNSizeValueToDPITextTransformerName =
    QStringLiteral("VRNSizeValueToDPITextValueTransformer");
const QString VRNSizeValueToDPIStringArrayTransformerName =
    QStringLiteral("VRNSizeValueToDPIStringArrayTransformer");
const QString VRNSizeValueToDPIStringTransformerName =
    QStringLiteral("VRNSizeValueToDPIStringTransformer");
const QString VRN0_1to0_100ValueTransformerName = QStringLiteral("VRN0_1to0_100ValueTransformer");

void VRNRegisterValueTransformers()
{
    static std::once_flag once;
    // Callers on other threads wait here until the first call has finished, so on return the names
    // can be looked up. If the lambda throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        using platform::ValueTransformer;
        ValueTransformer::setValueTransformer(std::make_shared<VRNWebColorValueTransformer>(),
                                              VRNWebColorValueTransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRNIsGreaterThanOne>(),
                                              VRNIsGreaterThanOneTransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRNBasedOn1>(),
                                              VRNBasedOn1TransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRNSizeValueToDPIText>(),
                                              VRNSizeValueToDPITextTransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRNSizeValueToDPIStringArray>(),
                                              VRNSizeValueToDPIStringArrayTransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRNSizeValueToDPIString>(),
                                              VRNSizeValueToDPIStringTransformerName);
        ValueTransformer::setValueTransformer(std::make_shared<VRN0_1to0_100ValueTransformer>(),
                                              VRN0_1to0_100ValueTransformerName);
    });
}

namespace VRNValueTransformerSupport {

bool isNumber(const QVariant &value)
{
    // isNumberVariant is asked first; the bool type is let in on top of it.
    return platform::isNumberVariant(value) || value.metaType().id() == QMetaType::Bool;
}

std::shared_ptr<VRNNumberFormatter> newResolutionFormatter()
{
    auto formatter = platform::create<VRNNumberFormatter>();
    formatter->setNumberStyle(VRNNumberFormatter::ResolutionStyle);
    // Equal limits fix the fraction at two digits: 72 and 72.5 both get two.
    formatter->setMinimumFractionDigits(2);
    formatter->setMaximumFractionDigits(2);
    return formatter;
}

QString resolutionString(const VRNNumberFormatter &formatter, double width, double height)
{
    // The raw values are compared, so 72 and 72.001 take the two-part form although both round to
    // the same two decimals.
    if (width == height)
        return formatter.stringForValue(width);
    return QStringLiteral("%1 x %2").arg(formatter.stringForValue(width),
                                         formatter.stringForValue(height));
}

} // namespace VRNValueTransformerSupport
