/*
 * Supplies the two rules VRNStackingOrderCmd needs for bringing representations to the front: all
 * take part, and they end up side by side.
 */
#include "VRNBringToFrontCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNBringToFrontCmd, [](platform::Class &) {})

QString VRNBringToFrontCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("BringToFront"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNBringToFrontCmd::moves(qint64 index, qint64 count) const
{
    // Even one already at the front takes part, since it belongs to the block.
    return (void)index, (void)count, true;
}

platform::IndexSet VRNBringToFrontCmd::newIndexes(const platform::IndexSet &oldIndexes,
                                                  qint64 remaining) const
{
    // The block starts behind the remaining ones: two indexes with three remaining give 3 and 4.
    return oldIndexes.isEmpty()
               ? platform::IndexSet()
               : platform::IndexSet(platform::Range{remaining, oldIndexes.count()});
}
