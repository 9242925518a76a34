#include "VRNContentRepresentationRemoveFromPipeCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationRemoveFromPipeCmd, [](platform::Class &) {})

bool VRNContentRepresentationRemoveFromPipeCmd::prepareWithContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation,
    const std::shared_ptr<KPLContentPipe> &pipe, const platform::ObjectPtr &contentPipeManager,
    platform::Error *error)
{
    if (!VRNContentRepresentationPipeMembershipCmd::prepareWithContentRepresentation(
            representation, pipe, contentPipeManager, error))
        return false;
    m_next = representation->nextInPipe();
    m_previous = representation->prevInPipe();
    return true;
}

bool VRNContentRepresentationRemoveFromPipeCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    remove();
    return true;
}

bool VRNContentRepresentationRemoveFromPipeCmd::undo(platform::Error *)
{
    insert();
    return true;
}

bool VRNContentRepresentationRemoveFromPipeCmd::redo(platform::Error *)
{
    doNotify();
    remove();
    return true;
}
