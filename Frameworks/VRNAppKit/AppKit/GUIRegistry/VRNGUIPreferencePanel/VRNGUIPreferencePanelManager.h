#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"

// The preference panels in order of addition: the order of the panes.
class VRNGUIPreferencePanelManager : public VRNGUIElementManager
{
    PLATFORM_OBJECT(VRNGUIPreferencePanelManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIPreferencePanelManager> &sharedGUIPreferencePanelManager();
};
