#pragma once

#include "VRNContentRepresentationPipeMembershipCmd.h"

// Puts a representation into a pipe at its recorded index. A representation
// that arrived with its pipe already is a member: doing changes nothing, and
// undo takes it out (it keeps an empty pipe of its own).
class VRNContentRepresentationInsertIntoPipeCmd : public VRNContentRepresentationPipeMembershipCmd
{
    PLATFORM_OBJECT(VRNContentRepresentationInsertIntoPipeCmd,
                    VRNContentRepresentationPipeMembershipCmd)

    VRNContentRepresentationInsertIntoPipeCmd() = default;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
};
