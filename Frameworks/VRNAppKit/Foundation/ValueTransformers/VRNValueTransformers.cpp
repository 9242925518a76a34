#include "VRNValueTransformers.h"

#include "VRN0_1to0_100ValueTransformer.h"
#include "VRNBasedOn1.h"
#include "VRNIsGreaterThanOne.h"
#include "VRNSizeValueToDPIString.h"
#include "VRNSizeValueToDPIStringArray.h"
#include "VRNSizeValueToDPIText.h"
#include "VRNWebColorValueTransformer.h"

#include "Foundation/Bundle.h"

#include <QLocale>

#include <mutex>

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
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString formatResolution(double dotsPerInch)
{
    static const QString sign = [] {
        const auto bundle =
            platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
        return bundle ? bundle->localizedStringForKey(QStringLiteral("VRNMeasurementLibResolution"),
                                                      QStringLiteral("dpi"),
                                                      QStringLiteral("VRNMeasurementLibNames"))
                      : QStringLiteral("dpi");
    }();
    return QLocale().toString(dotsPerInch, 'f', 2) + QLatin1Char(' ') + sign;
}

QString resolutionString(double width, double height)
{
    if (width == height)
        return formatResolution(width);
    return QStringLiteral("%1 x %2").arg(formatResolution(width), formatResolution(height));
}

} // namespace VRNValueTransformerSupport
