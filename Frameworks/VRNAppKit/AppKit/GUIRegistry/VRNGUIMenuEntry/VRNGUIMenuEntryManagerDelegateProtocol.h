/*
 * Declares the callbacks that tell a delegate when a menu entry is added or removed, so that it
 * can keep the menus in step with the manager.
 */
#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "Interface/Menu.h"

#include <optional>

class VRNGUIMenuEntryManager;

class VRNGUIMenuEntryManagerDelegateProtocol
{
public:
    virtual ~VRNGUIMenuEntryManagerDelegateProtocol() = default;
    /* The entry comes as the base element type: an implementer has to cast it to
       VRNGUIMenuEntryElement to reach its menu item. */
    virtual void menuEntrymanagerDidAddMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                        const VRNGUIElementPtr &entry,
                                                        const QString &identifier) = 0;
    virtual void menuEntrymanagerDidRemoveMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                           const VRNGUIElementPtr &entry,
                                                           const QString &identifier) = 0;
};
