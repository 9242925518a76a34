/*
 * Converts between colours and web hex texts, checking the argument's type first and leaving the
 * conversion itself to the colour extensions.
 */
#include "VRNWebColorValueTransformer.h"

#include "AppKit/Colors/ColorExtensions.h"
#include "Graphics/Color.h"
#include "Runtime/Exception.h"

QVariant VRNWebColorValueTransformer::transformedValue(const QVariant &value) const
{
    if (!value.isValid())
        return QVariant();
    PLATFORM_PARAMETER_ASSERT(value.canConvert<platform::Color>() &&
                              value.metaType() == QMetaType::fromType<platform::Color>());
    const auto color = value.value<platform::Color>();
    // Stops before the hex conversion, as a pattern has no single colour to write.
    if (!color.isValid() || color.pattern())
        return QVariant();
    return VRNAppKit::webColorHexRepresentation(color);
}

QVariant VRNWebColorValueTransformer::reverseTransformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(!value.isValid() ||
                              value.metaType() == QMetaType::fromType<QString>());
    const QString text = value.toString();
    // toString gives an empty string for an invalid variant, so null and empty input share this
    // branch.
    if (text.isEmpty())
        return QVariant::fromValue(platform::Color::deviceRGB(0, 0, 0));
    return QVariant::fromValue(VRNAppKit::colorWithWebColorHexRepresentation(text));
}
