/*
 * Moves items to given positions, each item having its own target in its record. Items can be
 * supplied together through prepareWithItems, or singly through setValuesForItem after the
 * transform mode is set; apply() then translates each item to the recorded position.
 */
#include "VRNMoveAbsoluteCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNMoveAbsoluteCmd, [](platform::Class &) {})

QString VRNMoveAbsoluteCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Move"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
}

bool VRNMoveAbsoluteCmd::prepareWithTransformMode(KPLTransformMode transformMode, platform::Error *)
{
    m_transformMode = transformMode;
    return true;
}

bool VRNMoveAbsoluteCmd::prepareWithItems(const QList<platform::ObjectPtr> &items,
                                          const QList<platform::Point> &positions,
                                          KPLTransformMode transformMode, platform::Error *error)
{
    // This check comes before anything is stored, so a refused call leaves the command as it was.
    // Three items with two positions are refused; two items with three positions pass, and the
    // third position is ignored.
    if (positions.size() < items.size())
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("positions"),
            QStringLiteral("%1 positions for %2 items").arg(positions.size()).arg(items.size()));
    prepareWithTransformMode(transformMode, error);
    for (qsizetype i = 0; i < items.size(); ++i)
        setValuesForItem(items.at(i), positions.at(i));
    return true;
}

void VRNMoveAbsoluteCmd::setValuesForItem(const platform::ObjectPtr &item,
                                          const platform::Point &position)
{
    // An item for which recordItem returns null is passed over; the other items still keep their
    // own positions, because pairing goes by list index.
    if (VRNTransformedItemRecord *record = recordItem(item))
        record->position = position;
}

void VRNMoveAbsoluteCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    item.translateTo(record.position, m_transformMode);
}
