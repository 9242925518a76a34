/*
 * Shifts items by one offset that the command holds for all of them. The items still get records,
 * but apply() takes the offset from the command, so changing it affects every item the next time
 * it is applied.
 */
#include "VRNMoveRelativeCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNMoveRelativeCmd, [](platform::Class &) {})

QString VRNMoveRelativeCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Move"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
}

bool VRNMoveRelativeCmd::prepareWithItems(const QList<platform::ObjectPtr> &items,
                                          const platform::Point &offset,
                                          KPLTransformMode transformMode, platform::Error *)
{
    // Emptying the item list first means that preparing again replaces the earlier items instead
    // of adding to them.
    setItems({});
    for (const platform::ObjectPtr &item : items)
        recordItem(item);
    m_offset = offset;
    m_transformMode = transformMode;
    return true;
}

void VRNMoveRelativeCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    (void)record;
    item.translateRelativeBy(m_offset, m_transformMode);
}
