#pragma once

#include "VRNContentRepresentationAutoPipingSubCmd.h"

// Switches the automatic supply or discharge of a content representation as
// one undo step: switching it on first cuts the chain before (supply) or
// after (discharge) the representation when it is not at that end, then a
// sub-command sets the flag, and the content pipe manager pipes or cuts in
// answer inside the same step. A command of the step that fails takes the
// others back.
class VRNContentRepresentationAutoPipingCmd : public VRNContentRepresentationAutoPipingSubCmd
{
    PLATFORM_OBJECT(VRNContentRepresentationAutoPipingCmd, VRNContentRepresentationAutoPipingSubCmd)

    VRNContentRepresentationAutoPipingCmd() = default;

    bool doCommand(platform::Error *error) override;
    // The sequence the command started is undone and redone on its own.
    bool undo(platform::Error *) override { return true; }
    bool redo(platform::Error *) override { return true; }
    void doNotify() override;

private:
    bool processSteps(platform::Error *error);
};
