/*
 * Takes a content representation out of its pipe as an undoable step, with remove() and insert()
 * as the opposite moves. Arguments are verified on the first run alone, while do and redo both
 * notify before removing.
 */
#include "VRNContentRepresentationRemoveFromPipeCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationRemoveFromPipeCmd, [](platform::Class &) {})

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
