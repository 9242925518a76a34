/*
 * Supplies the two rules for a step towards the back: which indexes can move, and which index each
 * moved one gets; the base class does the moving.
 */
#include "VRNSendBackwardCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNSendBackwardCmd, [](platform::Class &) {})

QString VRNSendBackwardCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("SendBackward"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNSendBackwardCmd::moves(qint64 index, qint64 count) const
{
    (void)count;
    return index > 0;
}

platform::IndexSet VRNSendBackwardCmd::newIndexes(const platform::IndexSet &oldIndexes,
                                                  qint64 remaining) const
{
    (void)remaining;
    platform::IndexSet result;
    // Indexes 2 and 4 become 1 and 3. None falls below 0, because moves() lets only indexes above
    // 0 into the set.
    for (const qint64 index : oldIndexes.indexes())
        result.add(index - 1);
    return result;
}
