#pragma once

#include "VRNContentRepresentationPipeMembershipCmd.h"

// Takes a representation out of its pipe: the chain closes over it and the
// content stays with the others. Undo links it back at its old place.
class VRNContentRepresentationRemoveFromPipeCmd : public VRNContentRepresentationPipeMembershipCmd
{
    PLATFORM_OBJECT(VRNContentRepresentationRemoveFromPipeCmd,
                    VRNContentRepresentationPipeMembershipCmd)

    VRNContentRepresentationRemoveFromPipeCmd() = default;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

    std::shared_ptr<KPLContentRepresentation> nextInPipe() const { return m_next; }
    std::shared_ptr<KPLContentRepresentation> prevInPipe() const { return m_previous; }
};
