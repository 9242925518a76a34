/*
 * Puts the representation into its pipe on do and redo and takes it out on undo, using insert and
 * remove of the base class, which track its place.
 */
#include "VRNContentRepresentationInsertIntoPipeCmd.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationInsertIntoPipeCmd, [](platform::Class &) {})

bool VRNContentRepresentationInsertIntoPipeCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    insert();
    return true;
}

bool VRNContentRepresentationInsertIntoPipeCmd::undo(platform::Error *)
{
    remove();
    return true;
}

bool VRNContentRepresentationInsertIntoPipeCmd::redo(platform::Error *)
{
    doNotify();
    insert();
    return true;
}
