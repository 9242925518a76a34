/*
 * Supplies the two rules for gathering the selected representations at the back; the base class
 * does the moving.
 */
#include "VRNSendToBackCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNSendToBackCmd, [](platform::Class &) {})

QString VRNSendToBackCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("SendToBack"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNSendToBackCmd::moves(qint64 index, qint64 count) const
{
    // One already at the back takes part too: left out, it would end up above the others instead
    // of in their block.
    return (void)index, (void)count, true;
}

platform::IndexSet VRNSendToBackCmd::newIndexes(const platform::IndexSet &oldIndexes,
                                                qint64 remaining) const
{
    (void)remaining;
    // Indexes 2 and 4 become 0 and 1.
    return oldIndexes.isEmpty() ? platform::IndexSet()
                                : platform::IndexSet(platform::Range{0, oldIndexes.count()});
}
