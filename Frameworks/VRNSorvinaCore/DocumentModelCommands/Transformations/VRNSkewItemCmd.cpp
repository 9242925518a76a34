/*
 * Stores an angle, an axis and a centre per item, and lets the axis choose between the item's two
 * skew operations when the base class applies the records.
 */
#include "VRNSkewItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNSkewItemCmd, [](platform::Class &) {})

QString VRNSkewItemCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Skew"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
}

bool VRNSkewItemCmd::prepareWithItem(const platform::ObjectPtr &item, double angle, quint64 axis,
                                     const platform::Point &center, platform::Error *)
{
    setValuesForItem(item, angle, axis, center);
    return true;
}

void VRNSkewItemCmd::setValuesForItem(const platform::ObjectPtr &item, double angle, quint64 axis,
                                      const platform::Point &center)
{
    if (VRNTransformedItemRecord *record = recordItem(item)) {
        record->angle = angle;
        record->axis = axis;
        record->centerPoint = center;
    }
}

void VRNSkewItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    // The axis is not checked when it is recorded. With an axis of 2, say, no message is sent and
    // the item stays as it is, so a do on that item alone counts as unchanged and leaves no undo
    // step.
    if (record.axis == 0)
        item.skewByXAngle(record.angle, record.centerPoint, m_transformMode);
    else if (record.axis == 1)
        item.skewByYAngle(record.angle, record.centerPoint, m_transformMode);
}
