/*
 * Stores checked x and y factors with a centre per item and passes them to the item's scaleBy when
 * the base class applies the records.
 */
#include "VRNScaleItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNScaleItemCmd, [](platform::Class &) {})

QString VRNScaleItemCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Scale"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
}

bool VRNScaleItemCmd::prepareWithItem(const platform::ObjectPtr &item, double xScale, double yScale,
                                      const platform::Point &center, platform::Error *error)
{
    return setValuesForItem(item, xScale, yScale, center, error);
}

bool VRNScaleItemCmd::setValuesForItem(const platform::ObjectPtr &item, double xScale,
                                       double yScale, const platform::Point &center,
                                       platform::Error *error)
{
    // Both factors are checked before recordItem, so a refusal leaves the command's items and
    // records as they were. xScale comes first and is the one named if both are bad. Negative
    // factors pass; NaN and infinity are caught by isfinite.
    for (const auto &[factor, name] : {std::pair(xScale, "xScale"), std::pair(yScale, "yScale")})
        if (factor == 0 || !std::isfinite(factor))
            return VRNRefuseCommandArgument(error, className(), QString::fromLatin1(name),
                                            QStringLiteral("%1 is no scale factor").arg(factor));
    if (VRNTransformedItemRecord *record = recordItem(item)) {
        record->xScale = xScale;
        record->yScale = yScale;
        record->centerPoint = center;
    }
    return true;
}

void VRNScaleItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    // Factors of successive applications multiply: a live update with 2 and a do with 1.5 scale
    // the item by 3.
    item.scaleBy(record.xScale, record.yScale, record.centerPoint, m_transformMode);
}
