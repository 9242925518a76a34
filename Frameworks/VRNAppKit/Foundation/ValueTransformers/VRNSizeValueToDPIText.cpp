/*
 * Formats a resolution and picks the colour and weight that warn when it is low. Both values are
 * formatted with their fraction, while the warning is decided on whole-number roundings against
 * two thresholds. The static setters reach those thresholds through the transformer registered
 * under its name, so a change shows from the next transformation on.
 */
#include "VRNSizeValueToDPIText.h"

#include "VRNValueTransformers.h"

#include "Runtime/Exception.h"

#include <QSizeF>

#include <cmath>

namespace {
std::shared_ptr<VRNSizeValueToDPIText> registeredInstance()
{
    // Registration comes first, as lookups by name depend on it. An entry of another type gives
    // null, and the setters then do nothing.
    VRNRegisterValueTransformers();
    return std::dynamic_pointer_cast<VRNSizeValueToDPIText>(
        platform::ValueTransformer::valueTransformerForName(VRNSizeValueToDPITextTransformerName));
}
} // namespace

QVariant VRNSizeValueToDPIText::transformedValue(const QVariant &value) const
{
    if (!value.isValid())
        return QVariant();
    PLATFORM_PARAMETER_ASSERT(value.metaType() == QMetaType::fromType<QSizeF>());
    const QSizeF size = value.toSizeF();
    VRNDPIText text;
    text.string =
        QStringLiteral("%1 x %2").arg(m_formatter->stringForValue(double(float(size.width()))),
                                      m_formatter->stringForValue(double(float(size.height()))));
    // 71.6 rounds to 72 and escapes the red band, 71.4 rounds to 71 and falls into it.
    const long width = std::lround(float(size.width()));
    const long height = std::lround(float(size.height()));
    const double minimum = m_minThreshold;
    const double middle = m_midThreshold;
    if (double(width) < minimum || double(height) < minimum) {
        text.color = platform::Color::deviceRGB(1, 0, 0);
        text.bold = true;
    } else if (double(width) < middle || double(height) < middle) {
        text.color = platform::Color::deviceRGB(1, 0.5, 0);
        text.bold = true;
    } else {
        text.color = platform::Color::deviceRGB(0, 0, 0);
    }
    text.pointSize = MiniControlFontSize;
    return QVariant::fromValue(text);
}

void VRNSizeValueToDPIText::setMinThreshold(double value)
{
    if (auto instance = registeredInstance())
        instance->setMinThresholdValue(value);
}

void VRNSizeValueToDPIText::setMidThreshold(double value)
{
    if (auto instance = registeredInstance())
        instance->setMidThresholdValue(value);
}
