#include "VRNRotateItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNRotateItemCmd, [](platform::Class &) {})

QString VRNRotateItemCmd::defaultName()
{
    return VRNCommandName(QStringLiteral("Rotate"), QStringLiteral("KPLTransformationsCMDs"));
}

bool VRNRotateItemCmd::prepareWithItem(const platform::ObjectPtr &item, double angle,
                                       const platform::Point &center, platform::Error *)
{
    setValuesForItem(item, angle, center);
    return true;
}

void VRNRotateItemCmd::setValuesForItem(const platform::ObjectPtr &item, double angle,
                                        const platform::Point &center)
{
    if (VRNTransformedItemRecord *record = recordItem(item)) {
        record->angle = angle;
        record->centerPoint = center;
    }
}

void VRNRotateItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    item.rotateByAngle(record.angle, record.centerPoint, m_transformMode);
}
