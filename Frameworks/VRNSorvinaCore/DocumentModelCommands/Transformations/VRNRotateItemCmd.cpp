/*
 * Stores an angle and a centre per item and passes them to the item's rotateByAngle when the base
 * class applies the records.
 */
#include "VRNRotateItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNRotateItemCmd, [](platform::Class &) {})

QString VRNRotateItemCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Rotate"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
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
    // An item recorded before gets its existing record back, so the new values replace the old
    // ones.
    if (VRNTransformedItemRecord *record = recordItem(item)) {
        record->angle = angle;
        record->centerPoint = center;
    }
}

void VRNRotateItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    // Turns the item from where it stands: a live update with 10 degrees and a do with 5 give 15.
    item.rotateByAngle(record.angle, record.centerPoint, m_transformMode);
}
