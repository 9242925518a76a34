/*
 * Turns a list of resolutions and other values into strings, one per element and in the same
 * order, so an index in the result matches the index in the input.
 */
#include "VRNSizeValueToDPIStringArray.h"

#include "VRNValueTransformers.h"

#include "Runtime/Exception.h"

#include <QSizeF>

QVariant VRNSizeValueToDPIStringArray::transformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(value.metaType() == QMetaType::fromType<QVariantList>() ||
                              value.metaType() == QMetaType::fromType<QStringList>());
    QStringList result;
    for (const QVariant &element : value.toList()) {
        // Sizes get the resolution format and convertible values their own text, so the number 72
        // gives "72". Anything else shows its type name instead of being skipped.
        if (element.metaType() == QMetaType::fromType<QSizeF>()) {
            const QSizeF size = element.toSizeF();
            result << VRNValueTransformerSupport::resolutionString(*m_formatter, size.width(),
                                                                   size.height());
        } else if (element.canConvert<QString>()) {
            result << element.toString();
        } else {
            result << QString::fromLatin1(element.typeName());
        }
    }
    return result;
}
