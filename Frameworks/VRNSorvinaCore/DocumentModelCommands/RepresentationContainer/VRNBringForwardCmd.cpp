/*
 * Supplies the two rules VRNStackingOrderCmd needs for a single step to the front: which
 * representations move, and to which indexes.
 */
#include "VRNBringForwardCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNBringForwardCmd, [](platform::Class &) {})

QString VRNBringForwardCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("BringForward"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNBringForwardCmd::moves(qint64 index, qint64 count) const
{
    // The highest index is the front: among four, index 2 moves (3 < 4) and index 3 stays.
    return index + 1 < count;
}

platform::IndexSet VRNBringForwardCmd::newIndexes(const platform::IndexSet &oldIndexes,
                                                  qint64 remaining) const
{
    (void)remaining;
    platform::IndexSet result;
    // Gaps are kept: {0, 2} becomes {1, 3}. No upper bound is applied here.
    for (const qint64 index : oldIndexes.indexes())
        result.add(index + 1);
    return result;
}
