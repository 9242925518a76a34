#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntryElement.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntryManagerDelegateProtocol.h"
#include "Interface/Menu.h"

#include <optional>

// The main-menu entries; its delegate inserts and removes the items as entries
// come and go. The delegate (the application's, which owns the menus) is held
// weakly: this process-wide manager outlives it.
class VRNGUIMenuEntryManager : public VRNGUIElementManager
{
    PLATFORM_OBJECT(VRNGUIMenuEntryManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIMenuEntryManager> &sharedGUIMenuEntryManager();

    std::shared_ptr<VRNGUIMenuEntryManagerDelegateProtocol> delegate() const
    {
        return m_delegate.lock();
    }
    void setDelegate(const std::shared_ptr<VRNGUIMenuEntryManagerDelegateProtocol> &delegate)
    {
        m_delegate = delegate;
    }
    void addElement(const VRNGUIElementPtr &element) override;
    void removeElement(const VRNGUIElementPtr &element) override;

private:
    std::weak_ptr<VRNGUIMenuEntryManagerDelegateProtocol> m_delegate;
};
