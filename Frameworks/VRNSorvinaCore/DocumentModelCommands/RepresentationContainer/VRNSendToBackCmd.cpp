#include "VRNSendToBackCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNSendToBackCmd, [](platform::Class &) {})

QString VRNSendToBackCmd::defaultName()
{
    return VRNCommandName(QStringLiteral("SendToBack"),
                          QStringLiteral("KPLRepresentationContainerCMDs"));
}

bool VRNSendToBackCmd::moves(qint64 index, qint64 count) const
{
    return (void)index, (void)count, true;
}

platform::IndexSet VRNSendToBackCmd::newIndexes(const platform::IndexSet &oldIndexes,
                                                qint64 remaining) const
{
    (void)remaining;
    return oldIndexes.isEmpty() ? platform::IndexSet()
                                : platform::IndexSet(platform::Range{0, oldIndexes.count()});
}
