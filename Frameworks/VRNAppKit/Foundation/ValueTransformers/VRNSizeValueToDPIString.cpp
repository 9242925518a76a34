/*
 * Formats a resolution with the width as the first value and the height as the second; an invalid
 * variant fails the assertion.
 */
#include "VRNSizeValueToDPIString.h"

#include "VRNValueTransformers.h"

#include "Runtime/Exception.h"

#include <QSizeF>

QVariant VRNSizeValueToDPIString::transformedValue(const QVariant &value) const
{
    PLATFORM_PARAMETER_ASSERT(value.metaType() == QMetaType::fromType<QSizeF>());
    const QSizeF size = value.toSizeF();
    return VRNValueTransformerSupport::resolutionString(*m_formatter, size.width(), size.height());
}
